"""The shop owner's and the worker's cheerful remarks: wordless sing-song greetings and cheers,
1 to 2 s each, so they suit every language. The argument picks the line (1..6)."""
import os
import subprocess
import sys
import tempfile
import synth

# Nonsense syllables sung high and bright: a greeting, cheers and a giggle.
LINES = {
    1: ("ha-llo-oo!", 70),
    2: ("yip-pee!", 85),
    3: ("hey hey!", 75),
    4: ("woo-hoo!", 80),
    5: ("la la laa!", 90),
    6: ("hee hee hee!", 95),
}


def voice(text, pitch):
    fd, path = tempfile.mkstemp(suffix=".wav")
    os.close(fd)
    try:
        subprocess.run(["espeak-ng", "-v", "en+m3", "-p", str(pitch), "-s", "150", "-a", "160", "-w", path, text],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return synth.sox_file(path, ["highpass", "120", "fade", "q", "0.01", "0", "0.05"])
    finally:
        os.unlink(path)


def main():
    text, pitch = LINES[int(sys.argv[2])]
    buf = voice(text, pitch)
    length = min(2.8, len(buf) / synth.SR + 0.15)

    def build(mix):
        mix.add(buf, 0.05)

    synth.effect(length, build, sys.argv[1])


main()
