"""Small helpers for hand-writing the game's SVG art in Python.

Everything here is plain string building; the house style lives in the
palette and in shaded(): a flat fill, a darker band along the lower contour,
a lighter band along the upper contour and a dark ink outline on top.
"""
import math
import os

INK = "#2a2233"          # the one outline colour used across the game
INK_W = 5.0              # outline weight at full (1.0) scale for actors


class Doc:
    """One SVG picture: collects <defs> and body, writes the file."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.defs = []
        self.body = []
        self._n = 0

    def uid(self, stem="i"):
        self._n += 1
        return "%s%d" % (stem, self._n)

    def add(self, *parts):
        self.body.extend(parts)

    def define(self, *parts):
        self.defs.extend(parts)

    def text(self):
        return (
            '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
            'viewBox="0 0 %d %d">\n<defs>\n%s\n</defs>\n%s\n</svg>\n'
            % (self.w, self.h, self.w, self.h, "\n".join(self.defs), "\n".join(self.body))
        )

    def save(self, root, rel):
        path = os.path.join(root, rel + ".svg")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(self.text())


def f(v):
    """Compact number formatting (keeps the SVG diff-friendly)."""
    s = "%.2f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def attrs(**kw):
    out = []
    for k, v in kw.items():
        if v is None:
            continue
        out.append('%s="%s"' % (k.rstrip("_").replace("_", "-"), v))
    return " ".join(out)


def path(d, **kw):
    return "<path d=\"%s\" %s/>" % (d, attrs(**kw))


def circle(cx, cy, r, **kw):
    return '<circle cx="%s" cy="%s" r="%s" %s/>' % (f(cx), f(cy), f(r), attrs(**kw))


def ellipse(cx, cy, rx, ry, **kw):
    return '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" %s/>' % (f(cx), f(cy), f(rx), f(ry), attrs(**kw))


def rect(x, y, w, h, r=0, **kw):
    return '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" %s/>' % (
        f(x), f(y), f(w), f(h), f(r), attrs(**kw))


def poly(points, close=True):
    d = "M" + " L".join("%s,%s" % (f(x), f(y)) for x, y in points)
    return d + (" Z" if close else "")


def rrect_d(x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    return ("M%s,%s H%s A%s,%s 0 0 1 %s,%s V%s A%s,%s 0 0 1 %s,%s H%s "
            "A%s,%s 0 0 1 %s,%s V%s A%s,%s 0 0 1 %s,%s Z" % tuple(map(f, (
                x + r, y, x + w - r, r, r, x + w, y + r, y + h - r, r, r, x + w - r, y + h,
                x + r, r, r, x, y + h - r, y + r, r, r, x + r, y))))


def circle_d(cx, cy, r):
    return "M%s,%s A%s,%s 0 1 1 %s,%s A%s,%s 0 1 1 %s,%s Z" % tuple(map(f, (
        cx - r, cy, r, r, cx + r, cy, r, r, cx - r, cy)))


def ellipse_d(cx, cy, rx, ry):
    return "M%s,%s A%s,%s 0 1 1 %s,%s A%s,%s 0 1 1 %s,%s Z" % tuple(map(f, (
        cx - rx, cy, rx, ry, cx + rx, cy, rx, ry, cx - rx, cy)))


def star_d(cx, cy, r_out, r_in, n, rot=-90.0, sx=1.0):
    pts = []
    for i in range(2 * n):
        a = math.radians(rot + i * 180.0 / n)
        r = r_out if i % 2 == 0 else r_in
        pts.append((cx + sx * r * math.cos(a), cy + r * math.sin(a)))
    return poly(pts)


def shaded(doc, d, base, light, dark, s=8.0, h=4.0, ink=INK, w=INK_W, extra="", clip_extra=""):
    """A filled shape in the house style.

    dark band of (s) px along the lower contour, light band of (h) px along
    the upper contour, ink outline of width w.  `extra` is SVG drawn inside the
    shape's clip (decals, panels) before the outline.
    """
    cid = doc.uid("c")
    mid = doc.uid("m")
    doc.define('<clipPath id="%s"><path d="%s"/></clipPath>' % (cid, d))
    doc.define('<mask id="%s" maskUnits="userSpaceOnUse" x="-10" y="-10" width="%d" height="%d">'
               '<path d="%s" fill="#fff"/><path d="%s" fill="#000" transform="translate(0,%s)"/></mask>'
               % (mid, doc.w + 20, doc.h + 20, d, d, f(h)))
    out = ['<g clip-path="url(#%s)">' % cid,
           path(d, fill=dark),
           path(d, fill=base, transform="translate(0,%s)" % f(-s)),
           ]
    if light:
        out.append(path(d, fill=light, mask="url(#%s)" % mid))
    out.append(extra)
    out.append('</g>')
    if clip_extra:
        out.append('<g clip-path="url(#%s)">%s</g>' % (cid, clip_extra))
    if w:
        out.append(path(d, fill="none", stroke=ink, stroke_width=f(w), stroke_linejoin="round"))
    return "\n".join(out)


def clip_group(doc, d, inner):
    cid = doc.uid("c")
    doc.define('<clipPath id="%s"><path d="%s"/></clipPath>' % (cid, d))
    return '<g clip-path="url(#%s)">%s</g>' % (cid, inner)


def stroke_line(d, colour, width, ink=INK, ink_w=INK_W, cap="round"):
    """An outlined thick line (skids, struts, barrels): ink under colour."""
    return (path(d, fill="none", stroke=ink, stroke_width=f(width + ink_w), stroke_linecap=cap,
                 stroke_linejoin="round") +
            path(d, fill="none", stroke=colour, stroke_width=f(width), stroke_linecap=cap,
                 stroke_linejoin="round"))
