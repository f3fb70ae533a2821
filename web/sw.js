// sw.js - the page's service worker: after one visit the page works offline.
//
// The build writes the version of the page's files (a hash of them all) below, so a new build
// is a new worker: it keeps the new files in a cache of its own, takes over at once and drops
// the caches of older versions. The page's files are then answered from that cache.
'use strict';

const version = '@FESTO_PAGE_VERSION@';
const files = ['./', 'index.html', 'page.js', 'festo.js', 'festo.wasm', 'manifest.webmanifest', 'icon.png'];
const cacheName = 'festo-' + version;

self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(cacheName)
        .then((cache) => cache.addAll(files.map((file) => new Request(file, { cache: 'reload' }))))
        .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(caches.keys()
        .then((names) => Promise.all(names.filter((name) => name.startsWith('festo-') && name !== cacheName)
            .map((name) => caches.delete(name))))
        .then(() => self.clients.claim()));
});

// The page itself is its folder or index.html, with any parameters; the other files are asked
// for without. Anything else in the folder's scope goes to the network.
self.addEventListener('fetch', (event) => {
    if (event.request.method !== 'GET') return;
    const url = new URL(event.request.url), folder = new URL(self.registration.scope).pathname;
    const page = url.pathname === folder || url.pathname === folder + 'index.html';
    event.respondWith(caches.open(cacheName).then(async (cache) => {
        const kept = await cache.match(page ? 'index.html' : event.request, { ignoreSearch: page });
        return kept || fetch(event.request);
    }));
});
