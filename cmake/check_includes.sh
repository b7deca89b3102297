#!/bin/sh
# Every #include names its header by a path that cannot lead elsewhere: no
# "." or ".." part, no leading "/", no "\", and a quoted one starts with a
# folder at the repository's root ("charfile/load.h"). A quoted include is
# first looked up beside the file that makes it, before any include root of
# cmake/StrevaneLayers.cmake, so "../charfile/layout.h" would pass the
# layers; this refuses it. An include of a macro is refused too, since
# nothing could check where it leads.
# Usage: check_includes.sh FILE...
#        check_includes.sh --all   (every C++ file of the repository)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "$#" -eq 1 ] && [ "$1" = --all ]; then
    cd "$root"
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z --cached --others --exclude-standard '*.cpp' '*.h' '*.h.in'
    else
        find . -path ./build -prune -o -type f \
            \( -name '*.cpp' -o -name '*.h' -o -name '*.h.in' \) -print0
    fi | xargs -0 -r sh "$0"
    exit
fi
[ "$#" -gt 0 ] || exit 0

folders=$(cd "$root" && for folder in */; do printf '%s ' "${folder%/}"; done)
awk -v folders="$folders" '
BEGIN {
    n = split(folders, list, " ")
    for (i = 1; i <= n; i++)
        top[list[i]] = 1
    refused = 0
}
function refuse(why) {
    printf "%s:%d: %s %s\n", FILENAME, FNR, shown, why
    refused++
}
/^[ \t]*#[ \t]*include(_next)?([ \t"<]|$)/ {
    rest = $0
    sub(/^[ \t]*#[ \t]*include(_next)?[ \t]*/, "", rest)
    if (rest ~ /^"[^"]*"/) {
        path = substr(rest, 2)
        sub(/".*/, "", path)
        shown = "#include \"" path "\""
        quoted = 1
    } else if (rest ~ /^<[^>]*>/) {
        path = substr(rest, 2)
        sub(/>.*/, "", path)
        shown = "#include <" path ">"
        quoted = 0
    } else {
        shown = "#include " rest
        refuse("names no header: include a header by its path")
        next
    }
    first = path
    sub(/\/.*/, "", first)
    if (path ~ /(^|\/)\.\.(\/|$)/)
        refuse("climbs out of its folder: name the header by its path from the repository'"'"'s root")
    else if (path ~ /(^|\/)\.(\/|$)/ || path ~ /^\// || path ~ /\\/)
        refuse("names a path of its own: name the header by its path from the repository'"'"'s root")
    else if (quoted && !(first in top && path ~ /\//))
        refuse("is not named from the repository'"'"'s root (\"charfile/load.h\")")
}
END {
    if (refused) {
        printf "%d include(s) refused\n", refused
        exit 1
    }
}' "$@"
