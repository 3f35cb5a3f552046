// Keeps a copy of the game so that it starts and plays offline after the first visit. The big
// files are asked for by their content hash (files.json has it), exactly as the page asked: the
// copy comes from the browser's cache, where the page's own download has just put them, so the
// first visit downloads the game once. Everything else is fetched from the network when there is
// one (revalidated by its ETag, so an unchanged file costs a few hundred bytes and an updated
// build arrives whole) and from the copy when there is not.
"use strict";
var VERSION = "@VERSION@";
var CACHE = "quorvel-" + VERSION;
var FILES = ["./", "index.html", "files.json", "quorvel.js", "quorvel.data.js", "manifest.webmanifest",
  "icon-192.png", "icon-512.png", "icon-maskable-192.png", "icon-maskable-512.png"];
var HASHED = ["quorvel.wasm", "quorvel.data"];

self.addEventListener("install", function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return fetch("files.json", { cache: "no-cache" }).then(function (r) { return r.json(); }).then(function (files) {
      var hashed = HASHED.map(function (f) { return f + "?v=" + files[f].sha256.slice(0, 16); });
      return cache.addAll(FILES.map(function (f) { return new Request(f, { cache: "no-cache" }); }).concat(hashed));
    });
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener("activate", function (event) {
  event.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) { return k.indexOf("quorvel-") === 0 && k !== CACHE; })
      .map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener("fetch", function (event) {
  var request = event.request, url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== self.location.origin) return;
  // A file named by its content never changes: the copy is as good as the network.
  if (url.searchParams.has("v")) {
    event.respondWith(caches.open(CACHE).then(function (cache) {
      return cache.match(request).then(function (hit) {
        return hit || fetch(request).then(function (response) {
          if (response.ok) cache.put(request, response.clone());
          return response;
        });
      });
    }));
    return;
  }
  event.respondWith(fetch(request).then(function (response) {
    if (response.ok && response.type === "basic") {
      var copy = response.clone();
      caches.open(CACHE).then(function (cache) { cache.put(request, copy); });
    }
    return response;
  }).catch(function () {
    return caches.open(CACHE).then(function (cache) {
      return cache.match(request, { ignoreSearch: true }).then(function (hit) {
        if (hit) return hit;
        if (request.mode === "navigate") return cache.match("index.html");
        return Response.error();
      });
    });
  }));
});
