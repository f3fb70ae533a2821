#!/usr/bin/env bash
# globals_test.sh FESTO: the program's own writable data, as scripts/globals.sh lists it from the
# binary, is at most 31 symbols in the program as the README builds it (the containers' error
# flags, which the link keeps or drops, aside), and each is named in
# CONVENTIONS.md's table of program-wide state, so that no variable at namespace scope creeps in
# unlisted. The same holds for the modules built beside it (festo-window.so, festo-chart.so and
# any other festo-*.so): every writable symbol of theirs is named there too. A sanitizer build
# (no link-time optimisation) also keeps the named values that nothing reads (the containers'
# error flags, the frame's corner): there only the names count. No two of the program's have the
# same name, so that each name in the table means one variable.
. "$(dirname "$0")/lib.sh"
requireTools objdump c++filt ldd
root=$(cd "$(dirname "$0")/.." && pwd)
limit=31

# The modules that the build puts beside the program; the two it always builds must be there.
modules=()
for module in "$(dirname "$festo")"/festo-*.so; do
    [ -f "$module" ] && modules+=("$module")
done
for expected in festo-window.so festo-chart.so; do
    [ -f "$(dirname "$festo")/$expected" ] || fail "no $expected beside $festo: the build makes it with the program"
done

# unnamed BINARY: the writable symbols of BINARY whose variable CONVENTIONS.md does not name.
unnamed() {
    local symbol name
    while read -r symbol; do
        # The variable's own name: the last part of a qualified name, without an ABI tag.
        name=${symbol%%\[abi:*}
        name=${name##*::}
        grep -q -F "\`$name\`" "$root/CONVENTIONS.md" || echo "$symbol"
    done < <("$root/scripts/globals.sh" "$1")
}

mapfile -t symbols < <("$root/scripts/globals.sh" "$festo")
[ ${#symbols[@]} -gt 0 ] || fail "no symbols read from $festo (is it stripped?)"
say "${#symbols[@]} writable data symbols of our own in the program"
# The named values that nothing reads (the containers' error flags, written by every operation)
# are kept or dropped as link-time optimisation decides, whatever the code around them: they
# do not count toward the limit, but their names do.
if ! ldd "$festo" | grep -q -E 'libasan|libubsan'; then
    mapfile -t counted < <(printf '%s\n' "${symbols[@]}" | grep -v -x -E 'queueError|stackError')
    [ ${#counted[@]} -le $limit ] ||
        fail "${#counted[@]} writable data symbols (the error flags aside), more than $limit: ${counted[*]}"
fi

mapfile -t twice < <(printf '%s\n' "${symbols[@]}" | sed -E 's/\[abi:[^]]*\]//; s/.*:://' | sort | uniq -d)
[ ${#twice[@]} -eq 0 ] || fail "more than one writable variable named: ${twice[*]}"

unlisted=()
for binary in "$festo" "${modules[@]}"; do
    [ "$binary" = "$festo" ] || say "$(basename "$binary"): $("$root/scripts/globals.sh" "$binary" | wc -l) writable data symbols of our own"
    while read -r symbol; do
        unlisted+=("$(basename "$binary"): $symbol")
    done < <(unnamed "$binary")
done
[ ${#unlisted[@]} -eq 0 ] || fail "not named in CONVENTIONS.md: $(printf '%s; ' "${unlisted[@]}")"
