"""The five helicopter models (240x120, facing right) and their rotors.

All models share one silhouette skeleton so the game's hit polygon, the mast
position (x = 0.682 W) and the tail hub (0.061 W, 0.287 H from the top) are
the same for every model; the heavier models add plating, stub wings, pods
and a chin gun inside that outline.  The infected overlay redraws the very
same parts with a rotten palette.
"""
import random
from svgkit import (Doc, INK, f, path, circle, rect, rrect_d, circle_d, ellipse_d, poly,
                    shaded, clip_group, stroke_line)

W, H = 240, 120
MAST_X = 0.682 * W          # 163.7
TAIL_HUB = (0.061 * W, 0.287 * H)   # (14.6, 34.4)

FUSELAGE = ("M8,21 C30,22 70,24 100,24 C112,21 124,20 140,20 L172,20 "
            "C194,21 210,28 219,40 C230,55 236,75 234,92 "
            "C232,103 222,108 206,108 L132,108 "
            "C104,108 66,88 34,64 C24,56 14,48 8,42 C3,38 3,24 8,21 Z")
FIN = "M8,26 L4,6 Q3,2 8,2 L20,2 Q24,2 26,6 L44,26 Z"
VENTRAL = "M10,40 L5,52 Q4,55 8,55 L14,55 Q17,55 19,52 L30,46 Z"
STAB = rrect_d(28, 34, 30, 8, 4)
COWL = ("M104,26 C108,16 116,12 128,12 L170,12 C178,12 183,16 185,22 L186,26 Z")
WINDSCREEN = ("M178,24 C196,25 208,31 216,43 C219,48 221,54 222,60 "
              "Q222,64 218,64 L186,64 Q180,64 179,58 Z")
DOOR_WIN = rrect_d(138, 30, 32, 30, 7)
REAR_WIN = rrect_d(112, 34, 20, 22, 7)
SKID = "M106,116 L206,116 Q216,116 220,108"
STRUTS = ["M142,104 L136,116", "M196,104 L202,116"]


PALETTES = {
    1: dict(base="#7fd0f5", light="#c4f0ff", dark="#46a2d8",
            belly="#f4f7fb", belly_l="#ffffff", belly_d="#c9d4e4",
            stripe="#ffc93c", metal="#8c95a8", metal_l="#c2cad8", metal_d="#5d6578",
            glass="#2d5877", glass_l="#76c8e6", plate=None),
    2: dict(base="#e9473d", light="#ff8a76", dark="#b22a2d",
            belly="#f4f7fb", belly_l="#ffffff", belly_d="#c9d4e4",
            stripe="#2a2233", metal="#7d8597", metal_l="#b4bccb", metal_d="#535a6b",
            glass="#2d5877", glass_l="#76c8e6", plate="#9aa3b5"),
    3: dict(base="#ffc23a", light="#ffe48a", dark="#e08a1e",
            belly="#4a4658", belly_l="#6b6680", belly_d="#34303f",
            stripe="#2a2233", metal="#6f7587", metal_l="#a7aec0", metal_d="#4b5060",
            glass="#243f5a", glass_l="#6fb8e0", plate="#4a4658"),
    4: dict(base="#3467c9", light="#6f9cf0", dark="#22459a",
            belly="#2b3a66", belly_l="#43578f", belly_d="#1d2748",
            stripe="#ff8c2a", metal="#6a7083", metal_l="#a2a9bc", metal_d="#454a5b",
            glass="#1d3550", glass_l="#ffb347", plate="#5a6684"),
    5: dict(base="#464060", light="#726a92", dark="#2b2740",
            belly="#2d2a37", belly_l="#4a4559", belly_d="#1a1821",
            stripe="#f2b431", metal="#d9a228", metal_l="#ffe07a", metal_d="#9a6c12",
            glass="#3b1f1c", glass_l="#ff9a3c", plate="#4b4659"),
}

ROT = dict(base="#93c24a", light="#c2e46c", dark="#5f8c2c",
           belly="#a9c760", belly_l="#cfe58a", belly_d="#789a3a",
           stripe="#55732a", metal="#6d7a55", metal_l="#98a77a", metal_d="#4a5538",
           glass="#b3221c", glass_l="#ff6a4a", plate="#6f8a3a")

BLADES = {
    1: dict(blade="#d5dce6", blade_d="#9aa4b4", tip="#ffc93c", hub="#8c95a8"),
    2: dict(blade="#5a5f70", blade_d="#3d4150", tip="#ffffff", hub="#7d8597"),
    3: dict(blade="#4a4658", blade_d="#34303f", tip="#ffc23a", hub="#6f7587"),
    4: dict(blade="#3b4466", blade_d="#283050", tip="#ff8c2a", hub="#6a7083"),
    5: dict(blade="#2d2a37", blade_d="#1a1821", tip="#f2b431", hub="#d9a228"),
}


def rivets(points, r=1.6, colour="#2a2233", opacity="0.55"):
    return "".join(circle(x, y, r, fill=colour, opacity=opacity) for x, y in points)


def body(doc, model, infected=False):
    p = ROT if infected else PALETTES[model]
    out = []
    heavy = model >= 2

    # skids (behind the fuselage); models 4 and 5 carry a heavier skid
    skid_w = 5.5 if model < 4 else 7
    for d in STRUTS:
        out.append(stroke_line(d, p["metal"], 5, ink_w=w_fix()))
    out.append(stroke_line(SKID, p["metal"], skid_w, ink_w=w_fix()))
    out.append(path(SKID, fill="none", stroke=p["metal_l"], stroke_width="1.6",
                    stroke_linecap="round", transform="translate(0,-1.4)"))

    # tail surfaces
    out.append(shaded(doc, VENTRAL, p["dark"], None, p["dark"], s=0, h=0))
    fin_extra = ""
    if model >= 3 and not infected:
        fin_extra = path("M0,10 L60,10 L60,15 L0,15 Z", fill=p["stripe"])
    out.append(shaded(doc, FIN, p["base"], p["light"], p["dark"], s=5, h=3, extra=fin_extra))

    # fuselage with its livery
    liv = []
    if model in (1, 2):
        liv.append(path("M0,74 L240,62 L240,130 L0,130 Z", fill=p["belly"]))
        liv.append(path("M0,74 L240,62 L240,130 L0,130 Z", fill=p["belly_d"],
                        transform="translate(0,30)"))
        liv.append(path("M0,66 L240,54 L240,61 L0,73 Z", fill=p["stripe"]))
    elif model == 3:
        liv.append(path("M0,78 L240,70 L240,130 L0,130 Z", fill=p["belly"]))
        # warning chevrons on the boom
        for i in range(4):
            x = 40 + i * 14
            liv.append(path(poly([(x, 20), (x + 7, 20), (x + 15, 50), (x + 8, 50)]),
                            fill=p["belly"], opacity="0.9"))
    elif model == 4:
        liv.append(path("M0,80 L240,70 L240,130 L0,130 Z", fill=p["belly"]))
        liv.append(path("M0,74 L240,64 L240,69 L0,79 Z", fill=p["stripe"]))
        # splinter camouflage
        for pts in ([(60, 20), (92, 20), (78, 44), (50, 40)],
                    [(108, 30), (134, 24), (130, 52), (104, 58)],
                    [(18, 28), (36, 24), (40, 40), (24, 44)]):
            liv.append(path(poly(pts), fill=p["dark"], opacity="0.75"))
    elif model == 5:
        liv.append(path("M0,80 L240,68 L240,130 L0,130 Z", fill=p["belly"]))
        # gold lightning flash along the side
        liv.append(path("M10,34 L100,44 L120,38 L200,54 L204,60 L118,46 L98,52 L10,40 Z",
                        fill=p["stripe"]))
    if infected:
        liv = [path("M0,78 L240,66 L240,130 L0,130 Z", fill=p["belly"])]
        liv.append(blotches(1000 + model))
    out.append(shaded(doc, FUSELAGE, p["base"], p["light"], p["dark"], s=9, h=4,
                      extra="\n".join(liv)))

    # horizontal stabiliser on the near side of the boom
    out.append(shaded(doc, STAB, p["base"] if model != 5 else p["metal"],
                      p["light"] if model != 5 else p["metal_l"],
                      p["dark"] if model != 5 else p["metal_d"], s=3, h=2, w=4))

    # engine cowl and exhaust
    cowl_extra = ""
    if heavy:
        cowl_extra = "".join(path("M%d,12 L%d,26" % (x, x), stroke=INK, stroke_width="2.5",
                                  opacity="0.45") for x in (136, 150))
    out.append(shaded(doc, COWL, p["plate"] if (p["plate"] and model >= 3) else p["base"],
                      p["light"] if model < 3 else (p["belly_l"] if not infected else p["light"]),
                      p["dark"] if model < 3 else (p["belly_d"] if not infected else p["dark"]),
                      s=5, h=3, extra=cowl_extra))
    out.append(shaded(doc, rrect_d(96, 15, 14, 10, 4), p["metal_d"], p["metal"], p["metal_d"],
                      s=2, h=2, w=4))

    # rotor mast and hub stub (reaches the top edge)
    out.append(shaded(doc, rrect_d(MAST_X - 4.5, 4, 9, 12, 2), p["metal"], p["metal_l"],
                      p["metal_d"], s=2, h=0, w=3.5))
    out.append(shaded(doc, rrect_d(MAST_X - 12, 1.8, 24, 7, 3.5), p["metal"], p["metal_l"],
                      p["metal_d"], s=2.5, h=2, w=3.5))

    # glass
    out.append(glass(doc, WINDSCREEN, p, infected))
    out.append(glass(doc, DOOR_WIN if model < 5 else rrect_d(140, 32, 30, 20, 6), p, infected))
    if model == 1:
        out.append(glass(doc, REAR_WIN, p, infected))

    # door line and panel seams
    seam = dict(fill="none", stroke=INK, stroke_width="2.2", opacity="0.4", stroke_linecap="round")
    out.append(path("M132,26 L132,100 M176,66 L176,100", **seam))
    if model == 1 and not infected:
        out.append(path("M120,60 L128,60", **seam))

    # armour plating (model 2 and up)
    if model >= 2:
        plate = p["plate"]
        pl = rrect_d(134, 64, 40, 28, 4)
        out.append(shaded(doc, pl, plate, lighten(plate, infected), darken(plate, infected),
                          s=4, h=2, w=3.5,
                          extra=rivets([(139, 69), (169, 69), (139, 87), (169, 87)])))
    if model >= 3:
        nose = ("M222,62 C230,70 234,82 232,92 C230,102 222,106 210,106 L200,106 "
                "L196,84 Z")
        out.append(shaded(doc, nose, p["plate"], lighten(p["plate"], infected),
                          darken(p["plate"], infected), s=4, h=2, w=3.5,
                          extra=rivets([(206, 98), (222, 96), (214, 80)])))

    # stub wing and stores
    if model == 3:
        out.append(shaded(doc, "M118,74 L170,72 L172,80 L116,84 Z", p["metal"], p["metal_l"],
                          p["metal_d"], s=3, h=2, w=3.5))
        # twin rails with small missiles
        out.append(missile_store(doc, 112, 86, 56, p, infected))
    if model >= 4:
        out.append(shaded(doc, "M114,72 L172,70 L174,80 L112,84 Z", p["metal"], p["metal_l"],
                          p["metal_d"], s=3, h=2, w=3.5))
        out.append(rocket_pod(doc, 108, 84, 66, 18, p, infected))
    if model >= 4:
        # chin turret and barrel
        out.append(stroke_line("M214,104 L232,106", p["metal_d"] if model == 4 else p["metal"],
                               3.5, ink_w=w_fix(), cap="butt"))
        out.append(shaded(doc, circle_d(212, 103, 7), p["metal"], p["metal_l"], p["metal_d"],
                          s=3, h=2, w=3.5))
    if model == 5:
        # gold trims on the cowl and a second barrel
        out.append(path("M110,26 L184,26", stroke=p["stripe"], stroke_width="3"))
        out.append(stroke_line("M212,108 L228,111", p["metal"], 2.6, ink_w=4, cap="butt"))

    # tail rotor hub (tail fans are centred here)
    hx, hy = TAIL_HUB
    out.append(shaded(doc, circle_d(hx, hy, 6.5), p["metal"], p["metal_l"], p["metal_d"],
                      s=3, h=2, w=3.5))
    out.append(circle(hx, hy, 2.2, fill=INK))

    if infected:
        out.append(rot_details(doc, model))
    return "\n".join(out)


def w_fix():
    return 4.5


def lighten(c, infected=False):
    return {"#9aa3b5": "#cdd3df", "#4a4658": "#6b6680", "#5a6684": "#8190b2",
            "#4b4659": "#6e6884", "#6f8a3a": "#98b55a"}.get(c, c)


def darken(c, infected=False):
    return {"#9aa3b5": "#6e7688", "#4a4658": "#302d3b", "#5a6684": "#3c4660",
            "#4b4659": "#2e2a38", "#6f8a3a": "#4c6226"}.get(c, c)


def glass(doc, d, p, infected):
    if infected:
        # a sick red glow behind the glass
        extra = (path(d, fill="#ff4a3a", transform="translate(0,-5)") +
                 circle(0, 0, 0, fill="none") +
                 path("M150,0 L240,0 L240,200 Z", fill="#ff8a5a", opacity="0.35"))
        cracks = path("M186,30 L194,40 L190,48 M194,40 L204,42", fill="none", stroke=INK,
                      stroke_width="1.6", opacity="0.8")
        return shaded(doc, d, "#ff4a3a", "#ffb49a", "#a3161a", s=6, h=3, w=4,
                      extra=extra + cracks)
    gl = p["glass_l"]
    extra = (path("M100,0 L250,-40 L250,-20 L100,20 Z", fill=gl, opacity="0.35",
                  transform="translate(0,36) rotate(-25 170 40)"))
    shine = path("M100,60 L120,40 L126,40 L106,60 Z", fill=gl, opacity="0.0")
    return shaded(doc, d, p["glass"], gl, darken_glass(p["glass"]), s=5, h=3, w=4,
                  extra=extra + shine + glints(d))


def darken_glass(c):
    return {"#2d5877": "#1d3a52", "#243f5a": "#16283b", "#1d3550": "#112234",
            "#3b1f1c": "#231211"}.get(c, "#1d3a52")


def glints(d):
    # two diagonal highlight streaks across each pane
    return (path("M120,70 L190,0 L200,0 L130,70 Z", fill="#ffffff", opacity="0.28") +
            path("M136,70 L206,0 L210,0 L140,70 Z", fill="#ffffff", opacity="0.22") +
            path("M170,70 L230,10 L240,10 L180,70 Z", fill="#ffffff", opacity="0.25"))


def missile_store(doc, x, y, length, p, infected):
    body_c = "#e6e9f0" if not infected else p["belly"]
    nose_c = "#e9473d" if not infected else p["dark"]
    d = ("M%s,%s L%s,%s Q%s,%s %s,%s Q%s,%s %s,%s L%s,%s Z" % tuple(map(f, (
        x, y, x + length - 10, y, x + length + 2, y + 1, x + length + 4, y + 5,
        x + length + 2, y + 9, x + length - 10, y + 10, x, y + 10))))
    out = shaded(doc, d, body_c, "#ffffff" if not infected else p["belly_l"],
                 "#aeb6c6" if not infected else p["belly_d"], s=3, h=2, w=3.5,
                 extra=rect(x + length - 12, y - 2, 20, 16, fill=nose_c))
    out += shaded(doc, poly([(x + 2, y - 3), (x + 12, y + 2), (x + 12, y + 8), (x + 2, y + 13)]),
                  nose_c, None, nose_c, s=0, h=0, w=3)
    return out


def rocket_pod(doc, x, y, length, hgt, p, infected):
    """A rocket pod seen from the side: a fat cylinder, rocket noses peeking
    out of its front face."""
    c = p["metal"] if not infected else p["plate"]
    cl = p["metal_l"] if not infected else lighten(p["plate"])
    cd = p["metal_d"] if not infected else darken(p["plate"])
    tip = "#ff5a3a" if not infected else "#ff4a3a"
    out = ""
    # rocket noses first, the pod's lip covers their bases
    for dy in (-4.2, 4.2):
        cy = y + hgt / 2 + dy
        out += path(poly([(x + length - 4, cy - 3.6), (x + length + 4, cy - 3.2), (x + length + 9, cy),
                          (x + length + 4, cy + 3.2), (x + length - 4, cy + 3.6)]),
                    fill=tip, stroke=INK, stroke_width="2", stroke_linejoin="round")
    d = ("M%s,%s L%s,%s L%s,%s L%s,%s L%s,%s L%s,%s A%s,%s 0 0 1 %s,%s Z" % tuple(map(f, (
        x + hgt / 2, y, x + length - 2, y, x + length + 1, y + 2, x + length + 1, y + hgt - 2,
        x + length - 2, y + hgt, x + hgt / 2, y + hgt, hgt / 2, hgt / 2, x + hgt / 2, y))))
    rings = (rect(x + length - 9, y - 2, 3.5, hgt + 4, fill=cd) +
             rect(x + 14, y - 2, 3.5, hgt + 4, fill=cd) +
             rect(x + 6, y + 4, length - 18, 2.4, fill=cl, opacity="0.8"))
    out += shaded(doc, d, c, cl, cd, s=5, h=2, w=4, extra=rings)
    return out


def blotches(seed):
    rnd = random.Random(seed)
    out = []
    for _ in range(16):
        cx = rnd.uniform(10, 230)
        cy = rnd.uniform(18, 106)
        r = rnd.uniform(4, 11)
        pts = []
        n = 9
        for i in range(n):
            import math
            a = i * 2 * math.pi / n
            rr = r * rnd.uniform(0.6, 1.15)
            pts.append((cx + rr * math.cos(a), cy + 0.8 * rr * math.sin(a)))
        out.append(path(poly(pts), fill="#4f6e1e" if rnd.random() < 0.6 else "#6b8a2a",
                        opacity="0.9"))
    return "\n".join(out)


def rot_details(doc, model):
    """Rusted holes, a stitched patch and slime drips, kept inside the outline."""
    out = []
    for (cx, cy, r) in ((58, 40, 4), (120, 90, 3.4), (224, 84, 3)):
        out.append(circle(cx, cy, r, fill="#2f3a1c", stroke=INK, stroke_width="1.8"))
    # stitched patch on the boom
    out.append(path(poly([(74, 30), (96, 32), (94, 46), (72, 44)]), fill="#b1c96a",
                    stroke=INK, stroke_width="2", stroke_linejoin="round"))
    out.append(path("M74,36 L70,34 M73,41 L69,40 M96,37 L100,36 M95,42 L99,43",
                    stroke=INK, stroke_width="1.6", stroke_linecap="round"))
    # claw scratches through the paint
    for x0, y0 in ((104, 60), (196, 74)):
        for j in range(3):
            out.append(path("M%d,%d L%d,%d" % (x0 + j * 6, y0, x0 + j * 6 + 12, y0 + 16), stroke=INK,
                            stroke_width="2.2", stroke_linecap="round", opacity="0.75"))
            out.append(path("M%d,%d L%d,%d" % (x0 + j * 6 + 1, y0 + 1, x0 + j * 6 + 12, y0 + 16),
                            stroke="#d6ef8a", stroke_width="0.9", stroke_linecap="round", opacity="0.8"))
    # slime drips from the belly line
    for x, l in ((150, 8), (166, 12), (186, 7)):
        out.append(path("M%d,92 L%d,%d" % (x, x, 92 + l), stroke="#cbe86a", stroke_width="3",
                        stroke_linecap="round", opacity="0.9"))
    return "\n".join(out)


def main_fan(doc, model):
    b = BLADES[model]
    w, h = doc.w, doc.h
    d = rrect_d(3, 5, w - 6, 6.5, 3.2)
    tips = (rect(3, 0, 16, h, fill=b["tip"]) + rect(w - 19, 0, 16, h, fill=b["tip"]))
    out = shaded(doc, d, b["blade"], None, b["blade_d"], s=2.2, h=0, w=2.6, extra=tips)
    hub = rrect_d(w / 2 - 13, 2, 26, 12, 4)
    out += shaded(doc, hub, b["hub"], None, darken_hub(b["hub"]), s=3, h=0, w=2.6)
    out += circle(w / 2, 8, 2.2, fill=INK)
    return out


def darken_hub(c):
    return {"#8c95a8": "#5d6578", "#7d8597": "#535a6b", "#6f7587": "#4b5060",
            "#6a7083": "#454a5b", "#d9a228": "#9a6c12"}[c]


def tail_fan(doc, model):
    b = BLADES[model]
    d = rrect_d(3, 20.5, 44, 9, 4.5)
    tips = rect(3, 0, 9, 50, fill=b["tip"]) + rect(38, 0, 9, 50, fill=b["tip"])
    out = shaded(doc, d, b["blade"], None, b["blade_d"], s=2.5, h=0, w=3, extra=tips)
    out += shaded(doc, circle_d(25, 25, 7), b["hub"], None, darken_hub(b["hub"]), s=2.5, h=0, w=3)
    out += circle(25, 25, 2.2, fill=INK)
    return out


def build(root):
    for m in range(1, 6):
        d = Doc(W, H)
        d.add(body(d, m))
        d.save(root, "HELICOPTER/heli_body_%d" % m)
        d = Doc(W, H)
        d.add(body(d, m, infected=True))
        d.save(root, "HELICOPTER/heli_infected_%d" % m)
        d = Doc(220, 16)
        d.add(main_fan(d, m))
        d.save(root, "HELICOPTER/heli_main_fan_%d" % m)
        d = Doc(50, 50)
        d.add(tail_fan(d, m))
        d.save(root, "HELICOPTER/heli_tail_fan_%d" % m)
