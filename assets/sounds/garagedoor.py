"""The rattling roll of a garage door, ending in a soft thud: 2.9 s.

The main rattle sits in the first 1.4 s (drops are cut there); the roll slows and quietens
afterwards and the door settles with a thud at about 2.6 s.
"""
import math
import sys
import synth

LENGTH = 2.9


def build(mix):
    r = synth.rng(7)
    # Slat clacks: short bright noise bursts, fast while the door runs, slower as it settles.
    clacks = [synth.noise_burst(0.025 + 0.01 * k, ["bandpass", str(1400 + 500 * k), "900", "gain", "-3"])
              for k in range(4)]
    t = 0.02
    while t < 2.55:
        if t < 1.4:
            gap, level = 0.038, 0.9
        else:
            u = (t - 1.4) / 1.15
            gap, level = 0.038 + 0.05 * u, 0.9 * (1 - 0.7 * u)
        mix.add(clacks[r.randrange(4)], t, gain=level * (0.7 + 0.3 * r.random()))
        t += gap * (0.8 + 0.4 * r.random())
    # The roll: low filtered noise swelling in and dying down.
    roll = synth.sox(2.6, ["brownnoise"], ["lowpass", "400", "fade", "q", "0.08", "2.6", "1.2"])
    mix.add(roll, 0.0, gain=0.8)
    # A springy wobble under it.
    mix.add(synth.tone(110, 2.5, partials=((1, 0.25, 0.6), (2, 0.1, 1.0)), attack=0.1, release=0.8,
                       vibrato=0.03), 0.0)
    # The thud: a low drop with a muffled knock.
    thud = synth.sweep(120, 55, 0.3, gain=1.0, attack=0.002, release=0.25, curve=0.5)
    mix.add(thud, 2.58, gain=1.4)
    mix.add(synth.noise_burst(0.08, ["lowpass", "600"], gain=0.8, kind="pinknoise"), 2.58)


synth.effect(LENGTH, build, sys.argv[1])
