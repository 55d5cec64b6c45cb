"""Outdoor ambience for the hub and car selection: birdsong, a breeze and a distant town. A 60 s
stereo loop; every layer wraps around, so the seam is seamless."""
import math
import sys
import synth

LENGTH = 60.0


def slow_wave(n, cycles, phase):
    return [0.5 + 0.5 * math.sin(2 * math.pi * cycles * i / n + phase) for i in range(n)]


def main(path):
    mix = synth.Mix(LENGTH, stereo=True, loop=True)
    n = mix.n
    x = synth.samples(1.0)
    # Breeze: soft low noise, swelling slowly (whole cycles in the loop), its own on each side.
    for pan, seed_phase in ((-0.8, 0.0), (0.8, 2.0)):
        air = synth.loopify(synth.sox(LENGTH + 1.0, ["brownnoise"], ["lowpass", "700", "highpass", "60"]), n, x)
        swell = slow_wave(n, 3, seed_phase)
        swell2 = slow_wave(n, 7, seed_phase * 1.7)
        mix.add([air[i] * (0.25 + 0.5 * swell[i] * (0.6 + 0.4 * swell2[i])) for i in range(n)], 0.0,
                gain=0.6, pan=pan)
    # Distant town: a faint band of traffic rumble.
    town = synth.loopify(synth.sox(LENGTH + 1.0, ["pinknoise"], ["bandpass", "250", "300"]), n, x)
    mix.add(town, 0.0, gain=0.12)
    r = synth.rng(11)
    # Far-off friendly car horns and a bicycle bell, very soft.
    for at in (13.0, 41.5):
        for k, note in enumerate(("A4", "F4")):
            mix.add(synth.tone(synth.hz(note), 0.22, partials=((1, 1, 0), (2, 0.4, 0), (3, 0.2, 0)),
                               attack=0.02, release=0.08), at + k * 0.28, gain=0.05, pan=r.uniform(-0.6, 0.6))
    for at in (27.0,):
        for k in range(2):
            mix.add(synth.tone(synth.hz("E7"), 0.5, partials=((1, 1, 6), (1.5, 0.5, 9)), attack=0.002,
                               release=0.1), at + 0.12 * k, gain=0.04, pan=-0.5)
    # Birds: a few kinds of phrase, scattered over the loop and the stereo field.
    def chirp(f0, f1, d):
        return synth.sweep(f0, f1, d, gain=1.0, attack=0.008, release=0.03, curve=0.7,
                           harmonics=((1, 1.0), (2, 0.1)))
    phrases = [
        [(2600, 4200, 0.09, 0.0), (2700, 4300, 0.09, 0.14)],
        [(4200, 3000, 0.12, 0.0), (4100, 3100, 0.1, 0.16), (4000, 3200, 0.08, 0.3)],
        [(3000, 3000, 0.05, 0.0), (3600, 3600, 0.05, 0.08), (3000, 3000, 0.05, 0.16), (3600, 3600, 0.05, 0.24)],
        [(2200, 3800, 0.25, 0.0)],
        [(5000, 3500, 0.06, 0.0), (5000, 3500, 0.06, 0.1), (5200, 3300, 0.15, 0.2)],
    ]
    t = 0.5
    while t < LENGTH:
        phrase = r.choice(phrases)
        pan = r.uniform(-0.9, 0.9)
        gain = r.uniform(0.05, 0.14)
        shift = r.uniform(0.85, 1.15)
        for f0, f1, d, off in phrase:
            mix.add(chirp(f0 * shift, f1 * shift, d), t + off, gain=gain, pan=pan)
        t += r.uniform(0.8, 3.2)
    mix.normalise(synth.MUSIC_RMS_DB)
    mix.fade_ends(0.008, 0.008)
    mix.write(path)


main(sys.argv[1])
