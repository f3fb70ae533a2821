#!/usr/bin/env bash
# package_test.sh FESTO: the Debian package that cpack makes from FESTO's build tree, as a lab
# machine receives it: its files, its control fields and the libraries it names, the desktop
# entry, the man page and the icon, and the program unpacked into a root of its own, finding its
# modules in ../lib/festo.
#
# With FESTO_PACKAGE_CHROOT=DIR (a minimal Debian 12 root, e.g. from debootstrap --variant=minbase
# bookworm DIR; default ${TMPDIR:-/tmp}/fresh-debian; needs root and the Debian archive), a copy of DIR also gets the package through
# `apt install ./festo_*.deb` with its dependencies, starts `festo --version`, and after
# `apt purge festo` (and the dependencies' autoremove) holds the same files as before.
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
requireTools cpack dpkg-deb dpkg-shlibdeps file help2man convert desktop-file-validate man identify

build=$(dirname "$festo")
[ -f "$build/CPackConfig.cmake" ] || fail "$build has no CPackConfig.cmake"
version=$("$festo" --version) || fail "festo --version failed"
version=${version#festo }

testCase=build
# cpack first brings the tree up to date (nothing to do after the build); the package and its
# staging go to the work folder.
(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    fail "cpack failed"
}
architecture=$(dpkg --print-architecture)
deb=$work/out/festo_${version}_$architecture.deb
[ -f "$deb" ] || fail "no $(basename "$deb") in: $(ls "$work/out")"
rows=$((rows + 1))

testCase=files
expected="./usr/bin/festo
./usr/lib/festo/festo-chart.so
./usr/lib/festo/festo-window.so
./usr/share/applications/festo.desktop
./usr/share/icons/hicolor/128x128/apps/festo.png
./usr/share/man/man1/festo.1.gz"
found=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
[ "$found" = "$expected" ] || fail "the package holds, besides directories:
$found
expected:
$expected"
# Everything belongs to root, and only the program is executable.
dpkg-deb -c "$deb" | awk '$2 != "root/root" { bad = 1; print } END { exit bad }' ||
    fail "files not owned by root/root"
modes=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ && $1 ~ /x/ { print $6 }')
[ "$modes" = "./usr/bin/festo" ] || fail "executable files: $modes"
rows=$((rows + 1))

testCase=control
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = festo ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), the program says $version"
[ "$(field Architecture)" = "$architecture" ] || fail "Architecture: $(field Architecture)"
if [ -z "$(field Maintainer)" ] || [ -z "$(field Description)" ]; then fail "no Maintainer or Description"; fi
# A summary line and a long description below it, each line within the 80 columns dpkg shows.
[ "$(field Description | wc -l)" -ge 2 ] || fail "the description has no long part: $(field Description)"
long=$(field Description | awk 'length > 80')
[ -z "$long" ] || fail "description lines wider than 80 columns: $long"
# The libraries the program and its modules are linked with, each named by its Debian package
# (dpkg-shlibdeps); the program alone maps none of SDL2, X11 and cairo, its modules do.
depends=$(field Depends)
named=$(tr ',' '\n' <<<"$depends" | awk '{ print $1 }')
for library in libc6 'libstdc\+\+6' libpng16-16 libgif7 'libboost-context[0-9.]+' 'libsdl2-2\.0-0' libx11-6 libcairo2; do
    grep -Eqx "$library" <<<"$named" || fail "Depends names no $library: $depends"
done
rows=$((rows + 1))

root=$work/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"

testCase=desktop
entry=$root/usr/share/applications/festo.desktop
desktop-file-validate "$entry" >"$work/validate.log" 2>&1 || fail "desktop-file-validate: $(cat "$work/validate.log")"
[ -s "$work/validate.log" ] && fail "desktop-file-validate warns: $(cat "$work/validate.log")"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$root/usr/share/icons/hicolor/128x128/apps/$icon.png" ] || fail "Icon=$icon is not the package's icon"
# Every command of the entry (the main one and each action) is the package's program with options
# of its own: it starts with them (a headless run in place of the window, which needs a
# display), ending at the first key.
sed -n 's/^Exec=//p' "$entry" >"$work/commands"
[ "$(wc -l <"$work/commands")" -ge 1 ] || fail "the entry has no Exec"
while read -r program arguments; do
    [ -x "$root/usr/bin/$program" ] || fail "Exec=$program names no program of the package"
    # shellcheck disable=SC2086 # the entry's arguments, split as the desktop splits them
    "$festo" ${arguments//--windowed/} --headless --keys 0:q </dev/null >"$work/entry.log" 2>&1 ||
        fail "Exec=$program $arguments is refused: $(cat "$work/entry.log")"
done <"$work/commands"
rows=$((rows + 1))

testCase="man"
page=$root/usr/share/man/man1/festo.1.gz
MANWIDTH=100 man -l "$page" >"$work/man.txt" 2>"$work/man.err" || fail "man -l failed: $(cat "$work/man.err")"
[ -s "$work/man.err" ] && fail "man -l warns: $(cat "$work/man.err")"
for heading in '^NAME' '^ *festo - ' '^OPTIONS'; do
    grep -q "$heading" "$work/man.txt" || fail "the page lacks $heading: $(head -20 "$work/man.txt")"
done
# Every option that --help lists is on the page, and the version the program gives.
"$festo" --help | grep -o -- '--[a-z][a-z-]*' | sort -u >"$work/options"
[ -s "$work/options" ] || fail "no options in --help"
while read -r option; do
    grep -q -- "$option" "$work/man.txt" || fail "$option is in --help, not on the man page"
done <"$work/options"
grep -q "festo $version" "$work/man.txt" || fail "the page does not give version $version"
rows=$((rows + 1))

testCase=icon
# 128x128, black with the four panels' colours (and the spans fill's few unpainted pixels).
read -r width height colours < <(identify -format '%w %h %k\n' "$root/usr/share/icons/hicolor/128x128/apps/festo.png")
[ "${width}x$height" = 128x128 ] || fail "the icon is ${width}x$height"
[ "$colours" -ge 5 ] || fail "the icon has $colours colours, not black and the four fills'"
rows=$((rows + 1))

testCase=unpacked
# The program from the package, in a root of its own: its version, and a --plot run that loads
# festo-chart.so from ../lib/festo (nothing lies beside the program there).
[ "$("$root/usr/bin/festo" --version)" = "festo $version" ] || fail "the packaged festo --version differs"
"$root/usr/bin/festo" --headless --speed max --plot "$work/chart.png" >"$work/plot.log" 2>&1 ||
    fail "the packaged program's --plot run failed: $(cat "$work/plot.log")"
[ -s "$work/chart.png" ] || fail "no chart from the packaged program"
rows=$((rows + 1))

chrootRow() {
    testCase=chroot
    local base=$FESTO_PACKAGE_CHROOT
    target=$work/chroot
    say "copying $base"
    cp -a "$base" "$target" || fail "cannot copy $base"
    cp /etc/resolv.conf "$target/etc/resolv.conf"
    cp -a /etc/apt/apt.conf.d/. "$target/etc/apt/apt.conf.d/" 2>/dev/null
    cp "$deb" "$target/root/"
    # Unmounted (lazily: at once, even if busy) before the work folder is removed.
    trap 'status=$?; umount -l "$target/proc" "$target/dev" 2>/dev/null; (exit $status); libCleanUp' EXIT
    mount --bind /dev "$target/dev" || fail "cannot mount /dev in $target"
    mount -t proc proc "$target/proc" || fail "cannot mount /proc in $target"
    inRoot() { chroot "$target" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
    # What the system holds, but the package manager's own records, caches and logs, the run
    # time's folder and the account tools' backups (/etc/shadow- and the like, which a
    # dependency's system user leaves).
    listFiles() {
        (cd "$target" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./run -o -path ./var/cache \
            -o -path ./var/log -o -path ./var/lib/apt -o -path ./var/lib/dpkg -o -path ./root \) -prune \
            -o ! -path './etc/*-' -print | sort)
    }
    if ! inRoot apt-get update -qq >"$work/apt.log" 2>&1; then
        skipRow chroot "Debian's archive is out of reach: $(tail -1 "$work/apt.log")"
        return
    fi
    listFiles >"$work/before"
    say "apt install ./$(basename "$deb")"
    inRoot apt-get install -y -qq "/root/$(basename "$deb")" >>"$work/apt.log" 2>&1 ||
        fail "apt install failed: $(tail -5 "$work/apt.log")"
    [ "$(inRoot festo --version)" = "festo $version" ] || fail "the installed festo --version differs"
    inRoot dpkg -L festo >"$work/owned" || fail "dpkg -L festo failed"
    # The dependencies are the real ones: every library of the program and its modules is there,
    # and the chart's module loads and draws.
    local missing
    missing=$(inRoot ldd /usr/bin/festo /usr/lib/festo/festo-window.so /usr/lib/festo/festo-chart.so | grep 'not found')
    [ -z "$missing" ] || fail "libraries the package did not bring: $missing"
    inRoot festo --headless --speed max --plot /tmp/chart.png >"$work/plot.log" 2>&1 ||
        fail "the installed program's --plot run failed: $(cat "$work/plot.log")"
    [ -s "$target/tmp/chart.png" ] || fail "no chart from the installed program"
    rm -f "$target/tmp/chart.png"
    inRoot apt-get purge -y -qq festo >>"$work/apt.log" 2>&1 || fail "apt purge failed: $(tail -5 "$work/apt.log")"
    inRoot apt-get autoremove --purge -y -qq >>"$work/apt.log" 2>&1 || fail "autoremove: $(tail -5 "$work/apt.log")"
    inRoot dpkg -s festo >/dev/null 2>&1 && fail "festo is still known to dpkg after the purge"
    while read -r path; do
        [ -d "$target$path" ] && continue # a folder of the system's (/usr/bin), kept
        [ -e "$target$path" ] && fail "$path is left after the purge"
    done <"$work/owned"
    listFiles >"$work/after"
    diff "$work/before" "$work/after" >"$work/left" || fail "the purge left the system changed: $(head -20 "$work/left")"
    rows=$((rows + 1))
}

# By default a minimal root kept in ${TMPDIR:-/tmp}/fresh-debian, when there is one.
: "${FESTO_PACKAGE_CHROOT:=${TMPDIR:-/tmp}/fresh-debian}"
if [ ! -x "$FESTO_PACKAGE_CHROOT/usr/bin/apt-get" ]; then
    skipRow chroot "no Debian 12 root in $FESTO_PACKAGE_CHROOT (FESTO_PACKAGE_CHROOT) to install into"
elif [ "$(id -u)" -ne 0 ]; then
    skipRow chroot "installing into a chroot needs root"
else
    chrootRow
fi
endRows
