"""A soft, toy-like "wokka-wokka" of rotor blades: a seamless 1.5 s loop (12 blade beats)."""
import math
import sys
import synth

LENGTH = 1.5
BEATS = 12  # whole beats in the loop, so the pulse lines up at the seam


def build(mix):
    n = synth.samples(LENGTH)
    x = synth.samples(0.1)
    air = synth.sox(LENGTH + 0.1, ["pinknoise"], ["lowpass", "900", "highpass", "120"])
    air = synth.loopify(air, n, x)
    rate = BEATS / LENGTH
    beat = []
    for i in range(n):
        ph = (i * rate / synth.SR) % 1.0
        # Each beat swells quickly and falls off: the "wokka".
        env = math.exp(-6.0 * ph) * (1 - math.exp(-60.0 * ph))
        beat.append(env)
    body = [air[i] * (0.25 + 1.6 * beat[i]) for i in range(n)]
    mix.add(body, 0.0)
    # A low hum pitched to fit the loop exactly (80 Hz: 120 cycles in 1.5 s).
    hum = [0.18 * math.sin(2 * math.pi * 80 * i / synth.SR) * (0.6 + 0.4 * beat[i]) for i in range(n)]
    mix.add(hum, 0.0)


mix = synth.Mix(LENGTH, loop=True)
build(mix)
mix.normalise(synth.EFFECT_RMS_DB)
mix.write(sys.argv[1])
