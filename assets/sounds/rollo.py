"""The roller shutter: "down" rattles down for 2.2 s and ends in a springy bounce; "up" rolls up for
2 s, its rattle slowing as the slats wind onto the roll."""
import sys
import synth


def build_down(mix):
    r = synth.rng(11)
    clack = [synth.noise_burst(0.02, ["bandpass", str(2200 + 600 * k), "1200", "gain", "-4"]) for k in range(3)]
    t = 0.01
    while t < 1.5:
        mix.add(clack[r.randrange(3)], t, gain=0.6 + 0.3 * r.random())
        t += 0.03 * (0.8 + 0.4 * r.random())
    mix.add(synth.sox(1.6, ["pinknoise"], ["lowpass", "900", "fade", "q", "0.05", "1.6", "0.4"]), 0.0, gain=0.5)
    # The bottom bar lands and bounces twice.
    for at, g in ((1.55, 1.2), (1.8, 0.6), (1.98, 0.3)):
        mix.add(synth.sweep(180, 70, 0.18, gain=g, attack=0.002, release=0.15, curve=0.5), at)
        mix.add(synth.noise_burst(0.05, ["lowpass", "1200"], gain=0.5 * g, kind="pinknoise"), at)


def build_up(mix):
    r = synth.rng(12)
    clack = [synth.noise_burst(0.02, ["bandpass", str(2000 + 500 * k), "1200", "gain", "-4"]) for k in range(3)]
    t = 0.05
    while t < 1.8:
        gap = 0.028 + 0.05 * (t / 1.8)
        mix.add(clack[r.randrange(3)], t, gain=0.8 * (1 - 0.5 * t / 1.8))
        t += gap * (0.8 + 0.4 * r.random())
    mix.add(synth.sox(1.9, ["pinknoise"], ["lowpass", "700", "fade", "q", "0.1", "1.9", "0.6"]), 0.0, gain=0.5)
    mix.add(synth.sweep(90, 150, 1.8, gain=0.3, attack=0.1, release=0.5), 0.0)


if sys.argv[2] == "down":
    synth.effect(2.2, build_down, sys.argv[1])
else:
    synth.effect(2.0, build_up, sys.argv[1])
