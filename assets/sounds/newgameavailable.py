"""A short, bright "ta-da!" fanfare: a quick pickup and a held major chord, about 1.4 s."""
import sys
import synth

BRASS = ((1, 1.0, 0.0), (2, 0.5, 1.5), (3, 0.3, 2.5), (4, 0.15, 3.5))


def build(mix):
    # "ta": two short pickup notes; "da!": C major held with a little vibrato, fading out.
    mix.add(synth.tone(synth.hz("G4"), 0.12, partials=BRASS, attack=0.006, release=0.03), 0.0)
    mix.add(synth.tone(synth.hz("C5"), 0.12, partials=BRASS, attack=0.006, release=0.03), 0.14)
    for note, gain in (("C5", 0.6), ("E5", 0.5), ("G5", 0.45), ("C6", 0.3)):
        mix.add(synth.scale(synth.tone(synth.hz(note), 1.1, partials=BRASS, attack=0.01, decay=2.2,
                                       release=0.25, vibrato=0.004), gain), 0.3)


synth.effect(1.4, build, sys.argv[1])
