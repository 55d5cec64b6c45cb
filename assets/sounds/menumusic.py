"""The menu tune: a bouncy, happy loop of 64 s (32 bars at 120 bpm) for glockenspiel, ukulele,
bass and light drums, in C major. Form A A' B A."""
import sys
import synth
from sequencer import Song, Voice

GLOCK = ((1.0, 1.0, 4.0), (2.76, 0.3, 10.0), (5.4, 0.1, 18.0))


def make_glock(note, seconds):
    return synth.tone(synth.hz(note), seconds, partials=GLOCK, attack=0.002, release=0.08)


def make_uke(note, seconds):
    # A plucked string from sox, short and damped, so the strum bounces.
    return synth.shape(synth.sox(seconds, ["pluck", "%.2f" % synth.hz(note)], ["gain", "-6"]), 0.002, 0.05)


def make_bass(note, seconds):
    return synth.tone(synth.hz(note), seconds, partials=((1, 1.0, 3.0), (2, 0.35, 6.0), (3, 0.12, 9.0)),
                      attack=0.006, release=0.06)


def make_kick(_, seconds):
    return synth.sweep(140, 45, seconds, gain=1.0, attack=0.001, release=seconds * 0.8, curve=0.4)


def make_snare(_, seconds):
    return synth.noise_burst(seconds, ["bandpass", "1800", "1600"], gain=0.7)


def make_hat(_, seconds):
    return synth.noise_burst(seconds, ["highpass", "7000"], gain=0.5)


CHORDS = {
    "C": ("C4", "E4", "G4", "C5", "C2", "G2"),
    "G": ("D4", "G4", "B4", "D5", "G2", "D3"),
    "Am": ("C4", "E4", "A4", "C5", "A1", "E2"),
    "F": ("C4", "F4", "A4", "C5", "F2", "C3"),
    "Em": ("B3", "E4", "G4", "B4", "E2", "B2"),
}

A = [("C", "E5:.5 G5:.5 C6:1 G5:.5 E5:.5 G5:1"),
     ("G", "D5:.5 G5:.5 B5:1 A5:.5 G5:.5 D5:1"),
     ("Am", "C5:.5 E5:.5 A5:1 G5:.5 E5:.5 C5:1"),
     ("F", "F5:.5 A5:.5 C6:1 A5:1 R:1"),
     ("C", "G5:.5 E5:.5 G5:.5 E5:.5 C6:1 B5:.5 C6:.5"),
     ("F", "A5:.5 F5:.5 A5:.5 C6:.5 D6:1 C6:1"),
     ("G", "B5:.5 A5:.5 G5:.5 F5:.5 D5:1 G5:1"),
     ("C", "C6:1.5 G5:.5 C5:1 R:1")]
A2 = A[:7] + [("C", "C6:.5 B5:.5 A5:.5 G5:.5 F5:.5 E5:.5 D5:1")]
B = [("F", "A5:1 C6:1 A5:.5 G5:.5 F5:1"),
     ("G", "G5:1 B5:1 D6:1 B5:1"),
     ("Em", "G5:.5 E5:.5 G5:.5 B5:.5 E6:1 D6:1"),
     ("Am", "C6:.5 B5:.5 A5:.5 E5:.5 A5:2"),
     ("F", "F5:.5 G5:.5 A5:.5 C6:.5 F6:1 E6:.5 D6:.5"),
     ("G", "D6:.5 C6:.5 B5:.5 A5:.5 G5:1 B5:1"),
     ("C", "C6:.5 G5:.5 E5:.5 G5:.5 C6:.5 E6:.5 G6:1"),
     ("C", "E6:1 D6:.5 C6:.5 G5:1 R:1")]
FORM = A + A2 + B + A


def main(path):
    song = Song(bpm=120, beats_per_bar=4, bars=len(FORM))
    glock, uke, bass = Voice(make_glock), Voice(make_uke), Voice(make_bass)
    kick, snare, hat = Voice(make_kick), Voice(make_snare), Voice(make_hat)
    for bar, (chord, line) in enumerate(FORM):
        tones = CHORDS[chord]
        song.melody(glock, bar, line, gain=0.55, pan=0.3)
        # Ukulele: an off-beat strum pattern, strings 12 ms apart.
        for beat, g in ((0.0, 0.8), (1.5, 0.6), (2.0, 0.7), (3.0, 0.6), (3.5, 0.5)):
            for k, note in enumerate(tones[:4]):
                song.place(uke, bar, beat + k * 0.012 / song.beat, note, 0.5, gain=0.3 * g, pan=-0.35)
        # Bass: root and fifth, "oom-pa".
        root, fifth = tones[4], tones[5]
        for beat, note in ((0.0, root), (1.0, fifth), (2.0, root), (2.5, root), (3.0, fifth)):
            song.place(bass, bar, beat, note, 0.45, gain=0.6)
        # Drums: kick on 1 and 3, soft snare on 2 and 4, hats on the eighths.
        for beat in (0.0, 2.0):
            song.place(kick, bar, beat, "k", 0.35, gain=0.8)
        for beat in (1.0, 3.0):
            song.place(snare, bar, beat, "s", 0.25, gain=0.35)
        for e in range(8):
            song.place(hat, bar, e * 0.5, "h", 0.1, gain=0.12 if e % 2 else 0.07, pan=0.2)
    song.mix.normalise(synth.MUSIC_RMS_DB)
    # MP3 adds a few ms of silence at each end; short fades keep that seam free of clicks.
    song.mix.fade_ends(0.008, 0.008)
    song.mix.write(path)


main(sys.argv[1])
