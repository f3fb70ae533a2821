#!/usr/bin/env bash
# festo.sh - set up a Debian 12 machine, build festo, and start it or run its tests.
#
#   scripts/festo.sh run [FESTO OPTIONS...]   build into build/ and start build/festo with the options
#   scripts/festo.sh test                     check the house style (scripts/check-style.sh), then build
#                                             build/ and build-asan/ (sanitizers) and run ctest in both
#   scripts/festo.sh web [PORT]               build the browser page into build-web/ (emscripten) and
#                                             serve its files alone (build-web/page/) on
#                                             127.0.0.1:PORT (default 8000)
#   scripts/festo.sh package                  build build/ and the Debian package festo_VERSION_ARCH.deb
#                                             in it (cpack), for `apt install ./festo_*.deb`
#
# Missing Debian packages are installed first with apt-get (as root, or through sudo); only what
# dpkg does not list as installed is installed, and the package lists are updated only then.
# Works from a clean clone, from any folder, run as "scripts/festo.sh" or "bash scripts/festo.sh".
set -euo pipefail

usage() {
    echo "usage: $0 run [FESTO OPTIONS...] | $0 test | $0 web [PORT] | $0 package" >&2
    exit 2
}

# What the build needs: compiler, build tools, the libraries, the console font that the
# build converts into the program's 8x8 glyphs, and the sans font of the --plot chart's text.
buildPackages=(g++ cmake ninja-build pkg-config libsdl2-dev libx11-dev libcli11-dev libpng-dev libgif-dev zlib1g-dev
               libcairo2-dev libboost-context-dev libgtest-dev libgmock-dev console-setup-linux fonts-dejavu-core)
# What the tests need on top: an X server of their own (Xvfb), key injection (xdotool), X
# screenshots (x11-apps: xwd) and pixel counts (imagemagick: convert, compare), window geometry
# (x11-utils: xwininfo), a window manager for the full-screen case (openbox), a memory checker
# (valgrind), mount namespaces and another user for the output rows (util-linux: unshare,
# setpriv), and a program's peak memory (time: /usr/bin/time). Every tool a test names in
# requireTools or looks for comes from this list.
testPackages=(xvfb xauth xdotool x11-apps x11-utils imagemagick openbox valgrind util-linux time)
# What the browser page needs (emscripten, whose optimiser wants NODE_PATH=/usr/share/nodejs, and
# Python's http.server to serve it), and its test on top: a headless chromium and npm for
# puppeteer-core (tests/web_test.sh).
webPackages=(emscripten python3 curl)
webTestPackages=(chromium)
# npm from Debian only where there is none: a Node.js installed otherwise brings its own.
command -v npm >/dev/null || webTestPackages+=(npm)
# What the Debian package needs (cmake/package.cmake), and its test on top (tests/package_test.sh):
# the man page rendered from --help (help2man), the icon cut from a screenshot (imagemagick), the
# dependencies found by dpkg-shlibdeps (dpkg-dev, which looks at the files with `file`); the
# desktop entry's check (desktop-file-utils) and the man page read back (man-db).
packagePackages=(help2man imagemagick dpkg-dev file)
packageTestPackages=(desktop-file-utils man-db)
# What the style check needs: the formatter, the static checks, the shell linter, and git, which
# lists the files to check.
stylePackages=(clang-format clang-tidy shellcheck git)

missingPackages() {
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
            echo "$package"
        fi
    done
}

installPackages() {
    local missing
    mapfile -t missing < <(missingPackages "$@")
    [ ${#missing[@]} -eq 0 ] && return 0

    local asRoot=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "festo.sh: these Debian packages are missing: ${missing[*]}" >&2
            echo "festo.sh: not root and no sudo: install them as root (apt-get install ${missing[*]}), then run again" >&2
            exit 1
        fi
        asRoot=(sudo)
    fi

    echo "festo.sh: installing ${missing[*]}"
    local log
    log=$(mktemp "${TMPDIR:-/tmp}/festo-apt.XXXXXX")
    if ! "${asRoot[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq >"$log" 2>&1 ||
       ! "${asRoot[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
             "${missing[@]}" >>"$log" 2>&1; then
        tail -n 20 "$log" >&2
        echo "festo.sh: installing ${missing[*]} failed (whole log: $log)" >&2
        exit 1
    fi
    rm -f "$log"
}

# configureAndBuild PRESET [-- TARGET]: configures the build tree of one of CMakePresets.json's
# presets (normal: build/, asan: build-asan/, bench: build-bench/, web: build-web/), then
# builds it, or only TARGET. The presets hold every option of each tree, so that
# `cmake --preset`, `ctest --preset` and an editor reach the same builds.
configureAndBuild() {
    local preset=$1 target=()
    [ "${2:-}" = "--" ] && target=(--target "$3")
    # The presets are read from the folder a command starts in. The configure step's report of
    # the preset's variables goes to a log, shown only when it fails; warnings and errors still
    # reach the terminal.
    local log
    log=$(mktemp "${TMPDIR:-/tmp}/festo-configure.XXXXXX")
    if ! (cd "$root" && cmake --preset "$preset" --log-level=WARNING >"$log"); then
        cat "$log" >&2
        rm -f "$log"
        return 1
    fi
    rm -f "$log"
    (cd "$root" && cmake --build --preset "$preset" -j "$(nproc)" "${target[@]}") || return 1
}

# buildWebPage: the browser page into build-web/ (the web preset: emscripten's toolchain and
# NODE_PATH=/usr/share/nodejs for its optimiser; Release).
buildWebPage() { configureAndBuild web; }

# runTests DIR: the whole suite of one build tree. The tests open X servers of their own, so a
# desktop's DISPLAY is hidden from them.
runTests() {
    echo "festo.sh: running the tests in $1"
    # The tests that drive whole processes against X servers and signals (labels window and
    # fault) run after the others, so that their waits do not share the machine with the whole
    # suite; none is run again on failure.
    (cd "$1" && env -u DISPLAY -u WAYLAND_DISPLAY ctest --output-on-failure -j"$(nproc)" -LE 'window|fault' &&
        env -u DISPLAY -u WAYLAND_DISPLAY ctest --output-on-failure -j"$(nproc)" -L 'window|fault')
}

# The build trees live in the clone; festo itself starts in the caller's folder, so relative
# paths in its options (--screenshot shot.png) mean what the caller expects.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Sourced by another script (scripts/bench.sh) for the helpers above: nothing more to do.
if [ "${BASH_SOURCE[0]}" != "$0" ]; then
    return 0
fi
command=${1:-}
[ $# -gt 0 ] && shift

case "$command" in
run)
    installPackages "${buildPackages[@]}"
    configureAndBuild normal -- festo || exit 1
    exec "$root/build/festo" "$@"
    ;;
test)
    [ $# -eq 0 ] || usage
    installPackages "${buildPackages[@]}" "${testPackages[@]}" "${stylePackages[@]}" "${webPackages[@]}" \
        "${webTestPackages[@]}" "${packagePackages[@]}" "${packageTestPackages[@]}"
    # Font caches brought up to date first: a cache that fontconfig finds stale is rewritten by
    # whoever reads it next, and a run under a memory limit (the fault tests' --plot sweeps) can
    # leave it written in part, so that later charts find no font at all.
    fc-cache >/dev/null 2>&1 || true
    failed=()
    # The style first (clang-tidy reads build/compile_commands.json, so build/ is configured
    # for it); its findings fail the command, but the tests still run.
    { configureAndBuild normal -- festo && "$root/scripts/check-style.sh" "$root/build"; } || failed+=(style)
    for preset in normal asan; do
        tree=build
        [ "$preset" = asan ] && tree=build-asan
        { configureAndBuild "$preset" && runTests "$root/$tree"; } || failed+=("$tree")
    done
    if [ ${#failed[@]} -gt 0 ]; then
        echo "festo.sh: FAILED: ${failed[*]}" >&2
        exit 1
    fi
    echo "festo.sh: style clean, all tests passed in build and build-asan"
    ;;
package)
    [ $# -eq 0 ] || usage
    installPackages "${buildPackages[@]}" "${packagePackages[@]}"
    # The whole tree: cpack installs every target's files first.
    configureAndBuild normal || exit 1
    (cd "$root/build" && cpack -G DEB) || exit 1
    echo "festo.sh: built $(ls "$root"/build/festo_*.deb); install it with: sudo apt install ./build/festo_*.deb"
    ;;
web)
    [ $# -le 1 ] || usage
    port=${1:-8000}
    case $port in '' | *[!0-9]*) usage ;; esac
    installPackages "${buildPackages[@]}" "${webPackages[@]}"
    buildWebPage || exit 1
    echo "festo.sh: serving the page at http://127.0.0.1:$port/ (Ctrl+C stops it)"
    echo "festo.sh: options as URL parameters, e.g. http://127.0.0.1:$port/?size=320x200&speed=4&scene=maze:3&race"
    exec python3 "$root/scripts/serve_page.py" "$root/build-web/page" "$port"
    ;;
*)
    usage
    ;;
esac
