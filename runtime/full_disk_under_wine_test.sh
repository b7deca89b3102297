#!/bin/sh
# The Windows test program's full disk under Wine: it saves into a file
# system of 256 KiB, a tmpfs mounted here where that is allowed (else the
# test is skipped).
# Usage: full_disk_under_wine_test.sh RUNTIME_TEST WINE_RUN...
set -u
program=$1
shift
small=$(mktemp -d)
if ! mount -t tmpfs -o size=256k tmpfs "$small" 2>/dev/null; then
    rmdir "$small"
    echo "SKIPPED: mounting a tmpfs is not allowed here"
    exit 0
fi
trap 'umount "$small"; rmdir "$small"' EXIT
STREVANE_SMALL_FOLDER="Z:$small" "$@" "$program" --gtest_filter=ReplaceFailure.FullDiskIsDiskFull
