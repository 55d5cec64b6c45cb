"""A soft, airy whoosh as a car swings over on the carousel: about 420 ms."""
import sys
import synth

LENGTH = 0.42


def build(mix):
    # Pink noise through a band that sweeps up and back down, swelling in and dying away.
    up = synth.sox(0.22, ["pinknoise"], ["bandpass", "900", "1200", "fade", "q", "0.2", "0.22", "0.0"])
    down = synth.sox(0.2, ["pinknoise"], ["bandpass", "1600", "1400", "fade", "q", "0.0", "0.2", "0.18"])
    air = synth.sox(LENGTH, ["whitenoise"], ["highpass", "3000", "fade", "q", "0.15", str(LENGTH), "0.25",
                                             "gain", "-14"])
    mix.add(up, 0.0, gain=0.8)
    mix.add(down, 0.22, gain=0.7)
    mix.add(air, 0.0, gain=0.6)


synth.effect(LENGTH, build, sys.argv[1])
