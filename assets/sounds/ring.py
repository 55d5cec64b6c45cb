"""The "ding!" of a brass shop-counter bell: a bright strike ringing out, 0.9 s."""
import sys
import synth


def build(mix):
    # A bell's partials are not harmonic; the high ones die first, the hum rings on.
    bell = synth.tone(1568, 0.9, partials=((1, 1.0, 4.0), (2.76, 0.45, 9.0), (5.4, 0.25, 16.0), (0.5, 0.2, 3.0)),
                      attack=0.001, release=0.25)
    mix.add(bell, 0.0)
    # The striker's tick.
    mix.add(synth.noise_burst(0.012, ["highpass", "3000"], gain=0.4), 0.0)


synth.effect(0.9, build, sys.argv[1])
