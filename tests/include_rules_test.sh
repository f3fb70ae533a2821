#!/usr/bin/env bash
# include_rules_test.sh FESTO: scripts/check-includes.sh finds an include that runs back up the
# rooms, files that include each other in a loop and a fill that includes more than its own
# declarations, the engine's calls and its container, in a small tree made to have them; passes
# the same tree without them, and passes the program's own src/.
. "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
check=$root/scripts/check-includes.sh

# A tree of four rooms: app over fill over engine over containers.
tree=$work/src
mkdir -p "$tree/app" "$tree/fill" "$tree/engine" "$tree/containers"
printf '#pragma once\n' >"$tree/containers/point.h"
printf '#pragma once\n#include "point.h"\n#include <vector>\n#include "generated.h"\n' >"$tree/engine/run.h"
printf '#include "run.h"\n' >"$tree/engine/run.cpp"
printf '#pragma once\n#include "run.h"\n' >"$tree/app/words.h"
printf '#pragma once\n' >"$tree/containers/point_queue.h"
printf '#pragma once\n' >"$tree/engine/fill_calls.h"
printf '#pragma once\n' >"$tree/fill/fills.h"
printf '#include "fill_calls.h"\n#include "fills.h"\n#include "point_queue.h"\n' >"$tree/fill/fill_by_queue.cpp"
printf '#include "fills.h"\n#include "run.h"\n' >"$tree/fill/fill_table.cpp"

# Each case: a change to the tree, what the check must print (empty: nothing, and exit 0).
expectFindings() {
    local output status
    output=$("$check" "$tree" 2>&1)
    status=$?
    rows=$((rows + 1))
    if [ -z "$1" ]; then
        if [ $status -ne 0 ] || [ -n "$output" ]; then fail "expected no finding, got status $status: $output"; fi
        return
    fi
    [ $status -eq 1 ] || fail "expected status 1, got $status: $output"
    grep -q -F "$1" <<<"$output" || fail "expected \"$1\", got: $output"
}

testCase="clean"
expectFindings ""
testCase="back up"
printf '#pragma once\n#include "words.h"\n' >"$tree/containers/point.h"
expectFindings "an include runs back up: containers/point.h includes app/words.h (room app above containers)"
testCase="loop through others"
printf '#pragma once\n' >"$tree/containers/point.h"
printf '#pragma once\n#include "run.h"\n' >"$tree/engine/step.h"
printf '#pragma once\n#include "step.h"\n' >"$tree/engine/queue.h"
printf '#pragma once\n#include "queue.h"\n' >"$tree/engine/run.h"
expectFindings "files include each other in a loop: engine/queue.h -> engine/step.h -> engine/run.h -> engine/queue.h"
testCase="loop of one pair"
printf '#pragma once\n' >"$tree/engine/step.h"
printf '#pragma once\n#include "run.h"\n' >"$tree/engine/queue.h"
expectFindings "files include each other in a loop: engine/queue.h -> engine/run.h -> engine/queue.h"
testCase="the own room before the rooms below"
printf '#pragma once\n' >"$tree/engine/run.h"
printf '#pragma once\n' >"$tree/app/point.h"
printf '#pragma once\n#include "point.h"\n' >"$tree/app/words.h"
expectFindings ""
testCase="a fill that includes more"
printf '#include "fill_calls.h"\n#include "fills.h"\n#include "run.h"\n' >"$tree/fill/fill_by_queue.cpp"
expectFindings "a fill includes more than its declarations, the engine's calls and its container: fill/fill_by_queue.cpp includes run.h"
printf '#include "fill_calls.h"\n#include "fills.h"\n#include "point_queue.h"\n' >"$tree/fill/fill_by_queue.cpp"
expectFindings ""
testCase="the program's own src/"
output=$("$check" "$root/src" 2>&1) || fail "src/ has findings: $output"
rows=$((rows + 1))
testCase=""
endRows
