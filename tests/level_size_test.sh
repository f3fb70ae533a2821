#!/usr/bin/env bash
# level_size_test.sh FESTO: the stack that one level of each recursive fill takes in the program
# as built, from its own --stats (the stack per level, measured from the frames' addresses), is
# at most 64 bytes: the nesting of a large screen's region (millions of levels) then stays
# within a few hundred MiB. A sanitizer build's frames carry red zones by design: skipped there.
. "$(dirname "$0")/lib.sh"
requireTools ldd awk
if ldd "$festo" | grep -q -E 'libasan|libubsan'; then skip "a sanitizer build: its frames are larger by design"; fi
limit=64

bounded 30 "$festo" --headless --speed max --stats >"$work/table" 2>"$work/err" || fail "the run failed: $(head -n 2 "$work/err")"
for fill in fillRecursive fillSpans; do
    # The table's "stack/level (B)" column: the one that ends where that header ends.
    bytes=$(awk -v fill="$fill" 'NR == 1 { end = index($0, "stack/level (B)") + length("stack/level (B)") - 1 }
        NR > 1 && $2 == fill { print substr($0, 1, end) }' "$work/table" | awk '{ print $NF }')
    [ -n "$bytes" ] || fail "no row for $fill in the stats: $(head -n 6 "$work/table")"
    say "$fill: $bytes bytes a level"
    if [ "$bytes" -le 0 ] || [ "$bytes" -gt $limit ]; then fail "$fill takes $bytes bytes a level, more than $limit"; fi
done
