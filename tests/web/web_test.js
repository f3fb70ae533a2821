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

const [pageUrl, references] = process.argv.slice(2);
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
    // The page reads no picture scene, its start chunk neither: one line that names the file once.
    const picture = await openPage(browser, '?scene=walls.png');
    check('bad parameter', await waitForState(picture, 'ended:2', 20000), `scene=walls.png: state ${await stateOf(picture)}`);
    const refused = await picture.$eval('#messages', (e) => e.textContent);
    check('bad parameter', refused === 'festo: --scene walls.png: the page reads no PNG files\n',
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

(async () => {
    let browser;
    try {
        browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'], headless: true });
    } catch (e) {
        console.log(`chromium cannot start: ${e.message.split('\n')[0]}`);
        process.exit(77);
    }
    try {
        const only = process.env.FESTO_WEB_ROWS ? process.env.FESTO_WEB_ROWS.split(',') : null;
        const wanted = (row) => !only || only.includes(row);
        if (wanted('bad')) await badParameterRow(browser);
        if (wanted('keys')) await keysRow(browser);
        if (wanted('editor')) await editorRow(browser);
        if (wanted('speed')) await speedKeysRow(browser);
        if (wanted('console')) await consoleRow(browser);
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
