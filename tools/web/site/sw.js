// Keeps the whole site in the browser's cache so that the game starts without a network after
// one visit. precache.js, written by the build beside this file, names every file of the site
// and a version stamp of their contents; a new build changes it, which makes the browser install
// this worker afresh (it compares imported scripts too), fill a new cache and drop the old one.
/* global TORVALINE_PRECACHE */
importScripts("precache.js");

const { version, files } = TORVALINE_PRECACHE;
const CACHE = "torvaline-" + version;
const RUNTIME = "torvaline-runtime";   // other same-origin files fetched once online (console scripts)

self.addEventListener("install", (event) => {
  // "reload" so that no stale copy of the browser's HTTP cache ends up in a new version.
  event.waitUntil(
    caches.open(CACHE)
      .then((cache) => cache.addAll(files.map((f) => new Request(f, { cache: "reload" }))))
      .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names
        .filter((n) => n.startsWith("torvaline-") && n !== CACHE && n !== RUNTIME)
        .map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

// A page's address may carry a query (index.html?script=...): its page is the cached one.
async function fromPrecache(request) {
  const cache = await caches.open(CACHE);
  if (request.mode === "navigate") {
    const url = new URL(request.url);
    const path = url.pathname.endsWith("/") ? url.pathname + "index.html" : url.pathname;
    return cache.match(path, { ignoreSearch: true });
  }
  return cache.match(request);
}

// Network first for what the build did not list, the last good answer when the network is down.
// A copy that cannot be kept (a partial answer, a full disk) still reaches the page.
async function fromNetwork(event) {
  const request = event.request;
  try {
    const response = await fetch(request);
    if (response.status === 200) {
      const copy = response.clone();
      event.waitUntil(caches.open(RUNTIME).then((c) => c.put(request, copy)).catch(() => {}));
    }
    return response;
  } catch (error) {
    const kept = await caches.match(request, { cacheName: RUNTIME });
    if (kept) return kept;
    throw error;
  }
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  // Other origins (the promotion, the network probe) go to the network untouched: offline they
  // fail as with the network down.
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fromPrecache(request).then((hit) => hit || fromNetwork(event)));
});
