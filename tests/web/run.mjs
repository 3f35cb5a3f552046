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

// `from`: a page the player came from; `alone`: a tab opened at the game, with no history before it.
async function open(browser, { width = 1280, height = 720, dpr = 1, touch = false, mobile = false, before, from, alone } = {}) {
  let page;
  if (alone) {
    const cdp = await browser.target().createCDPSession();
    const { targetId } = await cdp.send("Target.createTarget", { url: `${url}?alone` });
    page = await (await browser.waitForTarget((t) => t._targetId === targetId)).page();
  } else {
    page = await browser.newPage();
  }
  if (from) await page.goto(from);
  const errors = [];
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(e.message));
  await page.setViewport({ width, height, deviceScaleFactor: dpr, hasTouch: touch, isMobile: mobile });
  if (before) await page.evaluateOnNewDocument(before);
  const cdp = await page.createCDPSession();
  const game = { page, errors, cdp, width, height, dpr };
  if (!alone) await page.goto(url);
  return game;
}
async function started(game, timeout = 30000) {
  await game.page.waitForFunction(() => window.shellStarted || window.shellProblem, { timeout });
  const problem = await game.page.evaluate(() => window.shellProblem);
  if (problem) throw new Error(`the page says: ${problem}`);
}
const stored = (game, key) => game.page.evaluate((k) => Module.ccall("shell_stored_int", "number", ["string"], [k]), key);
const store = (game, key, value) =>
  game.page.evaluate((k, v) => Module.ccall("shell_store_int", null, ["string", "number"], [k, v]), key, value);
const frames = (game) => game.page.evaluate(() => Module._shell_frames());
// Waits until `fn` (run in the page with `args`) holds; `what` says what never happened.
async function until(game, what, fn, args = [], timeout = 20000) {
  await game.page.waitForFunction(fn, { timeout, polling: 50 }, ...args).catch((e) => {
    throw new Error(`${what} (waited ${timeout / 1000} s${/timeout/i.test(e.message) ? "" : `: ${e.message}`})`);
  });
}
// Waits for `n` more frames of the game.
async function framesPass(game, n) {
  const want = (await frames(game)) + n;
  await until(game, `${n} frames did not pass`, (w) => Module._shell_frames() >= w, [want]);
}
const storedIs = (game, key, want, what, timeout) =>
  until(game, what || `${key} never became ${want}`,
    (k, w) => Module.ccall("shell_stored_int", "number", ["string"], [k]) === w, [key, want], timeout);
const storedGrows = async (game, key, what) => {
  const from = await stored(game, key);
  await until(game, what || `${key} does not grow`,
    (k, f) => Module.ccall("shell_stored_int", "number", ["string"], [k]) > f, [key, from]);
};
// A run stands still (paused, or over) when its score does not move for a second of frames.
async function standsStill(game) {
  await framesPass(game, 20);  // the pause opens a few frames after it is asked for
  const score = await stored(game, "CURRENT SCORE");
  await framesPass(game, 60);
  return (await stored(game, "CURRENT SCORE")) === score;
}
// Every copy of the saved progress handed to the browser has been written.
const savedToDisk = (game) => until(game, "the saved progress was not written",
  () => !Module.shellSave || Module.shellSave.idle());  // earlier pages wrote before the set returned
// The phone's back key: a history back (in a test, as the browser's own back button).
const historyBack = (game) => game.page.evaluate(() => history.back());
const audioState = (game) => game.page.evaluate(() => (window.SDL2 || Module.SDL2 || {}).audioContext?.state);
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
  await until(game, "no sound after a click", () => (window.SDL2 || Module.SDL2).audioContext.state === "running", [], 5000);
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
  await storedGrows(game, "CURRENT SCORE", "the run did not start");
  // The helicopter flies in a band around the middle of the screen; bullets go to its right.
  const heli = (img) => findPixels(img, 480, 0, 320, 720, white);
  const bullets = (img) => findPixels(img, 800, 0, 480, 720, bulletYellow).count;
  const before = await shot(game);
  const scoreBefore = await stored(game, "CURRENT SCORE");
  check(heli(before).count > 50, "no helicopter on the screen after play");
  await touches(game, "touchStart", [{ x: 200, y: 400, id: 1 }]);
  await touches(game, "touchStart", [{ x: 200, y: 400, id: 1 }, { x: 1000, y: 400, id: 2 }]);
  await framesPass(game, 36);
  const holding = await shot(game);
  await touches(game, "touchEnd", [{ x: 1000, y: 400, id: 2 }]);
  await touches(game, "touchEnd", []);
  check(heli(holding).top < heli(before).top - 60, `the helicopter did not climb (${heli(before).top} -> ${heli(holding).top})`);
  check(bullets(before) < 10 && bullets(holding) > 20, `no bullets flew (${bullets(before)} -> ${bullets(holding)} yellow pixels)`);
  check((await stored(game, "CURRENT SCORE")) > scoreBefore, "the run's score does not grow");
  await game.page.keyboard.press("Escape");
  check(await standsStill(game), "the run went on after the back key");
  check(game.errors.length === 0, `console errors: ${game.errors.join(" | ")}`);
});

// A controller the browser reports through the Gamepad API (standard layout: A is button 0, B 1,
// Start 9), whose buttons the test presses. The shell reads a controller's buttons by polling it.
const testPad = () => {
  const pad = { id: "Test pad (STANDARD GAMEPAD)", index: 0, mapping: "standard", connected: true, timestamp: 1,
    axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })) };
  window.testPad = {
    set(button, down) {
      pad.buttons[button] = { pressed: down, touched: down, value: down ? 1 : 0 };
      pad.timestamp += 1;
    },
  };
  Object.defineProperty(navigator, "getGamepads", { value: () => [pad], configurable: true });
  // Browsers tell a page of a controller at its first button press.
  window.testPad.connect = () => {
    const e = new Event("gamepadconnected");
    Object.defineProperty(e, "gamepad", { value: pad });
    window.dispatchEvent(e);
  };
};
test("a game controller's B climbs, A fires and Start pauses", async (browser) => {
  const ref = reference(1280, 720);
  const game = await open(browser, { touch: true, before: testPad });
  await started(game);
  await skipLessons(game);
  await menu(game, ref);
  await game.page.evaluate(() => window.testPad.connect());
  await tap(game, centre(ref, byImage("GUI/play_button_unpressed.png")));
  await storedGrows(game, "CURRENT SCORE", "the run did not start");
  const heli = (img) => findPixels(img, 480, 0, 320, 720, white);
  const bullets = (img) => findPixels(img, 800, 0, 480, 720, bulletYellow).count;
  const pad = (button, down) => game.page.evaluate((b, d) => window.testPad.set(b, d), button, down);
  const before = await shot(game);
  check(heli(before).count > 50, "no helicopter on the screen after play");
  await pad(1, true);
  await pad(0, true);
  await framesPass(game, 36);
  const holding = await shot(game);
  await pad(0, false);
  await pad(1, false);
  check(heli(holding).top < heli(before).top - 60, `the helicopter did not climb (${heli(before).top} -> ${heli(holding).top})`);
  check(bullets(before) < 10 && bullets(holding) > 20, `no bullets flew (${bullets(before)} -> ${bullets(holding)} yellow pixels)`);
  await framesPass(game, 5);
  await pad(9, true);
  await framesPass(game, 3);
  await pad(9, false);
  check(await standsStill(game), "the run went on after Start");
  check(game.errors.length === 0, `console errors: ${game.errors.join(" | ")}`);
});

test("a finished run banks its coins, and after a reload the menu has them", async (browser) => {
  const ref = reference(1280, 720);
  const game = await open(browser);
  await started(game);
  await skipLessons(game);
  await menu(game, ref);
  await click(game, centre(ref, byImage("GUI/play_button_unpressed.png")));
  await storedGrows(game, "CURRENT SCORE", "the run did not start");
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
    await framesPass(game, 36);
    await click(game, buy);
    await framesPass(game, 36);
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
  await framesPass(game, 30);
  const other = await browser.newPage();
  await other.bringToFront();
  await game.page.waitForFunction(() => document.visibilityState === "hidden", { timeout: 5000 });
  const hidden = await frames(game);
  await sleep(1000);  // sixty frames would run in this second, were the loop going
  check((await frames(game)) === hidden, "frames went on while the page was hidden");
  await game.page.bringToFront();
  await game.page.waitForFunction(() => document.visibilityState === "visible", { timeout: 5000 });
  await framesPass(game, 20);
});

test("without browser storage the game plays, keeps the session's progress and says so once", async (browser) => {
  const ref = reference(1280, 720);
  const game = await open(browser, {
    before: () => ["indexedDB", "localStorage"].forEach((name) => Object.defineProperty(window, name, {
      get() { throw new DOMException("storage is switched off", "SecurityError"); },
    })),
  });
  await started(game);
  check((await game.page.evaluate(() => window.shellStarted.storage)) === false, "the page thinks it can save");
  await skipLessons(game);
  // The game's own notice, as on a desktop whose store cannot be made, then its "OK".
  const unsaved = reference(1280, 720, [], "/dev/null/progress.db");
  check(unsaved.nodes.some((n) => n.text.startsWith("NO SAVING")), "the desktop shows no notice without a store");
  await menu(game, unsaved);
  await click(game, centre(unsaved, byText("OK")));
  await menu(game, ref);
  await click(game, centre(ref, byImage("GUI/play_button_unpressed.png")));
  await storedGrows(game, "CURRENT SCORE", "the run does not go");
  const notices = await game.page.evaluate(() => [window.quorvelNotices, getComputedStyle(document.getElementById("notice")).display !== "none"]);
  check(notices[0] && notices[0].length === 1 && /does not let the page save/.test(notices[0][0]) && notices[1],
    `the page's notice: ${JSON.stringify(notices)}`);
});

test("a phone held sideways (844x390 at 3x, touch) plays a run from start to game over", async (browser) => {
  const game = await open(browser, { width: 390, height: 844, dpr: 3, touch: true, mobile: true });
  await sleep(2500);
  check(await game.page.evaluate(() => !window.shellStarted &&
    getComputedStyle(document.getElementById("turn")).display !== "none"), "held upright, the page did not ask to turn");
  await game.page.setViewport({ width: 844, height: 390, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
  await started(game);
  const size = await game.page.evaluate(() => { const c = document.getElementById("canvas"); return [c.width, c.height]; });
  check(size[0] === 2532 && size[1] === 1170, `the canvas is ${size}, not the screen's pixels`);
  const ref = reference(2532, 1170);
  await skipLessons(game);
  await menu(game, ref);
  await tap(game, centre(ref, byImage("GUI/play_button_unpressed.png")));
  await storedGrows(game, "CURRENT SCORE", "the run did not start");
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
      if (!new URL(r.url()).pathname.endsWith("/quorvel.data")) return r.continue();
      if (answer) return answer(r);
      return r.respond({ status: 200, contentType: "application/octet-stream", body: bad });
    });
    await page.goto(url);
    await page.waitForFunction(() => window.shellProblem, { timeout: 20000 }).catch(() => {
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
  check(await game.page.evaluate(() => window.shellStarted.softwareDrawing), "the page drew with WebGL");
  const notices = await game.page.evaluate(() => window.quorvelNotices || []);
  check(notices.some((n) => /no WebGL/.test(n)), `the page's notices: ${JSON.stringify(notices)}`);
  await menu(game, ref);
}, ["--disable-3d-apis"]);

test("after the first visit the game starts offline", async (browser) => {
  const game = await open(browser);
  await started(game);
  await game.page.evaluate(() => navigator.serviceWorker.ready);
  await until(game, "the offline copy is not complete", () => caches.keys().then((keys) =>
    Promise.all(keys.map((k) => caches.open(k).then((c) => c.keys())))).then((lists) =>
    ["quorvel.wasm", "quorvel.data", "index.html"].every((f) => lists.flat().some((r) => new URL(r.url).pathname.endsWith(f)))));
  await game.page.setOfflineMode(true);
  await game.page.reload();
  await started(game);
  await framesPass(game, 30);
});

// ---- the page as safe as an installed app ----
// Starts a run from the menu and waits until it scores.
async function startRun(game, ref) {
  await menu(game, ref);
  await click(game, centre(ref, byImage("GUI/play_button_unpressed.png")));
  await storedGrows(game, "CURRENT SCORE", "the run did not start");
}
// Plays a run to its end (firing while it sinks); returns the score the results show.
async function playToGameOver(game, ref, coins = 0) {
  await startRun(game, ref);
  if (coins) await store(game, "CURRENT COINS", coins);
  const c = css(game, { x: 1000, y: 400 });
  await game.page.mouse.move(c.x, c.y);
  await game.page.mouse.down();
  const score = await gameOver(game);
  await game.page.mouse.up();
  return score;
}
const pageIsOurs = (game) => game.page.evaluate(() => location.href.startsWith(location.origin) &&
  history.state && history.state.quorvel === "top");

test("the phone's back key is the game's back key, and exit -> YES leaves the page", async (browser) => {
  const ref = reference(1280, 720);
  const exit = reference(1280, 720, ["back"]);
  const game = await open(browser, { from: "about:blank#before" });
  await started(game);
  await skipLessons(game);
  await menu(game, ref);
  // On the menu: the "exit" notice, as the desktop shows it for its back key; NO closes it.
  await historyBack(game);
  await menu(game, exit);
  check(await pageIsOurs(game), "the back key left the page on the menu");
  await click(game, centre(exit, byText("NO")));
  // In a run: the pause scene; the back key there resumes the run.
  await startRun(game, ref);
  await historyBack(game);
  check(await standsStill(game), "the run went on after the back key");
  check(await pageIsOurs(game), "the back key left the page during a run");
  await historyBack(game);
  await storedGrows(game, "CURRENT SCORE", "the back key in the pause scene did not resume the run");
  check(await pageIsOurs(game), "the back key left the page in the pause scene");
  check(game.errors.length === 0, `console errors: ${game.errors.join(" | ")}`);
  // Off the run, back on the menu: "exit" -> YES goes back to where the player came from.
  const c = css(game, { x: 1000, y: 400 });
  await game.page.mouse.move(c.x, c.y);
  await game.page.mouse.down();
  await gameOver(game);
  await game.page.mouse.up();
  await leaveResults(game, "CURRENT SCORE", 0);
  await menu(game, ref);
  await historyBack(game);
  await menu(game, exit);
  await click(game, centre(exit, byText("YES")));
  await game.page.waitForFunction(() => location.href === "about:blank#before", { timeout: 10000 })
    .catch(() => { throw new Error(`after YES the page is still at ${game.page.url()}`); });
});

test("exit -> YES with nothing to go back to stops plainly and a tap plays again", async (browser) => {
  const exit = reference(1280, 720, ["back"]);
  const game = await open(browser, { alone: true });
  await started(game);
  check(await game.page.evaluate(() => history.state && history.state.before === false), "the tab has history before the game");
  await menu(game, reference(1280, 720));
  await historyBack(game);
  await menu(game, exit);
  const before = await frames(game);
  await click(game, centre(exit, byText("YES")));
  await until(game, "after YES the page shows no stopped page", () =>
    window.quorvelStopped && getComputedStyle(document.getElementById("stopped")).display !== "none" &&
    /Quorvel has stopped/.test(document.getElementById("stopped").innerText), [], 5000);
  check((await frames(game)) - before < 30, "frames went on after the game ended");
  await game.page.evaluate(() => { window.shellStarted = undefined; });
  await game.page.mouse.click(640, 360);
  await started(game);
  await menu(game, reference(1280, 720));
});

test("results the game-over scene has shown are banked when the page goes", async (browser) => {
  const ref = reference(1280, 720);
  for (const [how, leave] of [
    ["the page is left for another", (g) => g.page.goto(`${url}DejaVu-LICENSE.txt`)],
    ["the tab is closed", (g) => g.page.close()],
  ]) {
    const game = await open(browser);
    await started(game);
    await skipLessons(game);
    await store(game, "TOTAL SCORE", 0);
    await store(game, "TOTAL COINS", 0);
    const score = await playToGameOver(game, ref, 3);  // about a second into the results
    check(score > 0, `${how}: the run scored nothing`);
    await leave(game);
    const again = await open(browser);
    await started(again);
    const banked = [await stored(again, "TOTAL SCORE"), await stored(again, "TOTAL COINS")];
    check(banked[0] === score && banked[1] >= 3, `${how}: the results showed ${score}, the page banked ${banked}`);
    await again.page.close();
    if (!game.page.isClosed()) await game.page.close();
  }
});

test("a second tab says the game is open elsewhere, never writes, and can take it over", async (browser) => {
  const ref = reference(1280, 720);
  const first = await open(browser);
  await started(first);
  await store(first, "TOTAL SCORE", 51);
  await savedToDisk(first);
  const second = await open(browser);
  await until(second, "the second tab does not say the game is open elsewhere", () =>
    window.quorvelElsewhere && /Quorvel is already open in another tab/.test(document.getElementById("elsewhere").innerText));
  check(await second.page.evaluate(() => !window.shellStarted && !(window.Module && Module.calledRun)),
    "the second tab started the game anyway");
  await store(first, "TOTAL SCORE", 52);  // hidden behind the second tab, the first still saves
  await savedToDisk(first);
  // Taking over: the first tab stops and says so; the second plays from the first one's progress.
  await second.page.click("#take-over");
  await started(second);
  check((await stored(second, "TOTAL SCORE")) === 52, `the second tab reads ${await stored(second, "TOTAL SCORE")}`);
  await store(second, "TOTAL COINS", 9);
  await savedToDisk(second);
  await first.page.bringToFront();
  await until(first, "the first tab does not say it stopped", () =>
    /now open in another tab/.test(document.getElementById("elsewhere").innerText));
  const stopped = await frames(first);
  await sleep(500);  // frames would run here, were the tab not stopped
  check((await frames(first)) === stopped, "the first tab goes on after the take-over");
  await first.page.keyboard.press("Escape");  // what the stopped tab is given goes nowhere
  await first.page.close();
  await second.page.close();
  const fresh = await open(browser);
  await started(fresh);
  check((await stored(fresh, "TOTAL SCORE")) === 52 && (await stored(fresh, "TOTAL COINS")) === 9,
    `a fresh tab reads ${await stored(fresh, "TOTAL SCORE")} and ${await stored(fresh, "TOTAL COINS")} coins`);
  await menu(fresh, ref);
});

test("a killed browser keeps a purchase and a banked run, 0.3, 1 and 3 s after them", async () => {
  const ref = reference(1280, 720);
  const shop = reference(1280, 720, ["878,360", "765,155"]);
  const arrow = centre(ref, byImage("GUI/arrow_button_unpressed_2.png"));
  const buy = centre(reference(1280, 720, ["878,360"]), byText("BUY"));
  const yes = centre(shop, (n) => n === lastByText(shop, "BUY"));
  const profile = mkdtempSync(join(tmpdir(), "quorvel-kill-profile-"));
  const outcomes = [];
  try {
    for (const what of ["a purchase", "a banked run"]) {
      for (const delay of [300, 1000, 3000]) {
        let browser = await launch({ profile });
        let game = await open(browser);
        await started(game);
        await skipLessons(game);
        await store(game, "TOTAL COINS", 1000);
        await store(game, "TOTAL SCORE", 0);
        await store(game, "IS HELICOPTER 2 PURCHASED", 0);
        await store(game, "CURRENT SELECTED", 0);
        await savedToDisk(game);
        let want;
        if (what === "a purchase") {
          await menu(game, ref);
          await click(game, arrow);
          await framesPass(game, 30);
          await click(game, buy);
          await framesPass(game, 30);
          await click(game, yes);
          await storedIs(game, "IS HELICOPTER 2 PURCHASED", 1, "the purchase never happened");
          want = { "TOTAL COINS": 0, "IS HELICOPTER 2 PURCHASED": 1 };
        } else {
          const score = await playToGameOver(game, ref, 5);
          await leaveResults(game, "TOTAL SCORE", score);
          want = { "TOTAL SCORE": score, "TOTAL COINS": await stored(game, "TOTAL COINS") };
        }
        await sleep(delay);
        process.kill(-browser.process().pid, "SIGKILL");
        await new Promise((r) => (browser.process().exitCode !== null ? r() : browser.process().once("exit", r)));
        browser = await launch({ profile });
        game = await open(browser);
        await started(game);
        const got = {};
        for (const key of Object.keys(want)) got[key] = await stored(game, key);
        const kept = Object.keys(want).every((k) => got[k] === want[k]);
        outcomes.push(`${what} ${delay} ms: ${kept ? "kept" : `lost (${JSON.stringify(got)})`}`);
        await browser.close();
      }
    }
  } finally {
    rmSync(profile, { recursive: true, force: true });
  }
  console.log(`     ${outcomes.join("; ")}`);
  check(outcomes.every((o) => o.endsWith("kept")), outcomes.filter((o) => !o.endsWith("kept")).join("; "));
});

test("an old save in localStorage moves to IndexedDB once", async (browser) => {
  // A save as earlier pages kept it: the store's file, base64 in localStorage.
  const first = await open(browser);
  await started(first);
  await store(first, "TOTAL SCORE", 77);
  await savedToDisk(first);
  const file = await first.page.evaluate(() => {
    const bytes = FS.readFile("/saved/progress.db");
    let binary = "";
    for (const b of bytes) binary += String.fromCharCode(b);
    return btoa(binary);
  });
  await first.page.close();
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument((text) => {
    if (!sessionStorage.getItem("seeded")) {
      localStorage.setItem("quorvel:/saved/progress.db", text);
      sessionStorage.setItem("seeded", "1");
    }
  }, file);
  const game = { page, errors: [], dpr: 1 };
  await page.goto(url);
  await started(game);
  check((await stored(game, "TOTAL SCORE")) === 77, `the old save reads ${await stored(game, "TOTAL SCORE")}`);
  await until(game, "the old copy stays in localStorage", () => localStorage.getItem("quorvel:/saved/progress.db") === null);
  await store(game, "TOTAL SCORE", 78);
  await savedToDisk(game);
  await page.reload();
  await started(game);
  check((await stored(game, "TOTAL SCORE")) === 78, `after a reload the save reads ${await stored(game, "TOTAL SCORE")}`);
  await context.close();
});

test("hiding the page or turning it upright during a run opens the pause; sound stops while hidden", async (browser) => {
  const ref = reference(1280, 720);
  for (const how of ["hidden", "upright"]) {
    const game = await open(browser, how === "upright" ? { width: 844, height: 390, dpr: 1, touch: true, mobile: true } : {});
    await started(game);
    await skipLessons(game);
    const layout = how === "upright" ? reference(844, 390) : ref;
    await game.page.mouse.click(10, 10);  // a gesture: the sound may start
    await until(game, "the sound never started", () => (window.SDL2 || Module.SDL2).audioContext.state === "running");
    await startRun(game, layout);
    const start = await stored(game, "START TIME");
    const away = Date.now();
    let other;
    if (how === "hidden") {
      other = await browser.newPage();
      await other.bringToFront();
      await until(game, "the page was not hidden", () => document.visibilityState === "hidden");
      check((await audioState(game)) === "suspended", `the sound plays on while hidden (${await audioState(game)})`);
      await sleep(3000);  // the time away, which must not count
      await game.page.bringToFront();
      await until(game, "the page was not shown", () => document.visibilityState === "visible");
      await until(game, "the sound did not come back", () => (window.SDL2 || Module.SDL2).audioContext.state === "running");
    } else {
      await game.page.setViewport({ width: 390, height: 844, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
      await until(game, "the page does not ask to turn", () => getComputedStyle(document.getElementById("turn")).display !== "none");
      await sleep(3000);
      await game.page.setViewport({ width: 844, height: 390, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
    }
    check(await standsStill(game), `${how}: the run went on, no pause`);
    const awaySeconds = (Date.now() - away) / 1000;
    await game.page.keyboard.press("Escape");  // resume
    await storedGrows(game, "CURRENT SCORE", `${how}: the run did not resume`);
    const moved = (await stored(game, "START TIME")) - start;
    check(moved >= Math.floor(awaySeconds) - 1, `${how}: START TIME moved ${moved} s for ${awaySeconds.toFixed(1)} s away`);
    check(game.errors.length === 0, `${how}: console errors: ${game.errors.join(" | ")}`);
    if (other) await other.close();
    await game.page.close();
  }
});

test("the canvas maps 1:1 onto the screen's pixels at fractional pixel ratios", async (browser) => {
  for (const [width, height, dpr] of [[915, 412, 2.625], [1366, 768, 1.5], [844, 390, 3]]) {
    const game = await open(browser, { width, height, dpr, touch: true, mobile: true });
    await started(game);
    // The canvas covers the window from its corner: its device box is its CSS box times the
    // ratio with the edges rounded to whole device pixels.
    const [canvas, box] = await game.page.evaluate(() => {
      const c = document.getElementById("canvas"), r = c.getBoundingClientRect();
      return [[c.width, c.height], [Math.round(r.width * devicePixelRatio), Math.round(r.height * devicePixelRatio)]];
    });
    check(canvas[0] === box[0] && canvas[1] === box[1],
      `${width}x${height} at ${dpr}: the canvas is ${canvas} over ${box} device pixels`);
    await menu(game, reference(canvas[0], canvas[1]));  // and the picture fills it as on the desktop
    await game.page.close();
  }
});

test("the first visit downloads the game once, a later one revalidates it", async (browser) => {
  const begin = server.sent.length;  // the server is shared with the tests before this one
  const game = await open(browser);
  await started(game);
  await game.page.evaluate(() => navigator.serviceWorker.ready);
  await until(game, "the offline copy has no quorvel.wasm", () => caches.keys().then((keys) =>
    Promise.all(keys.map((k) => caches.open(k).then((c) => c.keys())))).then((lists) =>
    lists.flat().some((r) => new URL(r.url).pathname.endsWith("/quorvel.wasm"))), [], 20000);
  const big = (from) => server.sent.slice(from).filter((s) => /quorvel\.(wasm|data)$/.test(s.path) && s.status === 200);
  const first = big(begin).map((s) => s.path).sort();
  check(first.join() === "/quorvel.data,/quorvel.wasm", `the first visit sent ${first.join(", ")}`);
  const since = server.sent.length;
  const firstBytes = server.sent.slice(begin).reduce((sum, s) => sum + s.bytes, 0);
  await game.page.reload();
  await started(game);
  const bytes = server.sent.slice(since).reduce((sum, s) => sum + s.bytes, 0);
  console.log(`     first visit ${(firstBytes / 1048576).toFixed(2)} MB in ${since - begin} responses, the next ${bytes} bytes in ${server.sent.length - since}`);
  check(big(since).length === 0 && bytes < 200000,
    `the second visit sent ${bytes} bytes: ${server.sent.slice(since).map((s) => `${s.path} ${s.status}`).join(", ")}`);
  check(game.errors.length === 0, `console errors: ${game.errors.join(" | ")}`);
});

test("the manifest names the app, its any and maskable icons (the picture inside the safe circle) and a screenshot", async (browser) => {
  const game = await open(browser);
  await started(game);
  const { errors, data } = await game.cdp.send("Page.getAppManifest");
  check(errors.length === 0, `manifest errors: ${JSON.stringify(errors)}`);
  const manifest = JSON.parse(data);
  check(manifest.id, "the manifest has no id");
  const icons = (purpose) => manifest.icons.filter((i) => (i.purpose || "any").split(" ").includes(purpose));
  check(icons("any").length > 0 && icons("maskable").length > 0, `icons: ${JSON.stringify(manifest.icons)}`);
  check(!manifest.icons.some((i) => /any/.test(i.purpose) && /maskable/.test(i.purpose)),
    "an icon is both any and maskable: one picture cannot suit both");
  for (const icon of icons("maskable")) {
    const img = decodePng(readFileSync(join(webBuild, icon.src)));
    // Outside the circle of radius 40 % only the sky's gradient, whose rows are one colour.
    let outside = 0;
    for (let y = 0; y < img.height; ++y) {
      const sky = (y * img.width) * 4;
      for (let x = 0; x < img.width; ++x) {
        const dx = x + 0.5 - img.width / 2, dy = y + 0.5 - img.height / 2;
        if (Math.hypot(dx, dy) <= 0.4 * img.width) continue;
        const at = (y * img.width + x) * 4;
        if ([0, 1, 2].some((c) => Math.abs(img.rgba[at + c] - img.rgba[sky + c]) > 12)) ++outside;
      }
    }
    check(outside === 0, `${icon.src}: ${outside} pixels of the picture lie outside the safe circle`);
  }
  check(manifest.screenshots && manifest.screenshots.length > 0, "the manifest has no screenshots");
  for (const shot of manifest.screenshots) {
    const png = readFileSync(join(webBuild, shot.src));  // its header's width and height
    const size = `${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`;
    check(size === shot.sizes, `${shot.src} is ${size}, not ${shot.sizes}`);
  }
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
