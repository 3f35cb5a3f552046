// Starts Debian's Chromium headless for the page tests and the benchmark: software GL
// (SwiftShader through ANGLE), no sandbox only when running as root (CI), a fresh profile.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";

export const CHROMIUM = process.env.CHROMIUM || "/usr/bin/chromium";

export async function launch({ extraArgs = [], profile } = {}) {
  const userDataDir = profile || mkdtempSync(join(tmpdir(), "quorvel-chromium-"));
  const args = [
    "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-first-run",
    "--no-default-browser-check", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--disable-quic", "--disable-features=Translate,MediaRouter",
    "--autoplay-policy=user-gesture-required", "--mute-audio",
    `--user-data-dir=${userDataDir}`, ...extraArgs,
  ];
  if (typeof process.getuid === "function" && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args, userDataDir,
    defaultViewport: null, protocolTimeout: 120000 });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close().catch(() => {});
    if (!profile) rmSync(userDataDir, { recursive: true, force: true });
  };
  browser.userDataDir = userDataDir;
  return browser;
}
