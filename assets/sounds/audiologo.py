"""The studio jingle: a sparkly rising arpeggio, a sung "Quillop!" and a ringing chord, 3.5 s."""
import os
import subprocess
import sys
import tempfile
import synth

GLOCK = ((1.0, 1.0, 3.0), (2.76, 0.35, 9.0), (5.4, 0.12, 16.0))


def glock(note, seconds=1.2):
    return synth.tone(synth.hz(note), seconds, partials=GLOCK, attack=0.002, release=0.2)


def voice():
    fd, path = tempfile.mkstemp(suffix=".wav")
    os.close(fd)
    try:
        subprocess.run(["espeak-ng", "-v", "en+f4", "-p", "75", "-s", "135", "-a", "150", "-w", path,
                        "Quill-op!"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return synth.sox_file(path, ["highpass", "150", "fade", "q", "0.01", "0", "0.05"])
    finally:
        os.unlink(path)


def build(mix):
    for i, note in enumerate(["C5", "E5", "G5", "C6", "E6"]):
        mix.add(glock(note), 0.08 + 0.13 * i, gain=0.7)
    mix.add(voice(), 0.8, gain=1.1)
    # Sparkles: quick high twinkles above the chord.
    r = synth.rng(3)
    for k in range(10):
        mix.add(glock(r.choice(["G6", "C7", "E7", "A6"]), 0.5), 1.75 + 0.09 * k, gain=0.18)
    for note in ["C4", "G4", "C5", "E5", "G5"]:
        mix.add(synth.tone(synth.hz(note), 1.9, partials=GLOCK[:2], attack=0.01, release=0.8), 1.55,
                gain=0.35)


synth.effect(3.5, build, sys.argv[1])
