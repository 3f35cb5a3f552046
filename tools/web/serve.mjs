// A small static server for the browser build: the right types for .wasm and the manifest, gzip
// when the browser asks for it (as a real host would), nothing outside the folder, no dot files.
//   node tools/web/serve.mjs FOLDER [PORT]    (127.0.0.1; PORT 0 picks a free one)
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
  const gzipped = new Map();  // path -> { mtime, body }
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
      const headers = { "Content-Type": TYPES[extname(file)] || "application/octet-stream", "Cache-Control": "no-cache" };
      let body = await readFile(file);
      if (/\bgzip\b/.test(req.headers["accept-encoding"] || "")) {
        let hit = gzipped.get(file);
        if (!hit || hit.mtime !== info.mtimeMs) {
          hit = { mtime: info.mtimeMs, body: gzipSync(body, { level: 9 }) };
          gzipped.set(file, hit);
        }
        body = hit.body;
        headers["Content-Encoding"] = "gzip";
        headers["Vary"] = "Accept-Encoding";
      }
      headers["Content-Length"] = body.length;
      res.writeHead(200, headers);
      res.end(req.method === "HEAD" ? undefined : body);
    } catch (e) {
      res.writeHead(500).end(String(e));
    }
  });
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
