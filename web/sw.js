// The game's service worker: every file of one build in one cache, so after the
// first visit the game starts with no network. A new build (new BUILD) installs
// beside the old one and takes over when the page says so (its "update" button)
// or when no page of the old build is open; then the old cache is deleted. Pages
// never mix files of two builds.
'use strict';
const BUILD = '__BUILD__';
const FILES = __FILES__;
// Files of this build cached the first time something asks for them (the large icons).
const LATER = __LATER__;
const CACHE = 'tallowmoor-' + BUILD;

self.addEventListener('install', (event) => {
  // {cache: 'no-cache'}: every file is revalidated with the server, so an older copy is
  // never taken, but a file the page has just downloaded comes back as a 304 instead of
  // being downloaded a second time on the first visit.
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map((f) => new Request(f, { cache: 'no-cache' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('tallowmoor-') && k !== CACHE)
      .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('message', (event) => {
  if (event.data === 'update') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then(async (cache) => {
    // The page itself, whatever its query or name: the cached "./".
    const hit = request.mode === 'navigate'
      ? await cache.match('./')
      : await cache.match(request, { ignoreSearch: true });
    if (hit) return hit;
    const answer = await fetch(request);
    const name = new URL(request.url).pathname.slice(new URL(self.registration.scope).pathname.length);
    if (answer.ok && LATER.includes(name)) await cache.put(name, answer.clone());
    return answer;
  }));
});
