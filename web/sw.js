// The game's service worker: the first visit stores every file of the page, so that later
// starts need no network. Each build has its own cache, named by a hash of its files that
// scripts/build-web writes in below; a new build's worker fills its cache, takes over and
// deletes the caches of older builds.
const CACHE = 'panroll-@BUILD@';
const FILES = ['./', 'index.html', 'panroll.js', 'panroll.wasm', 'panroll.data',
               'manifest.webmanifest', 'icons/icon-180.png', 'icons/icon-192.png',
               'icons/icon-512.png', 'icons/icon-maskable-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('panroll-') && k !== CACHE)
      .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// The page's own files from the cache (its URL's query, ?autopilot=1 and the like, aside);
// anything else from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((hit) => hit || fetch(request)));
});
