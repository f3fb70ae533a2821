#!/usr/bin/env bash
# globals.sh BINARY - the writable data symbols (.data and .bss) of festo's own code in BINARY,
# one demangled name a line, sorted.
#
# What is left out: the C++ and C runtimes' own symbols (names that begin with "_", std::,
# __gnu_cxx::), the libraries' (CLI::, boost::), what the compiler makes for its own use (guard
# variables, vtables, typeinfo) and glibc's stdin/stdout/stderr copies. What is left is every
# variable of ours that can change while the program runs, function-local statics included,
# and any constant table that sits in .data for want of constexpr. tests/globals_test.sh keeps
# the list short and named in CONVENTIONS.md.
set -euo pipefail
binary=${1:?usage: globals.sh BINARY}
nm -C "$binary" | awk '$2 ~ /^[bBdD]$/ { $1 = ""; $2 = ""; sub(/^  /, ""); print }' |
    grep -v -E '^(_|std::|__gnu_cxx::|CLI::|boost::|guard variable|vtable for|typeinfo|VTT for|completed\.|deregister_tm_clones|frame_dummy)' |
    grep -v -E '^(stdin|stdout|stderr)@' |
    sort -u
