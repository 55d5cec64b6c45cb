"""A bright, sparkly chime: a quick run of high bell notes over a soft shimmer, 1.0 s."""
import sys
import synth

BELL = ((1.0, 1.0, 4.0), (2.76, 0.4, 10.0), (5.4, 0.15, 18.0))


def build(mix):
    for i, note in enumerate(["E6", "G6", "B6", "E7", "G7"]):
        mix.add(synth.tone(synth.hz(note), 0.6, partials=BELL, attack=0.002, release=0.15), 0.02 + 0.07 * i,
                gain=0.6)
    shimmer = synth.sox(0.8, ["whitenoise"], ["highpass", "6000", "tremolo", "18", "60", "fade", "q", "0.02", "0.8", "0.5"])
    mix.add(shimmer, 0.1, gain=0.08)


synth.effect(1.0, build, sys.argv[1])
