"""The worker's voice lines: a cheerful young man's short remarks, spoken with espeak-ng and
brightened, 1 to 3 s each. Argument: the line number 1..33.

Lines 1-6 are greetings and cheers (they suit the shop owner too), 7-14 encouragement, 15-16
"Let's wash!", 17-33 praise and giggles. None names a wash step."""
import os
import subprocess
import sys
import tempfile

import synth

LINES = [
    "Hello!", "Yippee!", "Hi there!", "Hooray!", "Woo hoo!", "Hey, hello!",
    "Come on, let's go!", "You can do it!", "Ready? Off we go!", "Let's make it shiny!",
    "Hey, over here!", "Don't be shy!", "Give it a try!", "Splish, splash!",
    "Let's wash!", "Let's wash the car!",
    "Great job!", "Super!", "Wow, so clean!", "Well done!", "Hee hee hee!", "Sparkly!",
    "Fantastic!", "Ha ha, that tickles!", "Very good!", "Awesome!", "Look at that shine!",
    "Yay!", "You're a star!", "Ho ho, nice!", "Brilliant!", "Squeaky clean!", "Wonderful!",
]


def main(path, number):
    text = LINES[int(number) - 1]
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "line.wav")
        # A friendly, lively male voice, a little high and quick, with a sing-song pitch range.
        subprocess.run(["espeak-ng", "-v", "en-us+m3", "-p", "68", "-s", "150", "-g", "2",
                        "-a", "160", "-w", raw, text], check=True)
        voice = synth.sox_file(raw, ["highpass", "120", "treble", "+3", "reverb", "12", "40", "60"])
    # At least one second, at most three, with a short breath of silence at both ends.
    lead = synth.samples(0.05)
    body = voice[: synth.samples(2.9)]
    seconds = max(1.0, (lead + len(body)) / synth.SR + 0.08)
    mix = synth.Mix(seconds)
    mix.add(body, 0.05)
    mix.normalise(synth.EFFECT_RMS_DB)
    mix.fade_ends(0.004, 0.03)
    mix.write(path)


main(sys.argv[1], sys.argv[2])
