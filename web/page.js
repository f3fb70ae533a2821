// page.js - the page's side of festo in the browser: the URL's options as the program's
// arguments, the canvas, the key and mouse events, the state attribute, the downloads.
//
// The program (festo.js, festo.wasm) calls in through globalThis.festoPage (backends/web.cpp,
// system/png_web.cpp, view/recording_web.cpp). Options are URL parameters, each one the
// program's option of that name: ?size=320x200&speed=4&scene=maze:3&race&step. The outputs
// trace, stats, screenshot and record take a file name, or none for the usual one
// (trace=1 or trace: trace.csv), and are offered as downloads at the end; the stats are shown
// on the page too. The canvas's data-state says where the run is, ended:CODE at its end.
'use strict';

const canvas = document.getElementById('screen');
const messages = document.getElementById('messages');
const outputNames = { trace: 'trace.csv', stats: 'stats.csv', screenshot: 'screenshot.png', record: 'recording.webm' };
const outputFolder = '/out';

// The arguments for the program, from the URL's parameters.
function argumentsFromUrl(search) {
    const args = [];
    for (const [name, value] of new URLSearchParams(search)) {
        args.push('--' + name);
        if (name in outputNames) args.push(outputFolder + '/' + (value === '' || value === '1' ? outputNames[name] : value));
        else if (value !== '') args.push(value);
    }
    return args;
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
        canvas.focus();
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
        ++page.pictures;
    },

    offerScreenshot(rgba, width, height) {
        const picture = document.createElement('canvas');
        picture.width = width;
        picture.height = height;
        picture.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer), width, height), 0, 0);
        picture.toBlob((blob) => page.offer(page.screenshotName || outputNames.screenshot, blob), 'image/png');
    },
    recordingStart() {
        if (!window.MediaRecorder || !canvas.captureStream) return;
        page.recorder = new MediaRecorder(canvas.captureStream(60), { mimeType: 'video/webm' });
        page.recorder.ondataavailable = (e) => page.recorded.push(e.data);
        page.recorder.onstop = () => page.offer(outputNames.record, new Blob(page.recorded, { type: 'video/webm' }));
        page.recorder.start();
    },
    recordingFinish() {
        if (page.recorder && page.recorder.state !== 'inactive') page.recorder.stop();
    },

    // A download link for an output; its name as the URL gave it.
    offer(name, blob) {
        const link = document.createElement('a');
        link.href = URL.createObjectURL(blob);
        link.download = name.split('/').pop();
        link.textContent = link.download;
        document.getElementById('downloads').appendChild(link);
    },
    say(line) { messages.textContent += line + '\n'; },

    // The run's outputs, read from the program's files once it has ended.
    offerOutputs(args) {
        for (let i = 0; i + 1 < args.length; ++i) {
            const option = args[i].replace(/^--/, '');
            if (!(option in outputNames) || option === 'screenshot' || option === 'record') continue;
            let bytes = null;
            try {
                // The program gives its files the mode its umask leaves, which the page's file
                // system makes none at all.
                Module.FS.chmod(args[i + 1], 0o644);
                bytes = Module.FS.readFile(args[i + 1]);
            } catch (e) {
                continue;
            }
            page.offer(args[i + 1], new Blob([bytes], { type: 'text/csv' }));
            if (option === 'stats') document.getElementById('stats').textContent = new TextDecoder().decode(bytes);
        }
    },
    ended(code) {
        if (page.state.startsWith('ended:')) return;
        page.recordingFinish();
        // Ended before it showed anything (a bad parameter): its message is the page.
        if (!page.context) document.body.classList.add('unopened');
        page.setState('ended:' + code);
    },
};
globalThis.festoPage = page;

// Keys with the window's rules: a held key's repeats are no new presses; Ctrl+C and Ctrl+Break
// (Pause) are breaks; F11 is the browser's full screen and gives the program its code too.
window.addEventListener('keydown', (e) => {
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

const programArguments = argumentsFromUrl(location.search);
for (let i = 0; i + 1 < programArguments.length; ++i)
    if (programArguments[i] === '--screenshot') page.screenshotName = programArguments[i + 1];

var Module = {
    noInitialRun: true,
    canvas,
    print: (line) => page.say(line),
    printErr: (line) => page.say(line),
    // Every end of the program is an exit(code) (haltProgram), which comes here while the
    // runtime is kept alive for its waits.
    // The first is the implicit one of callMain as main first gives the browser its turn
    // (Asyncify has its state then): the program goes on, so nothing has ended.
    // The program is then left asleep for good (exit may sleep, cmake/web.cmake), so that
    // no exception is thrown through the page.
    quit: (code) => {
        if (Asyncify.currData) return;
        page.offerOutputs(programArguments);
        page.ended(code);
        Asyncify.handleSleep(() => {});
    },
    onAbort: (what) => {
        page.say('festo: the page stopped: ' + what);
        page.ended('abort');
    },
    onRuntimeInitialized() {
        try { Module.FS.mkdir(outputFolder); } catch (e) { /* there already */ }
        page.setState('running');
        Module.callMain(programArguments);
    },
};
