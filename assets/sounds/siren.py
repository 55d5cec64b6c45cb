"""A friendly two-tone toy siren, "nee-naa nee-naa", 2.4 s (it is cut at 2 s)."""
import sys
import synth

# Soft, rounded tones (few harmonics) a fourth apart, far below a real siren's shrillness.
HARMONICS = ((1, 0.0, 0.0), (2, 0.22, 0.0), (3, 0.08, 0.0))


def build(mix):
    for i, note in enumerate(["A5", "E5", "A5", "E5"]):
        f = synth.hz(note)
        t = synth.tone(f, 0.6, partials=((1, 1.0, 0.0),) + HARMONICS[1:], attack=0.03, release=0.05,
                       vibrato=0.006)
        mix.add(t, i * 0.6, gain=0.8)


synth.effect(2.4, build, sys.argv[1])
