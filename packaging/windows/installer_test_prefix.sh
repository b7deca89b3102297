# shellcheck shell=sh disable=SC2154 # the sourcing script sets the variables
# What the installer's tests under Wine share, sourced by them: a fresh
# prefix of the test's own with a home folder of its own, the Windows paths
# of the install, and checks of everything an install makes. The sourcing
# script sets $wine64, $installer (the installer built), $exe (the
# strevane.exe built), $web_page and $screenshot (where a failure leaves a
# picture of the screen).
# shellcheck source-path=SCRIPTDIR source=../../window/x_display.sh
. "$(dirname "$0")/../../window/x_display.sh"
wine_display_test "$(dirname "$0")/../../cmake/wine-env.sh"
unset DISPLAY
fail() {
    echo "FAIL: $*" >&2
    [ ! -s "$work/wine.err" ] || tail -n 20 "$work/wine.err" | sed 's/^/wine: /' >&2
    [ -z "${DISPLAY:-}" ] || import -window root "$screenshot.failed.png" 2>/dev/null || true
    exit 1
}
# A Windows command's output without its CRs, and its exit status; what it
# says on its error output, and a status other than 0, are kept in
# $work/wine.err.
wine() {
    status=0
    run_wine "$@" >"$work/wine.out" 2>>"$work/wine.err" || status=$?
    [ "$status" -eq 0 ] || echo "$* ended with status $status" >>"$work/wine.err"
    tr -d '\r' <"$work/wine.out"
    return "$status"
}
# Milliseconds since the epoch, for the timings.
now() { date +%s%3N; }

new_prefix
unix() { wine winepath -u "$1"; }
local_app_data=$(wine cmd /c echo %LOCALAPPDATA%)
app_data=$(wine cmd /c echo %APPDATA%)
install_dir="$local_app_data\\Programs\\Strevane"
installed_exe="$install_dir\\strevane.exe"
installed=$(unix "$install_dir")
shortcut=$(unix "$app_data\\Microsoft\\Windows\\Start Menu\\Programs")/Strevane.lnk
profile=$(dirname "$(dirname "$(unix "$app_data")")")
[ -d "$profile/AppData" ] || fail "no user profile folder at $profile"

classes='HKCU\Software\Classes'
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Strevane'
open_command="\"$installed_exe\" \"%1\""
# Every key the install makes, each taken away by the uninstall.
made_keys="$classes\\Strevane.Character
$classes\\Applications\\strevane.exe
$uninstall_key
HKCU\\Software\\Strevane"

# Wine writes an export in UTF-16, as Windows does.
export_key() {
    wine reg export "$1" "$work/export.reg" /y >/dev/null || fail "reg export $1"
    iconv -f UTF-16LE -t UTF-8 "$work/export.reg"
}
# What the user's side of the prefix holds: every key and value, and every
# file and folder of the profile. (An export carries no times of change.)
# The uninstaller's last stage runs as a copy of itself in the temporary
# folder, so that it can delete uninstall.exe; that copy goes with it, but
# not its empty folder %TEMP%\~nsuN.tmp, which stays until the temporary
# folder is cleaned.
snapshot() {
    export_key HKCU >"$work/$1.reg"
    (cd "$profile" && find . | sort) >"$work/$1.all-files"
    grep -v '^\./Temp/~nsu[0-9]*\.tmp$' "$work/$1.all-files" >"$work/$1.files" || true
    for folder in "$profile"/Temp/~nsu*.tmp; do
        [ ! -e "$folder" ] || [ -z "$(ls -A "$folder")" ] || fail "$folder is not empty: $(ls -A "$folder")"
    done
}
same_as() {
    diff "$work/$1.reg" "$work/$2.reg" >&2 || fail "$3: the registry differs from before the install"
    diff "$work/$1.files" "$work/$2.files" >&2 || fail "$3: the profile's files differ from before the install"
}

# The line "    NAME    TYPE    DATA" of key $1 must be there as given.
expect_value() {
    key=$1
    name=$2
    line="    $2    $3    $4"
    if [ "$name" = "(Default)" ]; then
        out=$(wine reg query "$key" /ve) || fail "no key $key"
    else
        out=$(wine reg query "$key" /v "$name") || fail "no value $name in $key"
    fi
    printf '%s\n' "$out" | grep -Fxq -- "$line" || {
        printf '%s\n' "$out" >&2
        fail "in $key: expected \"$line\""
    }
}

# $1: the data .mpc's default value must hold after the install; $2, if
# given, the version listed (else the one built); $3, if given, the
# strevane.exe installed (else the one built).
check_install() {
    for file in strevane.exe README.txt LICENSE.txt uninstall.exe; do
        [ -f "$installed/$file" ] || fail "$file is not in $installed"
    done
    cmp -s "${3:-$exe}" "$installed/strevane.exe" || fail "the installed strevane.exe is not ${3:-$exe}"
    for file in "$installed"/*.new "$installed"/*.old; do
        [ ! -e "$file" ] || fail "$file is left in $installed"
    done
    [ -f "$shortcut" ] || fail "no Start-menu shortcut at $shortcut"
    # The shortcut names the installed program.
    grep -aq 'Programs\\Strevane\\strevane.exe' "$shortcut" ||
        grep -aq 'P.r.o.g.r.a.m.s.\\.S.t.r.e.v.a.n.e.\\.s.t.r.e.v.a.n.e...e.x.e' "$shortcut" ||
        fail "the shortcut does not name $installed_exe"

    expect_value "$uninstall_key" DisplayName REG_SZ Strevane
    expect_value "$uninstall_key" DisplayVersion REG_SZ "${2:-$release}"
    expect_value "$uninstall_key" Publisher REG_SZ "The Strevane developers"
    expect_value "$uninstall_key" DisplayIcon REG_SZ "$installed_exe,0"
    expect_value "$uninstall_key" URLInfoAbout REG_SZ "$web_page"
    expect_value "$uninstall_key" HelpLink REG_SZ "$web_page"
    # Installed today (or, past midnight, yesterday).
    date=$(wine reg query "$uninstall_key" /v InstallDate | sed -n 's/.*REG_SZ *//p')
    [ "$date" = "$(date +%Y%m%d)" ] || [ "$date" = "$(date -d yesterday +%Y%m%d)" ] ||
        fail "InstallDate is \"$date\", not today's date as YYYYMMDD"
    expect_value "$uninstall_key" UninstallString REG_SZ "\"$install_dir\\uninstall.exe\""
    expect_value "$uninstall_key" QuietUninstallString REG_SZ "\"$install_dir\\uninstall.exe\" /S"
    expect_value "$uninstall_key" NoModify REG_DWORD 0x1
    expect_value "$uninstall_key" NoRepair REG_DWORD 0x1
    size_kb=$(($(du -sk "$installed" | cut -f1)))
    estimated=$(wine reg query "$uninstall_key" /v EstimatedSize | sed -n 's/.*REG_DWORD *0x//p')
    [ -n "$estimated" ] || fail "no EstimatedSize"
    estimated=$((0x$estimated))
    if [ "$estimated" -lt $((size_kb * 9 / 10)) ] || [ "$estimated" -gt $((size_kb * 11 / 10 + 8)) ]; then
        fail "EstimatedSize $estimated KB, but the folder holds $size_kb KB"
    fi

    expect_value "$classes\\Strevane.Character" "(Default)" REG_SZ "Jedi Knight multiplayer character"
    expect_value "$classes\\Strevane.Character\\DefaultIcon" "(Default)" REG_SZ "$installed_exe,0"
    expect_value "$classes\\Strevane.Character\\shell\\open\\command" "(Default)" REG_SZ "$open_command"
    expect_value "$classes\\.mpc\\OpenWithProgids" Strevane.Character REG_NONE ""
    expect_value "$classes\\Applications\\strevane.exe\\SupportedTypes" .mpc REG_SZ ""
    expect_value "$classes\\Applications\\strevane.exe\\shell\\open\\command" "(Default)" REG_SZ \
        "$open_command"
    expect_value 'HKCU\Software\Strevane\Capabilities\FileAssociations' .mpc REG_SZ Strevane.Character
    expect_value 'HKCU\Software\RegisteredApplications' Strevane REG_SZ \
        'Software\Strevane\Capabilities'
    expect_value "$classes\\.mpc" "(Default)" REG_SZ "$1"
}

check_uninstall() {
    [ ! -e "$installed" ] || fail "$installed is still there: $(ls -A "$installed")"
    [ ! -e "$shortcut" ] || fail "the Start-menu shortcut is still there"
    printf '%s\n' "$made_keys" | while read -r key; do
        if wine reg query "$key" >/dev/null; then fail "$key is still there"; fi
    done
}

release=$(sed -n 's/^RELEASE=//p' "$(dirname "$installer")/version.env")
[ -n "$release" ] || fail "no RELEASE in version.env beside the installer"

# Waits until the install folder has gone, for at most the longest wait:
# the uninstaller's copy of itself takes it away once the uninstaller has
# ended.
until_folder_gone() {
    within test ! -e "$installed" || true
}
# Runs the uninstaller as the uninstall entry's QuietUninstallString does,
# and waits for its last stage: the status is the uninstall's.
uninstall_quietly() {
    status=0
    "$wine64" "$install_dir\\uninstall.exe" /S >/dev/null 2>&1 || status=$?
    [ "$status" -eq 0 ] || return "$status"
    until_folder_gone
}

