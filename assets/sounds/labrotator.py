"""The laboratory's stirrer whirring in the paint, with bubbles: a seamless 1.0 s loop."""
import math
import sys
import synth

LENGTH = 1.0


def build(mix):
    n = synth.samples(LENGTH)
    hiss = synth.loopify(synth.sox(LENGTH + 0.1, ["pinknoise"], ["bandpass", "900", "400h"]), n,
                         synth.samples(0.1))
    out = []
    for i in range(n):
        t = i / synth.SR
        # The motor: 120 Hz and 240 Hz (whole cycles in the loop), wobbling 8 times a second.
        wob = 0.75 + 0.25 * math.sin(2 * math.pi * 8 * t)
        v = 0.45 * math.sin(2 * math.pi * 120 * t) + 0.2 * math.sin(2 * math.pi * 240 * t + 0.3)
        out.append(wob * (v + 0.35 * hiss[i]))
    mix.add(out, 0.0)
    # Bubbles: short rising blips, wrapped around the loop's seam.
    r = synth.rng(32)
    for k in range(7):
        f = r.uniform(500, 900)
        mix.add(synth.sweep(f, f * 1.8, 0.05, gain=0.35, attack=0.004, release=0.03), k / 7 + r.uniform(0, 0.05))


mix = synth.Mix(LENGTH, loop=True)
build(mix)
mix.normalise(synth.EFFECT_RMS_DB - 3)
mix.write(sys.argv[1])
