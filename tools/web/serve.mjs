// A small static server for the browser build: the right types for .wasm and the manifest, gzip
// when the browser asks for it (as a real host would), validators (ETag, Last-Modified) so that a
// later visit revalidates instead of downloading again, a year's lifetime for a file asked for by
// its content hash (`?v=` and the first 16 hex digits of its SHA-256, as the page asks), nothing
// outside the folder, no dot files.
//   node tools/web/serve.mjs FOLDER [PORT]    (127.0.0.1; PORT 0 picks a free one)
// `server.sent` lists what went out ({ path, status, bytes }), for the tests.
import { createHash } from "node:crypto";
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize, resolve, sep } from "node:path";
import { gzipSync } from "node:zlib";
import { fileURLToPath } from "node:url";

const TYPES = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".mjs": "text/javascript",
  ".wasm": "application/wasm", ".data": "application/octet-stream", ".json": "application/json",
  ".webmanifest": "application/manifest+json", ".png": "image/png", ".txt": "text/plain; charset=utf-8",
};

export function startServer(folder, port = 0, host = "127.0.0.1") {
  const root = resolve(folder);
  const files = new Map();  // path -> { mtime, body, gzipped, hash }
  const sent = [];
  const server = createServer(async (req, res) => {
    try {
      const url = new URL(req.url, "http://localhost");
      let path = decodeURIComponent(url.pathname);
      if (path.endsWith("/")) path += "index.html";
      const file = normalize(join(root, path));
      if (!file.startsWith(root + sep) || path.split("/").some((p) => p.startsWith("."))) {
        res.writeHead(404).end();
        return;
      }
      const info = await stat(file).catch(() => null);
      if (!info || !info.isFile()) {
        res.writeHead(404, { "Content-Type": "text/plain" }).end("not found");
        return;
      }
      let hit = files.get(file);
      if (!hit || hit.mtime !== info.mtimeMs) {
        const body = await readFile(file);
        hit = { mtime: info.mtimeMs, body, gzipped: null, hash: createHash("sha256").update(body).digest("hex") };
        files.set(file, hit);
      }
      const gzip = /\bgzip\b/.test(req.headers["accept-encoding"] || "");
      const etag = `"${hit.hash.slice(0, 32)}${gzip ? "-gz" : ""}"`;
      const modified = new Date(Math.floor(info.mtimeMs / 1000) * 1000);
      const versioned = url.searchParams.get("v") === hit.hash.slice(0, 16);
      const headers = {
        "Content-Type": TYPES[extname(file)] || "application/octet-stream",
        "Cache-Control": versioned ? "public, max-age=31536000, immutable" : "no-cache",
        "ETag": etag, "Last-Modified": modified.toUTCString(), "Vary": "Accept-Encoding",
      };
      const since = Date.parse(req.headers["if-modified-since"] || "");
      const fresh = req.headers["if-none-match"]
        ? req.headers["if-none-match"].split(/\s*,\s*/).some((t) => t === etag || t === `W/${etag}` || t === "*")
        : since >= modified.getTime();
      if (fresh) {
        sent.push({ path, status: 304, bytes: 0 });
        res.writeHead(304, headers).end();
        return;
      }
      let body = hit.body;
      if (gzip) {
        if (!hit.gzipped) hit.gzipped = gzipSync(hit.body, { level: 9 });
        body = hit.gzipped;
        headers["Content-Encoding"] = "gzip";
      }
      headers["Content-Length"] = body.length;
      sent.push({ path, status: 200, bytes: req.method === "HEAD" ? 0 : body.length });
      res.writeHead(200, headers);
      res.end(req.method === "HEAD" ? undefined : body);
    } catch (e) {
      res.writeHead(500).end(String(e));
    }
  });
  server.sent = sent;
  return new Promise((ok, fail) => {
    server.once("error", fail);
    server.listen(port, host, () => ok(server));
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const folder = process.argv[2] || "build-web";
  const port = Number(process.argv[3] || 8000);
  const server = await startServer(folder, port);
  console.log(`Quorvel is served at http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`);
}
