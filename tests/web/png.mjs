// Decodes the PNGs the tests compare (8-bit greyscale, RGB or RGBA, not interlaced: what Chromium's
// screenshots and SDL_image write) into RGBA rows.
import { inflateSync } from "node:zlib";

export function decodePng(buffer) {
  const sig = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (!sig.every((b, i) => buffer[i] === b)) throw new Error("not a PNG");
  let at = 8, width = 0, height = 0, colorType = 0, depth = 0, interlace = 0;
  const idat = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString("latin1", at + 4, at + 8);
    const data = buffer.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      depth = data[8];
      colorType = data[9];
      interlace = data[12];
    } else if (type === "IDAT") {
      idat.push(data);
    } else if (type === "IEND") {
      break;
    }
    at += 12 + length;
  }
  const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[colorType];
  if (depth !== 8 || !channels || interlace) throw new Error(`unsupported PNG (depth ${depth}, type ${colorType})`);
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    const prev = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? out[x - channels] : 0;
      const b = prev[x];
      const c = x >= channels ? prev[x - channels] : 0;
      let v = src[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[x] = v & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    const s = rows.subarray(i * channels, (i + 1) * channels);
    const grey = channels <= 2;
    rgba[i * 4] = s[0];
    rgba[i * 4 + 1] = grey ? s[0] : s[1];
    rgba[i * 4 + 2] = grey ? s[0] : s[2];
    rgba[i * 4 + 3] = channels === 4 ? s[3] : channels === 2 ? s[1] : 255;
  }
  return { width, height, rgba };
}

// Mean colour of a rectangle (pixels, clipped to the image).
export function meanColor(img, left, top, w, h) {
  const x0 = Math.max(0, Math.round(left)), y0 = Math.max(0, Math.round(top));
  const x1 = Math.min(img.width, Math.round(left + w)), y1 = Math.min(img.height, Math.round(top + h));
  let r = 0, g = 0, b = 0, n = 0;
  for (let y = y0; y < y1; ++y)
    for (let x = x0; x < x1; ++x) {
      const i = (y * img.width + x) * 4;
      r += img.rgba[i]; g += img.rgba[i + 1]; b += img.rgba[i + 2]; ++n;
    }
  return n ? [r / n, g / n, b / n] : [0, 0, 0];
}

// Pixels in a rectangle for which test(r, g, b) holds; returns their count and mean position.
export function findPixels(img, left, top, w, h, test) {
  let n = 0, sx = 0, sy = 0, minY = Infinity;
  for (let y = Math.max(0, top); y < Math.min(img.height, top + h); ++y)
    for (let x = Math.max(0, left); x < Math.min(img.width, left + w); ++x) {
      const i = (y * img.width + x) * 4;
      if (test(img.rgba[i], img.rgba[i + 1], img.rgba[i + 2])) { ++n; sx += x; sy += y; minY = Math.min(minY, y); }
    }
  return { count: n, x: n ? sx / n : NaN, y: n ? sy / n : NaN, top: minY };
}
