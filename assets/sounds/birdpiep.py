"""Two cheerful chirps of a little songbird, 0.7 s."""
import sys
import synth


def chirp(f0, f1, seconds):
    return synth.sweep(f0, f1, seconds, gain=0.8, attack=0.01, release=0.04, curve=0.7,
                       harmonics=((1, 1.0), (2, 0.12)))


def build(mix):
    mix.add(chirp(2600, 4300, 0.16), 0.03)
    mix.add(chirp(4100, 3000, 0.07), 0.19, gain=0.7)
    mix.add(chirp(2800, 4600, 0.18), 0.36)
    mix.add(chirp(4400, 3300, 0.08), 0.54, gain=0.7)


synth.effect(0.7, build, sys.argv[1])
