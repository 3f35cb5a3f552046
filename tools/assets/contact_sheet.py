"""Lays every picture under a folder out on one sheet (as SVG), each
labelled with its path, over a checkerboard so white art shows."""
import base64
import os
import struct
import sys
from xml.sax.saxutils import escape

MAX_CELL = 300      # pictures larger than this are shown scaled down
SHEET_W = 2200
PAD = 16
LABEL_H = 22


def png_size(p):
    with open(p, "rb") as fh:
        head = fh.read(24)
    return struct.unpack(">II", head[16:24])


def data_uri(p):
    # embedded, since librsvg only reads files next to the SVG itself
    with open(p, "rb") as fh:
        return "data:image/png;base64," + base64.b64encode(fh.read()).decode("ascii")


def main(root, out_svg):
    files = []
    for dp, _, names in os.walk(root):
        for n in names:
            if n.endswith(".png"):
                files.append(os.path.join(dp, n))
    # group by folder, then natural order (coin_2 before coin_10)
    def key(p):
        rel = os.path.relpath(p, root)
        stem = rel[:-4]
        head = stem.rstrip("0123456789")
        tail = stem[len(head):]
        return (os.path.dirname(rel), head, int(tail) if tail else 0)
    files.sort(key=key)
    cells = []
    x, y, row_h = PAD, PAD, 0
    last_dir = None
    for p in files:
        rel = os.path.relpath(p, root)
        w, h = png_size(p)
        s = min(1.0, MAX_CELL / max(w, h))
        cw, ch = w * s, h * s
        box_w = max(cw, 6.8 * len(rel[:-4]) + 4)
        d = os.path.dirname(rel)
        if (x + box_w > SHEET_W - PAD) or (last_dir is not None and d != last_dir):
            x, y, row_h = PAD, y + row_h + PAD, 0
        last_dir = d
        cells.append((p, rel, w, h, x, y, cw, ch, box_w, s))
        x += box_w + PAD
        row_h = max(row_h, ch + 2 * LABEL_H)
    total_h = int(y + row_h + PAD)
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
             'width="%d" height="%d">' % (SHEET_W, total_h),
             '<defs><pattern id="chk" width="16" height="16" patternUnits="userSpaceOnUse">'
             '<rect width="16" height="16" fill="#8a8a8a"/><rect width="8" height="8" fill="#a6a6a6"/>'
             '<rect x="8" y="8" width="8" height="8" fill="#a6a6a6"/></pattern></defs>',
             '<rect width="100%" height="100%" fill="#3a3640"/>']
    for p, rel, w, h, x, y, cw, ch, box_w, s in cells:
        parts.append('<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="url(#chk)"/>'
                     % (x, y, cw, ch))
        parts.append('<image x="%.1f" y="%.1f" width="%.1f" height="%.1f" xlink:href="%s"/>'
                     % (x, y, cw, ch, data_uri(p)))
        size = "%dx%d%s" % (w, h, "" if s == 1 else ", shown at %.0f%%" % (s * 100))
        for k, (txt, col) in enumerate(((rel[:-4], "#f0ecf5"), (size, "#a9a2b8"))):
            parts.append('<text x="%.1f" y="%.1f" font-family="DejaVu Sans Mono, monospace" '
                         'font-size="11" fill="%s">%s</text>' % (x, y + ch + 15 + 13 * k, col, escape(txt)))
    parts.append("</svg>")
    with open(out_svg, "w") as fh:
        fh.write("\n".join(parts))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
