#!/bin/sh
# Wine keeps a file's access rules as its Unix mode: files of set modes are
# saved by the Windows test program and their modes looked at after. The
# owner's and everyone else's read and write stay as they were; Wine gives
# the group the owner's rights less the umask, and execute wherever it
# gives read.
# Usage: unix_mode_under_wine_test.sh RUNTIME_TEST WINE_RUN...
set -u
program=$1
shift
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
modes="600 640 644 664"
for mode in $modes; do
    printf 'version 1\r\n' >"$folder/$mode.mpc"
    chmod "$mode" "$folder/$mode.mpc"
done
STREVANE_MODE_FOLDER="Z:$folder" "$@" "$program" \
    --gtest_filter=ReplaceContents.ReplacesEachFileOfTheModeFolder || exit 1
status=0
for mode in $modes; do
    after=$(stat -c %a "$folder/$mode.mpc")
    echo "mode $mode became $after"
    if [ $((0$after & 0606)) -ne $((0$mode & 0606)) ]; then
        echo "the owner's or others' read or write changed"
        status=1
    fi
done
exit $status
