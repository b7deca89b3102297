#!/bin/sh
# scripts/install-deps for a user who may not install packages, with no
# terminal: with two packages missing it must name them and the one command
# that installs them, fail, and not get as far as apt-get. As root the test
# makes a scratch user for it (and removes it again); as a user who may use
# sudo without a password it skips, as the script would really install.
# dpkg-query and apt-get are stand-ins on PATH: the first reports the two
# packages missing, the second records that it was run.
# Usage: install_deps_test.sh INSTALL_DEPS
set -eu
install_deps=$1
missing="xdotool imagemagick"

work=$(mktemp -d "${TMPDIR:-/tmp}/strevane-install-deps.XXXXXX")
chmod 755 "$work"
user=
finish() {
    [ -z "$user" ] || userdel "$user" 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT
fail() {
    echo "FAIL: $*" >&2
    sed 's/^/install-deps: /' "$work/out" >&2
    exit 1
}

# A copy the scratch user can reach, wherever the clone lies (it may be in a
# folder that only its owner may enter).
mkdir "$work/bin" "$work/scripts"
cp "$install_deps" "$(dirname "$install_deps")/packages.txt" "$work/scripts/"
install_deps="$work/scripts/$(basename "$install_deps")"
cat >"$work/bin/dpkg-query" <<STANDIN
#!/bin/sh
for pkg; do :; done
case " $missing " in
*" \$pkg "*) exit 1 ;;
esac
printf 'install ok installed'
STANDIN
cat >"$work/bin/apt-get" <<STANDIN
#!/bin/sh
echo "apt-get \$*" >>"$work/apt-get.log"
STANDIN
chmod 755 "$work/bin/dpkg-query" "$work/bin/apt-get"

run=
if [ "$(id -u)" -eq 0 ]; then
    user=strevane-test-$$
    useradd --system --no-create-home --home-dir "$work" --shell /usr/sbin/nologin "$user"
    run="runuser -u $user --"
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    echo "SKIPPED: this user may install packages with sudo"
    exit 0
fi
status=0
# shellcheck disable=SC2086 # $run is a command and its words
setsid -w $run env -i PATH="$work/bin:/usr/bin:/bin" HOME="$work" \
    "$install_deps" </dev/null >"$work/out" 2>&1 || status=$?

[ "$status" -ne 0 ] || fail "it ended with status 0"
[ ! -e "$work/apt-get.log" ] || fail "it ran $(cat "$work/apt-get.log")"
grep -qxF "install-deps: these Debian packages are missing: $missing" "$work/out" ||
    fail "it did not name the missing packages"
command="su -c 'apt-get install $missing'"
if [ -z "$user" ] && id -nG | grep -qw sudo; then command="sudo apt-get install $missing"; fi
grep -qxF "    $command" "$work/out" ||
    fail "it did not give the command that installs them"
echo "ok: status $status, and:"
cat "$work/out"
