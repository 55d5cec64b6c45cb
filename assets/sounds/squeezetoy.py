"""A squeaky rubber toy pressed once: two quick nasal squeals, up and down, about 0.45 s."""
import sys
import synth

REEDY = ((1, 1.0), (2, 0.55), (3, 0.35), (4, 0.2), (5, 0.12))


def build(mix):
    # The squeeze: a pitch that leaps up and wobbles; the release: a shorter glide back down.
    mix.add(synth.sweep(900, 1700, 0.18, gain=0.8, attack=0.008, release=0.03, curve=0.5, harmonics=REEDY), 0.0)
    mix.add(synth.sweep(1650, 1100, 0.2, gain=0.7, attack=0.01, release=0.06, curve=1.4, harmonics=REEDY), 0.21)


synth.effect(0.45, build, sys.argv[1])
