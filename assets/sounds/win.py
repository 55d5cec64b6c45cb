"""The podium's victory jingle: a bright brass-like fanfare rising to a held chord, with a cheer, 3.2 s."""
import sys
import synth

BRASS = ((1.0, 1.0, 1.2), (2.0, 0.55, 1.8), (3.0, 0.3, 2.6), (4.0, 0.15, 3.2))
GLOCK = ((1.0, 1.0, 3.0), (2.76, 0.35, 9.0))


def horn(note, seconds):
    return synth.tone(synth.hz(note), seconds, partials=BRASS, attack=0.02, release=0.08, vibrato=0.004)


def build(mix):
    # Ta-ta-ta-taaa, up the major chord.
    for i, (note, at, length) in enumerate([("G4", 0.05, 0.16), ("G4", 0.25, 0.16), ("G4", 0.45, 0.16),
                                            ("C5", 0.65, 0.36), ("E5", 1.05, 0.2), ("G5", 1.3, 1.3)]):
        mix.add(horn(note, length), at, gain=0.6)
    for note in ["C4", "E4", "G4", "C5"]:
        mix.add(horn(note, 1.3), 1.3, gain=0.22)
    r = synth.rng(29)
    for k in range(8):
        mix.add(synth.tone(synth.hz(r.choice(["C7", "E7", "G6", "G7"])), 0.5, partials=GLOCK, attack=0.002,
                           release=0.2), 1.35 + 0.11 * k, gain=0.12)
    # The cheer: a crowd-like band of noise that swells and fades under the chord.
    cheer = synth.sox(1.9, ["pinknoise"], ["bandpass", "1400", "1.2q", "tremolo", "7", "40",
                                           "fade", "q", "0.35", "1.9", "0.9"])
    mix.add(cheer, 1.2, gain=0.35)


synth.effect(3.2, build, sys.argv[1])
