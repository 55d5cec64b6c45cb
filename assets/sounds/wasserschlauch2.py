"""Water gushing from a garden hose: a steady hiss with a wet gurgle, 1.5 s, even at both ends so
it repeats without a seam."""
import sys
import synth


def build(mix):
    hiss = synth.sox(1.5, ["pinknoise"], ["highpass", "900", "lowpass", "7000", "tremolo", "9", "25"])
    mix.add(hiss, 0.0, gain=0.45)
    gurgle = synth.sox(1.5, ["brownnoise"], ["bandpass", "400", "300", "tremolo", "6", "60"])
    mix.add(gurgle, 0.0, gain=0.35)


synth.effect(1.5, build, sys.argv[1])
