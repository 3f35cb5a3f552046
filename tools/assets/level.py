"""Finishes one sound: shapes its ends, sets its level and encodes it.

usage: level.py KIND IN.wav SCRATCH_PREFIX OUT.mp3 LAME_MODE KBPS
  KIND  effect  one-shot: the silent lead-in is cut, a short fade-in and a
                fade-out are laid on, then the loudest 400 ms goes to the
                effects' level
        loop    a seamless loop that counts as an effect (the rotor): level
                only, so the join stays untouched
        music   the music loop: gated integrated loudness to the music's
                level, a little under the effects

No peak of the decoded MP3 may pass the ceiling; the sound is measured again
after the round trip through lame and corrected once, so the encoder's own
drift does not count.  Everything here is arithmetic on repeatable sox
output, so a rebuild gives the same files.
"""
import os
import subprocess
import sys

import loudness as L

LEAD_DB = -40.0        # below this (re the sound's peak) the lead-in counts as silence
FADE_IN_S = 0.003      # long enough that the first sample does not click, short enough to keep a hit's bite
FADE_OUT_S = 0.02      # at most; never more than a quarter of the sound
CEILING_MARGIN_DB = 0.5  # aim this far under the ceiling before encoding


def sox(*args):
    subprocess.run(["sox", "-R"] + [str(a) for a in args], check=True)


def shape(src, dst):
    """Cuts the silent lead-in and lays the fades on (effects only)."""
    chans = L.samples(src)
    rate = L.info(src)[0]
    peak = max(max(abs(v) for v in c) for c in chans)
    lim = peak * 10.0 ** (LEAD_DB / 20.0)
    start = min(next((i for i, v in enumerate(c) if abs(v) >= lim), 0) for c in chans)
    frames = len(chans[0]) - start
    fade_out = min(FADE_OUT_S, frames / float(rate) / 4.0)
    sox(src, "-e", "floating-point", "-b", "32", dst,
        "trim", "%ds" % start, "fade", "h", FADE_IN_S, "-0", "%.6f" % fade_out)


def measure(kind, wav):
    return L.integrated(wav) if kind == "music" else L.momentary_max(wav)


def encode(src, gain, wav16, mp3, mode, kbps):
    sox("-D", src, "-b", "16", "-e", "signed-integer", wav16, "gain", "%.3f" % gain)
    subprocess.run(["lame", "--quiet", "--noreplaygain", "-m", mode, "-b", kbps, wav16, mp3], check=True)


def decoded(mp3, wav):
    subprocess.run(["lame", "--quiet", "--decode", mp3, wav], check=True)
    return wav


def main():
    kind, src, prefix, mp3, mode, kbps = sys.argv[1:7]
    target = L.MUSIC_TARGET if kind == "music" else L.EFFECT_TARGET
    ceiling = L.PEAK_CEILING - CEILING_MARGIN_DB
    if kind == "effect":
        shaped = prefix + ".shaped.wav"
        shape(src, shaped)
        src = shaped
    gain = min(target - measure(kind, src), ceiling - L.true_peak(src))
    encode(src, gain, prefix + ".16.wav", mp3, mode, kbps)
    dec = decoded(mp3, prefix + ".dec.wav")
    level, peak = measure(kind, dec), L.true_peak(dec)
    fix = min(target - level, ceiling - peak)
    if abs(fix) > 0.05:
        gain += fix
        encode(src, gain, prefix + ".16.wav", mp3, mode, kbps)
        level, peak = measure(kind, decoded(mp3, dec)), L.true_peak(dec)
    measure_name = "integrated" if kind == "music" else "max 400 ms"
    print("%-15s %s %6.1f LUFS  true peak %5.1f dBFS  gain %+6.2f dB"
          % (os.path.basename(mp3)[:-4], measure_name, level, peak, gain))


if __name__ == "__main__":
    main()
