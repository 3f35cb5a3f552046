"""Reads mono float32 samples on stdin and prints the gain (dB) that brings
the sound to the house level: the loudest 100 ms at -12 dBFS RMS, but never
a peak above -1 dBFS."""
import math
import sys
from array import array

TARGET_RMS_DB = -12.0
PEAK_DB = -1.0
RATE = 44100

data = array("f")
data.frombytes(sys.stdin.buffer.read())
peak = max(abs(v) for v in data) or 1e-9
win = RATE // 10
hop = win // 4
best = 0.0
sq = [v * v for v in data]
if len(sq) <= win:
    best = sum(sq) / max(1, len(sq))
else:
    s = sum(sq[:win])
    best = s
    for i in range(win, len(sq)):
        s += sq[i] - sq[i - win]
        if s > best:
            best = s
    best /= win
rms_db = 10 * math.log10(max(best, 1e-12))
peak_db = 20 * math.log10(peak)
gain = min(PEAK_DB - peak_db, TARGET_RMS_DB - rms_db)
print("%.3f" % gain)
