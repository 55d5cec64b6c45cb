"""A soft bubble pop: a quick upward blip with a tiny wet click, about 160 ms.
The second argument picks the pitch: "1" the lower pop, "2" a slightly higher one."""
import sys
import synth

LENGTH = 0.16


def build(mix, high):
    base = 520.0 if high else 420.0
    blip = synth.sweep(base, base * 2.4, 0.07, gain=1.0, attack=0.001, release=0.04, curve=0.6)
    click = synth.sox(0.02, ["whitenoise"], ["bandpass", "3000", "1500", "fade", "q", "0.001", "0.02", "0.015"])
    mix.add(blip, 0.0, gain=0.9)
    mix.add(click, 0.0, gain=0.35)


high = len(sys.argv) > 2 and sys.argv[2] == "2"
synth.effect(LENGTH, lambda m: build(m, high), sys.argv[1])
