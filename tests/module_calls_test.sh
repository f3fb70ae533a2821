#!/usr/bin/env bash
# module_calls_test.sh FESTO: the modules beside the program (festo-window.so, festo-chart.so)
# call nothing of the program by name. The program exports no function of its own; each module
# exports its entry alone (what a table of calls reaches it through) and leaves undefined no
# function that the program defines. A module that bound to the program would load only beside
# a program that exports for it, and that export made a recursive level's frame larger.
. "$(dirname "$0")/lib.sh"
requireTools nm awk sort comm
dir=$(dirname "$festo")

# A function of our own in the program's dynamic symbols: none (a library's copy carries its
# version, @...).
nm -D --defined-only "$festo" | awk '$2 == "T" && $3 !~ /@/ { print $3 }' >"$work/exported"
[ ! -s "$work/exported" ] || fail "the program exports $(wc -l <"$work/exported") functions: $(head -n 3 "$work/exported" | tr '\n' ' ')"
# Every function the program defines, to look for among what the modules leave undefined.
nm --defined-only "$festo" | awk '$2 == "T" || $2 == "t" { print $3 }' | sort -u >"$work/defined"
[ -s "$work/defined" ] || skip "the program has no symbol table (stripped)"

for row in "festo-window.so festoDisplayBackend" "festo-chart.so festoChartRenderer"; do
    read -r module entry <<<"$row"
    testCase=$module
    [ -f "$dir/$module" ] || fail "no $module beside the program"
    # The sanitizer runtime's hooks aside (a module may define its leak checker's options).
    nm -D --defined-only "$dir/$module" | awk '$2 == "T" && $3 !~ /^__(lsan|asan|ubsan)_/ { print $3 }' >"$work/entries"
    [ "$(cat "$work/entries")" = "$entry" ] || fail "exports $(tr '\n' ' ' <"$work/entries")instead of $entry alone"
    nm -D --undefined-only "$dir/$module" | awk '{ print $NF }' | sed 's/@.*//' | sort -u >"$work/undefined"
    comm -12 "$work/defined" "$work/undefined" >"$work/bound"
    # The C++ library's inline functions may be defined in the program too; ours are not std::.
    grep -v -E '^_ZN?K?St|^_ZNSt|^_ZSt|^_ZNK?St|^_ZdlPv|^_Znwm|^_ZnwmRKSt|^__cxa|^_ZTV|^_ZTI|^_ZTS' "$work/bound" >"$work/ours" || true
    [ ! -s "$work/ours" ] || fail "binds to the program's $(head -n 3 "$work/ours" | tr '\n' ' ')"
    say "exports $entry alone, binds to nothing of the program"
done

# The chart's drawing process writes its pipe through the program's one loop that writes
# everything (outputWriteAll), handed to the module as it loads: the module calls no write itself.
testCase="festo-chart.so"
if nm -D --undefined-only "$dir/festo-chart.so" | awk '{ print $NF }' | sed 's/@.*//' | grep -x -E 'write|writev' >"$work/writes"; then
    fail "calls $(tr '\n' ' ' <"$work/writes")itself instead of the program's write-everything loop"
fi
say "writes through the program's calls alone"
