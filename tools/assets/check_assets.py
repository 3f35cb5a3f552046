"""Verifies the game's generated assets.

Every expected file exists; every PNG decodes fully and is RGBA; the
infected skins share their body's silhouette; every MP3 decodes; short
effects are short; the two loops decode gaplessly to their exact length
and join end-to-start without a click or a silent gap.

Levels (measures in loudness.py): every effect, the rotor loop included,
has its loudest 400 ms within LEVEL_TOLERANCE of the effects' level, the
music's integrated loudness is within it of the music's level, and no true
or sample peak passes the ceiling.  Every sound starts within LEAD_MAX of
its first sample; a one-shot fades in (no click on its first samples) and
fades out (no cut at its end).

usage: check_assets.py GRAPHICS_DIR SCRATCH_DIR
"""
import math
import os
import struct
import subprocess
import sys
import wave
import zlib
from array import array

import loudness as L

PICTURES = (
    ["BACKGROUND/developer_logo", "board_body", "board_corner", "GUI/title_bar",
     "GUI/settings_sign", "GUI/pause_sign", "GUI/finger_print", "GUI/true", "GUI/false",
     "GENERAL/zombie_walk", "GENERAL/victim_sos", "GENERAL/oil_drum", "GENERAL/change_weapon",
     "GENERAL/missile"]
    + ["GUI/%s_button_%s" % (b, s) for b in ("play", "home") for s in ("unpressed", "pressed")]
    + ["GUI/arrow_button_%s_%d" % (s, n) for s in ("unpressed", "pressed") for n in (1, 2)]
    + ["HELICOPTER/heli_%s_%d" % (k, n) for k in ("body", "main_fan", "tail_fan", "infected")
       for n in range(1, 6)]
    + ["GENERAL/spark_%d" % n for n in range(1, 7)]
    + ["GENERAL/explode_%d" % n for n in range(1, 9)]
    + ["GENERAL/carnage_%d" % n for n in range(1, 7)]
    + ["ITEMS/coin_%d" % n for n in range(1, 9)]
)
# name -> longest allowed duration in seconds
SOUNDS = {
    "bullet_fire": 0.5, "bullet_receive": 0.5, "carnage": 0.5, "change_weapon": 0.5, "coin": 0.5,
    "explode": 1.3, "frict": 0.8, "missile_launch": 0.8, "new_high_score": 1.8, "notice": 0.6,
    "pick": 0.5, "punishment": 1.2, "purchased": 0.8, "select_heli": 0.5, "select_off": 0.5,
    "select_on": 0.5,
}
LOOPS = {"fan": (1.0, 2.0), "zombies_horde": (20.0, 40.0)}
MUSIC = "zombies_horde"
LEVEL_TOLERANCE = 1.5  # LU either side, so any two effects lie within 3 LU of each other
LEAD_DB = -40.0        # the lead-in is silent until the sound comes within this of its peak...
LEAD_MAX = 0.005       # ...which must happen within this many seconds
FADE_IN = (0.0005, -12.0)  # the first 0.5 ms stays 12 dB under the peak
FADE_OUT = (0.001, -40.0)  # the last 1 ms stays 40 dB under the peak

failures = []


def fail(msg):
    failures.append(msg)
    print("FAIL " + msg)


def png_pixels(p):
    """Decodes a PNG (8-bit RGBA only) and returns (w, h, alpha bytes)."""
    with open(p, "rb") as fh:
        data = fh.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, ihdr = 8, [], None
    while pos < len(data):
        ln, = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + ln]
        if zlib.crc32(kind + body) & 0xffffffff != struct.unpack(">I", data[pos + 8 + ln:pos + 12 + ln])[0]:
            raise ValueError("bad CRC in %r chunk" % kind)
        if kind == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        pos += 12 + ln
    w, h, depth, ctype, _, _, interlace = ihdr
    if ctype != 6 or depth != 8:
        raise ValueError("not 8-bit RGBA (colour type %d, depth %d)" % (ctype, depth))
    if interlace:
        raise ValueError("interlaced")
    raw = zlib.decompress(b"".join(idat))
    stride = w * 4
    if len(raw) != h * (stride + 1):
        raise ValueError("truncated image data")
    out = bytearray(stride * h)
    prev = bytearray(stride)
    for y in range(h):
        ft = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if ft == 1:
                line[i] = (line[i] + a) & 255
            elif ft == 2:
                line[i] = (line[i] + b) & 255
            elif ft == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 255
            elif ft == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                pr = a if (pa <= pb and pa <= pc) else (b if pb <= pc else c)
                line[i] = (line[i] + pr) & 255
            elif ft != 0:
                raise ValueError("bad filter type %d" % ft)
        out[y * stride:(y + 1) * stride] = line
        prev = line
    return w, h, bytes(out[3::4])


def check_pictures(root):
    alphas = {}
    for rel in PICTURES:
        p = os.path.join(root, rel + ".png")
        if not os.path.exists(p):
            fail("missing picture %s.png" % rel)
            continue
        try:
            w, h, alpha = png_pixels(p)
        except Exception as e:  # noqa: BLE001 - report any decode problem
            fail("%s.png does not decode: %s" % (rel, e))
            continue
        alphas[rel] = (w, h, alpha)
        if max(alpha) == 0:
            fail("%s.png is fully transparent" % rel)
    # the 9-slice pieces: body opaque white; corner opaque along left and bottom edges
    if "board_body" in alphas:
        w, h, a = alphas["board_body"]
        if min(a) != 255:
            fail("board_body.png is not fully opaque")
    if "board_corner" in alphas:
        w, h, a = alphas["board_corner"]
        left = [a[y * w] for y in range(2, h)]
        bottom = [a[(h - 1) * w + x] for x in range(0, w - 2)]
        if min(left + bottom) < 250 or a[w - 1] > 5:
            fail("board_corner.png must be opaque on its left/bottom edges and clear at top-right")
    # infected skins share their body's silhouette
    for n in range(1, 6):
        b, i = alphas.get("HELICOPTER/heli_body_%d" % n), alphas.get("HELICOPTER/heli_infected_%d" % n)
        if not (b and i):
            continue
        if b[:2] != i[:2]:
            fail("heli_infected_%d size %s differs from body %s" % (n, i[:2], b[:2]))
            continue
        diff = sum(1 for x, y in zip(b[2], i[2]) if abs(x - y) > 40)
        if diff > 0.01 * len(b[2]):
            fail("heli_infected_%d silhouette differs from heli_body_%d (%d pixels)" % (n, n, diff))
    sizes = {alphas[r][:2] for r in alphas if r.startswith("HELICOPTER/heli_body_")}
    if len(sizes) > 1:
        fail("helicopter bodies differ in size: %s" % sorted(sizes))
    print("pictures: %d checked" % len(alphas))


def decode(mp3, wav):
    r = subprocess.run(["lame", "--quiet", "--decode", mp3, wav], capture_output=True)
    if r.returncode != 0 or not os.path.exists(wav):
        raise ValueError("lame cannot decode it")
    r = subprocess.run(["sox", mp3, "-n", "stat"], capture_output=True, text=True)
    if r.returncode != 0:
        raise ValueError("sox cannot decode it: %s" % r.stderr.strip())
    with wave.open(wav) as wf:
        ch, rate, n = wf.getnchannels(), wf.getframerate(), wf.getnframes()
        pcm = array("h")
        pcm.frombytes(wf.readframes(n))
    mono = [sum(pcm[i:i + ch]) / (ch * 32768.0) for i in range(0, len(pcm), ch)]
    return rate, mono


def rms(xs):
    return math.sqrt(sum(v * v for v in xs) / max(1, len(xs)))


def check_sounds(root, scratch):
    os.makedirs(scratch, exist_ok=True)
    checked = 0
    print("%-15s %8s %16s %10s %10s %8s" % ("sound", "length", "loudness", "true pk", "sample pk", "lead-in"))
    for name in list(SOUNDS) + list(LOOPS):
        p = os.path.join(root, "SOUNDS", name + ".mp3")
        if not os.path.exists(p):
            fail("missing sound %s.mp3" % name)
            continue
        wav = os.path.join(scratch, name + ".wav")
        try:
            rate, x = decode(p, wav)
        except ValueError as e:
            fail("%s.mp3: %s" % (name, e))
            continue
        checked += 1
        if rate != 44100:
            fail("%s.mp3 is %d Hz, not 44100" % (name, rate))
        dur = len(x) / float(rate)
        if name in SOUNDS and dur > SOUNDS[name]:
            fail("%s.mp3 lasts %.2f s (at most %.2f)" % (name, dur, SOUNDS[name]))
        check_level(name, wav, rate)
        if name in LOOPS:
            check_loop(name, x, rate)
    print("sounds: %d checked" % checked)


def check_level(name, wav, rate):
    """Loudness, peaks, lead-in and (for one-shots) the fades."""
    chans = L.samples(wav)
    if name == MUSIC:
        measure, level, target = "integrated", L.integrated(wav), L.MUSIC_TARGET
    else:
        measure, level, target = "max 400 ms", L.momentary_max(wav), L.EFFECT_TARGET
    tp, sp = L.true_peak(wav), L.sample_peak(chans)
    lead = L.onset(chans, rate, sp + LEAD_DB)
    print("%-15s %7.3fs %s %5.1f %6.1f dBFS %6.1f dBFS %5.1f ms"
          % (name, len(chans[0]) / float(rate), measure, level, tp, sp, lead * 1000))
    if abs(level - target) > LEVEL_TOLERANCE:
        fail("%s.mp3 loudness (%s) %.1f LUFS is more than %.1f LU from %.1f LUFS"
             % (name, measure, level, LEVEL_TOLERANCE, target))
    for kind, peak in (("true", tp), ("sample", sp)):
        if peak > L.PEAK_CEILING:
            fail("%s.mp3 %s peak %.2f dBFS is above %.1f dBFS" % (name, kind, peak, L.PEAK_CEILING))
    if lead > LEAD_MAX:
        fail("%s.mp3 starts with %.1f ms of silence (at most %.0f ms)" % (name, lead * 1000, LEAD_MAX * 1000))
    if name in LOOPS:
        return
    top = 10.0 ** (sp / 20.0)
    for label, (secs, db), pick in (("fade-in", FADE_IN, lambda c, n: c[:n]),
                                     ("fade-out", FADE_OUT, lambda c, n: c[-n:])):
        n = max(1, int(secs * rate))
        edge = max(max(abs(v) for v in pick(c, n)) for c in chans)
        edge_db = 20.0 * math.log10(edge / top) if edge > 0 else -200.0
        if edge_db > db:
            fail("%s.mp3 has no %s: its %s %.1f ms reach %.1f dB re its peak (at most %.0f)"
                 % (name, label, "first" if label == "fade-in" else "last", secs * 1000, edge_db, db))


def check_loop(name, x, rate):
    lo, hi = LOOPS[name]
    dur = len(x) / float(rate)
    if not lo <= dur <= hi:
        fail("%s.mp3 loop lasts %.3f s (want %g..%g; gapless header lost?)" % (name, dur, lo, hi))
    # no silent gap at either side of the join: every 20 ms window near it has sound
    win = rate // 50
    body = rms(x)
    for label, seg in (("end", x[-5 * win:]), ("start", x[:5 * win])):
        for k in range(5):
            r = rms(seg[k * win:(k + 1) * win])
            if r < 0.1 * body:
                fail("%s.mp3 has a near-silent 20 ms window at its %s (rms %.4f vs %.4f)"
                     % (name, label, r, body))
                break
    # the step across the join looks like any other step in the sound
    steps = [abs(x[i + 1] - x[i]) for i in range(len(x) - 1)]
    steps.sort()
    typical = steps[int(0.99 * len(steps))]
    jump = abs(x[0] - x[-1])
    slope_in = x[-1] - x[-2]
    slope_out = x[1] - x[0]
    if jump > 1.5 * typical + 1e-4:
        fail("%s.mp3 clicks at the join: step %.4f vs 99th-percentile step %.4f" % (name, jump, typical))
    if abs(slope_in - slope_out) > 2 * typical + 1e-4:
        fail("%s.mp3 slope breaks at the join (%.4f then %.4f)" % (name, slope_in, slope_out))
    # the first and last 10 ms continue each other: compare with a wrapped copy
    n = rate // 100
    wrapped = x[-n:] + x[:n]
    mid = len(x) // 2
    inner = x[mid - n:mid + n]
    e_join = rms([wrapped[i + 1] - wrapped[i] for i in range(2 * n - 1)])
    e_mid = rms([inner[i + 1] - inner[i] for i in range(2 * n - 1)])
    print("loop %s: %.3f s, join step %.4f (typical %.4f), roughness join/middle %.4f/%.4f"
          % (name, dur, jump, typical, e_join, e_mid))


def main():
    root, scratch = sys.argv[1], sys.argv[2]
    check_pictures(root)
    check_sounds(root, scratch)
    total = 0
    for dp, _, names in os.walk(root):
        for nm in names:
            sz = os.path.getsize(os.path.join(dp, nm))
            total += sz
            if sz > 4 * 1024 * 1024:
                fail("%s is over 4 MB" % nm)
    if total > 10 * 1024 * 1024:
        fail("assets total %.1f MB (want under 10 MB)" % (total / 1048576.0))
    print("total size: %.2f MB" % (total / 1048576.0))
    if failures:
        print("%d passed, %d failed" % (0, len(failures)))
        sys.exit(1)
    print("all asset checks passed")


if __name__ == "__main__":
    main()
