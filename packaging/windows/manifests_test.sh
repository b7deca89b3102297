#!/bin/sh
# The winget and Scoop manifests of the zip and installer built, made as
# scripts/package-windows makes them and checked against what winget's and
# Scoop's schemas require: with the download address unset, as built here,
# and set.
# Usage: manifests_test.sh PYTHON RELEASE_ENV INSTALLER ZIP RELEASE
set -eu
python=$1
here=$(dirname "$0")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# As built, and with a download address set.
"$python" "$here/make_manifests.py" "$out" "$2" "$3" "$4"
"$python" "$here/check_manifests.py" "$out" "$3" "$4" "$5"
sed 's|^DOWNLOADS=.*|DOWNLOADS=https://downloads.example.org/strevane/|' "$2" >"$out/release.env"
rm -r "$out/winget" "$out/scoop"
"$python" "$here/make_manifests.py" "$out" "$out/release.env" "$3" "$4"
grep -q 'InstallerUrl: "https://downloads.example.org/strevane/strevane-' \
    "$out/winget/Strevane.Strevane.installer.yaml" || { echo "FAIL: the address set is not named" >&2; exit 1; }
"$python" "$here/check_manifests.py" "$out" "$3" "$4" "$5"
