# The environment every Windows program of the tests runs in under Wine,
# sourced by the scripts that start Wine, with $prefix set to the prefix and
# $wine64 to Wine; run_wine, which starts a program there; end_prefix,
# which ends every program there; and new_prefix, which makes the prefix
# afresh.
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

# Runs the Windows program $@ under Wine as "$wine64" does, with its output,
# errors and status, but starts it again, twice at most, when Wine ended it
# before it ran. Wine's loader ends without a word, with the status of the
# wineserver it had to start, when that server ends with a status other
# than 0 or 2 (ntdll's start_server: "if (status) exit(status); /* server
# failed */"); the server's own start ends with status 1 on a signal (its
# first handlers, and its parent's "_exit(1)" for a child that died). Under
# load a program met that now and then, about once in a few hundred starts,
# most likely where a prefix's server ended with its last program (Debian
# runs it with -p0) as the next one started. A program that ran and ended
# with status 1 says why, so status 1 with nothing written on either output
# is that start. For a program that may be started twice: a test program,
# or a query or change of the registry.
run_wine() {
    out=$(mktemp)
    err=$(mktemp)
    # Its output goes to files, which the programs that Wine leaves running
    # may keep open, and from there to this script's own as it comes; an
    # asynchronous command's input would be /dev/null.
    exec 5<&0
    tries=0
    while :; do
        "$wine64" "$@" <&5 >"$out" 2>"$err" &
        program=$!
        tail -f -s 0.1 -n +1 --pid="$program" "$out" &
        out_shown=$!
        tail -f -s 0.1 -n +1 --pid="$program" "$err" >&2 &
        err_shown=$!
        status=0
        wait "$program" || status=$?
        wait "$out_shown" "$err_shown" || true
        if [ "$status" -ne 1 ] || [ -s "$out" ] || [ -s "$err" ] || [ "$tries" -eq 2 ]; then
            break
        fi
        tries=$((tries + 1))
        echo "wine: Wine ended $1 before it ran (status 1, nothing written): starting it again" >&2
    done
    exec 5<&-
    rm -f "$out" "$err"
    return "$status"
}

# Ends the prefix's server, and with it every program of the prefix; then
# any of Wine's processes of the prefix that is left, such as a program
# that was starting as the server ended, which would wait for its server
# for ever.
end_prefix() {
    "$wineserver" -k 2>/dev/null || true
    for process in /proc/[0-9]*; do
        case $(readlink "$process/exe" 2>/dev/null) in
            "$(dirname "$wine64")"/*)
                if tr '\0' '\n' <"$process/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$prefix"; then
                    kill -9 "${process#/proc/}" 2>/dev/null || true
                fi
                ;;
        esac
    done
}

# Stops the prefix's server and makes the prefix afresh, with Wine's own
# fonts (package fonts-wine) in C:\Windows\Fonts, where Qt's offscreen
# platform and Wine both find them. What Wine says meanwhile (the prefix it
# made, the 32-bit rundll32.exe that a 64-bit Wine lacks: "c0000135") is
# shown only if it fails.
new_prefix() {
    end_prefix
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
