#!/usr/bin/env bash
# fault_memory_test.sh FESTO: node memory running out at every point of a headless 320x200 run.
#
# The hidden option --fail-node-after N meets N node requests and fails the next one. The
# count of a whole run follows from its trace: panel 2 makes one request per painted pixel
# (queueAdd), panel 3 two (stackFull's probe, then stackPush's own node); the recursive fills
# make none. So for every N below that count the run must end with exit code 203 and, as its
# last stderr line, "Runtime error 203 at " and the request that failed:
#   N < queued                      queueAdd
#   N - queued even                 stackFull (the probe)
#   N - queued odd                  stackPush
# and from the count on, the run ends normally (0). N sweeps the Fibonacci numbers and both
# sides of each boundary. Leaks: the sanitizer build's LeakSanitizer checks every one of these
# runs at exit (a leak would turn 203 into its own exit code); fault_valgrind_test.sh runs a
# few under valgrind in the normal build.
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

size=320x200
if ! bounded 30 "$festo" --headless --size $size --trace "$work/trace.csv" >/dev/null 2>"$work/err"; then
    fail "the reference run failed: $(tail -n 3 "$work/err")"
fi
queued=$(awk -F, '$1 == 2' "$work/trace.csv" | wc -l)
stacked=$(awk -F, '$1 == 3' "$work/trace.csv" | wc -l)
requests=$((queued + 2 * stacked))
echo "node requests of a whole run at $size: $queued (queue) + 2 x $stacked (stack) = $requests"
if [ "$queued" -eq 0 ] || [ "$stacked" -eq 0 ]; then
    fail "the trace has no rows of panel 2 or 3"
fi

# expectedPlace N: the request that fails after N met ones, or "" when none fails.
expectedPlace() {
    if [ "$1" -ge "$requests" ]; then echo ""
    elif [ "$1" -lt "$queued" ]; then echo queueAdd
    elif [ $((($1 - queued) % 2)) -eq 0 ]; then echo stackFull
    else echo stackPush
    fi
}

counts=()
a=0 b=1
while [ "$a" -lt "$requests" ]; do
    counts+=("$a")
    next=$((a + b)) a=$b b=$next
done
for boundary in "$queued" "$requests"; do
    counts+=($((boundary - 2)) $((boundary - 1)) "$boundary" $((boundary + 1)))
done
counts+=($((requests * 10)))

checked=0
for n in $(printf '%s\n' "${counts[@]}" | sort -n -u); do
    bounded 30 "$festo" --headless --size $size --fail-node-after "$n" >"$work/out" 2>"$work/err"
    code=$?
    checked=$((checked + 1))
    place=$(expectedPlace "$n")
    [ -s "$work/out" ] && fail "N=$n: stdout expected empty, actual: $(head -c 200 "$work/out")"
    if [ -z "$place" ]; then
        [ "$code" -eq 0 ] || fail "N=$n (no request fails): exit code expected 0, actual $code; stderr: $(tail -n 2 "$work/err")"
        continue
    fi
    [ "$code" -eq 203 ] || fail "N=$n: exit code expected 203, actual $code; stderr: $(tail -n 2 "$work/err")"
    # The last line: a sanitizer build may warn about the deep stack's context switch before it.
    last=$(tail -n 1 "$work/err")
    [ "$last" = "Runtime error 203 at $place" ] ||
        fail "N=$n: last stderr line expected 'Runtime error 203 at $place', actual '$last'"
    lines=$(grep -c -v -e '^==[0-9]*==WARNING: ASan' "$work/err")
    [ "$lines" -eq 1 ] || fail "N=$n: expected the one runtime error line on stderr, actual $lines lines: $(head -n 5 "$work/err")"
done

# Address space running out (ulimit -v) at every moment of a run, at several screen sizes:
# every limit from the least that lets the program load up to one that lets it run through
# must end in a documented way and never with an exception (134) or a crash:
#   0    the run went through (255: the rows that break at once); its outputs are whole
#   1    "festo: cannot open graphics: ..." then the BGI line: the screen's buffer could not be had
#   203  "Runtime error 203 at <place>" as the last line
# and in every case no temporary is left and an earlier output is either as it was or whole;
# a 203 says its line once, also when memory runs out again while the end writes the outputs.
# The large screens break at once ("0:break"), so each limit costs a fraction of a second;
# the long key script (some 20,000 keys) makes the option parser's own allocations fail.
# AddressSanitizer reserves terabytes of address space, so a sanitizer build skips this.
if ldd "$festo" 2>/dev/null | grep -q -e libasan -e libtsan; then
    skipRow "address-space sweeps" "a sanitizer build cannot run under ulimit -v"
else
    # leastLimit ARGS...: the least limit (KiB) at which the program loads with these arguments
    # and prints its version. Measured with the sweep's own arguments: their bytes are part of
    # what loading takes, and below that a library's initializer (cairo's pixman) may crash
    # before the program runs at all.
    leastLimit() {
        local lo=1024 hi=1048576 mid status
        while [ $((hi - lo)) -gt 256 ]; do
            mid=$(((lo + hi) / 2))
            (ulimit -v $mid && exec timeout -k 5 30 "$festo" "$@" --version >/dev/null 2>&1)
            status=$?
            [ "$status" -eq 124 ] && fail "--version still running after 30 s under a limit of $mid KiB"
            if [ "$status" -eq 0 ]; then hi=$mid; else lo=$mid; fi
        done
        echo "$hi"
    }
    longScript=$(for _ in $(seq 20000); do printf '0:a '; done)
    sweep() {
        local name=$1 span=$2 step=$3
        shift 3
        local limit ends="" least
        least=$(leastLimit "$@")
        for ((limit = least; limit <= least + span; limit += step)); do
            checked=$((checked + 1))
            rm -rf "$work/v" && mkdir "$work/v"
            echo earlier >"$work/v/shot.png" && echo earlier >"$work/v/trace.csv" && echo earlier >"$work/v/rec.gif"
            (ulimit -v $limit && cd "$work/v" && bounded 30 "$festo" "$@" --screenshot shot.png --trace trace.csv \
                >"$work/out" 2>"$work/err")
            local code=$? last first
            last=$(tail -n 1 "$work/err") first=$(head -n 1 "$work/err")
            local where="$name at ulimit -v $limit"
            case $code in
                0 | 255) [ -s "$work/err" ] && fail "$where: exit $code with stderr: $first" ;;
                1) if [ "$last" != "BGI Error: Graphics not initialized (use InitGraph)" ] ||
                    [[ "$first" != "festo: cannot open graphics: "* ]]; then
                    fail "$where: exit 1 expected the reason then the BGI line, actual: $(head -n 3 "$work/err")"
                fi ;;
                203) [[ "$last" == "Runtime error 203 at "* ]] ||
                    fail "$where: exit 203 expected 'Runtime error 203 at <place>' last, actual '$last'"
                    [ "$(grep -c '^Runtime error' "$work/err")" -eq 1 ] ||
                        fail "$where: exit 203 expected one runtime error line, actual: $(head -n 3 "$work/err")" ;;
                *) grep -q "error while loading shared libraries" "$work/err" ||
                    fail "$where: exit code $code is no documented end; stderr: $(head -n 3 "$work/err")" ;;
            esac
            [[ " $ends " == *" $code "* ]] || ends="$ends $code"
            left=$(find "$work/v" -name '.festo-*')
            [ -z "$left" ] || fail "$where: temporaries left: $left"
            for f in shot.png trace.csv plot.png rec.gif; do
                [ -e "$work/v/$f" ] || continue
                echo earlier | cmp -s - "$work/v/$f" && continue
                case $f in
                    *.png) [ "$(head -c 4 "$work/v/$f" | tail -c 3)" = PNG ] || fail "$where: $f is neither the earlier file nor a PNG" ;;
                    trace.csv) [ "$(head -n 1 "$work/v/$f")" = "panel,step,x,y,top,bottom,depth,time_ms" ] ||
                        fail "$where: $f is neither the earlier file nor a trace" ;;
                    rec.gif) if [ "$(head -c 6 "$work/v/$f")" != GIF89a ] ||
                        [ "$(tail -c 1 "$work/v/$f" | od -An -c | tr -d ' ')" != ";" ]; then
                        fail "$where: $f is neither the earlier file nor a whole GIF"
                    fi ;;
                esac
            done
        done
        echo "address-space sweep $name: limits $least to $((least + span)) KiB by $step, exit codes seen:$ends"
    }
    sweep 320x200 24576 512 --headless --size 320x200
    sweep 640x480 32768 512 --headless --size 640x480
    # The chart is drawn at the end with cairo, whose own failures when memory runs out must end
    # as 203 too (or the run goes through), never as a crash.
    # The chart's fonts under a memory limit: fontconfig that cannot map its cache scans the fonts
    # again and writes the cache anew, in part when memory runs out, and the system's cache is
    # the one it writes when run as root. Here it has a cache of its own, so no later program
    # (the chart tests) finds a cache that lists no font.
    mkdir -p "$work/fontconfig"
    printf '%s\n' '<?xml version="1.0"?>' '<!DOCTYPE fontconfig SYSTEM "fonts.dtd">' '<fontconfig>' \
        '<dir>/usr/share/fonts</dir>' "<cachedir>$work/fontconfig</cachedir>" \
        '<include ignore_missing="yes">/etc/fonts/conf.d</include>' '</fontconfig>' >"$work/fontconfig/fonts.conf"
    FONTCONFIG_FILE=$work/fontconfig/fonts.conf sweep 640x480-plot 32768 512 --headless --size 640x480 --speed max \
        --plot plot.png
    sweep 1920x1080-break 32768 1024 --headless --size 1920x1080 --keys 0:break
    sweep 7680x4320-break 98304 2048 --headless --size 7680x4320 --keys 0:break
    sweep long-key-script 16384 256 --headless --size 320x200 --keys "$longScript"
    # Memory running out in a fill, then again as the end writes the recording: one line.
    sweep 320x200-record 4096 64 --headless --size 320x200 --record rec.gif

    # Pictures made to cost memory, under a limit of 100 MB above what loading takes: a
    # 16384x2048 RGBA header of 16 bits with no data, a text chunk and an IDAT that each
    # declare 2^31 - 1 bytes. Each is refused (2, one line), never a lack of memory (203).
    signature='\x89PNG\r\n\x1a\n'
    ihdrHuge='\x00\x00\x00\x0dIHDR\x00\x00\x40\x00\x00\x00\x08\x00\x10\x06\x00\x00\x00\x8e\xbc\xf7\xd9'
    ihdrSmall='\x00\x00\x00\x0dIHDR\x00\x00\x00\x10\x00\x00\x00\x10\x08\x00\x00\x00\x00\x3a\x98\xa0\xbd'
    emptyIdat='\x00\x00\x00\x00IDAT\x35\xaf\x06\x1e'
    iend='\x00\x00\x00\x00IEND\xae\x42\x60\x82'
    printf '%b' "$signature$ihdrHuge$emptyIdat$iend" >"$work/no-data.png"
    printf '%b' "$signature$ihdrSmall"'\x7f\xff\xff\xfftEXtabcd' >"$work/text-of-2g.png"
    printf '%b' "$signature$ihdrSmall"'\x7f\xff\xff\xffIDATabcd' >"$work/idat-of-2g.png"
    for picture in no-data text-of-2g idat-of-2g; do
        checked=$((checked + 1))
        limit=$(($(leastLimit --headless --scene "$work/$picture.png") + 102400))
        (ulimit -v $limit && bounded 30 "$festo" --headless --scene "$work/$picture.png" >"$work/out" 2>"$work/err")
        code=$?
        [ "$code" -eq 2 ] || fail "$picture.png at ulimit -v $limit: exit code expected 2, actual $code; stderr: $(head -n 2 "$work/err")"
        if [ "$(wc -l <"$work/err")" -ne 1 ] || ! grep -q "^festo: --scene $work/$picture.png: " "$work/err"; then
            fail "$picture.png at ulimit -v $limit: expected one line naming the picture, actual: $(head -n 3 "$work/err")"
        fi
    done
    echo "hostile pictures under ulimit -v: refused with exit code 2"
fi

rows=$checked
endRows
