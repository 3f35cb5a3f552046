// The browser build played in headless Chromium, with real touch, mouse and key events.
//   node tests/web/run.mjs WEB_BUILD_DIR DESKTOP_BUILD_DIR [TEST_NAME_PART]
// The desktop build's web_menu_reference gives the menu as the desktop lays it out, and where its
// buttons are; the tests press those buttons and compare what the page shows.
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { launch } from "./browser.mjs";
import { desktopMenu, layoutDifferences } from "./menu.mjs";
import { decodePng, findPixels } from "./png.mjs";
import { startServer } from "../../tools/web/serve.mjs";

const webBuild = resolve(process.argv[2] || "build-web");
const desktopBuild = resolve(process.argv[3] || "build");
const only = process.argv[4] || "";
const scratch = mkdtempSync(join(tmpdir(), "quorvel-web-test-"));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const references = new Map();
const reference = (width, height, taps = [], store = "") =>
  desktopMenu(references, desktopBuild, scratch, width, height, taps, store);
function centre(ref, pick) {
  const n = ref.nodes.find(pick);
  if (!n) throw new Error("the desktop menu has no such node");
  return { x: n.left + n.width / 2, y: n.top + n.height / 2 };
}
const byImage = (image) => (n) => n.image === image;
const byText = (text) => (n) => n.type === "label" && n.text === text;
const lastByText = (ref, text) => [...ref.nodes].reverse().find(byText(text));


// ---- the page ----
const server = await startServer(webBuild, 0);
const url = `http://127.0.0.1:${server.address().port}/`;

async function open(browser, { width = 1280, height = 720, dpr = 1, touch = false, mobile = false, before } = {}) {
  const page = await browser.newPage();
  const errors = [];
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(e.message));
  await page.setViewport({ width, height, deviceScaleFactor: dpr, hasTouch: touch, isMobile: mobile });
  if (before) await page.evaluateOnNewDocument(before);
  const cdp = await page.createCDPSession();
  const game = { page, errors, cdp, width, height, dpr };
  await page.goto(url);
  return game;
}
async function started(game, timeout = 30000) {
  await game.page.waitForFunction(() => window.quorvelStarted || window.quorvelProblem, { timeout });
  const problem = await game.page.evaluate(() => window.quorvelProblem);
  if (problem) throw new Error(`the page says: ${problem}`);
}
const stored = (game, key) => game.page.evaluate((k) => Module.ccall("quorvel_stored_int", "number", ["string"], [k]), key);
const store = (game, key, value) =>
  game.page.evaluate((k, v) => Module.ccall("quorvel_store_int", null, ["string", "number"], [k, v]), key, value);
const frames = (game) => game.page.evaluate(() => Module._quorvel_frames());
async function shot(game) { return decodePng(Buffer.from(await game.page.screenshot({ type: "png" }))); }
async function skipLessons(game) {
  await store(game, "IS TUTORIAL NEEDED 1", 0);
  await store(game, "IS TUTORIAL NEEDED 2", 0);
}
// Waits until the menu is on the screen as the desktop draws it.
async function menu(game, ref, timeout = 20000) {
  const until = Date.now() + timeout;
  let last;
  while (Date.now() < until) {
    last = layoutDifferences(await shot(game), ref);
    if (last.out.length === 0) return;
    await sleep(250);
  }
  throw new Error(`the menu never matched the desktop's:\n  ${last.out.join("\n  ")}`);
}
// Canvas pixels to CSS pixels.
const css = (game, p) => ({ x: p.x / game.dpr, y: p.y / game.dpr });
async function touches(game, type, points) {
  await game.cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points.map((p) => ({ ...css(game, p), id: p.id })) });
}
async function tap(game, p) {
  await touches(game, "touchStart", [{ ...p, id: 1 }]);
  await sleep(50);
  await touches(game, "touchEnd", []);
}
async function click(game, p) {
  const c = css(game, p);
  await game.page.mouse.move(c.x, c.y);
  await game.page.mouse.down();
  await sleep(50);
  await game.page.mouse.up();
}
// The run is over when the score has stood still for a while (it grows ten times a second).
async function gameOver(game, timeout = 90000) {
  const until = Date.now() + timeout;
  let score = await stored(game, "CURRENT SCORE"), since = Date.now();
  while (Date.now() < until) {
    await sleep(250);
    const now = await stored(game, "CURRENT SCORE");
    if (now !== score) { score = now; since = Date.now(); } else if (Date.now() - since > 2000) return score;
  }
  throw new Error("the run never ended");
}
// The results take a while before the back key may leave them; presses it until `key` reads `want`.
async function leaveResults(game, key, want, timeout = 30000) {
  const until = Date.now() + timeout;
  while (Date.now() < until) {
    await game.page.keyboard.press("Escape");
    await sleep(500);
    if ((await stored(game, key)) === want) return;
  }
  throw new Error(`leaving the results, ${key} is ${await stored(game, key)}, not ${want}`);
}
const white = (r, g, b) => r > 230 && g > 230 && b > 230;
const bulletYellow = (r, g, b) => r > 235 && g > 235 && b < 70;
function check(ok, what) { if (!ok) throw new Error(what); }

// ---- the tests ----
const tests = [];
const test = (name, fn, browserArgs = []) => tests.push({ name, fn, browserArgs });

test("the page reaches the main menu as the desktop lays it out, with no console error", async (browser) => {
  const ref = reference(1280, 720);
  const game = await open(browser);
  await started(game);
  await menu(game, ref);
  // Browsers hold sound until the player's first gesture (headless Chromium does not, so the
  // test holds it as they do); the gesture lets it go.
  const audio = () => game.page.evaluate(() => (window.SDL2 || Module.SDL2 || {}).audioContext?.state);
  await game.page.evaluate(() => (window.SDL2 || Module.SDL2).audioContext.suspend());
  check((await audio()) === "suspended", `sound before any gesture: ${await audio()}`);
  await click(game, { x: 640, y: 700 });  // on the background: nothing happens but the gesture
  await sleep(300);
  check((await audio()) === "running", `sound after a click: ${await audio()}`);
  const { items } = layoutDifferences(await shot(game), ref);
  check(items >= 5, `only ${items} things on the desktop's menu to compare`);
  const size = await game.page.evaluate(() => { const c = document.getElementById("canvas"); return [c.width, c.height]; });
  check(size[0] === 1280 && size[1] === 720, `the canvas is ${size}`);
  check(game.errors.length === 0, `console errors: ${game.errors.join(" | ")}`);
});

test("one finger on the left climbs, one on the right fires, the back key pauses", async (browser) => {
  const ref = reference(1280, 720);
  const game = await open(browser, { touch: true });
  await started(game);
  await skipLessons(game);
  await menu(game, ref);
  await tap(game, centre(ref, byImage("GUI/play_button_unpressed.png")));
  await sleep(500);
  // The helicopter flies in a band around the middle of the screen; bullets go to its right.
  const heli = (img) => findPixels(img, 480, 0, 320, 720, white);
  const bullets = (img) => findPixels(img, 800, 0, 480, 720, bulletYellow).count;
  const before = await shot(game);
  const scoreBefore = await stored(game, "CURRENT SCORE");
  check(heli(before).count > 50, "no helicopter on the screen after play");
  await touches(game, "touchStart", [{ x: 200, y: 400, id: 1 }]);
  await touches(game, "touchStart", [{ x: 200, y: 400, id: 1 }, { x: 1000, y: 400, id: 2 }]);
  await sleep(600);
  const holding = await shot(game);
  await touches(game, "touchEnd", [{ x: 1000, y: 400, id: 2 }]);
  await touches(game, "touchEnd", []);
  check(heli(holding).top < heli(before).top - 60, `the helicopter did not climb (${heli(before).top} -> ${heli(holding).top})`);
  check(bullets(before) < 10 && bullets(holding) > 20, `no bullets flew (${bullets(before)} -> ${bullets(holding)} yellow pixels)`);
  check((await stored(game, "CURRENT SCORE")) > scoreBefore, "the run's score does not grow");
  await game.page.keyboard.press("Escape");
  await sleep(400);
  const paused = await stored(game, "CURRENT SCORE");
  await sleep(1000);
  check((await stored(game, "CURRENT SCORE")) === paused, "the run went on after the back key");
  check(game.errors.length === 0, `console errors: ${game.errors.join(" | ")}`);
});

test("a finished run banks its coins, and after a reload the menu has them", async (browser) => {
  const ref = reference(1280, 720);
  const game = await open(browser);
  await started(game);
  await skipLessons(game);
  await menu(game, ref);
  await click(game, centre(ref, byImage("GUI/play_button_unpressed.png")));
  await sleep(300);
  // Coins come from kills, which no test can count on: the run starts with a few in hand.
  await store(game, "CURRENT COINS", 7);
  const c = css(game, { x: 1000, y: 400 });
  await game.page.mouse.move(c.x, c.y);
  await game.page.mouse.down();  // fires while it sinks to the ground
  await gameOver(game);
  await game.page.mouse.up();
  const coins = await stored(game, "CURRENT COINS");
  check(coins >= 7, `the run ended with ${coins} coins`);
  await leaveResults(game, "TOTAL COINS", coins);
  await game.page.reload();
  await started(game);
  check((await stored(game, "TOTAL COINS")) === coins, "the banked coins did not survive the reload");
  await menu(game, ref);
});

test("a reload in the middle of a purchase leaves the state before it or after it", async (browser) => {
  const ref = reference(1280, 720);
  const shop = reference(1280, 720, ["878,360", "765,155"]);  // arrow right, then "BUY"
  const arrow = centre(ref, byImage("GUI/arrow_button_unpressed_2.png"));
  const buy = centre(reference(1280, 720, ["878,360"]), byText("BUY"));
  const confirm = lastByText(shop, "BUY");
  const yes = { x: confirm.left + confirm.width / 2, y: confirm.top + confirm.height / 2 };
  const game = await open(browser);
  const outcomes = [];
  for (const delay of [0, 5, 10, 17, 34, 60, 400]) {
    await started(game);
    await store(game, "TOTAL COINS", 1000);
    await store(game, "IS HELICOPTER 2 PURCHASED", 0);
    await store(game, "CURRENT SELECTED", 0);
    await game.page.reload();
    await started(game);
    await menu(game, ref);
    await click(game, arrow);
    await sleep(600);
    await click(game, buy);
    await sleep(600);
    const c = css(game, yes);
    await game.page.mouse.move(c.x, c.y);
    await game.page.mouse.down();
    await sleep(40);
    await game.page.mouse.up();
    await sleep(delay);
    await game.page.reload();
    await started(game);
    const state = [await stored(game, "TOTAL COINS"), await stored(game, "IS HELICOPTER 2 PURCHASED")];
    const what = state[0] === 1000 && state[1] === 0 ? "before" : state[0] === 0 && state[1] === 1 ? "after" : "mixed";
    outcomes.push(`${delay} ms: ${what} (${state})`);
    check(what !== "mixed", `a reload ${delay} ms after "BUY" left ${state}: ${outcomes.join(", ")}`);
  }
  check(outcomes[outcomes.length - 1].includes("after"), `the purchase never happened: ${outcomes.join(", ")}`);
});

test("hiding the page stops the frame loop, showing it resumes", async (browser) => {
  const game = await open(browser);
  await started(game);
  await sleep(500);
  const other = await browser.newPage();
  await other.bringToFront();
  await game.page.waitForFunction(() => document.visibilityState === "hidden", { timeout: 5000 });
  await sleep(300);
  const hidden = await frames(game);
  await sleep(1000);
  check((await frames(game)) === hidden, "frames went on while the page was hidden");
  await game.page.bringToFront();
  await game.page.waitForFunction(() => document.visibilityState === "visible", { timeout: 5000 });
  await sleep(1000);
  const shown = await frames(game);
  check(shown > hidden + 20, `only ${shown - hidden} frames in the second after showing`);
});

test("without browser storage the game plays, keeps the session's progress and says so once", async (browser) => {
  const ref = reference(1280, 720);
  const game = await open(browser, {
    before: () => Object.defineProperty(window, "localStorage", {
      get() { throw new DOMException("storage is switched off", "SecurityError"); },
    }),
  });
  await started(game);
  check((await game.page.evaluate(() => window.quorvelStarted.storage)) === false, "the page thinks it can save");
  await skipLessons(game);
  // The game's own notice, as on a desktop whose store cannot be made, then its "OK".
  const unsaved = reference(1280, 720, [], "/dev/null/progress.db");
  check(unsaved.nodes.some((n) => n.text.startsWith("NO SAVING")), "the desktop shows no notice without a store");
  await menu(game, unsaved);
  await click(game, centre(unsaved, byText("OK")));
  await menu(game, ref);
  await click(game, centre(ref, byImage("GUI/play_button_unpressed.png")));
  await sleep(1000);
  check((await stored(game, "CURRENT SCORE")) > 0, "the run does not go");
  const notices = await game.page.evaluate(() => [window.quorvelNotices, getComputedStyle(document.getElementById("notice")).display !== "none"]);
  check(notices[0] && notices[0].length === 1 && /does not let the page save/.test(notices[0][0]) && notices[1],
    `the page's notice: ${JSON.stringify(notices)}`);
});

test("a phone held sideways (844x390 at 3x, touch) plays a run from start to game over", async (browser) => {
  const game = await open(browser, { width: 390, height: 844, dpr: 3, touch: true, mobile: true });
  await sleep(2500);
  check(await game.page.evaluate(() => !window.quorvelStarted &&
    getComputedStyle(document.getElementById("turn")).display !== "none"), "held upright, the page did not ask to turn");
  await game.page.setViewport({ width: 844, height: 390, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
  await started(game);
  const size = await game.page.evaluate(() => { const c = document.getElementById("canvas"); return [c.width, c.height]; });
  check(size[0] === 2532 && size[1] === 1170, `the canvas is ${size}, not the screen's pixels`);
  const ref = reference(2532, 1170);
  await skipLessons(game);
  await menu(game, ref);
  await tap(game, centre(ref, byImage("GUI/play_button_unpressed.png")));
  await sleep(1000);
  check((await stored(game, "CURRENT SCORE")) > 0, "the run did not start");
  const score = await gameOver(game);
  check(score > 0, "the run scored nothing");
  await leaveResults(game, "TOTAL SCORE", score);
  check(game.errors.length === 0, `console errors: ${game.errors.join(" | ")}`);
});

test("a missing or damaged data file, or a failed download, is said plainly on the page", async (browser) => {
  const cases = [
    ["missing", (r) => r.respond({ status: 404, body: "not found" }), /quorvel\.data is missing/],
    ["damaged", null, /quorvel\.data is damaged/],
    ["failed", (r) => r.abort("connectionreset"), /could not be downloaded|broke off/],
  ];
  const good = readFileSync(join(webBuild, "quorvel.data"));
  const bad = Buffer.from(good);
  bad[bad.length >> 1] ^= 0xff;
  for (const [what, answer, says] of cases) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setBypassServiceWorker(true);
    await page.setRequestInterception(true);
    page.on("request", (r) => {
      if (!r.url().endsWith("/quorvel.data")) return r.continue();
      if (answer) return answer(r);
      return r.respond({ status: 200, contentType: "application/octet-stream", body: bad });
    });
    await page.goto(url);
    await page.waitForFunction(() => window.quorvelProblem, { timeout: 20000 }).catch(() => {
      throw new Error(`${what}: the page shows no problem`);
    });
    const text = await page.evaluate(() => document.getElementById("problem").innerText);
    check(says.test(text), `${what}: the page says "${text}"`);
    await context.close();
  }
});

test("without WebGL the game draws in software and says so", async (browser) => {
  const ref = reference(1280, 720);
  const game = await open(browser);
  await started(game);
  check(await game.page.evaluate(() => window.quorvelStarted.softwareDrawing), "the page drew with WebGL");
  const notices = await game.page.evaluate(() => window.quorvelNotices || []);
  check(notices.some((n) => /no WebGL/.test(n)), `the page's notices: ${JSON.stringify(notices)}`);
  await menu(game, ref);
}, ["--disable-3d-apis"]);

test("after the first visit the game starts offline", async (browser) => {
  const game = await open(browser);
  await started(game);
  await game.page.evaluate(() => navigator.serviceWorker.ready);
  await sleep(500);
  await game.page.setOfflineMode(true);
  await game.page.reload();
  await started(game);
  await sleep(1500);
  check((await frames(game)) > 30, "the offline page does not run");
});

// ---- running them ----
let failed = 0;
for (const t of tests.filter((t) => t.name.includes(only))) {
  const begin = Date.now();
  const browser = await launch({ extraArgs: t.browserArgs });
  try {
    await Promise.race([t.fn(browser), sleep(240000).then(() => { throw new Error("timed out"); })]);
    console.log(`ok   ${t.name} (${((Date.now() - begin) / 1000).toFixed(1)} s)`);
  } catch (e) {
    ++failed;
    console.log(`FAIL ${t.name}\n     ${e && e.message ? e.message : e}`);
  } finally {
    await browser.close();
  }
}
server.close();
rmSync(scratch, { recursive: true, force: true });
console.log(failed ? `${failed} web test(s) failed` : "all web tests passed");
process.exit(failed ? 1 : 0);
