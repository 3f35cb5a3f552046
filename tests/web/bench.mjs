// Figures for the browser build in headless Chromium on this machine (not a test: it prints them).
//   node tests/web/bench.mjs WEB_BUILD_DIR DESKTOP_BUILD_DIR [MINUTES_OF_PLAY]
// - load: page start to the first drawn frame and to the main menu (median of 3 fresh loads);
// - transferred: the bytes over the wire with gzip, as a compressing host sends them;
// - frame: the CPU time of one frame (update and draw submission) late in a run, beside the
//   desktop build's game_bench at the same work; the update alone against sim_bench's (the same
//   late-run update natively, measured before and after in the same run) as a ratio, both to its
//   frames run back to back, to its frames with the caches cleared before each (a browser's
//   frame starts with caches the drawing and the page's own work have filled) and to its updates
//   in frames drawn after each, as the desktop's window loop runs them;
// - memory: the module's memory and the JavaScript heap while runs are played for the given
//   minutes (default 10).
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { launch } from "./browser.mjs";
import { desktopMenu, layoutDifferences } from "./menu.mjs";
import { decodePng } from "./png.mjs";
import { startServer } from "../../tools/web/serve.mjs";

const webBuild = resolve(process.argv[2] || "build-web");
const desktopBuild = resolve(process.argv[3] || "build");
const minutes = Number(process.argv[4] || 10);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const server = await startServer(webBuild, 0);
const url = `http://127.0.0.1:${server.address().port}/`;

const scratch = mkdtempSync(join(tmpdir(), "quorvel-web-bench-"));
const ref = desktopMenu(new Map(), desktopBuild, scratch, 1280, 720);

// Records when the first frame was drawn, and each frame's CPU time when asked.
const recorder = () => {
  const tick = () => {
    requestAnimationFrame(tick);
    const m = window.Module;
    if (!window.shellStarted) return;  // the module's exports work once main has run
    if (m && m._shell_frames && window.quorvelTimes && m._shell_frames() > 0 && !window.quorvelTimes.firstFrame)
      window.quorvelTimes.firstFrame = performance.now();
    if (window.quorvelSamples)
      window.quorvelSamples.push([m._shell_last_frame_ms(), m._shell_last_update_ms(),
        m.ccall("shell_stored_int", "number", ["string"], ["CURRENT SCORE"])]);
  };
  requestAnimationFrame(tick);
};

async function open(browser, viewport = { width: 1280, height: 720 }) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  await page.evaluateOnNewDocument(recorder);
  return page;
}
const stored = (page, key) => page.evaluate((k) => Module.ccall("shell_stored_int", "number", ["string"], [k]), key);
const store = (page, key, value) =>
  page.evaluate((k, v) => Module.ccall("shell_store_int", null, ["string", "number"], [k, v]), key, value);

// ---- load times and transferred size ----
const loads = [];
let transferred = 0, files = 0;
for (let i = 0; i < 3; ++i) {
  const browser = await launch();
  const page = await open(browser);
  const cdp = await page.createCDPSession();
  await cdp.send("Network.enable");
  let bytes = 0, count = 0;
  cdp.on("Network.loadingFinished", (e) => { bytes += e.encodedDataLength; ++count; });
  await page.goto(url);
  await page.waitForFunction(() => window.quorvelTimes.firstFrame, { timeout: 30000 });
  const times = await page.evaluate(() => window.quorvelTimes);
  // The menu: the first screenshot (taken every 0.1 s or so) that matches the desktop's.
  let menu = 0;
  while (!menu) {
    const png = await page.screenshot({ type: "png" });
    const at = await page.evaluate(() => performance.now());
    if (layoutDifferences(decodePng(Buffer.from(png)), ref).out.length === 0) menu = at;
    else await sleep(50);
  }
  loads.push({ firstFrame: times.firstFrame, main: times.main, menu });
  transferred = bytes;
  files = count;
  await browser.close();
}
console.log(`load: first frame ${median(loads.map((l) => l.firstFrame)).toFixed(0)} ms after the page started ` +
  `(data in and main called at ${median(loads.map((l) => l.main)).toFixed(0)} ms); main menu at ` +
  `${median(loads.map((l) => l.menu)).toFixed(0)} ms (the splash and title take 4.5 s by design)`);
console.log(`transferred: ${(transferred / 1048576).toFixed(2)} MB in ${files} responses with gzip`);

// ---- one late-run frame ----
async function play(page, { seconds, late }) {
  await page.waitForFunction(() => window.shellStarted, { timeout: 30000 });
  await store(page, "IS TUTORIAL NEEDED 1", 0);
  await store(page, "IS TUTORIAL NEEDED 2", 0);
  await store(page, "IS HELICOPTER 5 PURCHASED", 1);
  await store(page, "CURRENT SELECTED", 4);  // the toughest model lasts longest
  await sleep(5500);
  await page.mouse.click(1120, 560);  // "play" on the 1280x720 menu
  await sleep(300);
  if (late) await store(page, "START TIME", Math.floor(Date.now() / 1000) - 120);  // two minutes in
  const cdp = await page.createCDPSession();
  const touch = (type, pts) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: pts });
  const until = Date.now() + seconds * 1000;
  await touch("touchStart", [{ x: 1000, y: 400, id: 2 }]);
  while (Date.now() < until) {  // climbs and sinks like the desktop benchmark, firing all along
    await touch("touchStart", [{ x: 1000, y: 400, id: 2 }, { x: 100, y: 400, id: 1 }]);
    await sleep(300);
    await touch("touchEnd", [{ x: 1000, y: 400, id: 2 }]);
    await sleep(450);
  }
  await touch("touchEnd", []);
}
// sim_bench's median late frame in microseconds (headless: the update alone), as its frames follow
// each other (hot caches) and with the caches cleared before each (as a frame loop that draws
// between updates leaves them).
function simMedians(sim) {
  const out = execFileSync(sim, ["--frames", "1500", "--cold", "--drawn"], { env: { ...process.env, SDL_VIDEODRIVER: "offscreen", SDL_AUDIODRIVER: "dummy" }, encoding: "utf8" });
  const hot = /late frames: median ([\d.]+) us/.exec(out);
  const cold = /caches cleared before each: median ([\d.]+) us/.exec(out);
  const drawn = /drawn after each update: update median ([\d.]+) us/.exec(out);
  if (!hot || !cold || !drawn) throw new Error(`sim_bench said: ${out}`);
  return { hot: Number(hot[1]), cold: Number(cold[1]), drawn: Number(drawn[1]) };
}
const nativeUpdate = existsSync(join(desktopBuild, "sim_bench")) ? [simMedians(join(desktopBuild, "sim_bench"))] : [];
{
  // The helicopter cannot be made unbreakable from outside, and two minutes in it does not last
  // long: the frames are taken from several late runs, counting only those in which it still
  // flies (its score grew in the 0.3 s before).
  const browser = await launch();
  const page = await open(browser);
  const alive = [], updates = [];
  let runs = 0;
  for (; runs < 4 && alive.length < 600; ++runs) {
    await page.goto(url);
    const run = play(page, { seconds: 12, late: true });
    await page.waitForFunction(() => window.shellStarted, { timeout: 30000 });
    await sleep(5500 + 300);
    await page.evaluate(() => { window.quorvelSamples = []; });
    await run;
    const samples = await page.evaluate(() => window.quorvelSamples);
    for (let i = 18; i < samples.length; ++i) {
      if (samples[i][2] <= samples[i - 18][2]) continue;
      alive.push(samples[i][0]);
      updates.push(samples[i][1]);
    }
  }
  const report = (what, xs) => {
    xs.sort((a, b) => a - b);
    const mean = xs.reduce((a, b) => a + b, 0) / xs.length;
    console.log(`frame (browser, ${what}): mean ${mean.toFixed(3)} ms, median ${median(xs).toFixed(2)} ms, ` +
      `95th ${xs[Math.floor(xs.length * 0.95)].toFixed(2)} ms over ${xs.length} frames of ${runs} runs started ` +
      `two minutes in (timer resolution 0.1 ms)`);
  };
  report("update and draw submission, 1280x720, WebGL on SwiftShader", alive);
  report("update alone", updates);
  await browser.close();
  // The same update natively, measured just before and after the browser's on the same machine.
  const sim = join(desktopBuild, "sim_bench");
  if (existsSync(sim)) {
    const native = [...nativeUpdate, simMedians(sim)];
    const average = (key) => native.reduce((a, n) => a + n[key], 0) / native.length;
    // Means: the browser's timer has 0.1 ms steps, and sim_bench times rounds of 135 frames.
    const mean = updates.reduce((a, b) => a + b, 0) / updates.length * 1000;
    const figures = (key) => native.map((n) => n[key].toFixed(0)).join(" / ");
    console.log(`update ratio: browser mean ${mean.toFixed(0)} us, native (sim_bench late frames, before and ` +
      `after) ${figures("hot")} us: ${(mean / average("hot")).toFixed(1)}x; against the native frames with ` +
      `the caches cleared before each (${figures("cold")} us): ${(mean / average("cold")).toFixed(2)}x; against ` +
      `the desktop's update in frames drawn after it, as its window loop runs them (${figures("drawn")} us): ` +
      `${(mean / average("drawn")).toFixed(2)}x`);
  }
}
const bench = join(desktopBuild, "game_bench");
if (existsSync(bench)) {
  const out = execFileSync(bench, ["--benchmark_filter=LateRun", "--benchmark_min_time=2"], {
    env: { ...process.env, SDL_VIDEODRIVER: "offscreen", SDL_AUDIODRIVER: "dummy" }, encoding: "utf8",
  });
  for (const line of out.split("\n").filter((l) => l.startsWith("BM_"))) console.log(`frame (desktop): ${line}`);
}

// ---- memory over minutes of play ----
if (minutes > 0) {
  const browser = await launch();
  const page = await open(browser);
  const cdp = await page.createCDPSession();
  await page.goto(url);
  const readings = [];
  const sample = async () => {
    const wasm = await page.evaluate(() => Module.HEAP8.length);
    const heap = await cdp.send("Runtime.getHeapUsage");
    readings.push({ wasm, js: heap.usedSize });
  };
  const end = Date.now() + minutes * 60000;
  let runs = 0;
  await play(page, { seconds: 1, late: false });
  await sample();
  let next = Date.now() + 60000;
  const cdpTouch = (type, pts) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: pts });
  while (Date.now() < end) {
    // Keep playing: climb and fire; when a run ends, leave the results and start the next.
    const before = await stored(page, "CURRENT SCORE");
    await cdpTouch("touchStart", [{ x: 1000, y: 400, id: 2 }, { x: 100, y: 400, id: 1 }]);
    await sleep(300);
    await cdpTouch("touchEnd", [{ x: 1000, y: 400, id: 2 }]);
    await sleep(450);
    await cdpTouch("touchEnd", []);
    if ((await stored(page, "CURRENT SCORE")) === before) {
      await page.keyboard.press("Escape");
      await sleep(600);
      await page.mouse.click(1120, 560);
      ++runs;
    }
    if (Date.now() >= next) {
      await sample();
      next += 60000;
    }
  }
  await sample();
  const mb = (b) => (b / 1048576).toFixed(1);
  console.log(`memory over ${minutes} min (${runs} runs ended): module ${readings.map((r) => mb(r.wasm)).join(" ")} MB; ` +
    `JS heap ${readings.map((r) => mb(r.js)).join(" ")} MB`);
  await browser.close();
}
server.close();
rmSync(scratch, { recursive: true, force: true });
