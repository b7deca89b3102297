# The environment every Windows program of the tests runs in under Wine,
# sourced by the scripts that start Wine, with $prefix set to the prefix and
# $wine64 to Wine; and new_prefix, which makes the prefix afresh.
# shellcheck shell=sh
# shellcheck disable=SC2154 # $prefix and $wine64 are the sourcing script's
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all
# No .NET or browser engine installs, and no menu entries or file types
# written into the Linux desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Windows' code page 1252 and UTF-8 file names on the Linux side.
export LC_ALL=C.UTF-8
# Wine's server makes a folder for its socket under TMPDIR (wine-XXXXXX),
# named in the prefix, and leaves it when it ends: inside the prefix, it
# goes when the prefix goes, not into the system's temporary folder.
export TMPDIR="$prefix/tmp"
wineserver=$(dirname "$wine64")/wineserver

# Stops the prefix's server and makes the prefix afresh, with Wine's own
# fonts (package fonts-wine) in C:\Windows\Fonts, where Qt's offscreen
# platform and Wine both find them. What Wine says meanwhile (the prefix it
# made, the 32-bit rundll32.exe that a 64-bit Wine lacks: "c0000135") is
# shown only if it fails.
new_prefix() {
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$prefix"
    mkdir -p "$TMPDIR"
    if ! "$wine64" wineboot -i >"$TMPDIR/wineboot.log" 2>&1; then
        cat "$TMPDIR/wineboot.log" >&2
        return 1
    fi
    cp /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
    # Until the server has ended, the prefix's first start is not over: a
    # program started meanwhile starts the system's services a second time,
    # and every later program in the prefix then waits about 20 s.
    "$wineserver" -w
}
