// The page's service worker: keeps the page's files, so that after one visit the page loads
// and works without the network. The files are asked of the network first, so that a page
// online is always the current build, and served from the copy when the network fails.
// The copy's name is the build's: a new build is a new worker, which the browser installs
// on the next visit, keeping the new files and dropping the old.
"use strict";
const BUILD = "@SYMED_BUILD@";
const CACHE = "symed-" + BUILD;
const FILES = [@SYMED_FILES@];

// The files the page has just loaded are in the browser's cache: each is asked of the server
// again only to make sure it is current (a short "not modified" when it is), never fetched
// twice whole.
self.addEventListener("install", event => {
  event.waitUntil(caches.open(CACHE)
    .then(cache => cache.addAll(FILES.map(file => new Request(file, {cache: "no-cache"}))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", event => {
  event.waitUntil(caches.keys()
    .then(names => Promise.all(names.filter(name => name.startsWith("symed-") && name !== CACHE)
                                    .map(name => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", event => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then(response => {
    if (response.ok && response.type === "basic") {
      const copy = response.clone();
      // A copy the browser cannot keep (its storage full) leaves the last one kept.
      caches.open(CACHE).then(cache => cache.put(request, copy)).catch(() => {});
    }
    return response;
  }, () => caches.open(CACHE).then(cache => cache.match(request, {ignoreSearch: true}))
    .then(kept => kept || Response.error())));
});
