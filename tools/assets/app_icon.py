"""The application icon (256x256, scalable): the model-1 helicopter flying over
the city at dusk, on a rounded tile in the game's sky colours. Writes the SVG
to the path given on the command line."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import heli  # noqa: E402
from svgkit import Doc, INK, f, path, circle, rect, rrect_d, poly, clip_group  # noqa: E402

SIZE = 256
TILE = (10, 10, 236, 236, 52)   # x, y, w, h, corner radius


def icon(doc):
    x, y, w, h, r = TILE
    tile = rrect_d(x, y, w, h, r)
    sky = doc.uid("g")
    doc.define('<linearGradient id="%s" x1="0" y1="0" x2="0" y2="1">'
               '<stop offset="0" stop-color="#e1b45a"/><stop offset="0.5" stop-color="#c9805f"/>'
               '<stop offset="1" stop-color="#554b82"/></linearGradient>' % sky)
    towers = [(10, 212), (34, 212), (34, 178), (62, 178), (62, 196), (84, 196), (84, 164),
              (112, 164), (112, 188), (140, 188), (140, 172), (166, 172), (166, 200), (190, 200),
              (190, 160), (218, 160), (218, 190), (246, 190), (246, 246), (10, 246)]
    windows = ((42, 186), (42, 198), (70, 204), (92, 174), (92, 188), (120, 196), (148, 180),
               (198, 170), (198, 184), (226, 200))
    hs = 0.78                       # the helicopter at 0.78 of its game size
    hx, hy = 128 - heli.W * hs / 2 - 4, 74
    body = '<g transform="translate(%s,%s) scale(%s)">%s</g>' % (f(hx), f(hy), f(hs), heli.body(doc, 1))
    # The main rotor seen edge on, centred on the mast as in the game.
    mast = hx + heli.MAST_X * hs
    rotor = (rect(mast - 5, hy - 8, 10, 12, 2, fill="#8c95a8", stroke=INK, stroke_width="3") +
             path("M%s,%s L%s,%s" % (f(mast - 72), f(hy - 10), f(mast + 72), f(hy - 10)),
                  fill="none", stroke=INK, stroke_width="11", stroke_linecap="round") +
             path("M%s,%s L%s,%s" % (f(mast - 72), f(hy - 10), f(mast + 72), f(hy - 10)),
                  fill="none", stroke="#d5dce6", stroke_width="5", stroke_linecap="round"))
    inner = (rect(x, y, w, h, fill="url(#%s)" % sky) +
             circle(128, 168, 58, fill="#ffe7a8", opacity="0.9") +
             rect(x, 150, w, 6, fill="#e79a6a", opacity="0.6") +
             rect(x, 164, w, 5, fill="#e79a6a", opacity="0.6") +
             path(poly(towers), fill="#3b2f4d") +
             "".join(rect(wx, wy, 7, 8, fill="#ffc44d") for wx, wy in windows) +
             rotor + body)
    return "\n".join([
        path(tile, fill="#000", opacity="0.2", transform="translate(0,5)"),
        clip_group(doc, tile, inner),
        path(tile, fill="none", stroke=INK, stroke_width="8", stroke_linejoin="round"),
    ])


if __name__ == "__main__":
    d = Doc(SIZE, SIZE)
    d.add(icon(d))
    out = sys.argv[1]
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w") as fh:
        fh.write(d.text())
