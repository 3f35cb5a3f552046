"""Ground actors, pick-ups and effects (GENERAL/ and ITEMS/)."""
import math
import random
from svgkit import (Doc, INK, f, path, circle, ellipse, rect, rrect_d, circle_d, ellipse_d, poly,
                    star_d, shaded, clip_group, stroke_line)

# ---------------------------------------------------------------- people ---
SKIN_Z, SKIN_ZL, SKIN_ZD = "#8fd14f", "#bdf07a", "#5e9a33"


def limb(d, colour, width, ink_w=4.0):
    return stroke_line(d, colour, width, ink_w=ink_w)


def zombie(doc):
    """Shambling to the left, arms stretched out towards the helicopter."""
    out = []
    shirt, shirt_d, shirt_l = "#6a5a9c", "#4a3f73", "#8b7bc0"
    pants, pants_d = "#8a5e3a", "#5f3f27"
    # back arm (further from us) and back leg, darker
    out.append(limb("M40,43 L24,40 L10,35", SKIN_ZD, 8))
    out.append(path("M9,33 L4,30 M9,36 L4,36", stroke=INK, stroke_width="2.4", stroke_linecap="round"))
    out.append(limb("M38,72 L46,88 L44,102", pants_d, 10))
    out.append(stroke_line("M44,103 L36,103", "#3a3140", 7, ink_w=4))
    # front leg striding forward (to the left)
    out.append(limb("M34,72 L24,86 L20,101", pants, 11))
    out.append(stroke_line("M21,103 L11,103", "#3a3140", 7.5, ink_w=4))
    # torso, hunched forward, torn shirt
    torso = ("M28,42 C30,36 38,34 46,36 C52,38 54,46 52,56 L50,74 "
             "L44,70 L40,76 L34,71 L27,75 C26,64 25,52 28,42 Z")
    out.append(shaded(doc, torso, shirt, shirt_l, shirt_d, s=5, h=3, w=4,
                      extra=path("M36,50 L42,56 L38,62", fill="none", stroke=INK,
                                 stroke_width="2", opacity="0.5") +
                      ellipse(46, 60, 3, 4, fill=SKIN_Z)))
    # head: tilted forward, glowing eye, open jaw
    head = ("M22,26 C20,16 26,8 36,8 C46,8 50,16 49,25 C48,32 44,36 38,37 "
            "L32,39 C27,39 23,34 22,26 Z")
    out.append(shaded(doc, head, SKIN_Z, SKIN_ZL, SKIN_ZD, s=5, h=3, w=4,
                      extra=(path("M30,10 C36,6 44,8 48,14 L44,16 C40,12 34,12 30,10 Z",
                                  fill="#4f3a5a") +
                             ellipse(42, 18, 4, 3, fill=SKIN_ZD, opacity="0.6"))))
    out.append(ellipse(29.5, 21, 4.2, 4.4, fill="#fff6d6", stroke=INK, stroke_width="2"))
    out.append(circle(28.3, 21.3, 2, fill="#ff3b2f"))
    out.append(path("M23,30 L30,32 L31,36 L25,35 Z", fill="#5a1e2a", stroke=INK,
                    stroke_width="2", stroke_linejoin="round"))
    out.append(path("M25,31 L26,33 M28,31.5 L28.5,33.5", stroke="#fff6d6", stroke_width="1.4"))
    # front arm reaching out, fingers
    out.append(limb("M42,47 L26,54 L10,56", SKIN_Z, 9))
    out.append(path("M34,47 L40,45 L44,49 L38,54 Z", fill=shirt, stroke=INK, stroke_width="2.5",
                    stroke_linejoin="round"))
    out.append(path("M8,53 L3,51 M8,56 L3,57 M9,59 L5,62", stroke=INK, stroke_width="2.6",
                    stroke_linecap="round"))
    return "\n".join(out)


def victim(doc):
    """A survivor facing us, waving both arms."""
    out = []
    shirt, shirt_l, shirt_d = "#ff9a1f", "#ffc766", "#d8680f"
    jeans, jeans_d = "#3b6fd6", "#274ea0"
    skin, skin_l, skin_d = "#f6c79a", "#ffe2c4", "#d99a6c"
    # arms up in a V, hands open
    out.append(limb("M26,46 L15,32 L10,14", skin, 7.5))
    out.append(limb("M46,46 L57,32 L62,14", skin, 7.5))
    out.append(limb("M26,46 L18,36", shirt, 9.5))
    out.append(limb("M46,46 L54,36", shirt, 9.5))
    for hx, s in ((10, -1), (62, 1)):
        out.append(shaded(doc, circle_d(hx, 11, 5.2), skin, skin_l, skin_d, s=2, h=1.5, w=3.5))
        out.append(path("M%s,8 L%s,2 M%s,7 L%s,2 M%s,8 L%s,3" % tuple(map(f, (
            hx - 3, hx - 4, hx, hx, hx + 3, hx + 4))), stroke=INK, stroke_width="2.2",
            stroke_linecap="round"))
    # legs and shoes
    out.append(limb("M30,74 L28,101", jeans, 10))
    out.append(limb("M42,74 L44,101", jeans_d, 10))
    out.append(stroke_line("M22,103 L30,103", "#e9473d", 7, ink_w=4))
    out.append(stroke_line("M42,103 L50,103", "#e9473d", 7, ink_w=4))
    # body with a white stripe across the shirt
    torso = "M24,46 C24,40 28,38 36,38 C44,38 48,40 48,46 L48,70 Q48,77 42,77 L30,77 Q24,77 24,70 Z"
    out.append(shaded(doc, rrect_d(24, 64, 24, 14, 5), jeans, None, jeans_d, s=3, h=0, w=4))
    out.append(shaded(doc, torso.replace("L48,70 Q48,77 42,77 L30,77 Q24,77 24,70",
                                         "L48,66 L24,66"), shirt, shirt_l, shirt_d, s=4, h=3, w=4,
                      extra=rect(20, 52, 40, 5, fill="#ffffff", opacity="0.9")))
    # head with hair, shouting mouth
    out.append(shaded(doc, circle_d(36, 24, 13), skin, skin_l, skin_d, s=4, h=2.5, w=4,
                      extra=path("M20,22 C20,8 52,6 52,22 C46,16 40,14 34,17 C28,14 24,18 20,22 Z",
                                 fill="#6b3f23")))
    out.append(path("M22,20 C22,8 50,6 50,20", fill="none", stroke=INK, stroke_width="0"))
    for ex in (31, 41):
        out.append(circle(ex, 24, 2, fill=INK))
    out.append(ellipse(36, 31, 3.4, 3.2, fill="#8a2a2a", stroke=INK, stroke_width="1.8"))
    return "\n".join(out)


# ----------------------------------------------------------- props -------
def oil_drum(doc):
    out = []
    red, red_l, red_d = "#e8352c", "#ff7a5e", "#a81e22"
    bodyd = ("M6,12 Q6,6 12,6 L48,6 Q54,6 54,12 L55,72 Q55,78 48,78 L12,78 Q5,78 5,72 Z")
    hazard = ("M30,24 L46,52 L14,52 Z")
    extra = (
        # side shading columns for a round look
        rect(0, 0, 14, 90, fill=red_l, opacity="0.35") + rect(44, 0, 16, 90, fill=red_d, opacity="0.5") +
        rect(0, 28 - 3, 60, 6, fill=red_d) + rect(0, 28 - 3, 60, 2, fill=red_l, opacity="0.7") +
        rect(0, 60 - 3, 60, 6, fill=red_d) + rect(0, 60 - 3, 60, 2, fill=red_l, opacity="0.7"))
    out.append(shaded(doc, bodyd, red, red_l, red_d, s=4, h=3, w=4.5, extra=extra))
    # the lid
    out.append(shaded(doc, rrect_d(4, 3, 52, 10, 5), red, red_l, red_d, s=3, h=2, w=4.5))
    out.append(ellipse(41, 8, 4, 2, fill=red_d, stroke=INK, stroke_width="1.6"))
    # hazard triangle with a flame
    out.append(path("M30,30 L47,60 L13,60 Z", fill="#ffd23f", stroke=INK, stroke_width="3.5",
                    stroke_linejoin="round"))
    out.append(path("M30,38 C36,44 38,49 36,54 C35,57 32,58 30,58 C27,58 24,56 24,52 "
                    "C24,48 27,47 27,43 C29,45 29,47 30,48 C31,45 31,42 30,38 Z",
                    fill=INK))
    return "\n".join(out)


def weapon_crate(doc):
    out = []
    wood, wood_l, wood_d = "#d08b45", "#f0b26d", "#9c5a26"
    box = rrect_d(5, 8, 62, 58, 6)
    planks = "".join(rect(0, y, 80, 2.5, fill=wood_d, opacity="0.7") for y in (22, 37, 52))
    out.append(shaded(doc, box, wood, wood_l, wood_d, s=5, h=3, w=4.5, extra=planks))
    # metal corner brackets
    for x, y, sx, sy in ((5, 8, 1, 1), (67, 8, -1, 1), (5, 66, 1, -1), (67, 66, -1, -1)):
        d = "M%s,%s L%s,%s L%s,%s L%s,%s L%s,%s L%s,%s Z" % tuple(map(f, (
            x, y, x + 16 * sx, y, x + 16 * sx, y + 6 * sy, x + 6 * sx, y + 6 * sy,
            x + 6 * sx, y + 16 * sy, x, y + 16 * sy)))
        out.append(path(d, fill="#8c95a8", stroke=INK, stroke_width="3", stroke_linejoin="round"))
        out.append(circle(x + 3.2 * sx, y + 3.2 * sy, 1.4, fill=INK))
    # emblem: yellow disc with a missile
    out.append(shaded(doc, circle_d(36, 37, 17), "#ffd23f", "#fff1a0", "#e0a21a", s=3, h=2, w=3.5))
    out.append(missile_shape(doc, 23, 33, 24, 8, rot=-35, cx=36, cy=37, ink_w=2.4, flame=True))
    return "\n".join(out)


def missile_shape(doc, x, y, length, hgt, rot=0, cx=0, cy=0, ink_w=3.0, flame=False):
    """A missile pointing right (nose at x + length)."""
    body, body_l, body_d = "#f2f4f8", "#ffffff", "#b6bfcf"
    red, red_d = "#e9473d", "#a9262a"
    out = []
    fin = hgt * 0.55
    g = '<g transform="rotate(%s %s %s)">' % (f(rot), f(cx), f(cy))
    out.append(g)
    if flame:
        fl = ("M%s,%s Q%s,%s %s,%s Q%s,%s %s,%s Z" % tuple(map(f, (
            x + 2, y + hgt * 0.2, x - hgt * 0.6, y + hgt * 0.2, x - hgt * 1.25, y + hgt / 2,
            x - hgt * 0.6, y + hgt * 0.8, x + 2, y + hgt * 0.8))))
        out.append(path(fl, fill="#ff8a1f", stroke=INK, stroke_width=f(ink_w * 0.8),
                        stroke_linejoin="round"))
        out.append(path(fl, fill="#ffe066", transform="translate(%s,%s) scale(0.55) translate(%s,%s)"
                        % (f(x), f(y + hgt / 2), f(-x), f(-(y + hgt / 2)))))
    # tail fins top and bottom
    out.append(path(poly([(x, y - fin + hgt * 0.15), (x + hgt * 0.8, y - fin + hgt * 0.15),
                          (x + hgt * 1.8, y + hgt * 0.2), (x, y + hgt * 0.2)]), fill=red,
                    stroke=INK, stroke_width=f(ink_w), stroke_linejoin="round"))
    out.append(path(poly([(x, y + hgt + fin - hgt * 0.15), (x + hgt * 0.8, y + hgt + fin - hgt * 0.15),
                          (x + hgt * 1.8, y + hgt * 0.8), (x, y + hgt * 0.8)]), fill=red_d,
                    stroke=INK, stroke_width=f(ink_w), stroke_linejoin="round"))
    nose0 = x + length - hgt * 1.2
    d = ("M%s,%s L%s,%s Q%s,%s %s,%s Q%s,%s %s,%s L%s,%s Z" % tuple(map(f, (
        x, y, nose0, y, x + length - hgt * 0.25, y, x + length, y + hgt / 2,
        x + length - hgt * 0.25, y + hgt, nose0, y + hgt, x, y + hgt))))
    band = (rect(nose0, y - 5, length, hgt + 10, fill=red) +
            rect(x + length * 0.32, y - 5, hgt * 0.35, hgt + 10, fill=red))
    out.append(shaded(doc, d, body, body_l, body_d, s=hgt * 0.3, h=hgt * 0.18, w=ink_w, extra=band))
    out.append("</g>")
    return "\n".join(out)


# ---------------------------------------------------------- effects ------
def spark(doc, k):
    """White burst, frame k of 6: grows, then splits into flying flecks."""
    c = 32
    rnd = random.Random(77)
    n = 10
    out = []
    grow = [0.35, 0.65, 1.0, 1.0, 0.95, 0.9][k]
    inner = [0.0, 0.0, 0.05, 0.35, 0.6, 0.82][k]
    width = [7, 7, 6.5, 5, 3.6, 2.6][k]
    for i in range(n):
        a = 2 * math.pi * i / n + rnd.uniform(-0.2, 0.2)
        rl = 29 * (0.75 + 0.25 * (i % 2)) * grow
        r0 = rl * inner
        # each ray is a slim kite
        w = width * (1.0 if i % 2 == 0 else 0.8)
        ca, sa = math.cos(a), math.sin(a)
        px, py = -sa, ca
        mid = r0 + (rl - r0) * 0.35
        pts = [(c + ca * r0, c + sa * r0), (c + ca * mid + px * w / 2, c + sa * mid + py * w / 2),
               (c + ca * rl, c + sa * rl), (c + ca * mid - px * w / 2, c + sa * mid - py * w / 2)]
        if k >= 5:
            out.append(circle(c + ca * rl * 0.92, c + sa * rl * 0.92, w * 0.55, fill="#ffffff"))
        else:
            out.append(path(poly(pts), fill="#ffffff" if i % 2 == 0 else "#ececec"))
    core = [9, 13, 12, 7, 3, 0][k]
    if core:
        out.append(path(star_d(c, c, core * 1.25, core * 0.55, 4, rot=-90 + 22 * k), fill="#ffffff"))
        out.append(circle(c, c, core * 0.55, fill="#f2f2f2"))
    return "\n".join(out)


def puff_ring(rnd, cx, cy, r, n, pr_lo, pr_hi, jitter=0.12):
    pts = []
    for i in range(n):
        a = 2 * math.pi * i / n + rnd.uniform(-0.15, 0.15)
        rr = r * rnd.uniform(1 - jitter, 1 + jitter * 0.5)
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a), rnd.uniform(pr_lo, pr_hi)))
    return pts


def blob(circles, fill, ink=None, ink_w=0, opacity=None):
    """Union of circles with one outer outline (ink drawn under the fills)."""
    out = []
    g = '<g opacity="%s">' % opacity if opacity else "<g>"
    out.append(g)
    if ink:
        for x, y, r in circles:
            out.append(circle(x, y, r + ink_w / 2, fill=ink))
    for x, y, r in circles:
        out.append(circle(x, y, r, fill=fill))
    out.append("</g>")
    return "\n".join(out)


def explosion(doc, k):
    """Fireball frame k of 8 on a 240 canvas."""
    c = 120
    rnd = random.Random(500 + k)
    out = []
    # the overall radius of the cloud and how much of it is still fire
    R = [44, 72, 92, 104, 96, 90, 84, 80][k]
    fire = [1.0, 1.0, 1.0, 0.95, 0.7, 0.42, 0.18, 0.0][k]
    smoke_op = [None, None, None, None, None, "0.95", "0.75", "0.45"][k]
    ink_w = [6, 6, 6, 6, 5, 4, 0, 0][k]
    rise = [0, 0, 0, 0, -3, -6, -10, -14][k]
    cy = c + rise
    if k >= 4:
        # grey smoke billows (break up into separate puffs towards the end)
        spread = [0, 0, 0, 0, 0.74, 0.72, 0.74, 0.78][k]
        ring = puff_ring(rnd, c, cy, R * spread, 10, R * 0.3, R * 0.4)
        circles = [(x, y, r * (1.0 if k < 7 else 0.72)) for x, y, r in ring]
        if k < 6:
            circles.append((c, cy, R * 0.6))
        dark = "#5d5866" if k < 6 else "#77717f"
        light = "#8e8898" if k < 6 else "#a39daa"
        out.append(blob(circles, dark, ink=INK if k < 6 else None, ink_w=ink_w, opacity=smoke_op))
        out.append(blob([(x - r * 0.18, y - r * 0.2, r * 0.7) for x, y, r in circles], light,
                        opacity=smoke_op))
        if k == 7:
            return "\n".join(out)
    if fire > 0:
        Rf = R * fire if k >= 4 else R
        ring = puff_ring(rnd, c, cy, Rf * 0.78, 11, Rf * 0.25, Rf * 0.34)
        layers = [("#d9352b", 1.0), ("#ff7b1f", 0.78), ("#ffc233", 0.55), ("#fff3b0", 0.3)]
        for i, (col, s) in enumerate(layers):
            circles = [(c + (x - c) * s, cy + (y - cy) * s + (i * Rf * 0.03), r * s)
                       for x, y, r in ring]
            circles.append((c, cy + i * Rf * 0.03, Rf * 0.62 * s))
            out.append(blob(circles, col, ink=INK if i == 0 and ink_w else None, ink_w=ink_w))
        if k <= 3:
            # flying sparks / debris outside the ball
            for i in range(7):
                a = 2 * math.pi * i / 7 + k * 0.4
                r = min(R * (0.98 + 0.06 * k), 112)
                out.append(circle(c + r * math.cos(a), c + r * math.sin(a), [5, 6, 5, 4][k],
                                  fill="#ffd23f", stroke=INK, stroke_width="3"))
    if 4 <= k <= 6:
        # embers left in the smoke
        for i in range(5):
            a = rnd.uniform(0, 2 * math.pi)
            r = rnd.uniform(0.3, 0.8) * R
            out.append(circle(c + r * math.cos(a), cy + r * math.sin(a), rnd.uniform(3, 5),
                              fill="#ffb233", opacity="0.9"))
    return "\n".join(out)


def splat(doc, k):
    """White splat frame k of 6 on a 120 canvas (the game tints it).

    A central blob with tapered streaks shooting out, each ending in a drop;
    it spreads for three frames, then the streaks thin out and the middle
    tears open until only drops are left."""
    c = 60
    rnd = random.Random(900)
    rim = "#9c9c9c"
    spread = [0.38, 0.72, 0.95, 1.05, 1.1, 1.14][k]
    thin = [1.0, 1.0, 1.0, 0.8, 0.58, 0.4][k]
    shapes = []     # (kind, data): "c" circle (x, y, r) or "p" polygon points
    core = 21 * spread * (1.0 if k < 3 else thin + 0.15)
    if k < 5:
        shapes.append(("c", (c, c, core)))
        for i in range(6):
            a = 2 * math.pi * i / 6 + 0.4
            shapes.append(("c", (c + core * 0.55 * math.cos(a), c + core * 0.55 * math.sin(a),
                                 core * rnd.uniform(0.55, 0.7))))
    for i in range(9):
        a = 2 * math.pi * i / 9 + rnd.uniform(-0.25, 0.25)
        length = rnd.uniform(30, 46) * spread
        r_end = rnd.uniform(4.0, 6.5) * (0.6 + 0.4 * spread) * max(thin, 0.6)
        w0 = rnd.uniform(6, 9) * thin
        ca, sa = math.cos(a), math.sin(a)
        px, py = -sa, ca
        ex, ey = c + ca * length, c + sa * length
        if k < 5:
            start = core * 0.4
            sx, sy = c + ca * start, c + sa * start
            shapes.append(("p", [(sx + px * w0, sy + py * w0), (ex + px * r_end * 0.7, ey + py * r_end * 0.7),
                                 (ex - px * r_end * 0.7, ey - py * r_end * 0.7), (sx - px * w0, sy - py * w0)]))
        shapes.append(("c", (ex, ey, r_end)))
        # a loose droplet further out
        if k >= 1:
            dd = length + rnd.uniform(8, 14) * (0.6 + 0.4 * k / 5)
            shapes.append(("c", (c + ca * dd, c + sa * dd, rnd.uniform(1.8, 3.2) * max(thin, 0.7))))
        else:
            rnd.uniform(8, 14), rnd.uniform(1.8, 3.2)

    def draw(fill, grow):
        out = []
        for kind, d in shapes:
            if kind == "c":
                out.append(circle(d[0], d[1], d[2] + grow, fill=fill))
            else:
                out.append(path(poly(d), fill=fill, stroke=fill if grow else None,
                                stroke_width=f(2 * grow) if grow else None, stroke_linejoin="round"))
        return "\n".join(out)

    holes = ""
    if k >= 3:
        hr = random.Random(901)
        for i in range(5):
            a = 2 * math.pi * i / 5 + hr.uniform(-0.5, 0.5)
            dist = hr.uniform(4, 13)
            rr = [0, 0, 0, 2.2, 5.5, 8.5][k] * hr.uniform(0.6, 1.2)
            holes += circle(c + dist * math.cos(a), c + dist * math.sin(a), rr, fill="#000")
    mid = doc.uid("m")
    doc.define('<mask id="%s" maskUnits="userSpaceOnUse" x="0" y="0" width="120" height="120">'
               '<rect width="120" height="120" fill="#fff"/>%s</mask>' % (mid, holes))
    op = [None, None, None, None, "0.92", "0.8"][k]
    out = ['<g mask="url(#%s)"%s>' % (mid, ' opacity="%s"' % op if op else "")]
    out.append(draw(rim, 1.8))
    out.append(draw("#ffffff", 0))
    if k < 5:
        hl = core * 0.45
        out.append(ellipse(c - hl * 0.6, c - hl * 0.7, hl * 0.8, hl * 0.45, fill="#e2e2e2",
                           transform="rotate(-30 %s %s)" % (f(c - hl * 0.6), f(c - hl * 0.7))))
    out.append("</g>")
    return "\n".join(out)


def coin(doc, k):
    """Gold coin frame k of 8: a full turn about the vertical axis."""
    c = 24
    R = 20.5
    a = k * math.pi / 4
    sx = math.cos(a)
    face = sx >= 0 if k not in (2, 6) else None
    w = abs(sx)
    gold, gold_l, gold_d, rim = "#ffcf3a", "#fff0a0", "#e09a16", "#c07a10"
    out = []
    thick = 7.0
    side = math.sin(a)  # which way the coin's edge shows
    if k in (2, 6):
        d = rrect_d(c - thick, c - R, 2 * thick, 2 * R, thick)
        ridges = "".join(rect(0, c - R + i * 4.5, 48, 1.6, fill=rim, opacity="0.8") for i in range(1, 9))
        out.append(shaded(doc, d, gold_d, gold, rim, s=2, h=0, w=3.5, extra=ridges +
                          rect(c - thick + 2, 0, 2.5, 48, fill=gold_l, opacity="0.8")))
        return "\n".join(out)
    rx = R * w
    # the edge seen behind the face
    ex = c + (-1 if side > 0 else 1) * thick * abs(side) * 0.9
    out.append(shaded(doc, ellipse_d(ex, c, rx, R), rim, None, rim, s=0, h=0, w=3.5))
    out.append(rect(min(ex, c), c - R, abs(ex - c), 2 * R, fill=rim))
    inner_r = R * 0.74
    emblem = ""
    if face:
        emblem = path(star_d(c, c, 10, 4.4, 5, sx=w), fill=gold_d, stroke=rim, stroke_width="1.2")
    else:
        # the back: a rotor wheel
        emblem = (ellipse(c, c, 8.5 * w, 8.5, fill="none", stroke=gold_d, stroke_width="3") +
                  "".join(path("M%s,%s L%s,%s" % tuple(map(f, (
                      c, c, c + 8.5 * w * math.cos(t), c + 8.5 * math.sin(t)))),
                      stroke=gold_d, stroke_width="3", stroke_linecap="round")
                      for t in (-math.pi / 2, math.pi / 6, 5 * math.pi / 6)) +
                  ellipse(c, c, 2.8 * w, 2.8, fill=gold_d))
    extra = (ellipse(c, c, inner_r * w, inner_r, fill="none", stroke=gold_d, stroke_width="2.2") +
             emblem +
             path("M%s,%s A%s,%s 0 0 1 %s,%s" % tuple(map(f, (
                 c - R * 0.55 * w, c - R * 0.45, R * 0.7 * w, R * 0.7, c + R * 0.05 * w, c - R * 0.7))),
                 fill="none", stroke="#ffffff", stroke_width="2.4", stroke_linecap="round",
                 opacity="0.8"))
    out.append(shaded(doc, ellipse_d(c, c, rx, R), gold, gold_l, gold_d, s=3, h=2, w=3.5, extra=extra))
    return "\n".join(out)


def build(root):
    d = Doc(72, 110)
    d.add(zombie(d))
    d.save(root, "GENERAL/zombie_walk")
    d = Doc(72, 110)
    d.add(victim(d))
    d.save(root, "GENERAL/victim_sos")
    d = Doc(60, 84)
    d.add(oil_drum(d))
    d.save(root, "GENERAL/oil_drum")
    d = Doc(72, 72)
    d.add(weapon_crate(d))
    d.save(root, "GENERAL/change_weapon")
    d = Doc(64, 20)
    d.add(missile_shape(d, 14, 5, 47, 10, ink_w=2.4, flame=True))
    d.save(root, "GENERAL/missile")
    for k in range(6):
        d = Doc(64, 64)
        d.add(spark(d, k))
        d.save(root, "GENERAL/spark_%d" % (k + 1))
        d = Doc(120, 120)
        d.add(splat(d, k))
        d.save(root, "GENERAL/carnage_%d" % (k + 1))
    for k in range(8):
        d = Doc(240, 240)
        d.add(explosion(d, k))
        d.save(root, "GENERAL/explode_%d" % (k + 1))
        d = Doc(48, 48)
        d.add(coin(d, k))
        d.save(root, "ITEMS/coin_%d" % (k + 1))
