"""A tiny note sequencer: patterns of (note, beats) per bar, voices cached per pitch and length.

A song is a list of bars; each bar names its chord and the melody for it. The sequencer places
every voice into a looping Mix, so notes ringing past the end continue at the start.
"""
import synth


class Voice:
    """Makes the samples for one note; results are cached by (note, length)."""

    def __init__(self, make):
        self.make = make
        self.cache = {}

    def __call__(self, note, seconds):
        key = (note, round(seconds, 3))
        if key not in self.cache:
            self.cache[key] = self.make(note, seconds)
        return self.cache[key]


def parse(line):
    """'E5:.5 G5:.5 R:1' -> [('E5', 0.5), ('G5', 0.5), (None, 1.0)]"""
    out = []
    for tok in line.split():
        note, beats = tok.split(":")
        out.append((None if note == "R" else note, float(beats)))
    return out


class Song:
    def __init__(self, bpm, beats_per_bar, bars, stereo=True):
        self.beat = 60.0 / bpm
        self.bar = self.beat * beats_per_bar
        self.bars = bars
        self.mix = synth.Mix(self.bar * bars, stereo=stereo, loop=True)

    def place(self, voice, bar, beat, note, beats, gain=1.0, pan=0.0, ring=1.0):
        """One note at bar (0-based) and beat; it sounds for beats × ring beats."""
        at = bar * self.bar + beat * self.beat
        self.mix.add(voice(note, beats * self.beat * ring), at, gain=gain, pan=pan)

    def melody(self, voice, bar, line, gain=1.0, pan=0.0, ring=1.6):
        beat = 0.0
        for note, beats in parse(line):
            if note:
                self.place(voice, bar, beat, note, beats, gain, pan, ring)
            beat += beats
        return beat
