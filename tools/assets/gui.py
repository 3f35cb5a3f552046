"""Menus and buttons (GUI/), the 9-slice board pieces and the studio mark."""
import math
from svgkit import (Doc, INK, f, path, circle, ellipse, rect, rrect_d, circle_d, ellipse_d, poly,
                    star_d, shaded, clip_group, stroke_line)

GREEN = ("#45c24c", "#86e77f", "#2f9637", "#247a2c")     # base, light, dark, base-of-button
BLUE = ("#3b8fe3", "#7dbcff", "#2866b8", "#1f4f91")
ORANGE = ("#f5872a", "#ffbb66", "#c9611a", "#9f4a12")
RED = ("#e8453c", "#ff8a76", "#b22a2d")


def darker(c, k=0.82):
    c = c.lstrip("#")
    r, g, b = (int(c[i:i + 2], 16) for i in (0, 2, 4))
    return "#%02x%02x%02x" % (int(r * k), int(g * k), int(b * k))


def icon(d, w=10, fill="#ffffff", shadow=None, dy=8, evenodd=False):
    """A white glyph with the ink outline (stroke under fill) and a cast shadow."""
    rule = "evenodd" if evenodd else None
    out = ""
    if shadow:
        out += path(d, fill=shadow, stroke=shadow, stroke_width=f(w), stroke_linejoin="round",
                    transform="translate(0,%s)" % f(dy), fill_rule=rule)
    out += path(d, fill=INK, stroke=INK, stroke_width=f(w), stroke_linejoin="round", fill_rule=rule)
    out += path(d, fill=fill, fill_rule=rule)
    return out


def round_button(doc, pal, glyph_d, pressed, evenodd=False):
    base, light, dark, foot = pal
    cx, r = 210, 182
    out = []
    if not pressed:
        out.append(ellipse(cx, 398, 168, 15, fill="#000000", opacity="0.22"))
        out.append(shaded(doc, circle_d(cx, 222, r), foot, None, foot, s=0, h=0, w=9))
        top_y, tr, col = 204, r, (base, light, dark)
    else:
        r2 = r - 6
        out.append(shaded(doc, circle_d(cx, 222, r2), foot, None, foot, s=0, h=0, w=9))
        top_y, tr, col = 216, r2, (darker(base, 0.86), darker(light, 0.86), darker(dark, 0.86))
    gloss = path("M%s,%s A%s,%s 0 0 1 %s,%s" % tuple(map(f, (
        cx - tr * 0.62, top_y - tr * 0.42, tr * 0.72, tr * 0.72, cx + tr * 0.05, top_y - tr * 0.78))),
        fill="none", stroke="#ffffff", stroke_width="16", stroke_linecap="round",
        opacity="0.45" if not pressed else "0.25")
    out.append(shaded(doc, circle_d(cx, top_y, tr), col[0], col[1], col[2], s=16, h=9, w=9,
                      extra=gloss))
    sc = 1.0 if not pressed else 0.96
    out.append('<g transform="translate(%s,%s) scale(%s) translate(%s,%s)">' % (
        f(cx), f(top_y), f(sc), f(-cx), f(-204)))
    out.append(icon(glyph_d, w=12, shadow=col[2], dy=9, evenodd=evenodd))
    out.append("</g>")
    return "\n".join(out)


def play_glyph():
    # rounded triangle, optically centred a bit to the right
    cx, cy = 222, 204
    pts = [(cx - 52, cy - 82), (cx + 80, cy), (cx - 52, cy + 82)]
    return rounded_poly(pts, 16)


def rounded_poly(pts, r):
    """Polygon with circular-ish corners (quadratic joins)."""
    n = len(pts)
    d = []
    for i in range(n):
        p0, p1, p2 = pts[i - 1], pts[i], pts[(i + 1) % n]
        def towards(a, b, dist):
            dx, dy = b[0] - a[0], b[1] - a[1]
            l = math.hypot(dx, dy)
            return (a[0] + dx * dist / l, a[1] + dy * dist / l)
        a = towards(p1, p0, r)
        b = towards(p1, p2, r)
        d.append(("M" if i == 0 else "L") + "%s,%s Q%s,%s %s,%s" % tuple(map(f, (a[0], a[1], p1[0], p1[1], b[0], b[1]))))
    return " ".join(d) + " Z"


def home_glyph():
    cx, cy = 210, 210
    roof = [(cx, cy - 100), (cx + 104, cy - 6), (cx + 72, cy - 6), (cx + 72, cy + 82),
            (cx + 22, cy + 82), (cx + 22, cy + 26), (cx - 22, cy + 26), (cx - 22, cy + 82),
            (cx - 72, cy + 82), (cx - 72, cy - 6), (cx - 104, cy - 6)]
    house = rounded_poly(roof, 8)
    chimney = rrect_d(cx + 40, cy - 92, 26, 50, 5)
    return house + " " + chimney


def arrow_button(doc, pal, right, pressed):
    base, light, dark, foot = pal
    x, w, h, r = 10, 140, 222, 38
    out = []
    if not pressed:
        out.append(ellipse(80, 250, 62, 8, fill="#000", opacity="0.22"))
        out.append(shaded(doc, rrect_d(x, 24, w, h, r), foot, None, foot, s=0, h=0, w=8))
        top, col = 10, (base, light, dark)
    else:
        out.append(shaded(doc, rrect_d(x, 24, w, h, r), foot, None, foot, s=0, h=0, w=8))
        top, col = 22, (darker(base, 0.86), darker(light, 0.86), darker(dark, 0.86))
    gloss = path("M%s,%s L%s,%s" % (f(x + 26), f(top + 40), f(x + 26), f(top + 110)),
                 stroke="#fff", stroke_width="12", stroke_linecap="round",
                 opacity="0.4" if not pressed else "0.22")
    out.append(shaded(doc, rrect_d(x, top, w, h, r), col[0], col[1], col[2], s=14, h=8, w=8,
                      extra=gloss))
    cy = top + h / 2 - 4
    pts = [(112, cy - 58), (112, cy + 58), (40, cy)]
    if right:
        pts = [(160 - px, py) for px, py in pts]
    sc = 1.0 if not pressed else 0.95
    out.append('<g transform="translate(80,%s) scale(%s) translate(-80,%s)">' % (f(cy), f(sc), f(-cy)))
    out.append(icon(rounded_poly(pts, 12), w=10, shadow=col[2], dy=7))
    out.append("</g>")
    return "\n".join(out)


def gear_d(cx, cy, r_out, r_in, r_hole, teeth):
    pts = []
    for i in range(teeth):
        a0 = 2 * math.pi * i / teeth
        step = 2 * math.pi / teeth
        for frac, r in ((-0.30, r_in), (-0.18, r_out), (0.18, r_out), (0.30, r_in)):
            a = a0 + frac * step
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return poly(pts) + " " + circle_d(cx, cy, r_hole)


def tick_d():
    return "M62,160 L124,222 L240,90"


def cross_d():
    return "M78,78 L222,222 M222,78 L78,222"


def bold_mark(doc, d, pal):
    base, light, dark = pal
    out = []
    out.append(path(d, fill="none", stroke="#000", stroke_width="58", stroke_linecap="round",
                    stroke_linejoin="round", opacity="0.2", transform="translate(0,12)"))
    out.append(path(d, fill="none", stroke=INK, stroke_width="60", stroke_linecap="round",
                    stroke_linejoin="round"))
    out.append(path(d, fill="none", stroke=dark, stroke_width="46", stroke_linecap="round",
                    stroke_linejoin="round"))
    out.append(path(d, fill="none", stroke=base, stroke_width="40", stroke_linecap="round",
                    stroke_linejoin="round", transform="translate(0,-4)"))
    out.append(path(d, fill="none", stroke=light, stroke_width="12", stroke_linecap="round",
                    stroke_linejoin="round", transform="translate(-3,-12)", opacity="0.9"))
    return "\n".join(out)


def finger_print(doc):
    c = 150
    gid = doc.uid("g")
    doc.define('<radialGradient id="%s" cx="0.5" cy="0.5" r="0.5">'
               '<stop offset="0" stop-color="#ffffff" stop-opacity="0.55"/>'
               '<stop offset="0.7" stop-color="#ffffff" stop-opacity="0.3"/>'
               '<stop offset="1" stop-color="#ffffff" stop-opacity="0"/></radialGradient>' % gid)
    out = [circle(c, c, 148, fill="url(#%s)" % gid),
           circle(c, c, 118, fill="none", stroke="#ffffff", stroke_width="6", opacity="0.75"),
           circle(c, c, 121, fill="none", stroke=INK, stroke_width="2", opacity="0.25")]
    # whorl ridges: nested arcs with small gaps, like a real print
    ridges = []
    for i in range(7):
        rx = 12 + i * 11
        ry = 16 + i * 14
        gap = 0.5 + 0.12 * (i % 3)
        start = -math.pi / 2 + gap / 2 + (i % 2) * 0.6
        end = start + 2 * math.pi - gap
        steps = 60
        pts = []
        for s in range(steps + 1):
            a = start + (end - start) * s / steps
            pts.append((c + rx * math.cos(a), c + 8 + ry * math.sin(a)))
        ridges.append("M" + " L".join("%s,%s" % (f(x), f(y)) for x, y in pts))
    d = " ".join(ridges)
    clip = ellipse_d(c, c + 8, 84, 104)
    inner = (path(d, fill="none", stroke=INK, stroke_width="11", stroke_linecap="round", opacity="0.22",
                  transform="translate(0,3)") +
             path(d, fill="none", stroke="#ffffff", stroke_width="7", stroke_linecap="round"))
    out.append(clip_group(doc, clip, inner))
    return "\n".join(out)


def title_bar(doc):
    W, H, r = 1200, 150, 46
    d = "M0,150 L0,%d A%d,%d 0 0 1 %d,0 L%d,0 A%d,%d 0 0 1 1200,%d L1200,150 Z" % (r, r, r, r, W - r, r, r, r)
    base, light, dark = "#f07d22", "#ffb45c", "#c25a13"
    stitch = path("M24,150 L24,%d A%d,%d 0 0 1 %d,22 L%d,22 A%d,%d 0 0 1 1176,%d L1176,150" % (
        r, r - 24, r - 24, r, W - r, r - 24, r - 24, r), fill="none", stroke="#ffe0b0",
        stroke_width="4", stroke_dasharray="16 12", opacity="0.7")
    shine = path("M0,0 L1200,0 L1200,70 C900,56 300,56 0,70 Z", fill="#ffffff", opacity="0.1")
    out = shaded(doc, d, base, light, dark, s=12, h=10, w=0, extra=shine + stitch)
    return out


# ------------------------------------------------------------ lettering ---
# A small geometric stroke alphabet for the studio mark (height 100 units).
GLYPHS = {
    "Q": (80, "M40,0 A40,50 0 1 1 39.9,0 Z M52,68 L84,104"),
    "U": (80, "M0,0 L0,58 A40,42 0 0 0 80,58 L80,0"),
    "O": (80, "M40,0 A40,50 0 1 1 39.9,0 Z"),
    "R": (72, "M0,100 L0,0 L40,0 A26,26 0 0 1 40,52 L0,52 M36,52 L72,100"),
    "V": (84, "M0,0 L42,100 L84,0"),
    "E": (62, "M62,0 L0,0 L0,100 L62,100 M0,50 L50,50"),
    "L": (60, "M0,0 L0,100 L60,100"),
    "G": (82, "M74,20 A40,50 0 1 0 82,58 L82,52 L46,52"),
    "A": (84, "M0,100 L42,0 L84,100 M16,66 L68,66"),
    "M": (96, "M0,100 L0,0 L48,62 L96,0 L96,100"),
    "S": (70, "M66,16 C58,2 44,0 34,0 C14,0 4,12 4,26 C4,58 68,42 68,74 C68,92 54,100 36,100 "
              "C20,100 8,94 2,82"),
    " ": (40, ""),
}


def lettering(text, x, y, size, spacing, colour, weight, ink=None, ink_w=0, shadow=None):
    """Returns (svg, width) for text laid out from (x, y) top-left."""
    s = size / 100.0
    out = []
    cx = x
    ds = []
    for ch in text:
        w, d = GLYPHS[ch]
        if d:
            ds.append('<path d="%s" transform="translate(%s,%s) scale(%s)"/>' % (d, f(cx), f(y), f(s)))
        cx += (w + spacing) * s
    width = cx - x - spacing * s
    group = "".join(ds)
    def layer(col, wgt, dy=0, op=None):
        return ('<g fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" '
                'stroke-linejoin="round"%s%s>%s</g>' % (
                    col, f(wgt / s), ' transform="translate(0,%s)"' % f(dy) if dy else "",
                    ' opacity="%s"' % op if op else "", group))
    # stroke widths are given in pixels; paths are scaled by s, so divide
    if shadow:
        out.append(layer(shadow, weight + ink_w, dy=8, op="0.25"))
    if ink:
        out.append(layer(ink, weight + ink_w))
    out.append(layer(colour, weight))
    return "\n".join(out), width


def developer_logo(doc):
    out = []
    cx = 600
    # the mark: a rounded diamond badge, a setting sun, a stylised rotor cross
    badge = rounded_poly([(cx, 30), (cx + 140, 170), (cx, 310), (cx - 140, 170)], 38)
    sun_clip = rounded_poly([(cx, 30), (cx + 140, 170), (cx, 310), (cx - 140, 170)], 38)
    g = doc.uid("g")
    doc.define('<linearGradient id="%s" x1="0" y1="0" x2="0" y2="1">'
               '<stop offset="0" stop-color="#ffc44d"/><stop offset="0.55" stop-color="#f5872a"/>'
               '<stop offset="1" stop-color="#6b4fa3"/></linearGradient>' % g)
    import heli
    hs = 0.56
    hx, hy = cx - 120 * hs - 4, 118
    mast = hx + heli.MAST_X * hs
    heli_sil = ('<g transform="translate(%s,%s) scale(%s)" fill="#2a2233">'
                '<path d="%s"/><path d="%s"/><path d="%s"/><path d="%s"/>'
                '<path d="%s" fill="none" stroke="#2a2233" stroke-width="8" stroke-linecap="round"/>'
                '<path d="M142,104 L136,116 M196,104 L202,116" fill="none" stroke="#2a2233" stroke-width="7"/>'
                '<rect x="%s" y="0" width="12" height="16"/></g>' % (
                    f(hx), f(hy), f(hs), heli.FUSELAGE, heli.FIN, heli.COWL, heli.VENTRAL, heli.SKID,
                    f(heli.MAST_X - 6)))
    towers = [(-150, 262), (-112, 262), (-112, 226), (-86, 226), (-86, 246), (-62, 246), (-62, 212),
              (-36, 212), (-36, 238), (-12, 238), (-12, 250), (14, 250), (14, 222), (40, 222),
              (40, 242), (62, 242), (62, 206), (88, 206), (88, 236), (112, 236), (112, 262), (150, 262),
              (150, 340), (-150, 340)]
    inner = (rect(cx - 160, 0, 320, 340, fill="url(#%s)" % g) +
             circle(cx, 196, 70, fill="#fff1c2") +
             rect(cx - 160, 222, 320, 9, fill="#8a6bc0") +
             rect(cx - 160, 240, 320, 7, fill="#8a6bc0") +
             path(poly([(cx + x, y) for x, y in towers]), fill="#3b2f4d") +
             "".join(rect(cx + x, y, 5, 6, fill="#ffc44d") for x, y in
                     ((-104, 236), (-54, 222), (-54, 236), (22, 232), (70, 216), (70, 230), (-80, 254)))+
             heli_sil +
             stroke_line("M%s,%s L%s,%s" % (f(mast - 74), f(hy - 8), f(mast + 74), f(hy - 8)),
                         "#2a2233", 7, ink_w=0))
    out.append(path(badge, fill="#000", opacity="0.18", transform="translate(0,12)"))
    out.append(clip_group(doc, sun_clip, inner))
    out.append(path(badge, fill="none", stroke=INK, stroke_width="14", stroke_linejoin="round"))
    # the words
    t1, w1 = lettering("QUORVEL", 0, 0, 118, 26, "#2a2233", 24)
    x1 = cx - w1 / 2
    t1, _ = lettering("QUORVEL", x1, 352, 118, 26, "#3b2f4d", 24, ink=None)
    out.append(t1)
    t2, w2 = lettering("GAMES", 0, 0, 44, 60, "#f07d22", 11)
    x2 = cx - w2 / 2
    t2, _ = lettering("GAMES", x2, 512, 44, 60, "#f07d22", 11)
    out.append(t2)
    out.append(stroke_line("M%s,534 L%s,534" % (f(x2 - 150), f(x2 - 40)), "#f07d22", 8, ink_w=0))
    out.append(stroke_line("M%s,534 L%s,534" % (f(x2 + w2 + 40), f(x2 + w2 + 150)), "#f07d22", 8, ink_w=0))
    return "\n".join(out)


def build(root):
    d = Doc(1200, 600)
    d.add(developer_logo(d))
    d.save(root, "BACKGROUND/developer_logo")
    d = Doc(1200, 150)
    d.add(title_bar(d))
    d.save(root, "GUI/title_bar")
    d = Doc(64, 64)
    d.add(rect(0, 0, 64, 64, fill="#ffffff"))
    d.save(root, "board_body")
    d = Doc(64, 64)
    d.add(path("M0,64 L0,0 A64,64 0 0 1 64,64 Z", fill="#ffffff"))
    d.save(root, "board_corner")
    d = Doc(100, 100)
    d.add(path(gear_d(50, 50, 44, 33, 13, 8), fill="#ffffff", stroke=INK, stroke_width="3.5",
               stroke_opacity="0.4", stroke_linejoin="round", fill_rule="evenodd"))
    d.save(root, "GUI/settings_sign")
    d = Doc(100, 100)
    for x in (22, 60):
        d.add(path(rrect_d(x, 16, 18, 68, 6), fill="#ffffff", stroke=INK, stroke_width="3.5",
                   stroke_opacity="0.4"))
    d.save(root, "GUI/pause_sign")
    for pressed in (False, True):
        tag = "pressed" if pressed else "unpressed"
        d = Doc(420, 420)
        d.add(round_button(d, GREEN, play_glyph(), pressed))
        d.save(root, "GUI/play_button_%s" % tag)
        d = Doc(420, 420)
        d.add(round_button(d, ORANGE, home_glyph(), pressed))
        d.save(root, "GUI/home_button_%s" % tag)
        for n, right in ((1, False), (2, True)):
            d = Doc(160, 260)
            d.add(arrow_button(d, BLUE, right, pressed))
            d.save(root, "GUI/arrow_button_%s_%d" % (tag, n))
    d = Doc(300, 300)
    d.add(finger_print(d))
    d.save(root, "GUI/finger_print")
    d = Doc(300, 300)
    d.add(bold_mark(d, tick_d(), GREEN[:3]))
    d.save(root, "GUI/true")
    d = Doc(300, 300)
    d.add(bold_mark(d, cross_d(), RED))
    d.save(root, "GUI/false")
