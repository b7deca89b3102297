#!/bin/sh
# scripts/install-deps, run on a copy of it whose packages.txt each case
# writes, with a dpkg-query that reports every package missing, and PATH
# holding only what the script needs and the stand-ins of each case (so that
# no real sudo or apt-get is ever reached by accident):
# - a user who may not install, without a terminal: it names the missing
#   packages and the command that installs them (su -c, or sudo for a member
#   of group sudo), wrapped to 80 columns, and runs no apt-get; the command,
#   run as printed, updates the package lists and installs exactly those;
# - a user whose sudo needs no password: apt-get runs through sudo with
#   DEBIAN_FRONTEND=noninteractive, which sudo would drop, kept; one line a
#   step, apt's output in build/install-deps.log;
# - the real apt-get on package lists of the test's own (APT_CONFIG): it
#   waits while another program holds the lists' lock or dpkg's, and says
#   so; and a package apt cannot find fails with apt's status and the end of
#   its log.
# As root the cases of a user run as user 65534, who may not install (a
# member of group sudo with that group too); as another user, the case of
# group sudo is skipped.
# Usage: install_deps_test.sh INSTALL_DEPS
set -eu
install_deps=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/strevane-install-deps.XXXXXX")
chmod 755 "$work"
holder=
finish() {
    [ -z "$holder" ] || kill "$holder" 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT
fail() {
    echo "FAIL: $case: $*" >&2
    sed 's/^/install-deps: /' "$work/out" >&2
    exit 1
}

# The clone: the script and the packages.txt of the case, and its build
# folder, which a scratch user must be able to write.
clone="$work/clone"
mkdir -p "$clone/scripts"
cp "$install_deps" "$clone/scripts/install-deps"

# Only the tools the script uses; each case adds its stand-ins.
mkdir "$work/tools" "$work/record" "$work/sudo" "$work/sudo-asks" "$work/apt"
mkdir -m 1777 "$work/calls"
# The program $1 of /usr/bin or /bin, linked into folder $2.
link() {
    for dir in /usr/bin /bin; do
        if [ -x "$dir/$1" ]; then
            ln -s "$dir/$1" "$2/$1"
            return
        fi
    done
    echo "FAIL: there is no $1" >&2
    exit 1
}
for tool in bash sh grep id mkdir dirname wc tail sed head sleep cat env true; do
    link "$tool" "$work/tools"
done
link apt-get "$work/apt"
# No package is installed.
printf '#!/bin/sh\nexit 1\n' >"$work/tools/dpkg-query"
# su -c COMMAND runs the command.
cat >"$work/tools/su" <<'STANDIN'
#!/bin/sh
[ "$1" = -c ] && [ $# -eq 2 ] || exit 2
exec sh -c "$2"
STANDIN
# An apt-get that records how it was called, and with DEBIAN_FRONTEND.
cat >"$work/record/apt-get" <<STANDIN
#!/bin/sh
echo "DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-} apt-get \$*" >>"$work/calls/apt-get.log"
STANDIN
# A sudo that needs no password and, as sudo does, keeps no variable of the
# caller's (but the test's own package lists).
cat >"$work/sudo/sudo" <<'STANDIN'
#!/bin/sh
case $1 in
    -n) shift ;;
    -v) exit 0 ;;
esac
exec env -i PATH="$PATH" ${APT_CONFIG:+APT_CONFIG="$APT_CONFIG"} "$@"
STANDIN
# A sudo that needs a password nobody can type.
printf '#!/bin/sh\necho "sudo: a password is required" >&2\nexit 1\n' >"$work/sudo-asks/sudo"
chmod 755 "$work/tools/dpkg-query" "$work/tools/su" "$work/record/apt-get" "$work/sudo/sudo" \
    "$work/sudo-asks/sudo"

unprivileged=
[ "$(id -u)" -ne 0 ] || unprivileged=65534

# Runs the copy with packages $1 (one space between names) and PATH $2, as
# $3 (user, root or sudo-member), its output in $work/out, its status in
# $status.
run() {
    echo "$1" | tr ' ' '\n' >"$clone/scripts/packages.txt"
    rm -rf "$clone/build" "$work/calls/apt-get.log"
    as=
    if [ -n "$unprivileged" ] && [ "$3" != root ]; then
        groups=--clear-groups
        [ "$3" != sudo-member ] || groups=--groups=$(getent group sudo | cut -d: -f3)
        chown -R "$unprivileged" "$clone"
        as="setpriv --reuid=$unprivileged --regid=$unprivileged $groups --"
    fi
    status=0
    # shellcheck disable=SC2086 # $as is a command and its words
    setsid -w $as env -i PATH="$2" HOME="$work" ${APT_CONFIG:+APT_CONFIG="$APT_CONFIG"} \
        "$clone/scripts/install-deps" </dev/null >"$work/out" 2>&1 || status=$?
}

# Checks the advice of a run with packages $1, to be given through $2 (su or
# sudo), and runs the command it gives as a user would paste it.
check_advice() {
    [ "$status" -ne 0 ] || fail "it ended with status 0"
    [ ! -e "$work/calls/apt-get.log" ] || fail "it ran $(cat "$work/calls/apt-get.log")"
    ! awk 'length > 80' "$work/out" | grep -q . || fail "lines over 80 columns"
    count=$(echo "$1" | wc -w)
    named=$(sed -n '/^install-deps: [0-9]* Debian packages\{0,1\} missing:/,/^Only root may/p' \
        "$work/out" | sed -e '1s/^[^:]*:[^:]*://' -e '$d' | tr -s ' \n' '  ' | sed 's/^ *//; s/ *$//')
    [ "$named" = "$1" ] || fail "it named '$named', not the $count missing packages"
    grep -q "^install-deps: $count Debian packages missing:" "$work/out" ||
        fail "it did not count them"
    sed -n '/^Only root may install packages. Install what is missing with$/,/^and run this again\.$/p' \
        "$work/out" | sed '1,2d' | sed '$d' | sed '$d' >"$work/command"
    case $2 in
        su) grep -q "^    su -c 'apt-get update && apt-get install " "$work/command" ||
            fail "the command is not su -c" ;;
        sudo) grep -q '^    sudo apt-get update && sudo apt-get install ' "$work/command" ||
            fail "the command is not sudo" ;;
    esac
    rm -f "$work/calls/apt-get.log"
    env -i PATH="$work/sudo:$work/record:$work/tools" sh "$work/command" ||
        fail "the command it gives failed: $(cat "$work/command")"
    printf '%s\n' "DEBIAN_FRONTEND= apt-get update" \
        "DEBIAN_FRONTEND= apt-get install --no-install-recommends $1" >"$work/expected"
    diff "$work/expected" "$work/calls/apt-get.log" >&2 || fail "the command it gives did not do that"
}

two="xdotool imagemagick"
all=$(grep -v -E '^\s*(#|$)' "$(dirname "$install_deps")/packages.txt" | tr '\n' ' ' | sed 's/ $//')
case="two missing, no sudo"
run "$two" "$work/record:$work/tools" user
check_advice "$two" su
case="all missing, no sudo"
run "$all" "$work/record:$work/tools" user
check_advice "$all" su
if [ -n "$unprivileged" ]; then
    case="all missing, a member of group sudo whose sudo asks"
    run "$all" "$work/sudo-asks:$work/record:$work/tools" sudo-member
    check_advice "$all" sudo
fi

case="sudo without a password"
run "$two" "$work/sudo:$work/record:$work/tools" user
[ "$status" -eq 0 ] || fail "it ended with status $status"
printf '%s\n' "DEBIAN_FRONTEND=noninteractive apt-get -q -y update" \
    "DEBIAN_FRONTEND=noninteractive apt-get -q -y install --no-install-recommends $two" \
    >"$work/expected"
diff "$work/expected" "$work/calls/apt-get.log" >&2 || fail "apt-get was not run so"
printf '%s\n' "install-deps: 2 Debian packages to install; apt's output goes to $clone/build/install-deps.log" \
    "install-deps: updating the package lists" "install-deps: installing $two" \
    "install-deps: installed 2 Debian packages" >"$work/expected"
diff "$work/expected" "$work/out" >&2 || fail "it did not say one line a step"
[ -f "$clone/build/install-deps.log" ] || fail "no log in the build folder"

# Package lists of the test's own, from no source, in which both packages
# are installed; apt-get reads them as any user.
apt="$work/apt-state"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/etc/apt.conf.d" \
    "$apt/etc/preferences.d" "$apt/etc/sources.list.d" "$apt/dpkg/updates" "$apt/log"
for pkg in $two; do
    printf 'Package: %s\nStatus: install ok installed\nPriority: optional\nSection: x11\n' "$pkg"
    printf 'Installed-Size: 1\nMaintainer: Nobody <nobody@localhost>\nArchitecture: all\n'
    printf 'Version: 1.0\nDescription: a stand-in\n\n'
done >"$apt/dpkg/status"
cat >"$apt/apt.conf" <<CONF
Dir::State "$apt";
Dir::State::Lists "$apt/lists";
Dir::State::status "$apt/dpkg/status";
Dir::Cache "$apt/cache";
Dir::Etc "$apt/etc";
Dir::Etc::Parts "$apt/etc/apt.conf.d";
Dir::Etc::SourceList "/dev/null";
Dir::Etc::SourceParts "$apt/etc/sources.list.d";
Dir::Etc::Preferences "$apt/etc/preferences";
Dir::Etc::PreferencesParts "$apt/etc/preferences.d";
Dir::Etc::Trusted "/dev/null";
Dir::Etc::TrustedParts "$apt/etc";
Dir::Log "$apt/log";
Dir::Bin::dpkg "/bin/true";
CONF
chmod -R a+rwX "$apt"
export APT_CONFIG="$apt/apt.conf"
# As root the real apt-get runs directly, else through the sudo that asks
# for nothing.
real_path="$work/apt:$work/tools"
[ "$(id -u)" -eq 0 ] || real_path="$work/sudo:$real_path"

# Holds lock file $1 as apt's programs do (fcntl) until $work/release is
# there, as process $holder.
hold() {
    rm -f "$work/held" "$work/release"
    perl -MFcntl -e '
        open(my $lock, ">>", $ARGV[0]) or die "$ARGV[0]: $!";
        my $whole = pack("s s x4 q q i x4", F_WRLCK, 0, 0, 0, 0);
        fcntl($lock, F_SETLKW, $whole) or die "lock: $!";
        open(my $held, ">", $ARGV[1]) and close($held);
        select(undef, undef, undef, 0.05) until -e $ARGV[2];' \
        "$1" "$work/held" "$work/release" &
    holder=$!
    until [ -e "$work/held" ]; do
        kill -0 "$holder" 2>/dev/null || fail "the lock on $1 was not taken"
        sleep 0.05
    done
}

for lock in "$apt/lists/lock" "$apt/dpkg/lock-frontend"; do
    case="the real apt-get, $lock held"
    hold "$lock"
    run "$two" "$real_path" root &
    runner=$!
    n=0
    until grep -q "^install-deps: waiting for process $holder (perl) that holds $lock\$" \
        "$work/out" 2>/dev/null; do
        kill -0 "$runner" 2>/dev/null || fail "it did not wait for the lock"
        [ "$n" -lt 1200 ] || fail "it did not say it was waiting"
        sleep 0.05
        n=$((n + 1))
    done
    touch "$work/release"
    wait "$holder" || fail "the lock's holder failed"
    holder=
    wait "$runner"
    tail -n 1 "$work/out" | grep -qx "install-deps: installed 2 Debian packages" ||
        fail "it did not install once the lock was free"
    [ "$(wc -l <"$work/out")" -eq 5 ] || fail "it said more than a line a step"
done

case="the real apt-get, a package it cannot find"
run "xdotool no-such-package" "$real_path" root
[ "$status" -eq 100 ] || fail "it ended with status $status, not apt-get's 100"
grep -q "^install-deps: apt-get install failed (status 100); the end of $clone/build/install-deps.log:\$" \
    "$work/out" || fail "it did not say that apt-get failed"
grep -q "^    E: Unable to locate package no-such-package\$" "$work/out" ||
    fail "it did not show the end of apt's log"

echo "ok: advice for su and sudo, wrapped and working as printed; noninteractive through sudo;"
echo "one line a step; waits for the lists' and dpkg's locks; apt's failure shown with its log"
