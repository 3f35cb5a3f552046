// The main menu as the desktop build draws it (tests/web/menu_reference.cpp), and the comparison
// of a page's screenshot with it.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { decodePng, meanColor } from "./png.mjs";

// The desktop's menu at width x height after the given taps ("X,Y"), cached in `cache`; with
// `store`, the store's file is that path.
export function desktopMenu(cache, desktopBuild, scratch, width, height, taps = [], store = "") {
  const references = cache;
  const key = `${width}x${height} ${taps.join(" ")} ${store}`;
  if (!references.has(key)) {
    const png = join(scratch, `ref-${references.size}.png`), json = join(scratch, `ref-${references.size}.json`);
    execFileSync(join(desktopBuild, "web_menu_reference"), [png, json, String(width), String(height), ...taps], {
      env: { ...process.env, SDL_VIDEODRIVER: "offscreen", SDL_AUDIODRIVER: "dummy", QUORVEL_REFERENCE_STORE: store }, stdio: ["ignore", "ignore", "pipe"],
    });
    references.set(key, { image: decodePng(readFileSync(png)), ...JSON.parse(readFileSync(json, "utf8")) });
  }
  return references.get(key);
}
// The opaque things on the menu (buttons, the coin, the texts on their boards): their inner part
// must have the desktop's colour at the desktop's place, within a tolerance for smoothing.
export function layoutDifferences(shot, ref) {
  const items = ref.nodes.filter((n) =>
    (n.type === "sprite" && (n.image.startsWith("GUI/") || n.image === "ITEMS/coin_1.png")) ||
    (n.type === "label" && (n.text === "HIGH SCORE:" || n.text.startsWith("NO SAVING"))));
  const sx = shot.width / ref.width, sy = shot.height / ref.height;
  const out = [];
  for (const n of items) {
    const l = n.left + n.width * 0.25, t = n.top + n.height * 0.25, w = n.width * 0.5, h = n.height * 0.5;
    const want = meanColor(ref.image, l, t, w, h);
    const got = meanColor(shot, l * sx, t * sy, w * sx, h * sy);
    const worst = Math.max(...want.map((v, i) => Math.abs(v - got[i])));
    if (worst > 30) out.push(`${n.image || n.text} at ${Math.round(n.left)},${Math.round(n.top)}: ` +
      `desktop ${want.map(Math.round)} page ${got.map(Math.round)}`);
  }
  return { items: items.length, out };
}
