#!/usr/bin/env bash
# web_test.sh FESTO: the browser page (build-web/, built here if it is not) in headless chromium,
# driven by puppeteer-core (tests/web/web_test.js): exact pixels, trace and stats against
# FESTO's own headless runs, the keys and states (F11, "+" and "-" too), bad parameters and
# flags' values, the server (build-web/page/ alone, with a static host's types), an embed's
# focus and the browser's keys, loading and its failures, offline after a visit, the
# waits' cost when paced, frames and keys at full speed, runtime error 202 beyond the page's
# nesting, the editor's mouse, the console (interactive); the layout at phone, tablet, embed and
# desktop sizes, the controls by touch and by the keyboard, the help scrolled; the console's
# features enabled by the program (step back by touch), the narration's live region, a link
# round trip, bad scene fragments, the canvas laid out again when the page turns; being the fill
# by touch on a phone and by the mouse on a laptop (cells a fingertip at least, the hint).
# Needs emscripten (emcc, with NODE_PATH=/usr/share/nodejs), node with npm, python3 and
# chromium; skipped (77) only when chromium cannot start or the npm registry cannot be reached.
# FESTO_WEB_BUILD names another page tree; FESTO_WEB_ROWS=bad,parameters,embed,loading,offline,update,
# keys,editor,speed,console,layout,touch,simulate,predict,controls,slider,demo,help,back,link,moment,
# fragments,relayout,paced,exact,full,deep picks rows.
. "$(dirname "$0")/lib.sh"
requireTools python3 curl
root=$(cd "$(dirname "$0")/.." && pwd)
webBuild=${FESTO_WEB_BUILD:-$root/build-web}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

command -v chromium >/dev/null || skip "chromium is not installed"
chromium --headless --no-sandbox --disable-gpu --dump-dom about:blank >/dev/null 2>"$work/chromium.err" ||
    skip "chromium cannot start: $(head -n 1 "$work/chromium.err")"
for tool in emcc node npm; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/festo.sh test installs emscripten and nodejs)"
done

# The page, built as scripts/festo.sh web builds it.
if [ ! -f "$webBuild/CMakeCache.txt" ]; then
    (cd "$root" && cmake --preset web -B "$webBuild" --log-level=WARNING) >"$work/configure.log" 2>&1 ||
        fail "configuring the page failed: $(tail -n 5 "$work/configure.log")"
fi
cmake --build "$webBuild" >"$work/build.log" 2>&1 || fail "building the page failed: $(tail -n 5 "$work/build.log")"
stage=$webBuild/page
for file in index.html page.js festo.js festo.wasm sw.js manifest.webmanifest icon.png; do
    [ -f "$stage/$file" ] || fail "the staged page has no $file"
done

# The service worker's version is the files' own: staged again with one file changed, it is
# another (so the browser installs the new files), and unchanged it is the same.
versionOf() { grep -o "^const version = '[0-9a-f]\{16\}';" "$1/sw.js"; }
version=$(versionOf "$stage") || fail "the staged sw.js holds no version: $(grep -m 1 'const version' "$stage/sw.js")"
for change in none page.js; do
    mkdir -p "$work/source-$change/web"
    cp "$root"/web/* "$work/source-$change/web/"
    [ "$change" = none ] || echo "// changed" >>"$work/source-$change/web/$change"
    cmake -DSOURCE_DIR="$work/source-$change" -DBUILD_DIR="$webBuild" -DSTAGE_DIR="$work/stage-$change" \
        -P "$root/cmake/stage_page.cmake" || fail "staging the page again failed"
    again=$(versionOf "$work/stage-$change")
    if [ "$change" = none ]; then
        [ "$again" = "$version" ] || fail "staged again unchanged, the worker's version changed: $again, not $version"
    else
        [ "$again" != "$version" ] || fail "with $change changed, the worker's version stayed $version"
    fi
done
say "the service worker's version follows the files"

# puppeteer-core as the lock file pins it, under the page's build tree.
driver=$webBuild/browser-test
if ! cmp -s "$root/tests/web/package-lock.json" "$driver/package-lock.json" || [ ! -d "$driver/node_modules/puppeteer-core" ]; then
    mkdir -p "$driver"
    cp "$root/tests/web/package.json" "$root/tests/web/package-lock.json" "$driver/"
    if ! (cd "$driver" && npm ci --no-audit --no-fund --loglevel=error) >"$work/npm.log" 2>&1; then
        # A registry that cannot be reached (no route, no name, a certificate this machine does not
        # trust) leaves nothing to drive the browser with: the rows cannot run here.
        networkError='E(NOTFOUND|AI_AGAIN|CONNREFUSED|CONNRESET|TIMEDOUT|NETUNREACH)|SELF_SIGNED_CERT|UNABLE_TO_(GET|VERIFY)|CERT_'
        grep -Eq "$networkError" "$work/npm.log" &&
            skip "the npm registry cannot be reached for puppeteer-core: $(grep -Em 1 "$networkError" "$work/npm.log")"
        fail "npm ci of puppeteer-core failed: $(tail -n 5 "$work/npm.log")"
    fi
fi

# The native references, named as web_test.js names its cases.
references=$work/references
mkdir -p "$references"
for size in 320x200 640x480 1920x1080; do
    for variant in plain race maze; do
        extra=()
        case $variant in
        race) extra=(--race) ;;
        maze) extra=(--scene maze:3) ;;
        esac
        name=$size-$variant
        bounded 30 "$festo" --headless --size "$size" --speed max --plain "${extra[@]}" --screenshot "$references/$name.png" \
            --trace "$references/$name.csv" --stats "$references/$name.stats" >/dev/null 2>"$work/native.err" ||
            fail "the native run $name failed: $(head -n 2 "$work/native.err")"
    done
done
# Each step in words, for the page's narration line.
bounded 30 "$festo" --headless --size 320x200 --speed max --narrate "$references/320x200.narration" >/dev/null 2>"$work/native.err" ||
    fail "the native narration failed: $(head -n 2 "$work/native.err")"
# A scene drawn natively and saved, and the native run of it, for the page's "open scene".
bounded 30 "$festo" --headless --size 320x200 --speed max --plain --edit --save-scene "$references/drawn.png" \
    --keys "0:press1@200,60 10:move@280,90 20:release1@280,90 30:enter" >/dev/null 2>"$work/native.err" ||
    fail "the native drawing failed: $(head -n 2 "$work/native.err")"
bounded 30 "$festo" --headless --size 320x200 --speed max --plain --scene "$references/drawn.png" \
    --screenshot "$references/320x200-drawn.png" >/dev/null 2>"$work/native.err" ||
    fail "the native run of the drawing failed: $(head -n 2 "$work/native.err")"
# The program's messages for options it refuses, as the page's parameters hand them over.
for refusal in "bad-size.err --size 640by480" "race-maybe.err --race=maybe" "toString.err --toString" \
    "proto.err --__proto__" "constructor.err --constructor=1"; do
    read -r file option value <<<"$refusal"
    status=0
    bounded 30 "$festo" --headless "$option" ${value:+"$value"} >/dev/null 2>"$references/$file" || status=$?
    [ "$status" -eq 2 ] || fail "the native run with $option $value ended with $status, not 2"
done

# The page served as scripts/festo.sh web serves it, on a port of its own.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 "$root/scripts/serve_page.py" "$stage" "$port" >"$work/server.log" 2>&1 &
track $!
for _ in $(seq 1 50); do curl -fs "http://127.0.0.1:$port/index.html" >/dev/null && break; sleep 0.1; done
curl -fs "http://127.0.0.1:$port/index.html" >/dev/null || fail "the page's server did not answer on port $port"

# Served as a static host serves the page: its files with their types, nothing of the build.
while read -r file type; do
    got=$(curl -s -o /dev/null -w '%{http_code} %{content_type}' "http://127.0.0.1:$port/$file")
    [ "$got" = "200 $type" ] || fail "the server gives /$file as \"$got\", not \"200 $type\""
done <<'EOF'
./ text/html
index.html text/html
page.js text/javascript
festo.js text/javascript
festo.wasm application/wasm
sw.js text/javascript
manifest.webmanifest application/manifest+json
icon.png image/png
EOF
for file in CMakeCache.txt compile_commands.json build.ninja page.stamp ../CMakeCache.txt %2e%2e/CMakeCache.txt \
    ../page/index.html browser-test/package.json page/; do
    got=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/$file")
    [ "$got" = 404 ] || fail "the server gives /$file ($got): only the page's own files are served"
done
say "served: the page's 7 files with their types, the build's files refused"

# A second server, whose folder the update row changes under it: first the page as built, then
# the page staged again with page.js changed.
livePort=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cp -r "$work/stage-none" "$work/live"
python3 "$root/scripts/serve_page.py" "$work/live" "$livePort" >"$work/live-server.log" 2>&1 &
livePid=$!
track "$livePid"
for _ in $(seq 1 50); do curl -fs "http://127.0.0.1:$livePort/index.html" >/dev/null && break; sleep 0.1; done
# Its process too: the row stops that server at its end and reloads the page without it.
export FESTO_WEB_UPDATE="http://127.0.0.1:$livePort/index.html $work/live $work/stage-page.js $livePid"

status=0
(cd "$driver" && NODE_PATH=$driver/node_modules node "$root/tests/web/web_test.js" "http://127.0.0.1:$port/index.html" "$references" "file://$stage/index.html") ||
    status=$?
[ "$status" -eq 77 ] && skip "chromium cannot start under puppeteer"
[ "$status" -eq 0 ] || fail "the browser rows failed (above)"
say "all browser rows passed"
