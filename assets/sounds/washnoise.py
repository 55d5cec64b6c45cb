"""The main wash's working sounds, one recipe per name (the first argument after the output):
the jet on mud, the steady jet, the rim brush, the bucket splash, the sponge, the sliding bucket,
the shower, the floor fountains, the dryer and the star polisher. Loops loop without a click;
the cut sounds are longer than their cuts."""
import math
import sys
import synth

OUT, NAME = sys.argv[1], sys.argv[2]
R = synth.rng(len(NAME) * 7919)


def loop(seconds, noise, effects, wobble=0.0, rate=0.0, gain=1.0):
    n = synth.samples(seconds)
    base = synth.loopify(synth.sox(seconds + 0.1, [noise], effects), n, synth.samples(0.1))
    out = []
    for i, v in enumerate(base):
        t = i / synth.SR
        # Whole cycles in the loop keep it seamless.
        m = 1.0 + wobble * math.sin(2 * math.pi * rate * t) if rate else 1.0
        out.append(gain * m * v)
    return out


def make():
    if NAME == "strahler":  # splattering hiss, 1 s loop
        mix = synth.Mix(1.0, loop=True)
        mix.add(loop(1.0, "whitenoise", ["highpass", "1500"], 0.5, 8.0), 0.0)
        for k in range(6):
            mix.add(synth.noise_burst(0.05, ["bandpass", "800", "300"], 0.8), k / 6.0)
        return mix, True
    if NAME == "wasserstrahler1":  # steady strong jet, 1.5 s loop
        mix = synth.Mix(1.5, loop=True)
        mix.add(loop(1.5, "pinknoise", ["bandpass", "2500", "1800"], 0.1, 2.0), 0.0)
        return mix, True
    if NAME == "felgen1":  # scrubbing brush, a little over the 900 ms cut
        mix = synth.Mix(1.0)
        mix.add(loop(1.0, "brownnoise", ["highpass", "600"], 0.7, 12.0), 0.0)
        return mix, False
    if NAME == "splash":  # juicy splash, about 1 s
        mix = synth.Mix(1.0)
        mix.add(synth.noise_burst(0.7, ["lowpass", "2500"], 1.0), 0.0)
        mix.add(synth.sweep(500, 150, 0.25, gain=0.6), 0.02)
        return mix, False
    if NAME == "wischen2":  # squeaky wipe, over the 600 ms cut
        mix = synth.Mix(0.7)
        mix.add(loop(0.7, "pinknoise", ["bandpass", "1200", "600"], 0.6, 4.0), 0.0)
        mix.add(synth.sweep(900, 1300, 0.3, gain=0.3), 0.2)
        return mix, False
    if NAME == "rauschen1":  # bucket scraping and sloshing, over 800 ms
        mix = synth.Mix(0.9)
        mix.add(loop(0.9, "brownnoise", ["lowpass", "900"], 0.5, 5.0), 0.0)
        return mix, False
    if NAME == "dusche1":  # gentle shower, 1.5 s loop
        mix = synth.Mix(1.5, loop=True)
        mix.add(loop(1.5, "pinknoise", ["highpass", "900", "lowpass", "6000"]), 0.0)
        return mix, True
    if NAME == "dreckweg":  # bubbling fountains and a gurgling drain, 1.5 s loop
        mix = synth.Mix(1.5, loop=True)
        mix.add(loop(1.5, "brownnoise", ["lowpass", "700"], 0.3, 2.0), 0.0)
        for k in range(5):
            mix.add(synth.sweep(200 + 40 * k, 380 + 30 * k, 0.12, gain=0.5), 0.1 + 0.28 * k)
        return mix, True
    if NAME == "foen1":  # warm whoosh, 1 s loop
        mix = synth.Mix(1.0, loop=True)
        mix.add(loop(1.0, "pinknoise", ["lowpass", "2000"], 0.15, 3.0), 0.0)
        return mix, True
    if NAME == "rotatecleaner":  # soft spinning buff with a faint twinkle, 1 s loop
        mix = synth.Mix(1.0, loop=True)
        mix.add(loop(1.0, "brownnoise", ["bandpass", "400", "200"], 0.5, 6.0), 0.0)
        for k in range(2):
            mix.add(synth.tone(synth.hz("E6"), 0.15, decay=0.1), 0.2 + 0.5 * k, gain=0.15)
        return mix, True
    raise SystemExit("washnoise: unknown sound " + NAME)


mix, looping = make()
mix.normalise(synth.EFFECT_RMS_DB)
if not looping:
    mix.fade_ends(0.004, 0.04)
mix.write(OUT)
