"""Thick paint glugging out of a bottle: a seamless 1.0 s loop of three gulps."""
import math
import sys
import synth

LENGTH = 1.0


def gulp(f0, f1, seconds):
    # A low, round "glug": a falling then rising hollow tone.
    return synth.sweep(f0, f1, seconds, gain=0.9, attack=0.01, release=0.06, curve=0.5,
                       harmonics=((1, 1.0), (2, 0.3), (3, 0.1)))


def build(mix):
    n = synth.samples(LENGTH)
    wash = synth.loopify(synth.sox(LENGTH + 0.1, ["brownnoise"], ["lowpass", "600"]), n, synth.samples(0.1))
    mix.add([0.25 * v for v in wash], 0.0)
    mix.add(gulp(180, 320, 0.16), 0.05)
    mix.add(gulp(150, 280, 0.18), 0.38, gain=0.85)
    mix.add(gulp(200, 340, 0.14), 0.70, gain=0.9)


mix = synth.Mix(LENGTH, loop=True)
build(mix)
mix.normalise(synth.EFFECT_RMS_DB - 2)
mix.write(sys.argv[1])
