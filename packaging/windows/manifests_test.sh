#!/bin/sh
# The winget and Scoop manifests of the zip and installer built, made as
# scripts/package-windows makes them and checked against what winget's and
# Scoop's schemas require.
# Usage: manifests_test.sh PYTHON RELEASE_ENV INSTALLER ZIP RELEASE
set -eu
python=$1
here=$(dirname "$0")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$python" "$here/make_manifests.py" "$out" "$2" "$3" "$4"
"$python" "$here/check_manifests.py" "$out" "$3" "$4" "$5"
