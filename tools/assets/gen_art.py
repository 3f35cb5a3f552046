"""Writes every picture of the game as SVG into the folder given on the
command line (mirroring assets/GRAPHICS/)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import heli  # noqa: E402
import general  # noqa: E402
import gui  # noqa: E402

MODULES = [heli, general, gui]

if __name__ == "__main__":
    root = sys.argv[1]
    for m in MODULES:
        m.build(root)
