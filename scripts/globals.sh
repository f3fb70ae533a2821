#!/usr/bin/env bash
# globals.sh BINARY - the writable data symbols (the sections .data and .bss) of festo's own code
# in BINARY, one demangled name a line, sorted (a name twice when two files each have one).
#
# What is left out: the C++ and C runtimes' own symbols (names that begin with "_", std::,
# __gnu_cxx::, data_start), the libraries' (CLI::, boost::), what the compiler makes for its own
# use (guard variables, vtables, typeinfo, DW.ref) and glibc's stdin/stdout/stderr copies. What
# is left is every variable of ours that can change while the program runs, function-local
# statics included, and any constant table that sits in .data for want of constexpr (a table
# of pointers that is constant lives in .data.rel.ro, which is not counted). tests/globals_test.sh
# keeps the list short and named in CONVENTIONS.md.
set -euo pipefail
binary=${1:?usage: globals.sh BINARY}
# Link-time optimisation renames a local one "name.lto_priv.N": the suffix goes before demangling.
objdump -t "$binary" |
    awk '{ for (i = 1; i <= NF; i++) if ($i == ".data" || $i == ".bss") { print $NF; break } }' |
    sed -E 's/\.lto_priv\.[0-9]+$//' | c++filt |
    grep -v -E '^(_|std::|__gnu_cxx::|CLI::|boost::|guard variable|vtable for|typeinfo|VTT for|completed\.|deregister_tm_clones|frame_dummy|DW\.ref\.|data_start$|\.(data|bss)$)' |
    grep -v -E '^(stdin|stdout|stderr)@' |
    sort
