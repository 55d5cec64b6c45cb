"""The big rolling brush machine: a low motor hum with a swishing brush on top, about 4.3 s.
Played six times in a row, it covers the machine's sweep; each play swells in and out softly."""
import math
import sys
import synth

LENGTH = 4.3


def build(mix):
    n = synth.samples(LENGTH)
    hum = []
    for i in range(n):
        t = i / synth.SR
        hum.append(0.5 * math.sin(2 * math.pi * 62 * t) + 0.22 * math.sin(2 * math.pi * 124 * t + 0.3)
                   + 0.08 * math.sin(2 * math.pi * 186 * t))
    swish = synth.sox(LENGTH, ["pinknoise"], ["bandpass", "1400", "900", "tremolo", "3.2", "85"])
    mix.add(hum, 0.0, gain=0.7)
    mix.add(swish, 0.0, gain=0.8)


mix = synth.Mix(LENGTH)
build(mix)
mix.normalise(synth.EFFECT_RMS_DB)
mix.fade_ends(0.15, 0.25)
mix.write(sys.argv[1])
