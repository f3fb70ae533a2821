// page.js - the page's side of festo in the browser: the URL's options as the program's
// arguments, loading the program, the canvas, the key and mouse events, the state attribute,
// the downloads.
//
// The program (festo.js, festo.wasm) calls in through globalThis.festoPage (backends/web.cpp,
// system/png_web.cpp, view/recording_web.cpp). Options are URL parameters, each one the
// program's option of that name: ?size=320x200&speed=4&scene=maze:3&race&step. The outputs
// trace, stats, screenshot and record take a file name, the download's name, or none for the
// usual one (trace, trace=1: trace.csv; trace=0: none), and are offered as downloads at the
// end; the stats are shown on the page too. embed is the page's own: no focus until clicked or
// tabbed into. The canvas's data-state says where the run is, ended:CODE at its end, failed
// when the page cannot run the program at all (the reason is on the page).
'use strict';

const canvas = document.getElementById('screen');
const messages = document.getElementById('messages');
const loading = document.getElementById('loading');
const outputNames = { trace: 'trace.csv', stats: 'stats.csv', screenshot: 'screenshot.png', record: 'recording.webm' };
const outputFolder = '/out';
// The page's own parameters, read here and not handed to the program.
const pageParameters = ['embed'];
// A parameter's value as a switch, as the program reads its flags: none, 1, true, yes, or 0,
// false, no; null for any other value.
function switchValue(value) {
    if (['', '1', 'true', 'yes'].includes(value.toLowerCase())) return true;
    if (['0', 'false', 'no'].includes(value.toLowerCase())) return false;
    return null;
}

// The arguments for the program, from the URL's parameters, and the page's own settings; or the
// line that refuses them. Each parameter is handed over as --name=value (--name alone when it
// has no value), so the program's own parser says which options are flags and reads their
// values (1, true, yes, 0, false, no) and refuses what it does not know, inherited names of
// JavaScript objects (toString, __proto__) among them. The page refuses only what cannot
// reach the program as given: a NUL, which would cut an argument short, and control
// characters in a download's name.
function argumentsFromUrl(search) {
    const args = [], settings = { embed: false, names: {} };
    for (const [name, value] of new URLSearchParams(search)) {
        if (name.includes('\0') || value.includes('\0'))
            return { refused: `--${name.replace(/\0/g, '%00')}: a parameter holds a NUL (%00)` };
        if (pageParameters.includes(name)) {
            const on = switchValue(value);
            if (on === null) return { refused: `--${name} ${value}: expected no value, 1, true, yes, 0, false or no` };
            settings[name] = on;
        } else if (Object.hasOwn(outputNames, name)) {
            // A file name, or a switch: none, 1, true or yes for the usual name, 0, false or no for none.
            const on = switchValue(value);
            if (on === false) continue;
            const file = on ? outputNames[name] : value.split('/').pop();
            if (/[\u0000-\u001f\u007f-\u009f]/.test(file))
                return { refused: `--${name} ${JSON.stringify(file)}: a download's name holds a control character` };
            if (file === '' || file === '.' || file === '..') return { refused: `--${name} ${value}: no file name given` };
            settings.names[name] = file;
            args.push(`--${name}=${outputFolder}/${file}`);
        } else args.push(value === '' ? `--${name}` : `--${name}=${value}`);
    }
    return { args, settings };
}

// Code page 437's upper half, for characters typed beyond ASCII.
const cp437High = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
// The page's named keys as the program names them (backends/key_codes.h).
const namedKeys = {
    ArrowUp: 'up', ArrowDown: 'down', ArrowLeft: 'left', ArrowRight: 'right', Home: 'home', End: 'end',
    PageUp: 'pgup', PageDown: 'pgdn', Insert: 'ins', Delete: 'del', Enter: 'enter', Escape: 'esc',
    Backspace: 'backspace', Tab: 'tab',
};
for (let i = 1; i <= 12; ++i) namedKeys['F' + i] = 'f' + i;

const page = {
    inputs: [],
    waker: null,
    recorder: null,
    recorded: [],
    pictures: 0,  // pictures drawn, for a test to count frames
    state: 'loading',

    setState(state) {
        page.state = state;
        canvas.dataset.state = state;
    },

    push(event) {
        page.inputs.push(event);
        if (page.waker) page.waker();
    },
    takeInput() { return page.inputs.length ? page.inputs.shift() : null; },
    inputWaiting() { return page.inputs.length > 0; },
    inputOrTimeout(ms) {
        return new Promise((resolve) => {
            const done = () => {
                clearTimeout(timer);
                page.waker = null;
                resolve();
            };
            const timer = setTimeout(done, ms);
            page.waker = done;
            if (page.inputs.length) done();
        });
    },

    // The room the canvas may take, in device pixels: the page's window.
    roomWidth() { return Math.round(window.innerWidth * (window.devicePixelRatio || 1)); },
    roomHeight() { return Math.round(window.innerHeight * (window.devicePixelRatio || 1)); },

    canvasOpen(width, height) {
        canvas.width = width;
        canvas.height = height;
        page.context = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
        page.context.fillStyle = '#000';
        page.context.fillRect(0, 0, width, height);
        page.fit();
        // Embedded, the page takes the keyboard only when clicked or tabbed into.
        if (!settings.embed) canvas.focus();
    },
    // Square pixels, as large as the page allows; CSS does the scaling, the canvas keeps its pixels.
    fit() {
        const scale = Math.min(window.innerWidth / canvas.width, window.innerHeight / canvas.height);
        canvas.style.width = Math.floor(canvas.width * scale) + 'px';
        canvas.style.height = Math.floor(canvas.height * scale) + 'px';
    },
    canvasDraw(rgba, x, y, w, h) {
        const pixels = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, w * h * 4), w, h);
        page.context.putImageData(pixels, x, y);
        if (!page.pictures) loading.hidden = true;
        ++page.pictures;
    },

    offerScreenshot(rgba, width, height) {
        const picture = document.createElement('canvas');
        picture.width = width;
        picture.height = height;
        picture.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer), width, height), 0, 0);
        picture.toBlob((blob) => page.offer(settings.names.screenshot, blob), 'image/png');
    },
    recordingStart() {
        if (!window.MediaRecorder || !canvas.captureStream) return;
        page.recorder = new MediaRecorder(canvas.captureStream(60), { mimeType: 'video/webm' });
        page.recorder.ondataavailable = (e) => page.recorded.push(e.data);
        page.recorder.onstop = () => page.offer(settings.names.record, new Blob(page.recorded, { type: 'video/webm' }));
        page.recorder.start();
    },
    recordingFinish() {
        if (page.recorder && page.recorder.state !== 'inactive') page.recorder.stop();
    },

    // A download link for an output; its name as the URL gave it.
    offer(name, blob) {
        const link = document.createElement('a');
        link.href = URL.createObjectURL(blob);
        link.download = name;
        link.textContent = link.download;
        document.getElementById('downloads').appendChild(link);
    },
    say(line) { messages.textContent += line + '\n'; },

    // The run's outputs, read from the program's files once it has ended.
    offerOutputs() {
        for (const option of ['trace', 'stats']) {
            const name = settings.names[option];
            if (name === undefined) continue;
            let bytes = null;
            try {
                // The program gives its files the mode its umask leaves, which the page's file
                // system makes none at all.
                Module.FS.chmod(`${outputFolder}/${name}`, 0o644);
                bytes = Module.FS.readFile(`${outputFolder}/${name}`);
            } catch (e) {
                continue;
            }
            page.offer(name, new Blob([bytes], { type: 'text/csv' }));
            if (option === 'stats') document.getElementById('stats').textContent = new TextDecoder().decode(bytes);
        }
    },
    ended(code) {
        if (page.state.startsWith('ended:')) return;
        page.recordingFinish();
        loading.hidden = true;
        // Ended before it showed anything (a bad parameter): its message is the page.
        if (!page.context) document.body.classList.add('unopened');
        page.setState('ended:' + code);
    },
    // The page cannot run the program at all: why, large in the middle of the page.
    failed(line) {
        loading.hidden = true;
        page.say(line);
        document.body.classList.add('unopened');
        page.setState('failed');
    },
    // The loading line, until the first picture.
    loading(text) { loading.textContent = text; },
};
globalThis.festoPage = page;

// The browser's own keys, never taken from it: reload, developer tools, the address, find,
// print, save, the zoom, Tab (out of the page), and every key with the system's own modifier.
function browsersKey(e) {
    if (e.metaKey || e.key === 'F5' || e.key === 'F12' || e.key === 'Tab') return true;
    return e.ctrlKey && /^[rlfps0=+\-_]$/i.test(e.key);
}
// Whether the program takes the keys now: while it runs (not before, nor once it has ended),
// and embedded only while the canvas has the focus.
function programTakesKeys() {
    if (page.state === 'loading' || page.state === 'failed' || page.state.startsWith('ended:')) return false;
    return !settings.embed || document.activeElement === canvas;
}

// Keys with the window's rules: a held key's repeats are no new presses; Ctrl+C and Ctrl+Break
// (Pause) are breaks; F11 is the browser's full screen and gives the program its code too.
window.addEventListener('keydown', (e) => {
    if (!programTakesKeys() || browsersKey(e)) return;
    if (e.altKey && !e.ctrlKey) return;  // the browser's own menus
    e.preventDefault();
    if (e.repeat) return;
    const key = e.key;
    if (e.ctrlKey && (key === 'c' || key === 'C' || key === 'Pause' || key === 'Cancel')) return page.push('b');
    if (key === 'F11') {
        if (document.fullscreenElement) document.exitFullscreen();
        else document.documentElement.requestFullscreen().catch(() => {});
    }
    if (e.ctrlKey && /^[a-zA-Z]$/.test(key)) return page.push('c' + (key.toLowerCase().charCodeAt(0) - 96));
    if (key in namedKeys) return page.push('k' + namedKeys[key]);
    if (key.length !== 1) return;
    const code = key.charCodeAt(0);
    if (code < 128) return page.push('c' + code);
    const high = cp437High.indexOf(key);
    if (high >= 0) page.push('c' + (128 + high));
});

// The mouse, at the canvas pixel under it; buttons numbered left 1, middle 2, right 3.
function pointer(action, e) {
    const box = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - box.left) * canvas.width / box.width);
    const y = Math.floor((e.clientY - box.top) * canvas.height / box.height);
    page.push('p' + [action, e.button + 1, x, y, e.shiftKey ? 1 : 0].join(','));
}
canvas.addEventListener('mousedown', (e) => { canvas.focus(); pointer(0, e); });
window.addEventListener('mouseup', (e) => pointer(1, e));
canvas.addEventListener('mousemove', (e) => pointer(2, e));
canvas.addEventListener('contextmenu', (e) => e.preventDefault());
window.addEventListener('resize', () => page.fit());


const parsed = argumentsFromUrl(location.search);
const programArguments = parsed.args || [];
const settings = parsed.settings || { embed: false, names: {} };

// The program's module: the wasm fetched here, for the loading line's progress and a plain
// message when it cannot be had.
var Module = {
    noInitialRun: true,
    canvas,
    print: (line) => page.say(line),
    printErr: (line) => page.say(line),
    instantiateWasm(imports, receive) {
        fetchProgram().then((bytes) => {
            page.loading('festo: starting');
            return WebAssembly.instantiate(bytes, imports).catch((e) => {
                throw new Error(`festo: festo.wasm cannot be compiled by this browser (${e.message})`);
            });
        }).then((result) => receive(result.instance, result.module)).catch((e) => page.failed(e.message));
        return {};
    },
    // Every end of the program is an exit(code) (haltProgram), which comes here while the
    // runtime is kept alive for its waits.
    // The first is the implicit one of callMain as main first gives the browser its turn
    // (Asyncify has its state then): the program goes on, so nothing has ended.
    // The program is then left asleep for good (exit may sleep, cmake/web.cmake), so that
    // no exception is thrown through the page.
    quit: (code) => {
        if (Asyncify.currData) return;
        page.offerOutputs();
        page.ended(code);
        Asyncify.handleSleep(() => {});
    },
    onAbort: (what) => {
        if (page.state === 'failed') return;
        page.say('festo: the page stopped: ' + what);
        page.ended('abort');
    },
    onRuntimeInitialized() {
        try { Module.FS.mkdir(outputFolder); } catch (e) { /* there already */ }
        page.setState('running');
        Module.callMain(programArguments);
    },
};

// festo.wasm's bytes, the loading line counting them.
async function fetchProgram() {
    let response;
    try {
        response = await fetch('festo.wasm');
    } catch (e) {
        throw new Error(`festo: festo.wasm cannot be fetched (${e.message}): the page needs its server, or a copy kept from an earlier visit`);
    }
    if (!response.ok) throw new Error(`festo: festo.wasm cannot be fetched: ${response.status} ${response.statusText}`.trim());
    const total = Number(response.headers.get('Content-Length')) || 0;
    if (!response.body || !total) return response.arrayBuffer();
    const reader = response.body.getReader(), parts = [];
    let got = 0;
    for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        parts.push(value);
        got += value.length;
        page.loading(`festo: loading ${Math.min(100, Math.floor(100 * got / total))} % of ${(total / 1e6).toFixed(1)} MB`);
    }
    const bytes = new Uint8Array(got);
    let at = 0;
    for (const part of parts) {
        bytes.set(part, at);
        at += part.length;
    }
    return bytes;
}

// What the page needs of the browser, or the first thing it lacks.
function browserLacks() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') return 'WebAssembly';
    if (typeof Promise !== 'function' || typeof fetch !== 'function') return 'fetch';
    if (!canvas.getContext || !window.ImageData) return 'a canvas';
    return null;
}

// Refused, or the page cannot run here: the reason is the page. Otherwise the program is
// loaded, and from now on the page also works offline (sw.js, where the browser runs one).
function start() {
    if (parsed.refused) {
        page.say('festo: ' + parsed.refused);
        page.ended(2);
        return;
    }
    if (location.protocol === 'file:')
        return page.failed('festo: the page cannot run from a file: serve its folder over http (scripts/festo.sh web) or publish it on a web server');
    const lacking = browserLacks();
    if (lacking) return page.failed(`festo: this browser cannot run the page: it lacks ${lacking}`);
    if ('serviceWorker' in navigator && window.isSecureContext)
        navigator.serviceWorker.register('sw.js').catch(() => { /* online only, then */ });
    page.loading('festo: loading');
    const script = document.createElement('script');
    script.src = 'festo.js';
    script.onerror = () => page.failed('festo: festo.js cannot be fetched: the page needs its server, or a copy kept from an earlier visit');
    document.body.appendChild(script);
}
start();
