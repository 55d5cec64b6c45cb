"""A soft, round "plip" of a toy button, about 110 ms."""
import sys
import synth


def build(mix):
    # A quick upward blip with a rounded body underneath.
    mix.add(synth.sweep(700, 1250, 0.07, gain=0.9, attack=0.002, release=0.05, curve=0.6,
                        harmonics=((1, 1.0), (2, 0.15))), 0.0)
    mix.add(synth.tone(520, 0.1, partials=((1, 0.5, 40.0),), attack=0.002, release=0.06), 0.0)


synth.effect(0.11, build, sys.argv[1])
