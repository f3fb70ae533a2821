// web_test.js - the browser page in headless chromium, driven by puppeteer-core, against the
// native program's own outputs.
//
//   node web_test.js PAGE_URL REFERENCES
//
// PAGE_URL serves build-web/ (index.html); REFERENCES is the folder that web_test.sh filled
// with the native headless runs: <case>.png, <case>.csv (trace), <case>.stats, bad-size.err.
// Prints one line a row and "FAIL <row>: why" for each failure; exits 1 if any row failed.
// Exits 77 when chromium cannot start.
'use strict';

const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');

const [pageUrl, references, fileUrl] = process.argv.slice(2);
const failures = [];
let rowsRun = 0;

function check(row, ok, why) {
    if (!ok) failures.push(`${row}: ${why}`);
}

// The exactness cases: the same names as web_test.sh's native runs.
const sizes = ['320x200', '640x480', '1920x1080'];
const variants = { plain: '', race: '&race', maze: '&scene=maze:3' };

async function openPage(browser, query) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    page.on('pageerror', (e) => failures.push(`${query}: page error: ${e.message}`));
    await page.goto(pageUrl + query);
    return page;
}

const stateOf = (page) => page.$eval('#screen', (c) => c.dataset.state);
async function waitForState(page, wanted, ms) {
    try {
        // An end other than the one wanted ends the wait at once.
        await page.waitForFunction((w) => festoPage.state === w || festoPage.state.startsWith('ended:'),
            { timeout: ms, polling: 50 }, wanted);
        return (await stateOf(page)) === wanted;
    } catch (e) {
        return false;
    }
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The canvas's lit (not black) pixels right of the fraction `fromX` of its width and above the
// fraction `toY` of its height.
function litPixels(page, fromX = 0, toY = 1) {
    return page.evaluate((fx, fy) => {
        const c = document.getElementById('screen');
        const x = Math.floor(c.width * fx);
        const data = c.getContext('2d').getImageData(x, 0, c.width - x, c.height * fy).data;
        let count = 0;
        for (let i = 0; i < data.length; i += 4) if (data[i] || data[i + 1] || data[i + 2]) ++count;
        return count;
    }, fromX, toY);
}

// The canvas against a PNG (decoded by the browser): the differing pixels and the first of them.
function comparePicture(page, pngBytes) {
    return page.evaluate(async (base64) => {
        const image = new Image();
        image.src = 'data:image/png;base64,' + base64;
        await image.decode();
        const screen = document.getElementById('screen');
        const reference = document.createElement('canvas');
        reference.width = image.width;
        reference.height = image.height;
        const context = reference.getContext('2d', { willReadFrequently: true });
        context.drawImage(image, 0, 0);
        if (image.width !== screen.width || image.height !== screen.height)
            return { differing: -1, size: `${screen.width}x${screen.height} against ${image.width}x${image.height}` };
        const want = context.getImageData(0, 0, image.width, image.height).data;
        const have = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
        let differing = 0, first = '';
        for (let i = 0; i < want.length; i += 4) {
            if (want[i] === have[i] && want[i + 1] === have[i + 1] && want[i + 2] === have[i + 2]) continue;
            if (!differing) first = `at ${(i / 4) % image.width},${Math.floor(i / 4 / image.width)}`;
            ++differing;
        }
        return { differing, first };
    }, pngBytes.toString('base64'));
}

// A download the page offers, by its file name: its text, or null when it is not offered.
function download(page, name) {
    return page.evaluate(async (n) => {
        const link = [...document.querySelectorAll('#downloads a')].find((a) => a.download === n);
        if (!link) return null;
        return await (await fetch(link.href)).text();
    }, name);
}
function downloadBase64(page, name) {
    return page.evaluate(async (n) => {
        const link = [...document.querySelectorAll('#downloads a')].find((a) => a.download === n);
        if (!link) return null;
        const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
        let text = '';
        for (const b of bytes) text += String.fromCharCode(b);
        return btoa(text);
    }, name);
}

// The stats but for the column that measures the machine, not the fill: stack_per_level (the
// page's levels keep their locals on the engine's stack, not in the data stack it measures).
function countsOf(stats) {
    const rows = stats.trim().split('\n').map((line) => line.split(','));
    const header = rows[0];
    const kept = header.map((column, i) => (column === 'stack_per_level' ? -1 : i)).filter((i) => i >= 0);
    return rows.map((row) => kept.map((i) => row[i]).join(',')).join('\n');
}

// With plain at full speed the canvas once done is the native screenshot; the trace download
// is the native trace byte for byte; the stats shown are the native --stats; Enter ends with 0.
async function exactRow(browser, size, variant) {
    const name = `${size}-${variant}`;
    const query = `?size=${size}&speed=max&plain&trace&stats${variants[variant]}` + (size === '640x480' ? '&screenshot' : '');
    const page = await openPage(browser, query);
    if (!(await waitForState(page, 'done', 180000))) {
        check(name, false, `never done: state ${await stateOf(page)}`);
        return page.close();
    }
    const picture = await comparePicture(page, fs.readFileSync(path.join(references, name + '.png')));
    check(name, picture.differing === 0, `canvas differs from the native screenshot: ${picture.differing} pixels ${picture.first || picture.size}`);
    await page.keyboard.press('Enter');
    check(name, await waitForState(page, 'ended:0', 10000), `Enter at the end: state ${await stateOf(page)}`);
    const trace = await download(page, 'trace.csv');
    const nativeTrace = fs.readFileSync(path.join(references, name + '.csv'), 'utf8');
    check(name, trace === nativeTrace, trace === null ? 'no trace offered' :
        `trace differs (${trace.length} bytes against ${nativeTrace.length})`);
    const stats = await page.$eval('#stats', (e) => e.textContent);
    const nativeStats = fs.readFileSync(path.join(references, name + '.stats'), 'utf8');
    check(name, countsOf(stats) === countsOf(nativeStats), `stats shown differ: ${stats} against ${nativeStats}`);
    if (size === '640x480') {
        const shot = await downloadBase64(page, 'screenshot.png');
        if (shot === null) check(name, false, 'no screenshot offered');
        else {
            const again = await comparePicture(page, Buffer.from(shot, 'base64'));
            check(name, again.differing === 0, `the screenshot download differs: ${again.differing} pixels`);
        }
    }
    console.log(`${name}: compared`);
    ++rowsRun;
    return page.close();
}

// Keys with the window's rules, and the states they lead to.
async function keysRow(browser) {
    let page = await openPage(browser, '?size=320x200');
    check('keys', await waitForState(page, 'running', 20000), `never running: ${await stateOf(page)}`);
    await page.keyboard.press('Space');
    check('keys', await waitForState(page, 'paused', 2000), `space: ${await stateOf(page)}`);
    await page.keyboard.press('a');
    check('keys', await waitForState(page, 'running', 2000), `a key after the pause: ${await stateOf(page)}`);
    await page.keyboard.down('Control');
    await page.keyboard.press('c');
    await page.keyboard.up('Control');
    check('keys', await waitForState(page, 'ended:255', 5000), `Ctrl+C: ${await stateOf(page)}`);
    await page.close();

    page = await openPage(browser, '?size=320x200&step');
    check('keys', await waitForState(page, 'stepping', 20000), `step mode: ${await stateOf(page)}`);
    await page.keyboard.press('x');
    await page.keyboard.press('g');
    check('keys', await waitForState(page, 'running', 2000), `g in step mode: ${await stateOf(page)}`);
    await page.keyboard.down('Control');
    await page.keyboard.press('Pause');
    await page.keyboard.up('Control');
    check('keys', await waitForState(page, 'ended:255', 5000), `Ctrl+Break: ${await stateOf(page)}`);
    await page.close();
    console.log('keys: space, a key, step mode, g, Ctrl+C, Ctrl+Break');
    ++rowsRun;
}

// The steps' intervals in a trace's panel 1, as runs of one interval at least `least` steps long.
function intervalRuns(trace, least) {
    const runs = [];
    let last = null, interval = null, length = 0;
    for (const line of trace.trim().split('\n').slice(1)) {
        const fields = line.split(',');
        if (fields[0] !== '1') continue;
        const time = Number(fields[7]);
        if (last !== null) {
            const step = Math.round((time - last) * 1000) / 1000;
            if (step === interval) ++length;
            else [interval, length] = [step, 1];
            if (length === least && runs[runs.length - 1] !== interval) runs.push(interval);
        }
        last = time;
    }
    return runs;
}

// F11 asks the browser for full screen, and the run goes on; "+" and "-" change the speed as
// natively: the trace's steps take 15 ms at speed 1, 7.5 after "+", 15 and 30 after "-" twice.
async function speedKeysRow(browser) {
    const page = await openPage(browser, '?size=320x200&speed=1&trace');
    check('speed keys', await waitForState(page, 'running', 20000), `never running: ${await stateOf(page)}`);
    await page.keyboard.press('F11');
    await sleep(300);
    const full = await page.evaluate(() => document.fullscreenElement !== null);
    check('speed keys', (await stateOf(page)) === 'running', `F11: ${await stateOf(page)}`);
    await page.keyboard.press('F11');
    await sleep(700);
    await page.keyboard.press('+');
    await sleep(1000);
    await page.keyboard.press('-');
    await sleep(1000);
    await page.keyboard.press('-');
    await sleep(1000);
    await page.keyboard.down('Control');
    await page.keyboard.press('c');
    await page.keyboard.up('Control');
    check('speed keys', await waitForState(page, 'ended:255', 5000), `Ctrl+C: ${await stateOf(page)}`);
    const trace = await download(page, 'trace.csv');
    const runs = trace === null ? null : intervalRuns(trace, 5);
    check('speed keys', JSON.stringify(runs) === '[15,7.5,15,30]', `the steps' intervals: ${JSON.stringify(runs)}`);
    console.log(`speed keys: F11 ${full ? 'took full screen' : 'was taken (no full screen headless)'}, intervals ${JSON.stringify(runs)}`);
    ++rowsRun;
    await page.close();
}

// The console (interactive) in the page: c shows the running fill's code beside the screen, ?
// the key help, r at the end replays the run, q leaves with 0.
async function consoleRow(browser) {
    const page = await openPage(browser, '?size=320x200&speed=4&interactive');
    check('console', await waitForState(page, 'running', 20000), `never running: ${await stateOf(page)}`);
    // Lit pixels in the canvas's right part, where the code pane goes.
    const litRight = () => litPixels(page, 0.7, 0.5);
    await sleep(500);
    const before = await litRight();
    await page.keyboard.press('c');
    await sleep(500);
    const shown = await litRight();
    check('console', shown > before + 100, `c showed no code (${before} lit pixels before, ${shown} after)`);
    await page.keyboard.press('?');
    await sleep(300);
    check('console', (await stateOf(page)) === 'running', `? during the run: ${await stateOf(page)}`);
    await page.keyboard.press('?');
    await page.evaluate(() => {
        window.statesSeen = [];
        new MutationObserver(() => statesSeen.push(festoPage.state)).observe(document.getElementById('screen'), { attributes: true });
    });
    await page.keyboard.press('+');
    await page.keyboard.press('+');
    await page.keyboard.press('+');
    await page.keyboard.press('+');
    check('console', await waitForState(page, 'done', 120000), `never done: ${await stateOf(page)}`);
    await page.keyboard.press('r');
    await sleep(300);
    check('console', await waitForState(page, 'done', 120000), `r at the end: ${await stateOf(page)}`);
    const states = await page.evaluate(() => statesSeen.join(' '));
    check('console', /done.*running.*done/.test(states), `r replayed nothing: states ${states}`);
    await page.keyboard.press('q');
    check('console', await waitForState(page, 'ended:0', 5000), `q at the end: ${await stateOf(page)}`);
    console.log(`console: c lit ${shown - before} pixels of code, ?, r replayed, q ended with 0`);
    ++rowsRun;
    await page.close();
}

// A bad parameter: the program's own message, large in the middle of the page, and ended:2.
async function badParameterRow(browser) {
    const page = await openPage(browser, '?size=640by480');
    check('bad parameter', await waitForState(page, 'ended:2', 20000), `state ${await stateOf(page)}`);
    const shown = await page.$eval('#messages', (e) => e.textContent);
    const said = fs.readFileSync(path.join(references, 'bad-size.err'), 'utf8');
    check('bad parameter', shown === said, `page says ${JSON.stringify(shown)}, the program ${JSON.stringify(said)}`);
    // Plain to see: large, about the middle of the page.
    const seen = await page.$eval('#messages', (e) => {
        const r = e.getBoundingClientRect();
        return { size: parseFloat(getComputedStyle(e).fontSize), x: (r.left + r.right) / 2 / innerWidth, y: (r.top + r.bottom) / 2 / innerHeight };
    });
    check('bad parameter', seen.size >= 20 && Math.abs(seen.x - 0.5) < 0.1 && Math.abs(seen.y - 0.5) < 0.1,
        `the message is not plain to see: ${JSON.stringify(seen)}`);
    console.log('bad parameter: ended:2 with the program\'s message');
    ++rowsRun;
    await page.close();
    // A picture scene by name: the page's files hold none but the link's (the fragment, "open
    // scene"), so the program refuses it as a file it cannot read, in one line that names it once.
    const picture = await openPage(browser, '?scene=walls.png');
    check('bad parameter', await waitForState(picture, 'ended:2', 20000), `scene=walls.png: state ${await stateOf(picture)}`);
    const refused = await picture.$eval('#messages', (e) => e.textContent);
    check('bad parameter', refused === 'festo: --scene walls.png: cannot read it: No such file or directory\n',
        `scene=walls.png: the page says ${JSON.stringify(refused)}`);
    console.log('bad parameter: scene=walls.png ended:2 with one line');
    await picture.close();
}

// Paced at speed 1, the main thread is busy under 5 % of the time, on a small canvas and on the
// largest that the exactness rows show, there also in a race, whose four panels change by turns.
async function pacedRow(browser, size, extra = '') {
    const row = `paced ${size}${extra}`;
    const page = await openPage(browser, `?size=${size}&speed=1${extra}`);
    check(row, await waitForState(page, 'running', 20000), `never running: ${await stateOf(page)}`);
    await sleep(1000);
    const before = await page.metrics(), start = Date.now();
    await sleep(8000);
    const after = await page.metrics(), seconds = (Date.now() - start) / 1000;
    const busy = (after.TaskDuration - before.TaskDuration) / seconds;
    check(row, (await stateOf(page)) === 'running', `the run ended early: ${await stateOf(page)}`);
    check(row, busy < 0.05, `the main thread was busy ${(100 * busy).toFixed(1)} % of the time`);
    console.log(`${row}: busy ${(100 * busy).toFixed(1)} % of ${seconds.toFixed(1)} s`);
    ++rowsRun;
    await page.close();
}

// At full speed: frames keep coming (at least 10 a second) and keys are taken at once, through
// a run of many seconds whose recursive fill nests deep on the page's chained stacks.
async function fullSpeedRow(browser) {
    const page = await openPage(browser, '?size=3840x2160&speed=max&scene=maze:3');
    check('full speed', await waitForState(page, 'running', 60000), `never running: ${await stateOf(page)}`);
    await sleep(200);
    const frames = await page.evaluate(() => new Promise((resolve) => {
        let shown = 0, last = festoPage.pictures;
        const end = performance.now() + 1000;
        const tick = () => {
            if (festoPage.pictures !== last) ++shown;
            last = festoPage.pictures;
            if (performance.now() < end) requestAnimationFrame(tick);
            else resolve(shown);
        };
        requestAnimationFrame(tick);
    }));
    check('full speed', frames >= 10, `${frames} frames in a second`);
    const pressed = Date.now();
    await page.keyboard.press('Space');
    check('full speed', await waitForState(page, 'paused', 1000), `space at full speed: ${await stateOf(page)}`);
    const latency = Date.now() - pressed;
    await page.keyboard.press('a');
    check('full speed', await waitForState(page, 'done', 240000), `never done: ${await stateOf(page)}`);
    await page.keyboard.press('Enter');
    check('full speed', await waitForState(page, 'ended:0', 10000), `Enter at the end: ${await stateOf(page)}`);
    console.log(`full speed: ${frames} frames in a second, paused ${latency} ms after the key`);
    ++rowsRun;
    await page.close();
}

// Nesting beyond what the page holds ends as the program does: runtime error 202, on the page.
async function tooDeepRow(browser) {
    const page = await openPage(browser, '?size=7680x4320&speed=max&plain');
    check('too deep', await waitForState(page, 'ended:202', 240000), `state ${await stateOf(page)}`);
    const shown = await page.$eval('#messages', (e) => e.textContent);
    check('too deep', shown.includes('Runtime error 202 at fillRecursive'), `page says ${JSON.stringify(shown)}`);
    console.log('too deep: ended:202 with the runtime error');
    ++rowsRun;
    await page.close();
}

// The mouse draws in the editor.
async function editorRow(browser) {
    const page = await openPage(browser, '?size=320x200&edit&plain');
    check('editor', await waitForState(page, 'editing', 20000), `never editing: ${await stateOf(page)}`);
    const lit = () => litPixels(page);
    const before = await lit();
    const box = await page.$eval('#screen', (c) => { const r = c.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
    const at = (fx, fy) => [box[0] + fx * box[2], box[1] + fy * box[3]];
    await page.mouse.move(...at(0.05, 0.9));
    await page.mouse.down();
    for (let i = 1; i <= 10; ++i) await page.mouse.move(...at(0.05 + 0.04 * i, 0.9));
    await page.mouse.up();
    await sleep(500);
    const after = await lit();
    check('editor', after > before, `the drag drew nothing (${before} lit pixels before, ${after} after)`);
    console.log(`editor: a drag lit ${after - before} pixels`);
    ++rowsRun;
    await page.close();
}


// URL parameters as the program's options: a flag takes 1, true, yes, 0, false, no or no value
// (the pictures are the native runs with and without --race); what the program refuses ends
// with its own message, and what cannot reach it as given (a NUL, control characters in a
// download's name) and --headless with a message of the page's; the outputs' downloads bear
// the names given.
const acceptedFlags = [['race', 'race'], ['race=1', 'race'], ['race=true', 'race'], ['race=yes', 'race'],
    ['race=0', 'plain'], ['race=false', 'plain'], ['race=no', 'plain'], ['race=YES', 'race']];
// [parameters, the native run's message file or the text the page's line holds]
const refusedParameters = [
    ['race=maybe', { native: 'race-maybe.err' }], ['toString', { native: 'toString.err' }],
    ['__proto__', { native: 'proto.err' }], ['constructor=1', { native: 'constructor.err' }],
    ['headless', { holds: '--headless: the page is the display' }],
    ['size=320x200%00x', { holds: 'a parameter holds a NUL (%00)' }],
    ['scene%00=maze', { holds: 'a parameter holds a NUL (%00)' }],
    ['trace=a%0Ab.csv', { holds: "--trace \"a\\nb.csv\": a download's name holds a control character" }],
    ['screenshot=a%09b.png', { holds: "a download's name holds a control character" }],
    ['record=a%7Fb.webm', { holds: "a download's name holds a control character" }],
    ['embed=maybe', { holds: '--embed maybe: expected no value, 1, true, yes, 0, false or no' }],
];
async function parametersRow(browser) {
    for (const [parameter, reference] of acceptedFlags) {
        const page = await openPage(browser, `?size=320x200&speed=max&plain&${parameter}`);
        if (!(await waitForState(page, 'done', 60000))) check(`parameters ${parameter}`, false, `never done: ${await stateOf(page)}`);
        else {
            const picture = await comparePicture(page, fs.readFileSync(path.join(references, `320x200-${reference}.png`)));
            check(`parameters ${parameter}`, picture.differing === 0, `not the native ${reference} run: ${picture.differing} pixels differ`);
        }
        await page.close();
    }
    for (const [parameters, want] of refusedParameters) {
        const page = await openPage(browser, `?size=320x200&${parameters}`);
        check(`parameters ${parameters}`, await waitForState(page, 'ended:2', 20000), `state ${await stateOf(page)}`);
        const shown = await page.$eval('#messages', (e) => e.textContent);
        if (want.native) {
            const said = fs.readFileSync(path.join(references, want.native), 'utf8');
            check(`parameters ${parameters}`, shown === said, `page says ${JSON.stringify(shown)}, the program ${JSON.stringify(said)}`);
        } else check(`parameters ${parameters}`, shown.startsWith('festo: ') && shown.includes(want.holds) && shown.split('\n').length === 2,
            `page says ${JSON.stringify(shown)}, not one line with ${JSON.stringify(want.holds)}`);
        await page.close();
    }
    // The downloads' names as given; 0 for an output is none.
    const page = await openPage(browser, '?size=320x200&speed=max&plain&trace=lesson%201.csv&stats=numbers.csv&screenshot=end.png&record=run.webm');
    check('parameters names', await waitForState(page, 'done', 60000), `never done: ${await stateOf(page)}`);
    await page.keyboard.press('Enter');
    check('parameters names', await waitForState(page, 'ended:0', 10000), `Enter at the end: ${await stateOf(page)}`);
    await page.waitForFunction(() => document.querySelectorAll('#downloads a').length >= 4, { timeout: 5000 }).catch(() => {});
    const names = await page.$$eval('#downloads a', (links) => links.map((a) => a.download).sort().join(' '));
    check('parameters names', names === 'end.png lesson 1.csv numbers.csv run.webm', `downloads named ${JSON.stringify(names)}`);
    const trace = await download(page, 'lesson 1.csv');
    check('parameters names', trace === fs.readFileSync(path.join(references, '320x200-plain.csv'), 'utf8'), 'the named trace is not the native one');
    await page.close();
    const none = await openPage(browser, '?size=320x200&speed=max&plain&trace=0&stats=no&screenshot=false');
    check('parameters none', await waitForState(none, 'done', 60000), `never done: ${await stateOf(none)}`);
    await none.keyboard.press('Enter');
    check('parameters none', await waitForState(none, 'ended:0', 10000), `Enter at the end: ${await stateOf(none)}`);
    const offered = await none.$$eval('#downloads a', (links) => links.length);
    check('parameters none', offered === 0, `${offered} downloads offered for outputs given as 0, no, false`);
    await none.close();
    console.log(`parameters: ${acceptedFlags.length} flag values taken, ${refusedParameters.length} refusals, the downloads' names`);
    ++rowsRun;
}

// The browser's own keys are never the page's to block, and the program takes no key before
// its run or after its end; a key of the program's is blocked while it runs (the control).
// Synthetic key events: the page's own listener decides, the browser does nothing with them.
const browsersKeys = [['F5'], ['F12'], ['Tab'], ['Tab', { shiftKey: true }], ['r', { ctrlKey: true }], ['R', { ctrlKey: true, shiftKey: true }],
    ['l', { ctrlKey: true }], ['f', { ctrlKey: true }], ['p', { ctrlKey: true }], ['s', { ctrlKey: true }],
    ['+', { ctrlKey: true }], ['=', { ctrlKey: true }], ['-', { ctrlKey: true }], ['0', { ctrlKey: true }], ['q', { metaKey: true }]];
function blockedKeys(target, keys) {
    return target.evaluate((list) => list.filter(([key, modifiers]) => {
        const event = new KeyboardEvent('keydown', { key, cancelable: true, bubbles: true, ...(modifiers || {}) });
        return !(document.activeElement || document.body).dispatchEvent(event);
    }).map(([key, modifiers]) => `${Object.keys(modifiers || {}).join('+')}${modifiers ? '+' : ''}${key}`), keys);
}

// Embedded: the page takes no focus on load, is tabbed into (and then takes the keys), and Tab
// leaves it; the browser's keys pass, embedded or not, running or ended.
async function embedRow(browser) {
    const host = await browser.newPage();
    await host.setViewport({ width: 1000, height: 700 });
    const pageOrigin = new URL(pageUrl).origin;
    await host.goto(pageOrigin + '/nothing-here');  // a document of the same origin to host the frame
    await host.setContent(`<input id="before" autofocus><iframe id="lesson" src="${pageUrl}?embed&size=320x200&speed=1" width="640" height="400"></iframe><input id="after">`);
    await host.focus('#before');
    const frameHandle = await host.$('#lesson');
    const frame = await frameHandle.contentFrame();
    const shown = await frame.waitForFunction(() => globalThis.festoPage && festoPage.pictures > 0, { timeout: 20000 }).then(() => true, () => false);
    check('embed', shown, `the embedded page shows nothing: ${await frame.evaluate(() => festoPage.state)}`);
    await sleep(300);
    const focusOnLoad = await host.evaluate(() => document.activeElement.id);
    check('embed', focusOnLoad === 'before', `the embedded page took the focus on load (${focusOnLoad} has it)`);
    await host.keyboard.press('x');
    check('embed', (await host.$eval('#before', (e) => e.value)) === 'x', 'a key typed on the host did not reach its field');
    await host.keyboard.press('Tab');
    const inFrame = await frame.evaluate(() => document.activeElement.id);
    check('embed', inFrame === 'screen', `Tab did not move into the canvas (${inFrame})`);
    await host.keyboard.press('Space');
    const paused = await frame.waitForFunction(() => festoPage.state === 'paused', { timeout: 2000 }).then(() => true, () => false);
    check('embed', paused, `space in the tabbed-into page: ${await frame.evaluate(() => festoPage.state)}`);
    const blockedEmbedded = await blockedKeys(frame, browsersKeys);
    check('embed', blockedEmbedded.length === 0, `embedded, the page blocks ${blockedEmbedded.join(' ')}`);
    const ownKey = await blockedKeys(frame, [['a']]);
    check('embed', ownKey.length === 1, 'a key of the program\'s is not taken while the canvas has the focus');
    // Tab goes on through the page's controls and then leaves it: the page keeps no trap.
    const stops = await frame.evaluate(() => document.querySelectorAll('button:not([disabled]):not([hidden]), input:not([disabled]), a[href]').length);
    let after = 'lesson', tabs = 0;
    while (after === 'lesson' && tabs <= stops + 1) {
        await host.keyboard.press('Tab');
        ++tabs;
        after = await host.evaluate(() => document.activeElement.id);
    }
    check('embed', after === 'after', `Tab did not leave the page (${after} has the focus after ${tabs} presses, ${stops} controls)`);
    await host.close();

    const page = await openPage(browser, '?size=320x200&speed=max');
    check('embed', await waitForState(page, 'done', 60000), `not embedded, never done: ${await stateOf(page)}`);
    const blockedRunning = await blockedKeys(page, browsersKeys);
    check('embed', blockedRunning.length === 0, `not embedded, the page blocks ${blockedRunning.join(' ')}`);
    check('embed', (await blockedKeys(page, [['a']])).length === 1, 'not embedded, a key of the program\'s is not taken');
    await page.keyboard.press('Enter');
    check('embed', await waitForState(page, 'ended:0', 10000), `Enter at the end: ${await stateOf(page)}`);
    const blockedEnded = await blockedKeys(page, [...browsersKeys, ['a'], [' '], ['c', { ctrlKey: true }]]);
    check('embed', blockedEnded.length === 0, `after the end, the page blocks ${blockedEnded.join(' ')}`);
    console.log(`embed: no focus on load, tabbed in and out, ${browsersKeys.length} browser keys pass`);
    ++rowsRun;
    await page.close();
}

// After one visit the page runs offline, the same run as the native one.
async function offlineRow(browser) {
    const query = '?size=320x200&speed=max&plain';
    const page = await openPage(browser, query);
    check('offline', await waitForState(page, 'done', 60000), `never done: ${await stateOf(page)}`);
    const kept = await page.evaluate(() => navigator.serviceWorker.ready.then(() => true, () => false));
    check('offline', kept, 'no service worker');
    await page.setOfflineMode(true);
    await page.reload();
    check('offline', await waitForState(page, 'done', 60000), `offline, never done: ${await stateOf(page)}`);
    const picture = await comparePicture(page, fs.readFileSync(path.join(references, '320x200-plain.png')));
    check('offline', picture.differing === 0, `offline, the canvas differs from the native screenshot: ${picture.differing} pixels`);
    const served = await page.evaluate(() => navigator.serviceWorker.controller !== null);
    check('offline', served, 'the reload was not served by the service worker');
    console.log('offline: reloaded without the network, the same picture');
    ++rowsRun;
    await page.close();
}

// A new build reaches a visitor: with the folder's files staged again (page.js changed), the
// next visit installs the new worker, the one after runs the new files, and only the new
// version's files are kept. FESTO_WEB_UPDATE: the page's address on a server of a folder of
// its own, that folder, and the changed files to put there.
async function updateRow(browser) {
    const [liveUrl, liveFolder, changed, serverPid] = process.env.FESTO_WEB_UPDATE.split(' ');
    const page = await browser.newPage();
    await page.setViewport({ width: 800, height: 500 });
    const pageJs = () => page.evaluate(async () => (await (await fetch('page.js')).text()).endsWith('// changed\n'));
    const visit = async (when) => {
        await page.goto(liveUrl + '?size=320x200&speed=max');
        check('update', await waitForState(page, 'done', 60000), `${when}: never done: ${await stateOf(page)}`);
        return page.evaluate(() => navigator.serviceWorker.ready.then((r) => r.active.scriptURL));
    };
    await visit('first visit');
    check('update', !(await pageJs()), 'page.js is the changed one before the change');
    for (const file of fs.readdirSync(changed)) fs.copyFileSync(path.join(changed, file), path.join(liveFolder, file));
    await visit('the visit after the change');
    // The new worker installs and takes over in the background of that visit.
    await page.waitForFunction(async () => (await caches.keys()).length === 1 && navigator.serviceWorker.controller &&
        (await (await fetch('sw.js', { cache: 'no-store' })).text()).includes((await caches.keys())[0].slice('festo-'.length)),
    { timeout: 20000, polling: 200 }).catch(() => {});
    await visit('the next visit');
    check('update', await pageJs(), 'the next visit still runs the old page.js');
    const kept = await page.evaluate(() => caches.keys());
    check('update', kept.length === 1, `the caches kept: ${JSON.stringify(kept)}`);
    // The server stopped: a reload still runs the page, from the worker's copies.
    process.kill(Number(serverPid));
    await sleep(300);
    const gone = await page.evaluate(() => fetch('/nothing-here', { cache: 'no-store' }).then(() => false, () => true));
    check('update', gone, 'the server still answers after it was stopped');
    await page.reload();
    check('update', await waitForState(page, 'done', 60000), `reloaded with the server stopped: ${await stateOf(page)}`);
    console.log(`update: the changed page.js runs from the next visit on, caches ${JSON.stringify(kept)}; the server stopped, the reload ran`);
    ++rowsRun;
    await page.close();
}

// Loading: a line with progress until the first picture, a favicon and a description; where
// the page cannot run, a clear line on the page instead of a black page or the engine's text.
const loadFailures = [
    ['no wasm', { wasm: 404 }, 'festo: festo.wasm cannot be fetched: 404'],
    ['wasm unreachable', { wasm: 'abort' }, 'festo: festo.wasm cannot be fetched ('],
    ['wasm garbage', { wasm: 'garbage' }, 'festo: festo.wasm cannot be compiled by this browser'],
    ['no festo.js', { js: 404 }, 'festo: festo.js cannot be fetched'],
    ['no WebAssembly', { lacks: 'WebAssembly' }, 'festo: this browser cannot run the page: it lacks WebAssembly'],
];
async function loadingRow(browser) {
    let page = await browser.newPage();
    await page.setBypassServiceWorker(true);
    await page.setCacheEnabled(false);
    await page.evaluateOnNewDocument(() => {
        window.loadingLines = [];
        document.addEventListener('DOMContentLoaded', () => {
            const line = document.getElementById('loading');
            new MutationObserver(() => loadingLines.push(line.hidden ? '(hidden)' : line.textContent))
                .observe(line, { attributes: true, childList: true, characterData: true, subtree: true });
        });
    });
    await page.emulateNetworkConditions({ download: 300e3, upload: 300e3, latency: 20 });  // bytes a second: 4 s for the program
    await page.goto(pageUrl + '?size=320x200&speed=max');
    check('loading', await waitForState(page, 'done', 60000), `never done: ${await stateOf(page)}`);
    const lines = await page.evaluate(() => loadingLines);
    const progress = lines.filter((line) => /^festo: loading \d+ % of \d+\.\d MB$/.test(line));
    // How many lines depends on how the network hands over its chunks; one at least.
    check('loading', progress.length >= 1 && lines[lines.length - 1] === '(hidden)', `loading lines ${JSON.stringify(lines.slice(0, 3))} ... ${JSON.stringify(lines.slice(-2))}`);
    const head = await page.evaluate(async () => {
        const icon = document.querySelector('link[rel=icon]');
        const response = await fetch(icon ? icon.href : 'favicon.ico');
        return { icon: response.ok && response.headers.get('Content-Type'), description: document.querySelector('meta[name=description]')?.content || '' };
    });
    check('loading', head.icon === 'image/png' && head.description.length > 20, `favicon and description: ${JSON.stringify(head)}`);
    await page.close();

    for (const [name, fault, said] of loadFailures) {
        page = await browser.newPage();
        await page.setBypassServiceWorker(true);  // the network's answers, not a visit's copies
        if (fault.lacks) await page.evaluateOnNewDocument((what) => { delete window[what]; }, fault.lacks);
        await page.setRequestInterception(true);
        page.on('request', (request) => {
            const file = new URL(request.url()).pathname.split('/').pop();
            const wanted = file === 'festo.wasm' ? fault.wasm : file === 'festo.js' ? fault.js : undefined;
            if (wanted === 404) request.respond({ status: 404, contentType: 'text/plain', body: 'not found' });
            else if (wanted === 'abort') request.abort('connectionrefused');
            else if (wanted === 'garbage') request.respond({ status: 200, contentType: 'application/wasm', body: 'this is no program' });
            else request.continue();
        });
        await page.goto(pageUrl + '?size=320x200');
        check(`loading ${name}`, await waitForState(page, 'failed', 20000), `state ${await stateOf(page)}`);
        const shown = await page.$eval('#messages', (e) => e.textContent);
        check(`loading ${name}`, shown.startsWith(said) && shown.split('\n').length === 2, `page says ${JSON.stringify(shown)}`);
        const size = await page.$eval('#messages', (e) => parseFloat(getComputedStyle(e).fontSize));
        check(`loading ${name}`, size >= 20, `the message is small (${size} px)`);
        await page.close();
    }
    page = await browser.newPage();
    await page.goto(fileUrl);
    check('loading from a file', await waitForState(page, 'failed', 20000), `state ${await stateOf(page)}`);
    const shown = await page.$eval('#messages', (e) => e.textContent);
    check('loading from a file', shown.startsWith('festo: the page cannot run from a file'), `page says ${JSON.stringify(shown)}`);
    await page.close();
    console.log(`loading: progress ${progress.length} lines, favicon, description, ${loadFailures.length + 1} failures explained`);
    ++rowsRun;
}

// The sizes the page is laid out for: a phone and a tablet (touch), an embed and two desktops.
const screens = [
    { name: 'phone', width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    { name: 'tablet', width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
    { name: 'embed', width: 640, height: 400, deviceScaleFactor: 1, isMobile: false, hasTouch: false },
    { name: 'laptop', width: 1366, height: 768, deviceScaleFactor: 1, isMobile: false, hasTouch: false },
    { name: 'desktop', width: 1920, height: 1080, deviceScaleFactor: 1, isMobile: false, hasTouch: false },
];
async function openSized(browser, screen, query) {
    const page = await browser.newPage();
    await page.setViewport(screen);
    page.on('pageerror', (e) => failures.push(`${screen.name} ${query}: page error: ${e.message}`));
    await page.goto(pageUrl + query);
    return page;
}
const controlOf = (page, label) => page.$(`#controls button[data-control="${label}"]`);
// The controls' enabled labels, to compare with what each state allows.
const enabledControls = (page) => page.$$eval('#controls button', (all) => all.filter((b) => !b.disabled).map((b) => b.dataset.control));

// Which controls work in which state of the console: [state reached by, enabled, disabled].
const controlStates = [
    ['running', ['play / pause', 'one step', 'restart', 'race', 'code', 'help', 'edit', 'step back', 'step into', 'narration', 'predict', 'copy link'], ['draw', 'clear', 'done']],
    ['paused', ['play / pause', 'one step', 'restart', 'all four', 'scene after', 'step back'], ['draw', 'undo', 'leave']],
    ['editing', ['draw', 'erase', 'start point', 'clear', 'undo', 'done', 'leave', 'help'], ['play / pause', 'one step', 'code', 'restart', 'race']],
];
// The page in a real 640x400 iframe of a host page on a touch screen: the host keeps its focus
// while the page loads and runs; a tap on the done picture offers "run again", whose tap runs
// again (and the focus is the frame's from the first tap); the controls work by touch in the
// frame: step back at the done picture, one step, play.
async function embedTouchRow(browser) {
    const row = 'touch embed in a frame';
    const host = await browser.newPage();
    await host.setViewport({ width: 800, height: 600, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    host.on('pageerror', (e) => failures.push(`${row}: page error: ${e.message}`));
    await host.goto(new URL(pageUrl).origin + '/nothing-here');
    await host.setContent(`<input id="before" autofocus><br><iframe id="lesson" src="${pageUrl}?embed&size=320x200&speed=max&plain" width="640" height="400" style="border: 0"></iframe>`);
    await host.focus('#before');
    const frame = await (await host.$('#lesson')).contentFrame();
    const done = await frame.waitForFunction(() => globalThis.festoPage && festoPage.state === 'done', { timeout: 60000, polling: 50 })
        .then(() => true, () => false);
    check(row, done, `never done: ${await frame.evaluate(() => globalThis.festoPage && festoPage.state)}`);
    const focused = () => host.evaluate(() => document.activeElement.id);
    check(row, (await focused()) === 'before', `the frame took the focus before a tap (${await focused()} has it)`);
    const frameBox = await (await host.$('#lesson')).boundingBox();
    const canvas = await frame.$eval('#screen', (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
    const inFrame = [frameBox.x + canvas[0], frameBox.y + canvas[1], canvas[2], canvas[3]];
    check(row, inFrame[2] > 100 && inFrame[0] + inFrame[2] <= frameBox.x + 640.5, `the canvas in the frame: ${JSON.stringify(canvas)}`);
    const cut = await frame.evaluate(() => {
        const sideRight = document.getElementById('side').getBoundingClientRect().right;
        return [...document.querySelectorAll('#controls button, #controls .speed')].filter((e) => e.offsetParent !== null)
            .filter((e) => e.getBoundingClientRect().right > sideRight + 0.5).map((e) => e.dataset.control || e.className);
    });
    check(row, cut.length === 0, `controls cut off at the column's side in the frame: ${cut.join(', ')}`);
    await host.touchscreen.tap(inFrame[0] + inFrame[2] / 2, inFrame[1] + inFrame[3] / 3);
    await sleep(300);
    const offered = await frame.$eval('#again', (e) => !e.hidden);
    check(row, offered, 'a tap on the done picture in the frame offers no "run again"');
    check(row, (await focused()) === 'lesson', `after a tap in the frame, ${await focused()} has the host's focus`);
    // Every state it passes through, however fast: each change's value before it.
    await frame.evaluate(() => {
        window.statesSeen = [];
        new MutationObserver((changes) => statesSeen.push(...changes.map((c) => c.oldValue)))
            .observe(document.getElementById('screen'), { attributes: true, attributeFilter: ['data-state'], attributeOldValue: true });
    });
    if (offered) await (await frame.$('#again')).tap();
    const stateIn = () => frame.evaluate(() => festoPage.state);
    const reach = (state, ms) => frame.waitForFunction((w) => festoPage.state === w, { timeout: ms, polling: 50 }, state).then(() => true, () => false);
    check(row, await reach('done', 60000), `run again: ${await stateIn()}`);
    const states = await frame.evaluate(() => statesSeen.join(' '));
    check(row, /running/.test(states), `"run again" in the frame ran nothing: states ${states}`);
    const picture = () => frame.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
    const atDone = await picture();
    await (await controlOf(frame, 'step back')).tap();
    check(row, await reach('stepping', 10000), `"step back" tapped at the done picture: ${await stateIn()}`);
    await sleep(300);
    const last = await picture();
    await (await controlOf(frame, 'step back')).tap();
    await sleep(500);
    const before = await picture();
    await (await controlOf(frame, 'one step')).tap();
    await sleep(500);
    check(row, last !== atDone || before !== last, 'stepping back by touch in the frame changed nothing');
    check(row, (await picture()) === last, '"one step" tapped after a step back does not show the last step again');
    await (await controlOf(frame, 'play / pause')).tap();
    check(row, await reach('done', 30000), `"play / pause" tapped in step mode: ${await stateIn()}`);
    await host.screenshot({ path: `${process.env.FESTO_WEB_SHOTS || '/tmp'}/festo-embed-frame.png` });
    console.log(`${row}: the host kept its focus, run again by touch, step back, one step and play tapped`);
    ++rowsRun;
    await host.close();
}

// The page's layout at each size: the canvas whole and inside the page, the controls beside or
// below it and never over it, the screen at a whole scale where one pixel a pixel fits, and
// filling the room's binding side to 0.9 at least where it does not; touch targets 44 CSS px.
async function layoutRow(browser) {
    for (const screen of screens) {
        const row = `layout ${screen.name}`;
        const page = await openSized(browser, screen, '?speed=4');
        check(row, await waitForState(page, 'running', 30000), `never running: ${await stateOf(page)}`);
        await page.waitForFunction(() => festoPage.pictures > 2, { timeout: 20000 }).catch(() => {});
        const seen = await page.evaluate(() => {
            const box = (id) => { const r = document.getElementById(id).getBoundingClientRect(); return { l: r.left, t: r.top, r: r.right, b: r.bottom, w: r.width, h: r.height }; };
            const small = [...document.querySelectorAll('#controls button')].map((b) => b.getBoundingClientRect())
                .filter((r) => r.width < 44 || r.height < 44).length;
            // The controls wrap within their column: none is cut off at its side.
            const sideRight = document.getElementById('side').getBoundingClientRect().right;
            const cut = [...document.querySelectorAll('#controls button, #controls .speed')].filter((e) => e.offsetParent !== null)
                .filter((e) => e.getBoundingClientRect().right > sideRight + 0.5).map((e) => e.dataset.control || e.className);
            return { canvas: box('screen'), side: box('side'), stage: box('stage'), scale: festoPage.scale, width: innerWidth, height: innerHeight,
                scrolls: document.documentElement.scrollWidth > innerWidth, small, cut, portrait: document.body.classList.contains('portrait') };
        });
        const c = seen.canvas, sd = seen.side;
        check(row, c.l >= -0.5 && c.t >= -0.5 && c.r <= seen.width + 0.5 && c.b <= seen.height + 0.5, `the canvas is cut off: ${JSON.stringify(c)}`);
        const overlap = Math.max(0, Math.min(c.r, sd.r) - Math.max(c.l, sd.l)) * Math.max(0, Math.min(c.b, sd.b) - Math.max(c.t, sd.t));
        check(row, overlap < 1, `the controls lie over the canvas: ${JSON.stringify(seen)}`);
        check(row, seen.portrait === (screen.height > screen.width), `portrait ${seen.portrait} at ${screen.width}x${screen.height}`);
        if (seen.portrait) check(row, sd.t >= c.b - 0.5, `the controls are not below the canvas: ${JSON.stringify(seen)}`);
        if (seen.scale >= 1) check(row, Number.isInteger(seen.scale), `the screen is at ${seen.scale}, not a whole scale`);
        else {
            const filled = Math.max(c.w / seen.stage.w, c.h / seen.stage.h);
            check(row, filled >= 0.9, `below one pixel a pixel, the canvas fills ${filled.toFixed(2)} of the room's binding side`);
        }
        check(row, !seen.scrolls, 'the page scrolls sideways');
        check(row, seen.cut.length === 0, `controls cut off at the column's side: ${seen.cut.join(', ')}`);
        if (screen.hasTouch) check(row, seen.small === 0, `${seen.small} controls are smaller than 44 CSS px`);
        await page.screenshot({ path: `${process.env.FESTO_WEB_SHOTS || '/tmp'}/festo-layout-${screen.name}.png` });
        // Turned on its side, the layout is chosen afresh.
        await page.setViewport({ ...screen, width: screen.height, height: screen.width });
        await sleep(300);
        const turned = await page.evaluate(() => document.body.classList.contains('portrait'));
        check(row, turned === (screen.width > screen.height), `turned, portrait is still ${turned}`);
        console.log(`${row}: scale ${seen.scale.toFixed(2)}, canvas ${c.w.toFixed(0)}x${c.h.toFixed(0)} CSS px`);
        ++rowsRun;
        await page.close();
    }
}

// The controls by touch on a phone, a tablet and an embed's size: each follows the state; a tap
// pauses, a finger draws in the editor (with the tool chosen), done runs the drawing, and a tap
// on the done picture offers to run again, which goes back to running.
const touchScreens = [screens[0], screens[1], { ...screens[2], name: 'embed by touch', isMobile: true, hasTouch: true, extra: '&embed' }];
async function touchRow(browser, screen) {
    const row = `touch ${screen.name}`;
    const extra = screen.extra || '';
    const page = await openSized(browser, screen, `?size=320x200&speed=16${extra}`);
    check(row, await waitForState(page, 'done', 60000), `never done: ${await stateOf(page)}`);
    // A tap on the done picture: "run again", and its tap runs again.
    const box = await page.$eval('#screen', (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
    await page.touchscreen.tap(box[0] + box[2] / 2, box[1] + box[3] / 3);
    await sleep(200);
    const offered = await page.$eval('#again', (e) => !e.hidden);
    check(row, offered, 'a tap on the done picture offers no "run again"');
    await page.evaluate(() => {
        window.statesSeen = [];
        new MutationObserver(() => statesSeen.push(festoPage.state)).observe(document.getElementById('screen'), { attributes: true });
    });
    if (offered) await (await page.$('#again')).tap();
    check(row, await waitForState(page, 'done', 60000), `run again: ${await stateOf(page)}`);
    const states = await page.evaluate(() => statesSeen.join(' '));
    check(row, /running/.test(states), `"run again" ran nothing: states ${states}`);
    // Once the program has ended, the end is final: a tap offers nothing.
    await (await controlOf(page, 'end')).tap();
    check(row, await waitForState(page, 'ended:0', 5000), `"end" at the done picture: ${await stateOf(page)}`);
    await page.touchscreen.tap(box[0] + box[2] / 2, box[1] + box[3] / 3);
    await sleep(200);
    check(row, await page.$eval('#again', (e) => e.hidden), 'after the end, a tap offers "run again"');
    check(row, (await enabledControls(page)).length === 0, `after the end, controls are enabled: ${await enabledControls(page)}`);
    await page.close();

    const slow = await openSized(browser, screen, `?size=320x200&speed=1${extra}`);
    check(row, await waitForState(slow, 'running', 30000), `never running: ${await stateOf(slow)}`);
    for (const [state, enabled, disabled] of controlStates) {
        if (state === 'paused') await (await controlOf(slow, 'play / pause')).tap();
        if (state === 'editing') await (await controlOf(slow, 'edit')).tap();
        check(row, await waitForState(slow, state, 5000), `tapped to ${state}: ${await stateOf(slow)}`);
        await sleep(100);
        const on = await enabledControls(slow);
        for (const label of enabled) check(row, on.includes(label), `${state}: "${label}" is disabled`);
        for (const label of disabled) check(row, !on.includes(label), `${state}: "${label}" is enabled`);
    }
    // A finger drags a wall, then erases part of it with the eraser chosen.
    const lit = () => litPixels(slow);
    const before = await lit();
    const r = await slow.$eval('#screen', (e) => { const b = e.getBoundingClientRect(); return [b.left, b.top, b.width, b.height]; });
    // From screen pixel fromX to toX along row y (the screen is at the canvas's top left).
    const drag = async (fromX, toX, y) => {
        const at = (sx) => ({ x: r[0] + sx * r[2] / screenBox[0], y: r[1] + y * r[3] / screenBox[1] });
        const client = await slow.target().createCDPSession();
        await client.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at(fromX)] });
        for (let i = 1; i <= 10; ++i) await client.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [at(fromX + (toX - fromX) * i / 10)] });
        await client.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
        await client.detach();
        await sleep(400);
    };
    const screenBox = await slow.evaluate(() => { const c = document.getElementById('screen'); return [c.width, c.height]; });
    await drag(176, 304, 90);
    const drawn = await lit();
    check(row, drawn > before + 20, `a finger drew nothing (${before} lit pixels before, ${drawn} after)`);
    await (await controlOf(slow, 'erase')).tap();
    await drag(176, 304, 90);
    const erased = await lit();
    check(row, erased < drawn - 10, `the eraser erased nothing (${drawn} lit pixels, ${erased} after)`);
    await (await controlOf(slow, 'done')).tap();
    check(row, await waitForState(slow, 'running', 5000), `done in the editor: ${await stateOf(slow)}`);
    console.log(`${row}: run again, the controls per state, a finger drew ${drawn - before} pixels and erased ${drawn - erased}`);
    ++rowsRun;
    await slow.close();
}

// Being the fill in the page, on a phone by touch and on a laptop by the mouse: a cell is shown
// 44 CSS px at least (the stage scrolls where the room is smaller, and a finger pans it without
// answering), the session's controls are the ones enabled, a tap or a click on the start answers
// it right (the title says so), and the hint is a control a finger can press.
const simulateScreens = [screens[0], screens[3]];
async function simulateRow(browser, screen) {
    const row = `be the fill ${screen.name}`;
    const page = await openSized(browser, screen, '?simulate=queue');
    check(row, await waitForState(page, 'simulating', 30000), `never simulating: ${await stateOf(page)}`);
    await sleep(300);
    // A cell is 31 screen pixels at 640x480, the grid's corner at 10,23, the start at cell 7,11.
    const shown = () => page.evaluate(() => {
        const c = document.getElementById('screen'), r = c.getBoundingClientRect(), stage = document.getElementById('stage');
        return { target: festoPage.pointTarget, perCanvas: r.width / c.width, left: r.left, top: r.top,
            scrollable: stage.scrollWidth > stage.clientWidth || stage.scrollHeight > stage.clientHeight, scrollLeft: stage.scrollLeft, scrollTop: stage.scrollTop };
    });
    let at = await shown();
    const cellCss = at.target * at.perCanvas;
    check(row, cellCss >= 44, `a cell is ${cellCss.toFixed(1)} CSS px`);
    const on = await enabledControls(page);
    for (const label of ['hint', 'leave the fill', 'help']) check(row, on.includes(label), `simulating: "${label}" is disabled`);
    for (const label of ['play / pause', 'one step', 'restart', 'edit', 'be the fill', 'predict'])
        check(row, !on.includes(label), `simulating: "${label}" is enabled`);
    // The start cell's centre on the page, scrolled into the stage's view.
    const startCss = (a) => {
        const k = a.target / 31;
        return { x: a.left + (10 + 7 * 31 + 15) * k * a.perCanvas, y: a.top + (23 + 11 * 31 + 15) * k * a.perCanvas };
    };
    await page.evaluate((p) => {
        const stage = document.getElementById('stage'), box = stage.getBoundingClientRect();
        stage.scrollBy(p.x - (box.left + box.width / 2), p.y - (box.top + box.height / 2));
    }, startCss(at));
    at = await shown();
    if (screen.hasTouch) {
        // A finger's drag pans the stage and answers nothing.
        const client = await page.target().createCDPSession();
        const from = { x: screen.width / 2, y: 150 };
        await client.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [from] });
        for (let i = 1; i <= 8; ++i) await client.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: from.x - 12 * i, y: from.y - 6 * i }] });
        await client.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
        await client.detach();
        await sleep(500);
        const panned = await shown();
        check(row, at.scrollable, 'the magnified grid does not scroll on a phone');
        check(row, panned.scrollLeft !== at.scrollLeft || panned.scrollTop !== at.scrollTop, 'a finger\'s drag did not pan the stage');
        check(row, !/right:|wrong:/.test(await page.title()), `a finger's drag answered: ${await page.title()}`);
        at = panned;
    }
    const start = startCss(at);
    if (screen.hasTouch) await page.touchscreen.tap(start.x, start.y);
    else await page.mouse.click(start.x, start.y);
    try {
        await page.waitForFunction(() => /right:|wrong:/.test(document.title), { timeout: 5000, polling: 50 });
    } catch (e) { /* checked below */ }
    const title = await page.title();
    check(row, /right: 7,11/.test(title), `the start ${screen.hasTouch ? 'tapped' : 'clicked'}: title "${title}"`);
    // The hint by touch (or the mouse): a box composed over the screen, gone again at the second.
    const picture = () => page.evaluate(() => { const c = document.getElementById('screen'); return c.toDataURL(); });
    const before = await picture();
    const hint = await controlOf(page, 'hint');
    if (screen.hasTouch) await hint.tap();
    else await hint.click();
    await sleep(600);
    const hinted = await picture();
    check(row, hinted !== before, 'the hint control showed nothing');
    // FESTO_WEB_SHOTS: a folder for the page and the canvas with the hint, to look at.
    if (process.env.FESTO_WEB_SHOTS) {
        await page.screenshot({ path: path.join(process.env.FESTO_WEB_SHOTS, `simulate-${screen.name}.png`) });
        fs.writeFileSync(path.join(process.env.FESTO_WEB_SHOTS, `simulate-${screen.name}-canvas.png`), Buffer.from(hinted.split(',')[1], 'base64'));
    }
    if (screen.hasTouch) await hint.tap();
    else await hint.click();
    await sleep(600);
    check(row, (await picture()) !== hinted, 'the hint control did not hide the hint');
    // Leaving: the score box, a replay, then the console again, the page shown as before (nothing
    // magnified).
    const leave = await controlOf(page, 'leave the fill');
    const press = (control) => (screen.hasTouch ? control.tap() : control.click());
    await press(leave);
    // The score box: replay or leave, by the controls too.
    check(row, await waitForState(page, 'simulated', 5000), `the score box: ${await stateOf(page)}`);
    const scoredOn = await enabledControls(page);
    check(row, scoredOn.includes('replay the fill') && scoredOn.includes('leave the fill') && !scoredOn.includes('hint'),
        `the score box's controls: ${scoredOn}`);
    const scored = await picture();
    await press(await controlOf(page, 'replay the fill'));
    await sleep(2000);
    check(row, (await picture()) !== scored, 'the replay control replayed nothing');
    await press(await controlOf(page, 'leave the fill'));  // read once the replay (169 paints) is over
    await sleep(300);
    check(row, await waitForState(page, 'paused', 20000) || !(await stateOf(page)).startsWith('simulat'), `left: ${await stateOf(page)}`);
    check(row, (await shown()).target === 0, 'the page still magnifies after the session');
    console.log(`${row}: a cell ${cellCss.toFixed(1)} CSS px, the start answered right, the hint by ${screen.hasTouch ? 'touch' : 'the mouse'}`);
    ++rowsRun;
    await page.close();
}

// A finger answers a question: with predict the queue fill stops before its first step and asks
// which point it takes out next (the seed, the one point waiting), with the cursor ringed on it;
// a tap on the cursor's point answers right, the next tap goes on, the predict control ends the
// asking, and the stats count the one answer.
async function predictTouchRow(browser) {
    const row = 'predict by touch';
    const page = await openSized(browser, screens[0], '?size=320x200&speed=max&fill=queue&predict&stats');
    // The cursor's ring, light cyan, in the queue's panel (the top right quarter of the screen,
    // which is at the canvas's top left).
    const ring = () => page.evaluate(() => {
        const c = document.getElementById('screen');
        const data = c.getContext('2d').getImageData(160, 12, 160, 88).data;
        let n = 0, sx = 0, sy = 0;
        for (let i = 0; i < data.length; i += 4) {
            if (data[i] === 0x55 && data[i + 1] === 0xff && data[i + 2] === 0xff) {
                ++n, sx += (i / 4) % 160, sy += Math.floor(i / 4 / 160);
            }
        }
        return n ? [160 + sx / n, 12 + sy / n, n] : null;
    });
    let at = null;
    for (let i = 0; i < 200 && !at; ++i) {
        at = await ring();
        if (!at) await sleep(100);
    }
    check(row, at !== null, `no question's cursor in the queue's panel (state ${await stateOf(page)})`);
    if (at) {
        const r = await page.$eval('#screen', (e) => { const b = e.getBoundingClientRect(); return [b.left, b.top, b.width, b.height]; });
        const canvas = await page.evaluate(() => { const c = document.getElementById('screen'); return [c.width, c.height]; });
        // A touch lands on whole CSS pixels: the one nearest the pixel's middle that the page
        // reads as that canvas pixel.
        const onPixel = (p, start, size, pixels) => {
            const middle = Math.round(start + (p + 0.5) * size / pixels);
            const reads = (c) => Math.floor((c - start) * pixels / size) === p;
            return [0, 1, -1, 2, -2].map((d) => middle + d).find(reads) ?? middle;
        };
        const tapAt = (x, y) => page.touchscreen.tap(onPixel(x, r[0], r[2], canvas[0]), onPixel(y, r[1], r[3], canvas[1]));
        await tapAt(Math.round(at[0]), Math.round(at[1]));
        await sleep(300);
        await tapAt(Math.round(at[0]), Math.round(at[1]));
        await sleep(300);
        await (await controlOf(page, 'predict')).tap();  // no more questions: the next one passes
        check(row, await waitForState(page, 'done', 60000), `never done after the answer: ${await stateOf(page)}`);
        await (await controlOf(page, 'end')).tap();
        check(row, await waitForState(page, 'ended:0', 10000), `"end" at the done picture: ${await stateOf(page)}`);
        const stats = (await page.$eval('#stats', (e) => e.textContent)).trim().split('\n').map((line) => line.split(','));
        const queue = stats.find((cells) => cells[1] === 'fillByQueue');
        const asked = stats[0].indexOf('asked'), right = stats[0].indexOf('right');
        check(row, asked > 0 && queue && queue[asked] === '1' && queue[right] === '1',
            `the tap on the cursor was not counted as a right answer: ${JSON.stringify(stats)}`);
    }
    console.log(`${row}: a tap at ${JSON.stringify(at)} answered the queue's first question`);
    ++rowsRun;
    await page.close();
}

// The keyboard on the controls: Tab from the canvas moves into them with a visible focus, Space
// and Enter press the focused one (and reach the program as no key of their own), while on the
// canvas Space is the program's.
async function controlKeysRow(browser) {
    const row = 'control keys';
    const page = await openSized(browser, screens[3], '?size=320x200&speed=1');
    check(row, await waitForState(page, 'running', 30000), `never running: ${await stateOf(page)}`);
    await page.focus('#screen');
    await page.keyboard.press('Tab');
    const first = await page.evaluate(() => ({ control: document.activeElement.dataset.control,
        outline: getComputedStyle(document.activeElement).outlineStyle, label: document.activeElement.getAttribute('aria-label') }));
    check(row, first.control === 'play / pause', `Tab from the canvas focused ${JSON.stringify(first)}`);
    check(row, first.outline !== 'none', 'the focused control shows no focus');
    check(row, first.label === 'play / pause (space)', `its aria-label is ${first.label}`);
    await page.keyboard.press('Space');
    check(row, await waitForState(page, 'paused', 3000), `Space on "play / pause": ${await stateOf(page)}`);
    await page.keyboard.press('Enter');
    check(row, await waitForState(page, 'running', 3000), `Enter on "play / pause": ${await stateOf(page)}`);
    await page.keyboard.press('Tab');
    const second = await page.evaluate(() => document.activeElement.dataset.control);
    check(row, second === 'one step', `the second Tab focused ${second}`);
    await page.keyboard.press('Enter');
    check(row, await waitForState(page, 'stepping', 3000), `Enter on "one step": ${await stateOf(page)}`);
    await page.focus('#screen');
    await page.keyboard.press('Space');
    check(row, await waitForState(page, 'running', 3000), `Space on the canvas: ${await stateOf(page)}`);
    // The controls the console's program offers are enabled by it; one it does not offer stays
    // disabled until it says so, and one withdrawn is disabled again.
    await page.keyboard.press('Space');
    check(row, await waitForState(page, 'paused', 3000), `Space on the canvas again: ${await stateOf(page)}`);
    const offered = await enabledControls(page);
    for (const label of ['step back', 'step into', 'narration', 'predict'])
        check(row, offered.includes(label), `paused in the console, the program did not enable "${label}"`);
    const told = await page.evaluate(() => {
        const predict = () => !document.querySelector('button[data-control="predict"]').disabled;
        const before = predict();
        const wasTold = festoPage.features.has('predict');
        festoPage.setFeature('predict', true);
        const after = predict();
        if (!wasTold) festoPage.setFeature('predict', false);
        return [before, after, predict()].map((on, i) => (i === 1 ? on : on === wasTold));
    });
    check(row, JSON.stringify(told) === '[true,true,true]', `"predict" as told, told to work, and withdrawn: ${told}`);
    // The narration's lines reach the live region one a second at most, the newest of those
    // that came meanwhile.
    const narrated = await page.evaluate(() => new Promise((resolve) => {
        const region = document.getElementById('narration');
        const seen = [];
        const began = performance.now();
        new MutationObserver(() => seen.push([region.textContent, performance.now() - began])).observe(region, { childList: true, characterData: true, subtree: true });
        setTimeout(() => ['one', 'two', 'three'].forEach((line) => festoPage.narrate(line)), 1100);
        setTimeout(() => resolve({ seen, live: region.getAttribute('aria-live') }), 3800);
    }));
    const lines = narrated.seen.map(([line]) => line).join(' ');
    const gaps = narrated.seen.slice(1).map(([, at], i) => at - narrated.seen[i][1]);
    check(row, lines === 'one three' && gaps.every((gap) => gap >= 950), `narration ${lines}, gaps ${gaps.map(Math.round)} ms`);
    check(row, narrated.live === 'polite', `the narration's region is aria-live ${narrated.live}`);
    // The program's own lines: with the narration on (w), the live region reads the steps'
    // sentences, each one --narrate writes for the same run, at most one a second.
    await page.focus('#screen');
    await page.keyboard.press('Space');
    check(row, await waitForState(page, 'running', 3000), `Space to run on: ${await stateOf(page)}`);
    const spoken = await page.evaluate(() => new Promise((resolve) => {
        const region = document.getElementById('narration');
        region.textContent = '';
        const seen = [];
        new MutationObserver(() => seen.push([region.textContent, performance.now()])).observe(region, { childList: true, characterData: true, subtree: true });
        setTimeout(() => resolve(seen), 3500);
        document.getElementById('screen').dispatchEvent(new KeyboardEvent('keydown', { key: 'w', bubbles: true, cancelable: true }));
    }));
    const said = new Set(fs.readFileSync(path.join(references, '320x200.narration'), 'utf8').split('\n'));
    const spokenLines = spoken.map(([line]) => line).filter((line) => line !== '');
    const spokenGaps = spoken.slice(1).map(([, at], i) => at - spoken[i][1]);
    check(row, spokenLines.length >= 2 && spokenLines.every((line) => said.has(line)) && spokenGaps.every((gap) => gap >= 950),
        `the program's narration: ${JSON.stringify(spokenLines)}, gaps ${spokenGaps.map(Math.round)} ms`);
    console.log(`control keys: Tab into the controls, Space and Enter press them, Space on the canvas; the offered controls enabled; narration paced, ${spokenLines.length} of the program's lines read out`);
    ++rowsRun;
    await page.close();
}

// The speed slider presses "+" and "-" as far as it is moved: the trace's steps take 15 ms at
// speed 1, 3.75 two stops up and 7.5 one stop back, as with the keys.
async function sliderRow(browser) {
    const row = 'slider';
    const page = await openSized(browser, screens[3], '?size=320x200&speed=1&trace');
    check(row, await waitForState(page, 'running', 30000), `never running: ${await stateOf(page)}`);
    await sleep(1000);
    await page.focus('#speed');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await sleep(1000);
    await page.keyboard.press('ArrowLeft');
    await sleep(1000);
    const shown = await page.$eval('#speed + output', (e) => e.textContent);
    await page.focus('#screen');
    await page.keyboard.down('Control');
    await page.keyboard.press('c');
    await page.keyboard.up('Control');
    check(row, await waitForState(page, 'ended:255', 5000), `Ctrl+C: ${await stateOf(page)}`);
    const trace = await download(page, 'trace.csv');
    const runs = trace === null ? null : intervalRuns(trace, 5);
    check(row, JSON.stringify(runs) === '[15,3.75,7.5]', `the steps' intervals: ${JSON.stringify(runs)}`);
    check(row, shown === '2', `the slider shows ${shown}`);
    console.log(`slider: intervals ${JSON.stringify(runs)}`);
    ++rowsRun;
    await page.close();
}

// The page runs the console unless demo asks for the demonstration's keys: at the done picture
// a key with no meaning of its own keeps the picture in the console and ends the demonstration;
// the controls follow (restart only in the console).
const endings = [['', 'done', true], ['&demo', 'ended:0', false], ['&demo=no', 'done', true], ['&demo&interactive', 'done', true]];
async function demoRow(browser) {
    for (const [extra, after, restarts] of endings) {
        const row = `demo ${extra || 'none'}`;
        const page = await openSized(browser, screens[3], `?size=320x200&speed=max${extra}`);
        check(row, await waitForState(page, 'done', 60000), `never done: ${await stateOf(page)}`);
        const on = await enabledControls(page);
        check(row, on.includes('restart') === restarts, `restart ${on.includes('restart') ? 'enabled' : 'disabled'} at the done picture`);
        await page.keyboard.press('a');
        await sleep(500);
        check(row, (await stateOf(page)) === after, `a key at the done picture: ${await stateOf(page)}, not ${after}`);
        await page.close();
    }
    console.log(`demo: ${endings.length} ways asked, the console's and the demonstration's ends`);
    ++rowsRun;
}

// A link that is the lesson: a scene drawn in the editor and run, then "copy link" (the
// clipboard, or the field it shows), opened in a fresh page: the same run, pixel for pixel; the
// setup the keys chose (the speed, the race, the scene, the fill) is in the address.
async function linkRow(browser) {
    const row = 'link';
    const origin = new URL(pageUrl).origin;
    await browser.defaultBrowserContext().overridePermissions(origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    const page = await openPage(browser, '?size=320x200&speed=max&plain&edit');
    check(row, await waitForState(page, 'editing', 20000), `never editing: ${await stateOf(page)}`);
    const box = await page.$eval('#screen', (c) => { const r = c.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
    const at = (fx, fy) => [box[0] + fx * box[2], box[1] + fy * box[3]];
    for (const fy of [0.3, 0.4]) {
        await page.mouse.move(...at(0.52, fy));
        await page.mouse.down();
        for (let i = 1; i <= 10; ++i) await page.mouse.move(...at(0.52 + 0.04 * i, fy + 0.02 * i));
        await page.mouse.up();
    }
    await page.keyboard.press('Enter');
    check(row, await waitForState(page, 'done', 60000), `the drawing's run: ${await stateOf(page)}`);
    const drawn = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png').split(',')[1]);
    await (await controlOf(page, 'copy link')).click();
    await sleep(300);
    const link = await page.$eval('#link-text', (e) => e.value);
    const copied = await page.evaluate(() => navigator.clipboard.readText().catch(() => null));
    check(row, copied === null || copied === link, `the clipboard holds ${JSON.stringify(copied && copied.slice(0, 80))}, not the link`);
    check(row, /#scene=[A-Za-z0-9_-]+$/.test(link) && !/[?&]edit(=|&|#|$)/.test(link), `the link: ${link.slice(0, 160)}`);
    await page.focus('#screen');
    await page.keyboard.press('Enter');
    check(row, await waitForState(page, 'ended:0', 10000), `Enter at the end: ${await stateOf(page)}`);
    await page.close();
    const again = await browser.newPage();
    await again.setViewport({ width: 1280, height: 800 });
    again.on('pageerror', (e) => failures.push(`${row}: page error: ${e.message}`));
    await again.goto(link);
    check(row, await waitForState(again, 'done', 60000), `the link's run: ${await stateOf(again)}: ${await again.$eval('#messages', (e) => e.textContent)}`);
    const picture = await comparePicture(again, Buffer.from(drawn, 'base64'));
    check(row, picture.differing === 0, `the link's run differs from the drawing's: ${picture.differing} pixels ${picture.first || picture.size}`);
    check(row, (await again.evaluate(() => location.href)) === link, 'the link\'s own run wrote another address');
    await again.close();
    // The keys' setup is written back: the speed two stops up, the race, the scene chosen.
    const keys = await openPage(browser, '?size=320x200&speed=1&scene=maze:3');
    check(row, await waitForState(keys, 'running', 20000), `never running: ${await stateOf(keys)}`);
    await keys.focus('#screen');
    for (const key of ['+', '+', 't', ']', '2']) await keys.keyboard.press(key);
    await sleep(500);
    const written = new URL(await keys.evaluate(() => location.href));
    const said = Object.fromEntries(written.searchParams);
    check(row, said.speed === '4' && said.race === '' && said.scene === 'gaps' && said.fill === 'queue' && said.size === '320x200' &&
        written.hash === '', `the keys' setup in the address: ${written.search}${written.hash}`);
    await keys.keyboard.press('0');
    await sleep(300);
    check(row, !new URL(await keys.evaluate(() => location.href)).searchParams.has('fill'), 'all four again, the address still names a fill');
    await keys.close();
    // Where the clipboard is refused (no permission in a context of its own), the link is
    // shown, focused and selected, to be copied by hand.
    const refusing = await browser.createBrowserContext();
    const denied = await refusing.newPage();
    await denied.goto(pageUrl + '?size=320x200&speed=max');
    check(row, await waitForState(denied, 'done', 60000), `without a clipboard: ${await stateOf(denied)}`);
    await denied.evaluate(() => { navigator.clipboard.writeText = () => Promise.reject(new Error('refused')); });
    await (await controlOf(denied, 'copy link')).click();
    await sleep(300);
    const shown = await denied.evaluate(() => {
        const field = document.getElementById('link-text');
        return { said: document.getElementById('link-said').textContent, focused: document.activeElement === field,
            selected: field.selectionEnd - field.selectionStart === field.value.length && field.value.length > 0, link: field.value };
    });
    check(row, shown.said.includes('refused') && shown.focused && shown.selected && shown.link.endsWith('?size=320x200&speed=max'),
        `the clipboard refused: ${JSON.stringify(shown)}`);
    await refusing.close();
    // "open scene": a scene the program saved natively, opened from the computer, runs as the
    // native run of it does.
    const opening = await openPage(browser, '?size=320x200&speed=max&plain');
    check(row, await waitForState(opening, 'done', 60000), `before opening a scene: ${await stateOf(opening)}`);
    await (await opening.$('#open-scene')).uploadFile(path.join(references, 'drawn.png'));
    await opening.waitForNavigation({ timeout: 20000 }).catch(() => {});
    check(row, await waitForState(opening, 'done', 60000), `the opened scene's run: ${await stateOf(opening)}: ${await opening.$eval('#messages', (e) => e.textContent)}`);
    const opened = await comparePicture(opening, fs.readFileSync(path.join(references, '320x200-drawn.png')));
    check(row, opened.differing === 0, `the opened scene's run differs from the native one: ${opened.differing} pixels ${opened.first || opened.size}`);
    check(row, /#scene=[A-Za-z0-9_-]+$/.test(await opening.evaluate(() => location.href)), 'the opened scene is not in the address');
    await opening.close();
    // A drawing larger than the default screen's scene area: the link carries no scene, the
    // drawing is offered as a PNG.
    const large = await openPage(browser, '?size=1920x1080&speed=max&plain&edit');
    check(row, await waitForState(large, 'editing', 30000), `never editing at 1920x1080: ${await stateOf(large)}`);
    await large.keyboard.press('Enter');
    check(row, await waitForState(large, 'done', 120000), `the large drawing's run: ${await stateOf(large)}`);
    await (await controlOf(large, 'copy link')).click();
    await sleep(300);
    const offer = await large.evaluate(async () => {
        const picture = document.getElementById('link-picture');
        const bytes = picture.hidden ? null : new Uint8Array(await (await fetch(picture.href)).arrayBuffer());
        return { link: document.getElementById('link-text').value, png: bytes && bytes.length > 24 && bytes[1] === 0x50,
            width: bytes && new DataView(bytes.buffer).getUint32(16) };
    });
    check(row, !offer.link.includes('#scene=') && offer.png && offer.width > 307, `a large drawing: ${JSON.stringify(offer).slice(0, 200)}`);
    await large.close();
    console.log(`link: a drawing's link (${link.length} characters) opened the same run, the keys' setup written back, a scene opened, a large drawing offered as a PNG`);
    ++rowsRun;
}

// The moment is in the link: paused, and stepped forward then back, the address says at=P:S,
// and the link opened holds at that moment, pixel for pixel; step mode entered (s) and left (g)
// is written back too, and a run that goes on is at no moment.
async function momentRow(browser) {
    const row = 'moment';
    const snap = (page) => page.evaluate(() => document.getElementById('screen').toDataURL('image/png').split(',')[1]);
    const said = async (page) => Object.fromEntries(new URL(await page.evaluate(() => location.href)).searchParams);
    // The link opened in a page of its own holds at the moment: its canvas against `picture`.
    const opensAt = async (link, picture, what) => {
        const again = await openPage(browser, link.slice(link.indexOf('?')));
        check(row, await waitForState(again, 'stepping', 30000), `${what}: the link's run: ${await stateOf(again)}`);
        await sleep(400);
        const compared = await comparePicture(again, Buffer.from(picture, 'base64'));
        check(row, compared.differing === 0, `${what}: the link's run differs: ${compared.differing} pixels ${compared.first || compared.size}`);
        const at = (await said(again)).at;
        await again.close();
        return at;
    };
    const page = await openPage(browser, '?size=320x200&speed=1&plain');
    check(row, await waitForState(page, 'running', 30000), `never running: ${await stateOf(page)}`);
    await sleep(700);
    await page.focus('#screen');
    await page.keyboard.press(' ');
    check(row, await waitForState(page, 'paused', 3000), `space: ${await stateOf(page)}`);
    await sleep(300);
    const paused = await said(page);
    check(row, /^[1-4]:[0-9]+$/.test(paused.at || '') && !('step' in paused), `paused, the address says ${JSON.stringify(paused)}`);
    const pausedAt = await opensAt(await page.evaluate(() => location.href), await snap(page), 'paused');
    check(row, pausedAt === paused.at, `the paused link's run is at ${pausedAt}, not ${paused.at}`);
    // Five steps on, two back.
    for (let i = 0; i < 5; ++i) await page.keyboard.press('n');
    for (let i = 0; i < 2; ++i) {
        await page.keyboard.press('b');
        await sleep(300);
    }
    check(row, await waitForState(page, 'stepping', 3000), `n and b: ${await stateOf(page)}`);
    await sleep(300);
    const back = await said(page);
    const [panel, step] = (paused.at || '0:0').split(':').map(Number);
    check(row, back.at === `${panel}:${step + 3}` && 'step' in back, `five steps on and two back from ${paused.at}, the address says ${JSON.stringify(back)}`);
    const backAt = await opensAt(await page.evaluate(() => location.href), await snap(page), 'stepped back');
    check(row, backAt === back.at, `the stepped-back link's run is at ${backAt}, not ${back.at}`);
    // g leaves step mode: the run goes on, at no moment.
    await page.keyboard.press('g');
    check(row, await waitForState(page, 'running', 3000), `g: ${await stateOf(page)}`);
    await sleep(300);
    const running = await said(page);
    check(row, !('at' in running) && !('step' in running), `running again, the address says ${JSON.stringify(running)}`);
    // s enters step mode: the copied link opens stepping at that step.
    await page.keyboard.press('s');
    check(row, await waitForState(page, 'stepping', 3000), `s: ${await stateOf(page)}`);
    await sleep(300);
    await (await controlOf(page, 'copy link')).click();
    await sleep(300);
    const link = await page.$eval('#link-text', (e) => e.value);
    const stepping = Object.fromEntries(new URL(link).searchParams);
    check(row, 'step' in stepping && /^[1-4]:[0-9]+$/.test(stepping.at || ''), `in step mode, the link says ${JSON.stringify(stepping)}`);
    const steppingAt = await opensAt(link, await snap(page), 'step mode');
    check(row, steppingAt === stepping.at, `the step mode link's run is at ${steppingAt}, not ${stepping.at}`);
    // Ended by its run, the done picture is at no moment.
    await page.keyboard.press('+');
    for (const key of ['+', '+', '+', '+', '+', '+', '+', '+', 'g']) await page.keyboard.press(key);
    check(row, await waitForState(page, 'done', 60000), `never done: ${await stateOf(page)}`);
    await sleep(300);
    check(row, !('at' in (await said(page))), `the done picture's address says at=${(await said(page)).at}`);
    console.log(`moment: paused at ${paused.at}, stepped back to ${back.at}, step mode at ${stepping.at}: each link opened there`);
    ++rowsRun;
    await page.close();
}

// The controls the console offers work by touch: two steps tapped, then "step back", show the
// picture of the first step again; "step into" takes a smaller step than "one step".
async function stepBackRow(browser) {
    const row = 'step back';
    const page = await openSized(browser, screens[0], '?size=320x200&speed=1&plain&step');
    check(row, await waitForState(page, 'stepping', 30000), `never stepping: ${await stateOf(page)}`);
    const snap = async () => {
        await sleep(600);
        return page.evaluate(() => document.getElementById('screen').toDataURL('image/png').split(',')[1]);
    };
    await (await controlOf(page, 'one step')).tap();
    const first = await snap();
    await (await controlOf(page, 'one step')).tap();
    const second = await snap();
    check(row, first !== second, 'the second step changed nothing');
    const back = await controlOf(page, 'step back');
    check(row, !(await back.evaluate((b) => b.disabled)), '"step back" is disabled while stepping');
    await back.tap();
    const again = await snap();
    const picture = await comparePicture(page, Buffer.from(first, 'base64'));
    check(row, again !== second && picture.differing === 0, `after "step back" the canvas is not the first step's: ${picture.differing} pixels ${picture.first || ''}`);
    const into = await controlOf(page, 'step into');
    check(row, !(await into.evaluate((b) => b.disabled)), '"step into" is disabled while stepping');
    console.log('step back: two steps tapped, step back showed the first again');
    ++rowsRun;
    await page.close();
}

// A PNG chunk, its checksum computed here (the test's own CRC-32).
function crc32(bytes) {
    let crc = ~0;
    for (const byte of bytes) {
        crc ^= byte;
        for (let k = 0; k < 8; ++k) crc = (crc >>> 1) ^ (0xEDB88320 & -(crc & 1));
    }
    return ~crc >>> 0;
}
function chunk(type, data) {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, 'latin1');
    data.copy(out, 8);
    out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
    return out;
}
// A 1-bit grey PNG of width x height whose image data inflates to `rows` rows of its width
// (more than its height: data beyond what the header declares).
function pngOf(width, height, rows = height) {
    const zlib = require('zlib');
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header[8] = 1;  // bit depth; colour type 0 (grey), deflate, no filter choice, no interlace
    const raw = Buffer.alloc(rows * (Math.ceil(width / 8) + 1));
    return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
        chunk('IDAT', zlib.deflateSync(raw, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}
const base64url = (bytes) => bytes.toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');

// A fragment that is no whole scene is refused by the program, with its message and ended:2,
// within a second of its start; a bomb of data beyond its declared size costs no more than
// the picture it declares.
const badFragments = [
    ['garbage', 'garbage!', 'festo: --scene link-scene.png: not a PNG picture'],
    ['cut short', base64url(pngOf(300, 200)).slice(0, 60), 'festo: --scene link-scene.png: the file ends before its picture does'],
    ['beyond the largest screen', base64url(pngOf(7681, 100)), 'festo: --scene link-scene.png: the picture is 7681x100, larger than the largest screen, 7680x4320'],
    ['a bomb beyond the largest screen', base64url(pngOf(16384, 16384, 1)), 'festo: --scene link-scene.png: the picture is 16384x16384, more than 16384 on a side'],
];
async function fragmentsRow(browser) {
    for (const [name, fragment, said] of badFragments) {
        const row = `fragment ${name}`;
        const page = await browser.newPage();
        // Each state the canvas took, timed when an observation first saw it.
        await page.evaluateOnNewDocument(() => {
            window.stateTimes = {};
            document.addEventListener('DOMContentLoaded', () => new MutationObserver((records) => {
                const now = performance.now();
                records.forEach((record, i) => {
                    const state = i + 1 < records.length ? records[i + 1].oldValue : record.target.dataset.state;
                    if (!(state in stateTimes)) stateTimes[state] = now;
                });
            }).observe(document.getElementById('screen'), { attributes: true, attributeOldValue: true, attributeFilter: ['data-state'] }));
        });
        await page.goto(`${pageUrl}?size=320x200#scene=${fragment}`);
        check(row, await waitForState(page, 'ended:2', 20000), `state ${await stateOf(page)}`);
        const shown = await page.$eval('#messages', (e) => e.textContent);
        check(row, shown.startsWith(said) && shown.split('\n').length === 2, `page says ${JSON.stringify(shown)}`);
        const times = await page.evaluate(() => stateTimes);
        check(row, times['ended:2'] - times.running < 1000, `refused ${Math.round(times['ended:2'] - times.running)} ms after the start`);
        await page.close();
    }
    // 100 MB of zeros behind a 64x64 header: read as its 64x64 picture, the memory the page's.
    const page = await browser.newPage();
    const bomb = base64url(pngOf(64, 64, 100000 * 8));
    await page.goto(`${pageUrl}?size=320x200&speed=max#scene=${bomb}`);
    check('fragment bomb', await waitForState(page, 'done', 20000), `state ${await stateOf(page)}: ${await page.$eval('#messages', (e) => e.textContent)}`);
    const memory = await page.evaluate(() => HEAPU8.length);
    check('fragment bomb', memory < 256e6, `the program's memory grew to ${memory} bytes`);
    await page.close();
    console.log(`fragments: ${badFragments.length} refused with the program's message, a data bomb (${bomb.length} characters) read in bounded memory`);
    ++rowsRun;
}

// The program's canvas is laid out again when the page's room changes: another shape for a
// page turned on its side, drawn whole again; with plain the canvas stays the screen, exactly.
async function relayoutRow(browser) {
    const row = 'relayout';
    const page = await openPage(browser, '?size=320x200&speed=1');
    check(row, await waitForState(page, 'running', 20000), `never running: ${await stateOf(page)}`);
    await sleep(500);
    const size = (p) => p.$eval('#screen', (c) => [c.width, c.height].join('x'));
    const wide = await size(page);
    // Laid out as a page opened at the new size lays it out.
    const turned = { width: 600, height: 1000 };
    const fresh = await browser.newPage();
    await fresh.setViewport(turned);
    await fresh.goto(pageUrl + '?size=320x200&speed=1');
    check(row, await waitForState(fresh, 'running', 20000), `a page opened turned: ${await stateOf(fresh)}`);
    const freshSize = await size(fresh);
    await fresh.close();
    await page.setViewport(turned);
    await sleep(800);
    const tall = await size(page);
    check(row, tall !== wide && tall === freshSize, `turned, the canvas is ${tall} (${wide} before), a page opened so ${freshSize}`);
    const lit = await litPixels(page, 0, 0.5);
    check(row, lit > 1000, `after the change, the canvas shows ${lit} lit pixels in its upper half`);
    await page.screenshot({ path: `${process.env.FESTO_WEB_SHOTS || '/tmp'}/festo-relayout-tall.png` });
    await page.close();
    const plain = await openPage(browser, '?size=320x200&speed=max&plain');
    check(row, await waitForState(plain, 'done', 60000), `plain: never done: ${await stateOf(plain)}`);
    await plain.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    await sleep(800);
    const picture = await comparePicture(plain, fs.readFileSync(path.join(references, '320x200-plain.png')));
    check(row, picture.differing === 0, `plain, turned: the canvas differs from the native screenshot: ${picture.differing} pixels ${picture.first || picture.size}`);
    await plain.close();
    console.log(`relayout: ${wide} wide, ${tall} tall as a page opened so; plain stays the screen`);
    ++rowsRun;
}

// A long help scrolls to its end.
async function helpRow(browser) {
    const page = await openSized(browser, screens[0], '?help');
    check('help', await waitForState(page, 'ended:0', 20000), `state ${await stateOf(page)}`);
    const seen = await page.evaluate(() => {
        window.scrollTo(0, document.documentElement.scrollHeight);
        const r = document.getElementById('messages').getBoundingClientRect();
        return { top: r.top + window.scrollY, bottom: r.bottom, height: innerHeight, long: r.height };
    });
    check('help', seen.long > seen.height, `the help is no longer than the page: ${JSON.stringify(seen)}`);
    check('help', seen.top >= 0 && seen.bottom <= seen.height + 1, `the help cannot be scrolled to its start and end: ${JSON.stringify(seen)}`);
    console.log('help: scrolls');
    ++rowsRun;
    await page.close();
}

// Chromium now and then answers the creation of a tab with "Session with given id not found"
// (seen on a loaded machine, right after a row closed its tabs); the next try gets the tab.
function retryingNewPage(browser) {
    const open = browser.newPage.bind(browser);
    browser.newPage = async (...args) => {
        for (let attempt = 1; ; ++attempt) {
            try {
                return await open(...args);
            } catch (e) {
                if (attempt === 3 || !/Session with given id not found/.test(e.message)) throw e;
                await new Promise((resolve) => setTimeout(resolve, 250));
            }
        }
    };
}

(async () => {
    let browser;
    try {
        browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'], headless: true });
        retryingNewPage(browser);
    } catch (e) {
        console.log(`chromium cannot start: ${e.message.split('\n')[0]}`);
        process.exit(77);
    }
    try {
        const only = process.env.FESTO_WEB_ROWS ? process.env.FESTO_WEB_ROWS.split(',') : null;
        const wanted = (row) => !only || only.includes(row);
        if (wanted('bad')) await badParameterRow(browser);
        if (wanted('parameters')) await parametersRow(browser);
        if (wanted('embed')) await embedRow(browser);
        if (wanted('loading')) await loadingRow(browser);
        if (wanted('offline')) await offlineRow(browser);
        if (wanted('update')) await updateRow(browser);
        if (wanted('keys')) await keysRow(browser);
        if (wanted('editor')) await editorRow(browser);
        if (wanted('speed')) await speedKeysRow(browser);
        if (wanted('console')) await consoleRow(browser);
        if (wanted('layout')) await layoutRow(browser);
        if (wanted('touch')) {
            for (const screen of touchScreens) await touchRow(browser, screen);
            await embedTouchRow(browser);
        }
        if (wanted('simulate')) for (const screen of simulateScreens) await simulateRow(browser, screen);
        if (wanted('predict')) await predictTouchRow(browser);
        if (wanted('controls')) await controlKeysRow(browser);
        if (wanted('slider')) await sliderRow(browser);
        if (wanted('demo')) await demoRow(browser);
        if (wanted('help')) await helpRow(browser);
        if (wanted('back')) await stepBackRow(browser);
        if (wanted('link')) await linkRow(browser);
        if (wanted('moment')) await momentRow(browser);
        if (wanted('fragments')) await fragmentsRow(browser);
        if (wanted('relayout')) await relayoutRow(browser);
        if (wanted('paced')) {
            for (const size of ['320x200', '1920x1080']) await pacedRow(browser, size);
            await pacedRow(browser, '1920x1080', '&race');
        }
        if (wanted('exact'))
            for (const size of sizes) for (const variant of Object.keys(variants)) await exactRow(browser, size, variant);
        if (wanted('full')) await fullSpeedRow(browser);
        if (wanted('deep')) await tooDeepRow(browser);
    } catch (e) {
        failures.push(`the test itself: ${e.stack}`);
    }
    await browser.close();
    for (const failure of failures) console.log(`FAIL ${failure}`);
    console.log(`${rowsRun} rows run, ${failures.length} failures`);
    process.exit(failures.length ? 1 : 0);
})();
