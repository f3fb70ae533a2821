#!/usr/bin/env bash
# check-includes.sh - the rooms' includes, checked: none runs back up, and none closes a loop.
#
#   scripts/check-includes.sh [SRC_DIR]
#
# The rooms of SRC_DIR (default src/), lowest first: platform/public, platform/graphics,
# platform/system, platform/view, platform/backends, containers, engine, fill, app. A file may
# include its own room's files and those of the rooms below it; `#include "name"` is found as
# the compiler would find it, in the file's own folder and then in the rooms below, nearest
# first; a name found only in a room above is an include that runs back up. A name found in no
# room (a library's, a generated file's) is not ours and is not followed. Then no files may
# include each other in a loop, directly or through others: each loop found is printed once.
# And a fill (fill/fill_*.cpp but the table) includes its own declarations (fills.h), the
# engine's header of the calls a fill makes (fill_calls.h) and its container's header, nothing
# more: the code pane shows these files as the fills' whole text.
# Prints each finding and exits 1 when there is any; scripts/check-style.sh runs it, and
# tests/include_rules_test.sh checks that it finds both kinds in a tree made to have them.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
src=${1:-$root/src}
rooms=(platform/public platform/graphics platform/system platform/view platform/backends containers engine fill app)

# One line per include: "rank file included-name", rank being the file's room's place above.
listIncludes() {
    local rank=0 room file
    for room in "${rooms[@]}"; do
        if [ -d "$src/$room" ]; then
            for file in "$src/$room"/*.h "$src/$room"/*.cpp; do
                [ -f "$file" ] || continue
                sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" |
                    while read -r name; do echo "$rank $room/${file##*/} $name"; done
            done
        fi
        rank=$((rank + 1))
    done
}

# Every file of the rooms: "rank room/name".
listFiles() {
    local rank=0 room file
    for room in "${rooms[@]}"; do
        for file in "$src/$room"/*.h "$src/$room"/*.cpp; do
            [ -f "$file" ] && echo "$rank $room/${file##*/}"
        done
        rank=$((rank + 1))
    done
}

# shellcheck disable=SC2016 # the awk program's $ are awk's
awk -v roomCount=${#rooms[@]} '
    function roomOf(path) { sub(/\/[^\/]*$/, "", path); return path }
    FNR == NR { roomAt[$1] = roomOf($2); have[$2] = 1; files[++fileCount] = $2; next }
    {
        rank = $1; file = $2; name = $3; room = roomOf(file)
        if (file ~ /^fill\/fill_.*\.cpp$/ && file != "fill/fill_table.cpp" && name != "fills.h" && name != "fill_calls.h" &&
            !(("containers/" name) in have)) {
            printf "a fill includes more than its declarations, the engine'"'"'s calls and its container: %s includes %s\n", file, name
            findings++
        }
        # As the compiler looks: the own folder, then the rooms below, nearest first.
        found = ""
        if ((room "/" name) in have) found = room "/" name
        for (r = rank - 1; found == "" && r >= 0; r--)
            if ((r in roomAt) && ((roomAt[r] "/" name) in have)) found = roomAt[r] "/" name
        if (found == "") {
            for (r = rank + 1; r < roomCount; r++)
                if ((r in roomAt) && ((roomAt[r] "/" name) in have)) {
                    printf "an include runs back up: %s includes %s (room %s above %s)\n", file, roomAt[r] "/" name, roomAt[r], room
                    findings++
                    break
                }
            next
        }
        edges[file] = edges[file] " " found
    }
    # Depth first from every file; a file met again while it is on the path closes a loop.
    function visit(file,    parts, n, i, next_, j, from, first, loop) {
        state[file] = 1
        path[++depth] = file
        n = split(edges[file], parts, " ")
        for (i = 1; i <= n; i++) {
            next_ = parts[i]
            if (state[next_] == 1) {
                # The loop is path[from..depth]; it is told from its first file by name.
                for (from = depth; path[from] != next_; from--) continue
                first = from
                for (j = from; j <= depth; j++) if (path[j] < path[first]) first = j
                loop = path[first]
                for (j = first + 1; j <= depth; j++) loop = loop " -> " path[j]
                for (j = from; j < first; j++) loop = loop " -> " path[j]
                printf "files include each other in a loop: %s -> %s\n", loop, path[first]
                findings++
            } else if (state[next_] == 0) {
                visit(next_)
            }
        }
        depth--
        state[file] = 2
    }
    END {
        for (f = 1; f <= fileCount; f++) if (state[files[f]] == 0) visit(files[f])
        exit findings > 0 ? 1 : 0
    }
' <(listFiles) <(listIncludes)
