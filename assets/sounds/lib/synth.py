"""Small sound toolkit for the recipes: sox-made voices, a mixing buffer and a note sequencer.

Everything works in mono float samples at 44.1 kHz (lists of floats in about -1..1). sox makes the
raw voices (plucked strings, noise, filtered tones); Python places, mixes, loops and writes them.
Loops are mixed with wrap-around, so a note that rings past the end of a loop continues at its
start and the seam carries no click.
"""
import array
import math
import random
import subprocess
import sys
import wave

SR = 44100

# Loudness targets (RMS in dBFS): effects share one level, music and ambience sit 6 dB lower.
EFFECT_RMS_DB = -16.0
MUSIC_RMS_DB = -22.0
PEAK_DB = -1.0

_NOTE_INDEX = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}


def hz(note):
    """'A4' -> 440.0; also 'C#5', 'Bb3'. Numbers pass through."""
    if isinstance(note, (int, float)):
        return float(note)
    name = note[0].upper()
    rest = note[1:]
    semis = _NOTE_INDEX[name]
    while rest and rest[0] in "#b":
        semis += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    octave = int(rest)
    return 440.0 * 2 ** ((semis + 12 * (octave - 4)) / 12.0)


def sox(duration, synth_args, effects=()):
    """Runs `sox -n ... synth DURATION ARGS EFFECTS` and returns mono float samples."""
    cmd = ["sox", "-n", "-r", str(SR), "-c", "1", "-b", "16", "-e", "signed", "-t", "raw", "-",
           "synth", "%.5f" % duration] + [str(a) for a in synth_args] + [str(e) for e in effects]
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if proc.returncode != 0:
        sys.stderr.write(proc.stderr.decode(errors="replace"))
        raise SystemExit("sox failed: " + " ".join(cmd))
    data = array.array("h")
    data.frombytes(proc.stdout[: len(proc.stdout) // 2 * 2])
    if sys.byteorder == "big":
        data.byteswap()
    return [v / 32768.0 for v in data]


def sox_file(path, effects=()):
    """Reads any file sox understands (e.g. an espeak-ng WAV) as mono 44.1 kHz floats."""
    cmd = ["sox", path, "-r", str(SR), "-c", "1", "-b", "16", "-e", "signed", "-t", "raw", "-"] + \
          [str(e) for e in effects]
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
    data = array.array("h")
    data.frombytes(proc.stdout[: len(proc.stdout) // 2 * 2])
    if sys.byteorder == "big":
        data.byteswap()
    return [v / 32768.0 for v in data]


def samples(seconds):
    return int(round(seconds * SR))


# ---- voices made in Python (cheap, exact) ------------------------------------------------------

def tone(freq, seconds, partials=((1.0, 1.0, 0.0),), attack=0.004, decay=None, release=0.02, vibrato=0.0):
    """Additive tone: partials are (ratio, gain, decay per second); exponential fades, smooth ends."""
    n = samples(seconds)
    out = [0.0] * n
    for ratio, gain, dps in partials:
        w = 2 * math.pi * freq * ratio / SR
        k = math.exp(-dps / SR) if dps else 1.0
        env = gain
        ph = 0.0
        for i in range(n):
            if vibrato:
                ph += w * (1 + vibrato * math.sin(2 * math.pi * 5.5 * i / SR))
            else:
                ph += w
            out[i] += env * math.sin(ph)
            env *= k
    shape(out, attack, release)
    if decay:
        k = math.exp(-decay / SR)
        e = 1.0
        for i in range(n):
            out[i] *= e
            e *= k
    return out


def sweep(f0, f1, seconds, gain=1.0, attack=0.005, release=0.02, curve=1.0, harmonics=((1, 1.0),)):
    """A tone gliding from f0 to f1 (curve > 1 bends late, < 1 early)."""
    n = samples(seconds)
    out = [0.0] * n
    ph = 0.0
    for i in range(n):
        t = (i / max(1, n - 1)) ** curve
        f = f0 + (f1 - f0) * t
        ph += 2 * math.pi * f / SR
        v = 0.0
        for r, g in harmonics:
            v += g * math.sin(ph * r)
        out[i] = gain * v
    shape(out, attack, release)
    return out


def shape(buf, attack, release):
    """Raised-cosine fade in and out over the given seconds (no clicks at either end)."""
    n = len(buf)
    a = min(n // 2, samples(attack))
    r = min(n // 2, samples(release))
    for i in range(a):
        buf[i] *= 0.5 - 0.5 * math.cos(math.pi * i / a)
    for i in range(r):
        buf[n - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / r)
    return buf


def scale(buf, g):
    return [v * g for v in buf]


# ---- the mixing buffer --------------------------------------------------------------------------

class Mix:
    """A stereo (or mono) float buffer of a fixed length. With loop=True every add wraps around."""

    def __init__(self, seconds, stereo=False, loop=False):
        self.n = samples(seconds)
        self.stereo = stereo
        self.loop = loop
        self.left = array.array("d", bytes(8 * self.n))
        self.right = array.array("d", bytes(8 * self.n)) if stereo else self.left

    def add(self, buf, at, gain=1.0, pan=0.0):
        """Adds buf starting at `at` seconds; pan -1 (left) .. 1 (right)."""
        start = samples(at)
        n = self.n
        chans = [(self.left, gain)]
        if self.stereo:
            gl = gain * math.cos((pan + 1) * math.pi / 4) * math.sqrt(2)
            gr = gain * math.sin((pan + 1) * math.pi / 4) * math.sqrt(2)
            chans = [(self.left, gl), (self.right, gr)]
        for target, g in chans:
            if g == 0:
                continue
            if self.loop:
                j = start % n
                for v in buf:
                    target[j] += g * v
                    j += 1
                    if j == n:
                        j = 0
            else:
                end = min(n, start + len(buf))
                j = start
                for i in range(max(0, -start), end - start):
                    target[start + i] += g * buf[i]

    def normalise(self, rms_db, peak_db=PEAK_DB):
        chans = [self.left, self.right] if self.stereo else [self.left]
        total = sum(v * v for c in chans for v in c)
        count = sum(len(c) for c in chans)
        rms = math.sqrt(total / max(1, count))
        peak = max(max(abs(v) for v in c) for c in chans)
        if rms <= 0:
            return
        g = 10 ** (rms_db / 20) / rms
        g = min(g, 10 ** (peak_db / 20) / peak)
        for c in chans:
            for i in range(len(c)):
                c[i] *= g

    def fade_ends(self, fade_in=0.0, fade_out=0.0):
        chans = [self.left, self.right] if self.stereo else [self.left]
        for c in chans:
            a = samples(fade_in)
            r = samples(fade_out)
            for i in range(a):
                c[i] *= 0.5 - 0.5 * math.cos(math.pi * i / a)
            for i in range(r):
                c[self.n - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / r)

    def write(self, path):
        chans = [self.left, self.right] if self.stereo else [self.left]
        out = array.array("h", bytes(2 * self.n * len(chans)))
        k = 0
        for i in range(self.n):
            for c in chans:
                v = c[i]
                v = -1.0 if v < -1.0 else (1.0 if v > 1.0 else v)
                out[k] = int(round(v * 32767))
                k += 1
        if sys.byteorder == "big":
            out.byteswap()
        with wave.open(path, "wb") as w:
            w.setnchannels(len(chans))
            w.setsampwidth(2)
            w.setframerate(SR)
            w.writeframes(out.tobytes())


def effect(buf_seconds, build, path, rms_db=EFFECT_RMS_DB, fade=0.004):
    """Convenience for one-shot effects: build(mix) fills a mono Mix; it is levelled and written."""
    mix = Mix(buf_seconds)
    build(mix)
    mix.normalise(rms_db)
    mix.fade_ends(fade, fade)
    mix.write(path)


def rng(seed):
    return random.Random(seed)


def loopify(buf, n, xfade):
    """Makes a seamless loop of n samples from buf (at least n + xfade long): the overhang past n is
    cross-faded into the start, so the last sample flows into the first."""
    out = list(buf[:n])
    for i in range(xfade):
        w = 0.5 - 0.5 * math.cos(math.pi * i / xfade)
        out[i] = buf[i] * w + buf[n + i] * (1 - w)
    return out


def lowpass(buf, cutoff):
    """One-pole low-pass (gentle), cutoff in Hz."""
    a = math.exp(-2 * math.pi * cutoff / SR)
    y = 0.0
    out = [0.0] * len(buf)
    for i, v in enumerate(buf):
        y = (1 - a) * v + a * y
        out[i] = y
    return out


def noise_burst(seconds, effects, gain=1.0, kind="whitenoise"):
    """Filtered noise from sox with a fast fade-out, e.g. a hat, a clack or a thud."""
    return scale(sox(seconds, [kind], list(effects) + ["fade", "q", "0.001", "%.4f" % seconds,
                                                       "%.4f" % (seconds * 0.9)]), gain)
