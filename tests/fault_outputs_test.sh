#!/usr/bin/env bash
# shellcheck disable=SC2016 # the rows' checks are single-quoted: checkRun evaluates them after the run
# fault_outputs_test.sh FESTO: the outputs' rule, for the screenshot and the trace alike.
#
# A regular file (directly or through symbolic links, which stay links) is written to a
# temporary beside the file finally written and renamed over it when complete; it keeps its
# permission bits. A file with several hard links, a dangling link, a FIFO nobody reads, a file
# this user may not write, and one file named for both outputs are refused before anything is
# drawn (exit 2). Streams (a FIFO with a reader, a device, standard output) are written through
# and stay what they were; so does every other name of standard output or error (/dev/stdout,
# /dev/fd/1, the file it was redirected to), which keeps what it held. The outputs' folder
# renamed mid-run takes the temporaries along: the files land there, none stays. A write that
# fails later (a full file system, a file size limit, a reader that quits; the --stats table's
# too) ends the run with exit 2 and one line naming the file and the reason, and
# leaves the earlier file as it was. Every row: the documented exit code, at most the one
# stderr line expected, nothing else changed, and no temporary (.festo-*) anywhere.
#
# The full file system rows mount a small tmpfs in a mount namespace of their own (as root or in
# a user namespace), the read-only row runs as the user nobody (as root, through setpriv); where
# either cannot be had, those rows say "skipped".
set -u

# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
size=320x200
# shellcheck disable=SC2034 # used by the table's rows, through eval
long=$(printf 'n%.0s' $(seq 241))  # with ".png" or ".csv": 245 characters, under NAME_MAX

# The fixture, made afresh for every row in $work/t: an earlier output of each kind, kept at
# mode 0600; a link to a file, a link to a link, a dangling link, a file with two hard links,
# a FIFO, a link to /dev/null, a folder.
makeFixture() {
    rm -rf "$work/t"
    mkdir -p "$work/t/dir" "$work/t/sub"
    local ext
    for ext in png csv; do
        echo "earlier $ext" >"$work/t/old.$ext" && chmod 600 "$work/t/old.$ext"
        echo "pointed $ext" >"$work/t/pointed.$ext" && chmod 640 "$work/t/pointed.$ext"
        ln -s "pointed.$ext" "$work/t/link.$ext"
        ln -s "../link.$ext" "$work/t/sub/chain.$ext"
        ln -s "missing.$ext" "$work/t/dangling.$ext"
        echo "linked $ext" >"$work/t/hard.$ext" && ln "$work/t/hard.$ext" "$work/t/hard-too.$ext"
    done
    mkfifo "$work/t/fifo"
    ln -s /dev/null "$work/t/null-link"
}

# snapshot DIR: every entry with its type, mode, link target, size and content hash.
snapshot() {
    (cd "$1" && find . -mindepth 1 -printf '%p %y %m %l %s\n' | sort &&
        find . -type f -exec md5sum {} + | sort)
}

temporaries() { find "$@" -name '.festo-*' 2>/dev/null; }

isPng() { [ "$(head -c 8 "$1" | od -An -c | tr -d ' ')" = '211PNG\r\n032\n' ]; }
isTrace() {
    [ "$(head -n 1 "$1")" = "panel,step,x,y,top,bottom,depth,time_ms" ] &&
        [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = '\n' ] &&
        awk -F, 'NR > 1 && NF != 8 { bad = 1 } END { exit bad || NR < 2 }' "$1"
}
# isOutput FILE: the option's kind of file, whole.
isOutput() { if [ "$ext" = png ]; then isPng "$1"; else isTrace "$1"; fi; }
modeIs() { [ "$(stat -c %a "$1")" = "$2" ]; }

# checkRun NAME CODE PATTERN CHECK: the last run's exit code ($code), its stderr ($work/err):
# empty for an empty PATTERN, else one line matching "festo: PATTERN"; then CHECK (run in
# $work/t) and no temporary.
checkRun() {
    local name=$1 want=$2 pattern=$3 check=$4 lines line
    rows=$((rows + 1))
    # A sanitizer build warns once about the deep stack's context switch: not ours to check.
    sed -i '/^==[0-9]*==WARNING: ASan/d' "$work/err"
    lines=$(wc -l <"$work/err")
    line=$(head -n 1 "$work/err")
    [ "$code" -eq "$want" ] || fail "$name: exit code expected $want, actual $code; stderr: $(head -n 3 "$work/err")"
    if [ -z "$pattern" ]; then
        [ "$lines" -eq 0 ] || fail "$name: stderr expected empty, actual: $(head -n 3 "$work/err")"
    else
        [ "$lines" -eq 1 ] || fail "$name: stderr expected 1 line, actual $lines: $(head -n 4 "$work/err")"
        # shellcheck disable=SC2053 # a glob on purpose
        [[ "$line" == "festo: "$pattern ]] || fail "$name: stderr expected 'festo: $pattern', actual '$line'"
    fi
    (cd "$work/t" && eval "$check") || fail "$name: check failed: $check"
    local left
    left=$(temporaries "$work")
    [ -z "$left" ] || fail "$name: temporaries left: $left"
}

# Each row, for the screenshot (ext png) and the trace (ext csv); TARGET and CHECK may use
# $ext, $long. An unchanged fixture is checked by comparing snapshots ("unchanged").
for option in --screenshot --trace; do
    case $option in --screenshot) ext=png ;; --trace) ext=csv ;; esac
    while IFS='|' read -r name want pattern target check; do
        makeFixture
        before=$(snapshot "$work/t")
        target=$(eval "echo \"$target\"")
        pattern=${pattern//\$ext/$ext}
        (cd "$work/t" && bounded 30 "$festo" --headless --size $size "$option" "$target" >"$work/out" 2>"$work/err")
        code=$?
        [ "$check" = unchanged ] && check='[ "$before" = "$(snapshot "$work/t")" ]'
        checkRun "$option-$name" "$want" "$pattern" "$check"
    done <<'EOF'
new-file|0||new.$ext|isOutput new.$ext && modeIs new.$ext "$(printf '%o' $((0666 & ~$(umask))))"
replaces-keeping-mode-0600|0||old.$ext|isOutput old.$ext && modeIs old.$ext 600
through-a-link|0||link.$ext|isOutput pointed.$ext && modeIs pointed.$ext 640 && [ "$(readlink link.$ext)" = pointed.$ext ]
through-a-link-to-a-link|0||sub/chain.$ext|isOutput pointed.$ext && [ -L sub/chain.$ext ] && [ -L link.$ext ]
absolute-through-a-link|0||$work/t/link.$ext|isOutput pointed.$ext && [ -L link.$ext ]
name-of-245-characters|0||$long.$ext|isOutput $long.$ext
dangling-link|2|--*: cannot write * "dangling.$ext": a symbolic link to a file that does not exist|dangling.$ext|unchanged
several-hard-links|2|--*: cannot write * "hard.$ext": it has 2 hard links, which replacing it would split|hard.$ext|unchanged
fifo-nobody-reads|2|--*: cannot write * "fifo": no process is reading it|fifo|unchanged
device-through-a-link|0||null-link|unchanged
a-folder|2|--*"dir": Is a directory|dir|unchanged
name-too-long|2|--*File name too long|${long}nnnnnnnnnnnn.$ext|unchanged
EOF
done

# Both outputs on one file, by one name or two: refused, the file unchanged.
while IFS='|' read -r name screenshot trace; do
    makeFixture
    before=$(snapshot "$work/t")
    (cd "$work/t" && bounded 30 "$festo" --headless --size $size --screenshot "$screenshot" --trace "$trace" >"$work/out" 2>"$work/err")
    code=$?
    checkRun "same-file-$name" 2 "--trace: cannot write trace *: another output writes the same file" \
        '[ "$before" = "$(snapshot "$work/t")" ]'
done <<'EOF'
one-name|old.png|old.png
through-a-link|pointed.png|link.png
new-file-two-spellings|new.x|./sub/../new.x
standard-output-twice|-|/dev/stdout
EOF

# Streams: standard output, /dev/stdout (a link that must stay one), a FIFO that is read.
makeFixture
bounded 30 "$festo" --headless --size $size --screenshot - >"$work/t/from-stdout.png" 2>"$work/err"
code=$?
checkRun screenshot-to-standard-output 0 "" 'isPng from-stdout.png'
timeout 30 "$festo" --headless --size $size --screenshot /dev/stdout 2>"$work/err" | cat >"$work/t/piped.png"
code=${PIPESTATUS[0]}
checkRun screenshot-to-dev-stdout-pipe 0 "" 'isPng piped.png && [ -L /dev/stdout ]'
cat "$work/t/fifo" >"$work/t/read.csv" &
reader=$!
track "$reader"
# The reader counts as one once it waits in its open of the FIFO for a writer.
readerWaits() { [ "$(cat "/proc/$reader/wchan" 2>/dev/null)" = wait_for_partner ]; }
waitFor 5 readerWaits || fail "trace-to-a-fifo-that-is-read: the reader did not open the FIFO within 5 s"
bounded 30 "$festo" --headless --size $size --trace "$work/t/fifo" >"$work/out" 2>"$work/err"
code=$?
# The reader ends at the end of the stream: once the program closed the FIFO.
waitFor 10 processEnded "$reader" || fail "trace-to-a-fifo-that-is-read: the reader still reads 10 s after the run's end"
wait "$reader"
ext=csv checkRun trace-to-a-fifo-that-is-read 0 "" '[ -p fifo ] && ext=csv isOutput read.csv'

# Every name of standard output or error is a stream on it, as "-" is, never renamed over: with
# the stream appended to a file, that file keeps its earlier line (and its inode) and gets the
# trace after it. Each row: the stream (1 or 2) and the name given for it.
while IFS='|' read -r name fd path; do
    makeFixture
    echo "earlier line" >"$work/t/log"
    # shellcheck disable=SC2034 # read by the check, through eval
    inode=$(stat -c %i "$work/t/log")
    if [ "$fd" = 1 ]; then
        (cd "$work/t" && bounded 30 "$festo" --headless --size $size --trace "$path" >>log 2>"$work/err")
    else
        (cd "$work/t" && bounded 30 "$festo" --headless --size $size --trace "$path" >"$work/out" 2>>log)
    fi
    code=$?
    [ "$fd" = 1 ] || : >"$work/err"
    checkRun "standard-stream-named-$name" 0 "" '[ "$(head -n 1 log)" = "earlier line" ] && [ "$(stat -c %i log)" = "$inode" ] &&
        tail -n +2 log >rows.csv && ext=csv isOutput rows.csv'
done <<'EOF'
dev-stdout|1|/dev/stdout
dev-fd-1|1|/dev/fd/1
proc-self-fd-1|1|/proc/self/fd/1
by-the-files-own-name|1|log
dev-stderr|2|/dev/stderr
dev-fd-2|2|/dev/fd/2
EOF
# Beside the --stats table, another name of standard output is refused as "-" is: the two would
# be mixed. The file keeps its earlier line and nothing else.
for path in /dev/stdout /proc/self/fd/1; do
    makeFixture
    echo "earlier line" >"$work/t/log"
    (cd "$work/t" && bounded 30 "$festo" --headless --size $size --stats --trace "$path" >>log 2>"$work/err")
    code=$?
    checkRun "stats-table-beside-$path" 2 "--trace: cannot write trace \"$path\": another output writes the same file" \
        '[ "$(cat log)" = "earlier line" ]'
done

# Writes that fail in the middle of the run: exit 2, one line, the earlier file as it was.
# The --stats table, written at the end: a full device, a reader that quit, a file size limit
# of 0 (stderr through a pipe, which the limit does not touch).
makeFixture
bounded 30 "$festo" --headless --size $size --stats >/dev/full 2>"$work/err"
code=$?
checkRun stats-table-to-a-full-device 2 'cannot write stats table "-": No space left on device' true
timeout 30 "$festo" --headless --size $size --stats 2>"$work/err" | (exec 0<&-; sleep 1)
code=${PIPESTATUS[0]}
checkRun stats-table-reader-quits 2 'cannot write stats table "-": Broken pipe' true
(cd "$work/t" && ulimit -f 0 && exec timeout 30 "$festo" --headless --size $size --stats >table.txt) 2>&1 | cat >"$work/err"
code=${PIPESTATUS[0]}
checkRun stats-table-file-size-limit-0 2 'cannot write stats table "-": File too large' '[ ! -s table.txt ]'

# A reader that quits: the trace through a pipe, and through a FIFO. Both traces are far larger
# than what a pipe and the stream's own buffer hold, so the reader's end is met mid-run.
makeFixture
timeout 30 "$festo" --headless --size 640x480 --trace - 2>"$work/err" | head -n 1 >/dev/null
code=${PIPESTATUS[0]}
checkRun trace-reader-quits-pipe 2 'cannot write trace "-": Broken pipe' true
head -c 100 <>"$work/t/fifo" >/dev/null &
reader=$!
track "$reader"
holdsFifo() { [ "$(readlink "/proc/$reader/fd/0" 2>/dev/null)" = "$work/t/fifo" ]; }
waitFor 5 holdsFifo || fail "trace-reader-quits-fifo: the reader did not open the FIFO within 5 s"
bounded 30 "$festo" --headless --size 640x480 --trace "$work/t/fifo" >"$work/out" 2>"$work/err"
code=$?
waitFor 10 processEnded "$reader" || fail "trace-reader-quits-fifo: the reader got no 100 bytes from the run"
wait "$reader"
checkRun trace-reader-quits-fifo 2 'cannot write trace "*fifo": Broken pipe' '[ -p fifo ]'
# A file size limit (ulimit -f, in blocks of 1024 bytes): the trace of a 640x480 run is far larger.
for limit in 1 8 64; do
    makeFixture
    before=$(snapshot "$work/t")
    (cd "$work/t" && ulimit -f $limit && bounded 30 "$festo" --headless --size 640x480 --trace old.csv >"$work/out" 2>"$work/err")
    code=$?
    checkRun "trace-file-size-limit-${limit}k" 2 'cannot write trace "old.csv": File too large' '[ "$before" = "$(snapshot "$work/t")" ]'
done
makeFixture
before=$(snapshot "$work/t")
(cd "$work/t" && ulimit -f 1 && bounded 30 "$festo" --headless --size 1920x1080 --screenshot old.png >"$work/out" 2>"$work/err")
code=$?
checkRun screenshot-file-size-limit 2 'cannot write screenshot "old.png": File too large' '[ "$before" = "$(snapshot "$work/t")" ]'

# The outputs' folder renamed during the run, while a trace FIFO whose reader does not read yet
# holds the run up. Each row: what then happens (the reader reads, or SIGUSR1, which ends the
# process at once but for the clean-up of the temporaries; a background job ignores SIGQUIT),
# the exit code, and the check. The files finally written land in the folder under its new
# name; no temporary stays there, and the old name is not made again.
while IFS='|' read -r name next want check; do
    makeFixture
    mkdir "$work/t/run"
    sleep 600 <>"$work/t/fifo" &
    holder=$!
    track "$holder"
    "$festo" --headless --size 1920x1080 --trace "$work/t/fifo" --screenshot "$work/t/run/shot.png" \
        --stats "$work/t/run/stats.csv" >"$work/out" 2>"$work/err" &
    pid=$!
    track "$pid"
    hasTemporaries() { [ -n "$(temporaries "$work/t/run")" ]; }
    waitFor 10 hasTemporaries || fail "folder-renamed-$name: no temporaries in the outputs' folder 10 s after the start"
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || fail "folder-renamed-$name: the run did not wait for the FIFO's reader"
    mv "$work/t/run" "$work/t/moved"
    case $next in
        read) cat "$work/t/fifo" >/dev/null & ;;
        quit) kill -USR1 "$pid" ;;
    esac
    waitFor 30 processEnded "$pid" 2>/dev/null || fail "folder-renamed-$name: still running 30 s after the folder was renamed"
    { wait "$pid"; } 2>/dev/null
    code=$?
    kill "$holder" 2>/dev/null
    { wait "$holder"; } 2>/dev/null
    checkRun "folder-renamed-$name" "$want" "" "[ ! -e run ] && $check"
done <<'EOF'
then-committed|read|0|isPng moved/shot.png && [ "$(head -c 6 moved/stats.csv)" = panel, ]
then-a-fatal-signal|quit|138|[ -z "$(ls -A moved)" ]
EOF

# A full file system: a 256 KiB tmpfs in a mount namespace of its own. FILL is how many KiB a
# filler takes first; the earlier outputs there must stay as they were, but for those that
# KEPT (a glob) leaves out of the comparison: an output finished at the end.
fullRow() {
    local name=$1 fill=$2 pattern=$3 kept=$4
    shift 4
    local inner='
        mount -t tmpfs -o size=256k tmpfs "$work/t" || exit 90
        echo "earlier png" >"$work/t/old.png" && echo "earlier csv" >"$work/t/old.csv" || exit 90
        if [ "$fill" -gt 0 ]; then head -c "${fill}k" /dev/zero >"$work/t/filler" 2>/dev/null; fi
        snapshot "$work/t" | grep -v -e "$kept" >"$work/full-before"
        (cd "$work/t" && timeout -k 5 30 "$festo" "$@" >"$work/out" 2>"$work/err")
        echo $? >"$work/full-code"
        snapshot "$work/t" | grep -v -e "$kept" >"$work/full-after"
        [ "$kept" = none ] || ext=png isPng "$work/t/$kept" || echo "$kept is no PNG" >>"$work/full-after"
        temporaries "$work/t" >"$work/full-left"'
    local namespace=(unshare --mount)
    [ "$(id -u)" -eq 0 ] || namespace=(unshare --mount --map-root-user)
    rm -rf "$work/t" "$work/full-code"
    mkdir -p "$work/t"
    if ! work=$work festo=$festo fill=$fill kept=$kept "${namespace[@]}" bash -c "$(declare -f snapshot temporaries isPng); $inner" \
        _ "$@" 2>"$work/full-setup" || [ ! -s "$work/full-code" ]; then
        if [ ! -s "$work/full-code" ]; then
            skipRow "$name" "no tmpfs mount here: $(head -n 1 "$work/full-setup")"
            return
        fi
    fi
    code=$(cat "$work/full-code")
    checkRun "$name" 2 "$pattern" '[ "$(cat "$work/full-before")" = "$(cat "$work/full-after")" ] && [ ! -s "$work/full-left" ]'
}
fullRow trace-fills-the-disk 0 'cannot write trace "old.csv": No space left on device' none --headless --size 1920x1080 --trace old.csv
fullRow trace-on-a-full-disk 256 '--trace: cannot write trace "old.csv": No space left on device' none --headless --size 640x480 --trace old.csv
fullRow screenshot-on-a-full-disk 256 'cannot write screenshot "old.png": No space left on device' none --headless --size 640x480 --screenshot old.png
# The trace fails first; its temporary gone, the screenshot is written as at a break.
fullRow trace-fails-screenshot-written 200 'cannot write trace "old.csv": No space left on device' old.png --headless --size 1920x1080 --screenshot old.png --trace old.csv

# Files this user may not replace, refused before anything is drawn: a read-only file, and in a
# sticky folder (as /tmp) a file of another user's. Root may write any file, so as root the
# rows run as nobody (through setpriv); the sticky rows need root to give the file away.
# otherUserRow NAME OPTION FILE FILE_MODE FOLDER_MODE REASON
otherUserRow() {
    local name=$1 option=$2 file=$3 fileMode=$4 folderMode=$5 reason=$6 as=()
    if [ "$(id -u)" -eq 0 ]; then
        if ! command -v setpriv >/dev/null; then
            skipRow "$name" "no setpriv to run as nobody"
            return
        fi
        as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    elif [ "$folderMode" = 1777 ]; then
        skipRow "$name" "only root can make a file of another user's"
        return
    fi
    makeFixture
    chmod "$fileMode" "$work/t/$file"
    chmod "$folderMode" "$work/t"
    chmod 755 "$work"
    # shellcheck disable=SC2034 # read by the check, through eval
    before=$(snapshot "$work/t")
    (cd "$work/t" && bounded 30 "${as[@]}" "$festo" --headless --size $size "$option" "$file" >"$work/out" 2>"$work/err")
    code=$?
    checkRun "$name" 2 "$option: cannot write * \"$file\": $reason" '[ "$before" = "$(snapshot "$work/t")" ]'
}
otherUserRow screenshot-read-only-file --screenshot old.png 444 777 "Permission denied"
otherUserRow trace-read-only-file --trace old.csv 444 777 "Permission denied"
otherUserRow screenshot-sticky-folder-other-owner --screenshot old.png 666 1777 "it belongs to another user in a sticky folder*"
otherUserRow trace-sticky-folder-other-owner --trace old.csv 666 1777 "it belongs to another user in a sticky folder*"

endRows
