// Where a late-run frame's time goes in the browser (not a test: it prints a profile).
//   node tests/web/profile.mjs WEB_BUILD_DIR [SECONDS]
// Chromium's sampling profiler (50 us) runs while the page plays a run started two minutes in, as
// the benchmark plays it, for SECONDS (default 5: the helicopter does not last much longer).
// Function names need a page linked with them:
//   emcmake cmake -S . -B DIR/.cmake ... -DCMAKE_EXE_LINKER_FLAGS=--profiling-funcs
// The frame's samples are split into its update (input and the director's step), its drawing and
// the rest, and each update into the short ones and the long ones (0.5 ms or more), with their
// costliest functions (inclusive). Samples land unevenly on calls between wasm and JavaScript:
// take a figure for such a call as a hint and time it before acting on it.
import { resolve } from "node:path";
import { launch } from "./browser.mjs";
import { startServer } from "../../tools/web/serve.mjs";

const webBuild = resolve(process.argv[2] || "build-web");
const seconds = Number(process.argv[3] || 5);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const server = await startServer(webBuild, 0);
const browser = await launch();
const page = await browser.newPage();
await page.setViewport({ width: 1280, height: 720 });
const store = (key, value) =>
  page.evaluate((k, v) => Module.ccall("shell_store_int", null, ["string", "number"], [k, v]), key, value);
await page.goto(`http://127.0.0.1:${server.address().port}/`);
await page.waitForFunction(() => window.shellStarted, { timeout: 30000 });
await store("IS TUTORIAL NEEDED 1", 0);
await store("IS TUTORIAL NEEDED 2", 0);
await store("IS HELICOPTER 5 PURCHASED", 1);
await store("CURRENT SELECTED", 4);
await sleep(5500);
await page.mouse.click(1120, 560);  // "play" on the 1280x720 menu
await sleep(300);
await store("START TIME", Math.floor(Date.now() / 1000) - 120);
const cdp = await page.createCDPSession();
await cdp.send("Profiler.enable");
await cdp.send("Profiler.setSamplingInterval", { interval: 50 });
await cdp.send("Profiler.start");
const touch = (type, pts) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: pts });
const until = Date.now() + seconds * 1000;
await touch("touchStart", [{ x: 1000, y: 400, id: 2 }]);
while (Date.now() < until) {
  await touch("touchStart", [{ x: 1000, y: 400, id: 2 }, { x: 100, y: 400, id: 1 }]);
  await sleep(300);
  await touch("touchEnd", [{ x: 1000, y: 400, id: 2 }]);
  await sleep(450);
}
await touch("touchEnd", []);
const { profile } = await cdp.send("Profiler.stop");
await browser.close();
server.close();

const byId = new Map(profile.nodes.map((n) => [n.id, n]));
const parent = new Map();
for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
const name = (n) => n.callFrame.functionName || `(anonymous ${n.callFrame.url.split("/").pop()}:${n.callFrame.lineNumber})`;
const namesOf = (id) => {  // innermost first
  const s = [];
  for (let at = id; at !== undefined; at = parent.get(at)) s.push(name(byId.get(at)));
  return s;
};
const isFrame = (n) => /engine::\(anonymous namespace\)::frame\(/.test(n);
const isUpdate = (n) => /Director::step|SDL_PumpEvents|SDL_PeepEvents|SDL_WaitEventTimeout|SdlInput::/.test(n);
const isDraw = (n) => /Director::drawFrame|Director::drawNode|Renderer|GLES2_|SDL_RenderPresent/.test(n);
const add = (map, key, ms) => map.set(key, (map.get(key) || 0) + ms);
const show = (map, limit) => [...map].sort((a, b) => b[1] - a[1]).slice(0, limit)
  .map(([n, t]) => `  ${t.toFixed(1).padStart(8)} ms  ${n.slice(0, 150)}`).join("\n");
const glue = /^(js-to-wasm|browserIterationFunc|callUserCallback|runIter|Browser_mainLoop_runner|\(root\))/;

const totals = new Map();
const outside = new Map();
const frames = [];  // each: the update's milliseconds and its samples
let current = null;
for (let i = 0; i < profile.samples.length; ++i) {
  const ms = (profile.timeDeltas[i + 1] ?? 0) / 1000;
  const names = namesOf(profile.samples[i]);
  if (names[0] === "(idle)" || names[0] === "(program)") continue;
  const at = names.findIndex(isFrame);
  if (at < 0) {
    if (current) frames.push(current);
    current = null;
    add(totals, "outside the frame", ms);
    add(outside, names[0], ms);
    continue;
  }
  current = current || { update: 0, samples: [] };
  const inner = names.slice(0, at);
  if (inner.some(isUpdate)) {
    add(totals, "the update", ms);
    current.update += ms;
    current.samples.push([inner, ms]);
  } else {
    add(totals, inner.some(isDraw) ? "the drawing" : "the frame's other work", ms);
  }
}
if (current) frames.push(current);
const long = new Map(), short = new Map();
let longMs = 0, shortMs = 0, longFrames = 0;
for (const f of frames) {
  const into = f.update >= 0.5 ? long : short;
  if (f.update >= 0.5) { longMs += f.update; ++longFrames; } else shortMs += f.update;
  for (const [names, ms] of f.samples) for (const n of new Set(names)) if (!glue.test(n)) add(into, n, ms);
}
console.log(`${seconds} s of a late run, ${frames.length} frames:`);
console.log(show(totals, 10));
console.log(`updates of 0.5 ms or more: ${longFrames} frames, ${longMs.toFixed(1)} ms; inclusive:`);
console.log(show(long, 30));
console.log(`the other updates: ${frames.length - longFrames} frames, ${shortMs.toFixed(1)} ms; inclusive:`);
console.log(show(short, 30));
console.log("outside the frame, by own time:");
console.log(show(outside, 12));
