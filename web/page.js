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
// tabbed into; demo runs the demonstration's own keys, where the page otherwise runs the console
// (interactive). The canvas's data-state says where the run is, ended:CODE at its end, failed
// when the page cannot run the program at all (the reason is on the page). Beside the canvas
// (below it in portrait) are the controls, one row of the table below each: a button presses
// the program's key for it, in the states where that key works.
//
// The address is the lesson: the program tells the page its setup as option words as they
// change (the speed, the race, the scene, the start), which the page writes back into the URL
// (history.replaceState, no reload); a scene that is a picture (drawn in the editor, or opened)
// travels in the fragment, #scene= and the PNG's bytes in base64url, which the page writes into
// the program's files for --scene to read: the program checks it as it checks any picture.
'use strict';

const canvas = document.getElementById('screen');
const messages = document.getElementById('messages');
const loading = document.getElementById('loading');
const outputNames = { trace: 'trace.csv', stats: 'stats.csv', screenshot: 'screenshot.png', record: 'recording.webm',
    'save-scene': 'scene.png' };
const outputFolder = '/out';
// The least side of what a finger points at, in CSS px.
const fingertip = 44;
// Where the console saves each drawing it runs when the URL names no save-scene (for the link),
// and where a scene from the link's fragment or from "open scene" is put for --scene.
const drawnScene = '/drawn/scene.png';
const linkScene = 'link-scene.png';
// The largest drawing a link carries: the default screen's (640x480) scene area, the largest
// panel's; a larger one is offered as a PNG to download and open again.
const linkSceneMost = { width: 307, height: 214 };
// The page's own parameters, read here and not handed to the program.
const pageParameters = ['embed', 'demo'];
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
    const args = [], settings = { embed: false, demo: false, names: {}, interactive: false, speed: '1', size: '640x480' };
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
        } else {
            if (name === 'interactive') {
                settings.interactive = true;
                settings.interactiveOn = switchValue(value) !== false;
            }
            if (name === 'speed') settings.speed = value;
            if (name === 'size') settings.size = value;
            args.push(value === '' ? `--${name}` : `--${name}=${value}`);
        }
    }
    // The console, unless the demonstration's own keys are asked for (or interactive is given
    // as the URL gives it).
    if (!settings.demo && !settings.interactive) args.unshift('--interactive');
    settings.console = settings.interactive ? settings.interactiveOn : !settings.demo;
    // The console saves each drawing it runs, so that the link carries it.
    if (settings.console && !settings.names['save-scene']) args.push(`--save-scene=${drawnScene}`);
    // A scene in the fragment (or opened) is the scene, whatever the parameters name.
    if (sceneGiven) {
        const kept = args.filter((arg) => !/^--scene(=|$)/.test(arg));
        args.length = 0;
        args.push(...kept, `--scene=${linkScene}`);
    }
    return { args, settings };
}

// The scene from the fragment (#scene=BASE64URL) or from "open scene" (kept for the reload it
// asked for), as the text it came in; null for none.
function givenScene() {
    const opened = sessionStorage.getItem('festo-open-scene');
    if (opened !== null) {
        sessionStorage.removeItem('festo-open-scene');
        return { text: opened, linked: false };
    }
    const fragment = /^#scene=(.*)$/s.exec(location.hash);
    return fragment ? { text: fragment[1], linked: true } : null;
}
const sceneGiven = givenScene();
// The PNG's bytes in base64url and back; text that is no base64url comes back as its own
// bytes, for the program to refuse as it refuses any file that is no picture.
function base64url(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}
function bytesOf(text) {
    try {
        if (!/^[A-Za-z0-9_-]*$/.test(text)) throw new Error('not base64url');
        return Uint8Array.from(atob(text.replace(/-/g, '+').replace(/_/g, '/')), (c) => c.charCodeAt(0));
    } catch (e) {
        return new TextEncoder().encode(text);
    }
}
// A PNG's declared sides (its header's), or zero.
function pngSides(bytes) {
    if (bytes.length < 24) return { width: 0, height: 0 };
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
    return { width: view.getUint32(16), height: view.getUint32(20) };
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
        controlsFollow();
    },
    // The controls that other parts of the program make work, by name (the table's `needs`):
    // told by the program as they come to work and stop working.
    features: new Set(),
    setFeature(name, on) {
        if (on) page.features.add(name);
        else page.features.delete(name);
        controlsFollow();
    },
    // A line of narration for the aria-live region: at most one a second, the newest of those
    // that came meanwhile.
    narrationWaiting: null,
    narrationTimer: null,
    narrate(line) {
        if (!line) return;
        page.narrationWaiting = line;
        if (!page.narrationTimer) nextNarration();
    },
    // An option word of the run's setup (--name=value, --name, --name= for none), written into
    // the address.
    setOption(word) { setupOption(word); },
    // The side of what is pointed at, in canvas pixels (0: none): the canvas is shown so that it
    // is a fingertip (fingertip CSS px) at least, and scrolls in the stage where that is larger
    // than the room.
    pointTarget: 0,
    setPointTarget(canvasPixels) {
        page.pointTarget = canvasPixels > 0 ? canvasPixels : 0;
        document.getElementById('stage').classList.toggle('magnified', page.pointTarget > 0);
        tap = null;
        if (page.context) page.fit();
    },
    // Whether the room changed since the program last asked: it lays its canvas out again.
    roomChanged: false,
    takeRoomChange() {
        const changed = page.roomChanged;
        page.roomChanged = false;
        return changed;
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

    // The room the canvas may take, in device pixels: the page's window less the controls.
    roomWidth() { return programRoom().width; },
    roomHeight() { return programRoom().height; },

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
    // The canvas laid out again (the room changed): black until the program's next picture,
    // which draws it whole. The focus stays where it is.
    canvasResize(width, height) {
        canvas.width = width;
        canvas.height = height;
        page.context.fillStyle = '#000';
        page.context.fillRect(0, 0, width, height);
        page.fit();
    },
    // A PNG decoded by the browser into the program's memory at `at`, width x height RGBA (the
    // program checked the header and sized the room): 0, or 1 when it cannot be decoded so.
    async decodePng(bytes, at, width, height) {
        try {
            const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
                { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
            if (bitmap.width !== width || bitmap.height !== height) return 1;
            const picture = new OffscreenCanvas(width, height).getContext('2d', { willReadFrequently: true });
            picture.drawImage(bitmap, 0, 0);
            bitmap.close();
            HEAPU8.set(picture.getImageData(0, 0, width, height).data, at);
            return 0;
        } catch (e) {
            return 1;
        }
    },
    // RGBA pixels encoded as a PNG by the browser: its length, or 0 when the browser cannot;
    // the bytes wait for takeEncoded, which copies them into the room the program made.
    encoded: null,
    async encodePng(rgba, width, height) {
        try {
            const picture = new OffscreenCanvas(width, height);
            picture.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer), width, height), 0, 0);
            page.encoded = new Uint8Array(await (await picture.convertToBlob({ type: 'image/png' })).arrayBuffer());
            return page.encoded.length;
        } catch (e) {
            return 0;
        }
    },
    takeEncoded(at) {
        HEAPU8.set(page.encoded, at);
        page.encoded = null;
    },
    // Square pixels at the largest whole number of device pixels a canvas pixel that the room
    // holds; where not even one fits, smaller as far as the room's binding side allows. CSS
    // does the scaling, the canvas keeps its pixels. What is pointed at is shown a fingertip at
    // least, at the least whole number of device pixels a canvas pixel that makes it so.
    fit() {
        const { width, height, ratio, unit } = room();
        const fits = Math.min(width / canvas.width, height / canvas.height);
        let scale = fits >= 1 ? Math.floor(fits) : fits;
        const least = page.pointTarget ? fingertip * ratio / page.pointTarget : 0;
        if (scale < least) scale = Math.ceil(least * unit - 1e-9) / unit;
        page.scale = scale;
        canvas.style.width = (canvas.width * scale / ratio) + 'px';
        canvas.style.height = (canvas.height * scale / ratio) + 'px';
    },
    scale: 1,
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
        for (const option of ['trace', 'stats', 'save-scene']) {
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
            page.offer(name, new Blob([bytes], { type: option === 'save-scene' ? 'image/png' : 'text/csv' }));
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
        layout();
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

// The controls, one row each: its label, the key it presses (as page.push takes it: "c" and a
// character code, "k" and a key's name), the key as the strip names it, and the states it
// works in, in the console and in the demonstration. `needs` names a control that the program
// says works (page.setFeature); until then it is disabled. `tool` rows choose what a finger or
// the left button does in the editor (the button it stands for) instead of pressing a key.
const running = ['running', 'paused', 'stepping'];
const anyRun = [...running, 'done'];
const controlRows = [
    { group: 'run', label: 'play / pause', key: 'c32', shows: 'space', console: running, demo: ['running', 'paused'] },
    { group: 'run', label: 'one step', key: 'c110', shows: 'n', console: running, demo: ['stepping'] },
    { group: 'run', label: 'step back', key: 'kleft', shows: '\u2190 b', console: [...running, 'done'], demo: [], needs: 'step back' },
    { group: 'run', label: 'step into', key: 'c105', shows: 'i', console: running, demo: [], needs: 'step into' },
    { group: 'run', label: 'restart', key: 'c114', shows: 'r', console: anyRun, demo: [] },
    { group: 'run', label: 'end', key: 'c113', shows: 'q', console: anyRun, demo: ['done'] },
    { group: 'fill', label: 'all four', key: 'c48', shows: '0', console: anyRun, demo: [] },
    { group: 'fill', label: 'recursive', key: 'c49', shows: '1', console: anyRun, demo: [] },
    { group: 'fill', label: 'queue', key: 'c50', shows: '2', console: anyRun, demo: [] },
    { group: 'fill', label: 'stack', key: 'c51', shows: '3', console: anyRun, demo: [] },
    { group: 'fill', label: 'spans', key: 'c52', shows: '4', console: anyRun, demo: [] },
    { group: 'fill', label: 'race', key: 'c116', shows: 't', console: anyRun, demo: [] },
    { group: 'scene', label: 'scene before', key: 'c91', shows: '[', console: anyRun, demo: [] },
    { group: 'scene', label: 'scene after', key: 'c93', shows: ']', console: anyRun, demo: [] },
    { group: 'scene', label: 'new maze', key: 'c109', shows: 'm', console: anyRun, demo: [] },
    { group: 'editor', label: 'edit', key: 'c101', shows: 'e', console: anyRun, demo: [] },
    { group: 'editor', label: 'draw', tool: 1, shows: 'left', console: ['editing'], demo: ['editing'] },
    { group: 'editor', label: 'erase', tool: 3, shows: 'right', console: ['editing'], demo: ['editing'] },
    { group: 'editor', label: 'start point', tool: 2, shows: 'middle', console: ['editing'], demo: ['editing'] },
    { group: 'editor', label: 'clear', key: 'c99', shows: 'c', console: ['editing'], demo: ['editing'] },
    { group: 'editor', label: 'undo', key: 'c117', shows: 'u', console: ['editing'], demo: ['editing'] },
    { group: 'editor', label: 'done', key: 'kenter', shows: 'Enter', console: ['editing'], demo: ['editing'] },
    { group: 'editor', label: 'leave', key: 'kesc', shows: 'Esc', console: ['editing'], demo: [] },
    { group: 'view', label: 'code', key: 'c99', shows: 'c', console: anyRun, demo: [] },
    { group: 'view', label: 'help', key: 'c63', shows: '?', console: [...anyRun, 'editing', 'simulating'], demo: ['simulating'] },
    { group: 'view', label: 'narration', key: 'c119', shows: 'w', console: anyRun, demo: [], needs: 'narration' },
    { group: 'view', label: 'predict', key: 'c112', shows: 'p', console: running, demo: [], needs: 'predict' },
    { group: 'view', label: 'be the fill', key: 'c121', shows: 'y', console: anyRun, demo: [], needs: 'be the fill' },
    { group: 'view', label: 'hint', key: 'c104', shows: 'h', console: ['simulating'], demo: ['simulating'] },
    { group: 'view', label: 'leave the fill', key: 'kesc', shows: 'Esc', console: ['simulating', 'simulated'], demo: ['simulating', 'simulated'] },
    { group: 'view', label: 'replay the fill', key: 'c114', shows: 'r', console: ['simulated'], demo: ['simulated'] },
    { group: 'scene', label: 'copy link', action: copyLink, console: [...anyRun, 'editing'], demo: [...anyRun, 'editing'] },
];
// The speed slider's stops, as "+" and "-" step through them.
const speeds = ['1/8', '1/4', '1/2', '1', '2', '4', '8', '16', '32', '64', 'max'];
const controlGroups = { run: 'run', fill: 'fill', scene: 'scene', editor: 'editor', view: 'view' };
// What a finger or the left button does in the editor: the button it stands for.
let editorTool = 1;

// The table's buttons, and the speed slider after the run's group.
function buildControls() {
    const box = document.getElementById('controls');
    const groups = {};
    for (const [name, legend] of Object.entries(controlGroups)) {
        const group = document.createElement('fieldset');
        group.className = 'group';
        const caption = document.createElement('legend');
        caption.textContent = legend;
        group.appendChild(caption);
        box.appendChild(group);
        groups[name] = group;
    }
    for (const row of controlRows) {
        const button = document.createElement('button');
        button.type = 'button';
        button.dataset.control = row.label;
        button.setAttribute('aria-label', row.shows ? `${row.label} (${row.shows})` : row.label);
        button.append(row.label + (row.shows ? ' ' : ''));
        if (row.shows) {
            const key = document.createElement('kbd');
            key.textContent = row.shows;
            button.appendChild(key);
        }
        if (row.tool) button.setAttribute('aria-pressed', String(row.tool === editorTool));
        if (!row.action) keepCanvasFocus(button);
        button.addEventListener('click', () => {
            if (button.disabled) return;
            if (row.action) row.action();
            else if (row.tool) {
                editorTool = row.tool;
                controlsFollow();
            } else page.push(row.key);
        });
        row.button = button;
        groups[row.group].appendChild(button);
    }
    const speed = document.createElement('label');
    speed.className = 'speed';
    speed.append('speed ');
    const slider = document.createElement('input');
    slider.type = 'range';
    slider.min = 0;
    slider.max = speeds.length - 1;
    slider.step = 1;
    slider.id = 'speed';
    slider.setAttribute('aria-label', 'speed (+ faster, - slower)');
    const shown = document.createElement('output');
    speed.append(slider, shown, ' ');
    const keys = document.createElement('kbd');
    keys.textContent = '+ -';
    speed.appendChild(keys);
    const at = speeds.indexOf(settings.speed);
    page.speedAt = at >= 0 ? at : 3;
    slider.value = page.speedAt;
    shown.textContent = speeds[page.speedAt];
    slider.addEventListener('input', () => {
        const wanted = Number(slider.value);
        for (; page.speedAt < wanted; ++page.speedAt) page.push('c43');
        for (; page.speedAt > wanted; --page.speedAt) page.push('c45');
        shown.textContent = speeds[page.speedAt];
    });
    groups.run.appendChild(speed);
    // A PNG scene from the computer, for a fresh run.
    const open = document.createElement('label');
    open.className = 'file';
    open.append('open scene');
    const file = document.createElement('input');
    file.type = 'file';
    file.accept = 'image/png';
    file.id = 'open-scene';
    file.setAttribute('aria-label', 'open scene (a PNG picture)');
    file.addEventListener('change', () => { if (file.files.length) openScene(file.files[0]); });
    open.appendChild(file);
    groups.scene.appendChild(open);
    page.slider = slider;
    page.speedShown = shown;
    controlsFollow();
}

// A button pressed by the mouse or a finger leaves the keyboard's focus on the canvas (where it
// was taken by the press: the page was clicked into), so that keys go on reaching the program.
function keepCanvasFocus(element) {
    element.addEventListener('pointerdown', (e) => {
        if (e.pointerType === 'mouse' && e.button !== 0) return;
        e.preventDefault();
        canvas.focus({ preventScroll: true });
    });
}

// The program's state as the controls show it: each works in its row's states only.
function controlsFollow() {
    const works = (row) => (settings.console ? row.console : row.demo).includes(page.state) &&
        (!row.needs || page.features.has(row.needs));
    for (const row of controlRows) {
        if (!row.button) continue;
        row.button.disabled = !works(row);
        if (row.tool) row.button.setAttribute('aria-pressed', String(row.tool === editorTool));
    }
    if (page.slider) page.slider.disabled = !running.includes(page.state);
    const again = document.getElementById('again');
    if (again && page.state !== 'done') again.hidden = true;
}
// A speed key pressed on the canvas moves the slider with it.
function speedKeyPressed(code) {
    if (!page.slider || !running.includes(page.state)) return;
    page.speedAt = Math.max(0, Math.min(speeds.length - 1, page.speedAt + (code === 43 ? 1 : -1)));
    page.slider.value = page.speedAt;
    page.speedShown.textContent = speeds[page.speedAt];
}

function nextNarration() {
    const line = page.narrationWaiting;
    page.narrationWaiting = null;
    if (line === null) {
        page.narrationTimer = null;
        return;
    }
    document.getElementById('narration').textContent = line;
    page.narrationTimer = setTimeout(nextNarration, 1000);
}

// The address as the run's setup now: the URL's parameters as given, the program's words
// written over them, the scene's picture in the fragment (null: none; large: too large for a
// link, kept for its download).
const address = {
    parameters: [...new URLSearchParams(location.search)],
    scene: sceneGiven && sceneGiven.linked ? { text: sceneGiven.text, large: false } : null,
};
if (sceneGiven && !sceneGiven.linked) address.scene = { text: sceneGiven.text, large: true };
function setupOption(word) {
    const match = /^--([a-z-]+)(?:(=)(.*))?$/s.exec(word);
    if (!match) return;
    const [, name, equals, value = ''] = match;
    let given = !equals || value !== '';
    if (name === 'scene') {
        address.scene = null;
        if (given && /\.png$/i.test(value)) {
            address.scene = sceneOfFile(value);
            given = false;
        }
    }
    address.parameters = address.parameters.filter(([n]) => n !== name);
    if (given) address.parameters.push([name, value]);
    writeAddress();
}
// The picture file a scene is read from, for the address: its bytes in base64url.
function sceneOfFile(path) {
    try {
        try { Module.FS.chmod(path, 0o644); } catch (e) { /* the program's own mode */ }
        const bytes = Module.FS.readFile(path);
        const sides = pngSides(bytes);
        return { text: base64url(bytes), large: sides.width > linkSceneMost.width || sides.height > linkSceneMost.height };
    } catch (e) {
        return null;
    }
}
function addressText() {
    const encode = (text) => encodeURIComponent(text).replace(/%3A/g, ':').replace(/%2C/g, ',').replace(/%2F/g, '/');
    const query = address.parameters.map(([n, v]) => (v === '' ? encode(n) : `${encode(n)}=${encode(v)}`)).join('&');
    const fragment = address.scene && !address.scene.large ? '#scene=' + address.scene.text : '';
    return location.pathname + (query ? '?' + query : '') + fragment;
}
function writeAddress() {
    try {
        history.replaceState(null, '', addressText());
    } catch (e) { /* an address too long for the browser: the one before stays */ }
}

// "copy link": the address on the clipboard, or shown to be selected where the clipboard is
// refused; a scene too large for a link is offered as a PNG to open again instead.
function copyLink() {
    const box = document.getElementById('link');
    const shown = document.getElementById('link-text');
    const picture = document.getElementById('link-picture');
    box.hidden = false;
    picture.hidden = true;
    const link = new URL(addressText(), location.href).href;
    if (address.scene && address.scene.large) {
        document.getElementById('link-said').textContent =
            'The drawing is larger than a link carries: the link below holds the rest; open the picture with "open scene".';
        picture.href = URL.createObjectURL(new Blob([bytesOf(address.scene.text)], { type: 'image/png' }));
        picture.hidden = false;
    } else document.getElementById('link-said').textContent = 'link copied';
    shown.value = link;
    const refused = () => {
        if (!address.scene || !address.scene.large) document.getElementById('link-said').textContent = 'the clipboard is refused: select the link';
        shown.focus();
        shown.select();
    };
    if (navigator.clipboard && window.isSecureContext) navigator.clipboard.writeText(link).catch(refused);
    else refused();
}
// "open scene": a PNG from the computer, as the scene of a fresh run of the same setup.
function openScene(file) {
    file.arrayBuffer().then((buffer) => {
        sessionStorage.setItem('festo-open-scene', base64url(new Uint8Array(buffer)));
        address.scene = null;
        address.parameters = address.parameters.filter(([n]) => n !== 'scene');
        writeAddress();
        location.reload();
    });
}

// The room for the canvas in canvas pixels: the stage, which the controls leave (beside them
// when the page is wider than high, above them otherwise), in units of the whole number of
// device pixels nearest below a CSS pixel (at least one), so that text of the font's own size
// stays as large as the page's own.
function room() {
    const ratio = window.devicePixelRatio || 1;
    const unit = Math.max(1, Math.floor(ratio));
    const box = document.getElementById('stage').getBoundingClientRect();
    return { width: Math.floor(box.width * ratio / unit), height: Math.floor(box.height * ratio / unit), ratio: ratio / unit, unit };
}
// The room the program lays its canvas out for: the stage's, or where the screen and a strip
// below it do not fit at one pixel a pixel, a room of the stage's shape large enough for
// them, which the page then shows smaller (fit).
function programRoom() {
    const { width, height } = room();
    const [w, h] = (/^(\d+)x(\d+)$/.exec(settings.size) || [0, 640, 480]).slice(1).map(Number);
    const grow = Math.max(1, w / Math.max(1, width), (h * 1.3) / Math.max(1, height));
    return { width: Math.ceil(width * grow), height: Math.ceil(height * grow) };
}
// The layout chosen afresh for the page's size and orientation.
function layout() {
    document.body.classList.toggle('portrait', window.innerHeight > window.innerWidth);
    if (page.context) page.fit();
    // The program lays its canvas out again for the new room, between two pictures.
    page.roomChanged = true;
    if (page.waker) page.waker();
}

// The browser's own keys, never taken from it: reload, developer tools, the address, find,
// print, save, the zoom, Tab (out of the page), and every key with the system's own modifier.
function browsersKey(e) {
    if (e.metaKey || e.key === 'F5' || e.key === 'F12' || e.key === 'Tab') return true;
    return e.ctrlKey && /^[rlfps0=+\-_]$/i.test(e.key);
}
// Whether the program takes the keys now: while it runs (not before, nor once it has ended),
// and embedded only while the page has the focus. While a control has the focus, Tab, Space
// and Enter are its own (to move on and to press it), and so are the arrows on the slider.
function programTakesKeys(e) {
    if (page.state === 'loading' || page.state === 'failed' || page.state.startsWith('ended:')) return false;
    const focused = document.activeElement;
    if (focused && focused !== canvas && focused !== document.body) {
        if (e.key === ' ' || e.key === 'Enter' || e.key === 'Tab') return false;
        if (focused.type === 'range' && e.key.startsWith('Arrow')) return false;
        return document.getElementById('app').contains(focused);
    }
    return !settings.embed || focused === canvas;
}

// Keys with the window's rules: a held key's repeats are no new presses; Ctrl+C and Ctrl+Break
// (Pause) are breaks; F11 is the browser's full screen and gives the program its code too.
window.addEventListener('keydown', (e) => {
    if (!programTakesKeys(e) || browsersKey(e)) return;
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
    if (code === 43 || code === 45) speedKeyPressed(code);
    if (code < 128) return page.push('c' + code);
    const high = cp437High.indexOf(key);
    if (high >= 0) page.push('c' + (128 + high));
});

// The mouse, a finger or a pen, at the canvas pixel under it; buttons numbered left 1, middle 2,
// right 3. In the editor a finger or the left button is the tool chosen (draw, erase, start).
function pointer(action, e, button = 0) {
    const box = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - box.left) * canvas.width / box.width);
    const y = Math.floor((e.clientY - box.top) * canvas.height / box.height);
    page.push('p' + [action, button, x, y, e.shiftKey ? 1 : 0].join(','));
}
let pressed = 0;  // the button the pointer holds down, 0 for none
// While what is pointed at is magnified, the stage scrolls under a finger: a finger's touch is a
// tap (a press and a release where it was lifted) only when it was lifted near where it came
// down, and nothing when the browser took it to scroll.
let tap = null;
const tapSlack = 10;  // CSS px a tap's finger may move
function fingerScrolls(e) { return page.pointTarget > 0 && e.pointerType !== 'mouse'; }
canvas.addEventListener('pointerdown', (e) => {
    canvas.focus({ preventScroll: true });
    if (fingerScrolls(e)) {
        if (!tap && !pressed) tap = { id: e.pointerId, x: e.clientX, y: e.clientY };
        return;
    }
    if (pressed) return;
    pressed = e.button + 1;
    if (pressed === 1 && page.state === 'editing') pressed = editorTool;
    canvas.setPointerCapture(e.pointerId);
    pointer(0, e, pressed);
});
canvas.addEventListener('pointermove', (e) => { if (!tap) pointer(2, e); });
const release = (e) => {
    if (tap && tap.id === e.pointerId) {
        const near = Math.hypot(e.clientX - tap.x, e.clientY - tap.y) <= tapSlack;
        tap = null;
        if (e.type === 'pointerup' && near) {
            pointer(0, e, 1);
            pointer(1, e, 1);
        }
        return;
    }
    if (!pressed) return;
    pointer(1, e, pressed);
    pressed = 0;
    // A tap on the done picture offers to run again.
    if (page.state === 'done' && settings.console) document.getElementById('again').hidden = false;
};
canvas.addEventListener('pointerup', release);
canvas.addEventListener('pointercancel', release);
canvas.addEventListener('contextmenu', (e) => e.preventDefault());
const again = document.getElementById('again');
keepCanvasFocus(again);
again.addEventListener('click', () => {
    again.hidden = true;
    if (page.state === 'done') page.push('c114');
});
window.addEventListener('resize', layout);
window.addEventListener('orientationchange', layout);

const parsed = argumentsFromUrl(location.search);
const programArguments = parsed.args || [];
const settings = parsed.settings || { embed: false, demo: false, console: true, names: {}, speed: '1', size: '640x480' };
buildControls();
layout();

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
        for (const folder of [outputFolder, drawnScene.slice(0, drawnScene.lastIndexOf('/'))])
            try { Module.FS.mkdir(folder); } catch (e) { /* there already */ }
        if (sceneGiven) Module.FS.writeFile(linkScene, bytesOf(sceneGiven.text));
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
