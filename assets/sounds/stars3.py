"""A sparkly rising chime for a full bar: bell notes climbing over a short shimmer, 1.0 s."""
import sys
import synth

BELL = ((1.0, 1.0, 4.0), (2.76, 0.35, 10.0), (5.4, 0.12, 18.0))


def build(mix):
    for i, note in enumerate(["C6", "E6", "G6", "C7", "E7", "G7"]):
        mix.add(synth.tone(synth.hz(note), 0.5, partials=BELL, attack=0.002, release=0.15), 0.01 + 0.06 * i,
                gain=0.55)
    shimmer = synth.sox(0.7, ["whitenoise"], ["highpass", "7000", "tremolo", "22", "60", "fade", "q", "0.02", "0.7", "0.4"])
    mix.add(shimmer, 0.15, gain=0.07)


synth.effect(1.0, build, sys.argv[1])
