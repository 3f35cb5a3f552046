"""Loudness, peak and onset measures shared by the sound build and the check.

Loudness follows ITU-R BS.1770: K-weighting (a high shelf and a high pass),
mean square summed over channels, 400 ms blocks.  A mono file counts on both
speakers, as the game plays it (the mixer copies it to left and right), so it
reads 3 dB above the same file taken as one channel; a stereo file counts as
it is.  Two measures:

  momentary max   the loudest 400 ms window, 10 ms hop.  Effects are short
                  (many are under 400 ms, where a gated integrated value says
                  little), so they are levelled on this.  The sound is padded
                  with silence so a window can cover all of a short sound.
  integrated      gated programme loudness (absolute gate -70 LUFS, relative
                  gate -10 LU, 400 ms blocks at 75 % overlap); for the music.

True peak is the largest sample after 4x oversampling (sox's linear-phase
resampler); sample peak is the largest decoded sample.

The K-weighting runs in sox (two biquads); the rest is plain Python.
"""
import math
import subprocess
from array import array

WINDOW_S = 0.4
HOP_S = 0.01

# The house levels.  Every effect, the rotor loop included, sits at
# EFFECT_TARGET (momentary max); the music sits under them (integrated).
EFFECT_TARGET = -16.0
MUSIC_TARGET = -20.0
PEAK_CEILING = -1.0    # dBFS, true and sample peak of the decoded file


def k_weighting(rate):
    """The two BS.1770 biquads for a sample rate: [(b0, b1, b2, a0, a1, a2), ...]."""
    f0, gain_db, q = 1681.974450955533, 3.999843853973347, 0.7071752369554196
    k = math.tan(math.pi * f0 / rate)
    vh = 10.0 ** (gain_db / 20.0)
    vb = vh ** 0.4996667741545416
    a0 = 1.0 + k / q + k * k
    shelf = ((vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
             1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0)
    f0, q = 38.13547087602444, 0.5003270373238773
    k = math.tan(math.pi * f0 / rate)
    a0 = 1.0 + k / q + k * k
    highpass = (1.0, -2.0, 1.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0)
    return [shelf, highpass]


def _sox_floats(path, effects, channels):
    """Runs sox on a file and returns one float array per channel."""
    out = subprocess.run(["sox", "-D", path, "-t", "f32", "-"] + effects,
                         capture_output=True, check=True).stdout
    data = array("f")
    data.frombytes(out)
    return [data[c::channels] for c in range(channels)]


def info(path):
    """(rate, channels, frames) of a sound file."""
    def soxi(flag):
        return int(subprocess.run(["soxi", flag, path], capture_output=True, check=True, text=True).stdout)
    return soxi("-r"), soxi("-c"), soxi("-s")


def samples(path):
    """The samples of a WAV file, one float array per channel."""
    return _sox_floats(path, [], info(path)[1])


# sox works in fixed point inside, and the shelf lifts the highs by 4 dB; the
# filter runs 12 dB down so a full-scale file cannot clip in it.
_HEADROOM_DB = 12.0


def weighted_power(path, pad_s=0.0):
    """Per-frame K-weighted power summed over channels (mono counted twice).

    pad_s seconds of silence go on either side of the sound.
    """
    rate, ch, _ = info(path)
    fx = ["gain", "-%g" % _HEADROOM_DB]
    for b in k_weighting(rate):
        fx += ["biquad"] + ["%.17g" % v for v in b]
    if pad_s > 0:
        fx = ["pad", "%g" % pad_s, "%g" % pad_s] + fx
    chans = _sox_floats(path, fx, ch)
    scale = 10.0 ** (_HEADROOM_DB / 10.0) * (2.0 if ch == 1 else 1.0)
    power = array("d", (v * v for v in chans[0]))
    for c in chans[1:]:
        for i, v in enumerate(c):
            power[i] += v * v
    for i in range(len(power)):
        power[i] *= scale
    return rate, power


def _lufs(mean_square):
    return -0.691 + 10.0 * math.log10(mean_square) if mean_square > 0 else -200.0


def _window_means(power, win, hop):
    """Mean of power over windows of win frames, hop frames apart."""
    acc = array("d", [0.0])
    s = 0.0
    for v in power:
        s += v
        acc.append(s)
    return [(acc[i + win] - acc[i]) / win for i in range(0, len(power) - win + 1, hop)]


def momentary_max(path):
    """Loudest 400 ms of the file, in LUFS."""
    rate, power = weighted_power(path, pad_s=WINDOW_S)
    means = _window_means(power, int(WINDOW_S * rate), int(HOP_S * rate))
    return _lufs(max(means))


def integrated(path):
    """Gated integrated loudness of the file, in LUFS."""
    rate, power = weighted_power(path)
    blocks = _window_means(power, int(WINDOW_S * rate), int(WINDOW_S * rate / 4))
    blocks = [b for b in blocks if _lufs(b) > -70.0]
    if not blocks:
        return -200.0
    gate = _lufs(sum(blocks) / len(blocks)) - 10.0
    blocks = [b for b in blocks if _lufs(b) > gate]
    return _lufs(sum(blocks) / len(blocks))


def true_peak(path):
    """Largest sample after 4x oversampling, in dBFS."""
    rate, ch, _ = info(path)
    chans = _sox_floats(path, ["gain", "-6", "rate", "-v", str(4 * rate)], ch)
    peak = max(max(abs(v) for v in c) for c in chans) * 2.0
    return 20.0 * math.log10(peak) if peak > 0 else -200.0


def sample_peak(chans):
    peak = max(max(abs(v) for v in c) for c in chans)
    return 20.0 * math.log10(peak) if peak > 0 else -200.0


def onset(chans, rate, threshold_db=-40.0):
    """Seconds before any channel first reaches threshold_db (dBFS)."""
    lim = 10.0 ** (threshold_db / 20.0)
    first = min(next((i for i, v in enumerate(c) if abs(v) >= lim), len(c)) for c in chans)
    return first / float(rate)
