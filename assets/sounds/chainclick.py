"""A light metal clink: two small links touching, 0.3 s."""
import sys
import synth

PARTIALS = ((1.0, 0.6, 28.0), (2.41, 0.4, 40.0), (3.87, 0.3, 55.0), (5.9, 0.15, 80.0))


def build(mix):
    mix.add(synth.tone(2100, 0.3, partials=PARTIALS, attack=0.0008, release=0.05), 0.0)
    mix.add(synth.noise_burst(0.012, ["highpass", "3000"], gain=0.4), 0.0)
    mix.add(synth.tone(2650, 0.22, partials=PARTIALS, attack=0.0008, release=0.05), 0.075, gain=0.5)


synth.effect(0.3, build, sys.argv[1])
