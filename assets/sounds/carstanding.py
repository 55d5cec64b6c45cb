"""The hub car purring softly at idle: a seamless 1.6 s loop."""
import math
import sys
import synth

LENGTH = 1.6
PULSES = 20  # engine pulses in the loop: 12.5 per second


def build(mix):
    n = synth.samples(LENGTH)
    rate = PULSES / LENGTH
    rumble = synth.loopify(synth.sox(LENGTH + 0.1, ["brownnoise"], ["lowpass", "300"]), n, synth.samples(0.1))
    out = []
    for i in range(n):
        t = i / synth.SR
        ph = (t * rate) % 1.0
        # Each pulse swells in over a few ms instead of starting with a jump (which would click).
        env = 0.35 + 0.65 * math.exp(-5.0 * ph) * (1 - math.exp(-80.0 * ph))
        # 50 Hz and 100 Hz fit the loop exactly (80 and 160 cycles).
        v = 0.55 * math.sin(2 * math.pi * 50 * t) + 0.25 * math.sin(2 * math.pi * 100 * t + 0.5)
        out.append(env * (v + 0.8 * rumble[i]))
    mix.add(out, 0.0)


mix = synth.Mix(LENGTH, loop=True)
build(mix)
mix.normalise(synth.EFFECT_RMS_DB - 4)
mix.write(sys.argv[1])
