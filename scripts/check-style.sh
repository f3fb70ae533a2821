#!/usr/bin/env bash
# check-style.sh - the house style, checked: fails on any finding.
#
#   scripts/check-style.sh [BUILD_DIR]
#
# 1. clang-format (.clang-format) in check mode over every C++ file in the repository;
# 2. clang-tidy (.clang-tidy) over every C++ file in src/, compiled as BUILD_DIR/compile_commands.json
#    says (default build/; configured here first when it has none);
# 3. shellcheck (.shellcheckrc) over every shell script: *.sh and whatever starts with a shell's #!;
# 4. the rooms' includes (scripts/check-includes.sh): none runs back up the rooms of src/, and no
#    files include each other in a loop.
# All four run, whatever the first ones found; the exit code is 1 if any of them found anything.
# scripts/festo.sh test runs this before the tests, after installing clang-format, clang-tidy
# and shellcheck. CONVENTIONS.md says what the rules are for.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
cd "$root" || exit 2
failed=()

for tool in clang-format clang-tidy shellcheck git; do
    if ! command -v "$tool" >/dev/null; then
        echo "check-style.sh: $tool is missing (scripts/festo.sh test installs it)" >&2
        exit 2
    fi
done

# Tracked files and new ones not ignored, so that a file about to be committed is checked too.
repoFiles() { git ls-files --cached --others --exclude-standard "$@"; }

echo "check-style.sh: clang-format"
mapfile -t cppFiles < <(repoFiles '*.cpp' '*.h')
if ! clang-format --dry-run -Werror "${cppFiles[@]}"; then
    failed+=(clang-format)
fi

echo "check-style.sh: clang-tidy over src/"
if [ ! -f "$build/compile_commands.json" ]; then
    cmake -S "$root" -B "$build" -G Ninja --log-level=WARNING >/dev/null || exit 2
fi
# The files of src/ that the build compiles (the generated font is not ours to style).
mapfile -t tidyFiles < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
    grep "^$root/src/" | sort -u)
if [ ${#tidyFiles[@]} -eq 0 ]; then
    echo "check-style.sh: no file of src/ in $build/compile_commands.json" >&2
    failed+=(clang-tidy)
elif ! printf '%s\n' "${tidyFiles[@]}" |
        xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet 2> >(grep -v -e '^[0-9]* warnings\? generated\.$' >&2); then
    failed+=(clang-tidy)
fi

echo "check-style.sh: shellcheck"
mapfile -t shellFiles < <(repoFiles | while read -r file; do
    [ -f "$file" ] || continue
    case "$file" in
        *.sh) echo "$file" ;;
        *) head -n 1 "$file" 2>/dev/null | grep -q -E '^#!.*\b(ba|da)?sh\b' && echo "$file" ;;
    esac
done)
if ! shellcheck "${shellFiles[@]}"; then
    failed+=(shellcheck)
fi

echo "check-style.sh: includes"
if ! "$root/scripts/check-includes.sh" "$root/src"; then
    failed+=(includes)
fi

if [ ${#failed[@]} -gt 0 ]; then
    echo "check-style.sh: findings from: ${failed[*]}" >&2
    exit 1
fi
echo "check-style.sh: clean (${#cppFiles[@]} C++ files formatted, ${#tidyFiles[@]} tidy, ${#shellFiles[@]} shell scripts)"
