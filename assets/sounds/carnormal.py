"""A friendly little engine: it turns over, catches, revs up as the car drives off and fades away.
About 5.2 s, so the longest cut (4970 ms) still ends in the fade."""
import math
import sys
import synth

LENGTH = 5.2


def build(mix):
    n = synth.samples(LENGTH)
    rumble = synth.sox(LENGTH, ["brownnoise"], ["lowpass", "400"])
    out = []
    phase = 0.0
    pulse = 0.0
    for i in range(n):
        t = i / synth.SR
        # Turning over (three soft cranks), then idle, then the rev as the car rolls off.
        if t < 0.6:
            rate = 6.0
            base = 38.0
            level = 0.5
        else:
            k = min(1.0, max(0.0, (t - 1.4) / 2.4))
            rate = 12.0 + 20.0 * k
            base = 48.0 + 40.0 * k
            level = 1.0
        pulse = (pulse + rate / synth.SR) % 1.0
        phase += 2 * math.pi * base / synth.SR
        env = 0.3 + 0.7 * math.exp(-5.0 * pulse) * (1 - math.exp(-80.0 * pulse))
        v = 0.55 * math.sin(phase) + 0.25 * math.sin(2 * phase + 0.5) + 0.1 * math.sin(3 * phase)
        # Fades in over the first cranks and away as the car leaves.
        fade = min(1.0, t / 0.15) * (1.0 if t < 3.6 else max(0.0, 1.0 - (t - 3.6) / 1.55))
        out.append(level * fade * env * (v + 0.7 * rumble[i]))
    mix.add(out, 0.0)


mix = synth.Mix(LENGTH)
build(mix)
mix.normalise(synth.EFFECT_RMS_DB)
mix.fade_ends(0.005, 0.05)
mix.write(sys.argv[1])
