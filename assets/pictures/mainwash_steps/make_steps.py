#!/usr/bin/env python3
"""Writes the SVG sources, emitter files and the manifest fragment of the main wash's steps: the
foam sheet, the plop bubble and its burst, the polish sparkle, the floor nozzles, the steam clouds,
the mist and the wiping dab, and the emitters of the jet's mud, the rim brush, the machine, the
shower, the fountains, the steam, the dryer and the star polisher. The outputs are checked in; run
this again after changing a table below:

    python3 assets/pictures/mainwash_steps/make_steps.py
"""
import json
import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.dirname(os.path.dirname(HERE))
INK = "#3d3357"
rows = []


def write(name, text):
    with open(os.path.join(HERE, name), "w") as f:
        f.write(text)
    return "pictures/mainwash_steps/" + name


def svg(w, h, body, defs=""):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '<defs>%s</defs>\n%s\n</svg>\n' % (w, h, w, h, defs, body))


def picture(path, name, w, h, body, defs=""):
    rows.append({"path": path, "scene": "mainwash", "kind": "picture", "svg": write(name, svg(w, h, body, defs)),
                 "size": [w, h]})


def sheet(path, name, fw, fh, cols, rs, body, defs=""):
    rows.append({"path": path, "scene": "mainwash", "kind": "sheet",
                 "svg": write(name, svg(fw * cols, fh * rs, body, defs)), "frame": [fw, fh], "grid": [cols, rs]})


BUBBLE_DEFS = ('<radialGradient id="sheen" cx="0.35" cy="0.3" r="0.75">'
               '<stop offset="0" stop-color="#ffffff" stop-opacity="0.55"/>'
               '<stop offset="0.6" stop-color="#bfe8ff" stop-opacity="0.25"/>'
               '<stop offset="0.85" stop-color="#ffb3f0" stop-opacity="0.45"/>'
               '<stop offset="1" stop-color="#8fd4ff" stop-opacity="0.8"/></radialGradient>')


def bubble(cx, cy, r):
    return ('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="url(#sheen)" stroke="#7fb8e0" stroke-width="%.1f"/>'
            '<ellipse cx="%.1f" cy="%.1f" rx="%.1f" ry="%.1f" fill="#ffffff" fill-opacity="0.9" '
            'transform="rotate(-35 %.1f %.1f)"/>'
            % (cx, cy, r, max(1.0, r / 14), cx - r * 0.38, cy - r * 0.42, r * 0.28, r * 0.14,
               cx - r * 0.38, cy - r * 0.42))


# Foam: eight clumps (rows), each swelling over eight frames.
rnd = random.Random(17)
body = []
for row_ in range(8):
    clump = [(rnd.uniform(-12, 12), rnd.uniform(-12, 12), rnd.uniform(7, 13)) for _ in range(7)]
    for f in range(8):
        ox, oy = 32 + 64 * f, 32 + 64 * row_
        grow = 0.72 + 0.04 * f
        for (dx, dy, r) in clump:
            body.append(bubble(ox + dx * grow, oy + dy * grow, r * grow))
sheet("images/mainwash/bubblesheet.png", "bubblesheet.svg", 64, 64, 8, 8, "\n".join(body), BUBBLE_DEFS)

# The plop bubble and its burst.
picture("images/mainwash/bubble1.png", "bubble1.svg", 64, 64, bubble(32, 32, 29), BUBBLE_DEFS)
body = []
for f in range(4):
    ox = 32 + 64 * f
    if f == 0:
        body.append(bubble(ox, 32, 26))
    ring = 14 + 5 * f
    n = 8
    for i in range(n):
        a = 2 * math.pi * i / n + f * 0.2
        r = max(1.5, 5 - f)
        body.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#bfe8ff" fill-opacity="%.2f" stroke="#7fb8e0"/>'
                    % (ox + ring * math.cos(a), 32 + ring * math.sin(a), r, 0.95 - 0.2 * f))
sheet("images/mainwash/bubble_plopsheet.png", "bubble_plopsheet.svg", 64, 64, 4, 1, "\n".join(body), BUBBLE_DEFS)


def star(cx, cy, ro, ri, n=4):
    p = []
    for i in range(2 * n):
        a = math.pi * i / n - math.pi / 2
        r = ro if i % 2 == 0 else ri
        p.append("%.1f,%.1f" % (cx + r * math.cos(a), cy + r * math.sin(a)))
    return " ".join(p)


# Polish sparkle: flashes up over frames 1-8, shines on in frame 9.
body = []
for f in range(9):
    ox = 16 + 32 * f
    k = [0.25, 0.45, 0.7, 1.0, 0.9, 0.8, 0.75, 0.7, 0.65][f]
    body.append('<circle cx="%d" cy="16" r="%.1f" fill="#fff6b0" fill-opacity="0.5"/>' % (ox, 9 * k))
    body.append('<polygon points="%s" fill="#ffe14d" stroke="#ffffff" stroke-width="1"/>'
                % star(ox, 16, 15 * k, 3.5 * k))
sheet("images/mainwash/glowstarsheet.png", "glowstarsheet.svg", 32, 32, 9, 1, "\n".join(body))

# Floor nozzle from closed (1) to open (4).
body = []
for f in range(4):
    ox = 32 * f
    body.append('<rect x="%d" y="18" width="28" height="10" rx="4" fill="#8a94a8" stroke="%s" stroke-width="2"/>'
                % (ox + 2, INK))
    body.append('<rect x="%d" y="14" width="20" height="6" rx="2" fill="#b8c2d6" stroke="%s" stroke-width="1.5"/>'
                % (ox + 6, INK))
    open_ = 2 + 4 * f
    body.append('<ellipse cx="%d" cy="15" rx="%d" ry="%.1f" fill="#2a4a78"/>' % (ox + 16, open_, 1 + 0.6 * f))
sheet("images/mainwash/steamemittersheet.png", "steamemittersheet.svg", 32, 32, 4, 1, "\n".join(body))

# Eight soft steam clouds.
defs = ('<radialGradient id="puff"><stop offset="0" stop-color="#ffffff" stop-opacity="0.8"/>'
        '<stop offset="0.7" stop-color="#f4f8ff" stop-opacity="0.45"/>'
        '<stop offset="1" stop-color="#ffffff" stop-opacity="0"/></radialGradient>')
body = []
for f in range(8):
    ox, oy = 128 * (f % 4), 128 * (f // 4)
    for _ in range(6):
        body.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="url(#puff)"/>'
                    % (ox + 64 + rnd.uniform(-26, 26), oy + 64 + rnd.uniform(-18, 18), rnd.uniform(24, 38)))
sheet("images/mainwash/steamcloudsheet.png", "steamcloudsheet.svg", 128, 128, 4, 2, "\n".join(body), defs)

# The mist: white fog with drips, thin along the top band of the step buttons (units 0..~95 from
# the top of the 570 x 360 artwork hold the buttons, which sit 20 units inside the artwork).
defs = ('<linearGradient id="fog" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="#ffffff" stop-opacity="0.12"/>'
        '<stop offset="0.2" stop-color="#ffffff" stop-opacity="0.18"/>'
        '<stop offset="0.33" stop-color="#eef4fa" stop-opacity="0.78"/>'
        '<stop offset="1" stop-color="#e6eef6" stop-opacity="0.86"/></linearGradient>')
body = ['<rect x="0" y="0" width="570" height="360" fill="url(#fog)"/>']
for _ in range(26):
    x = rnd.uniform(10, 560)
    y = rnd.uniform(125, 300)
    ln = rnd.uniform(14, 40)
    body.append('<path d="M%.1f %.1f L%.1f %.1f" stroke="#c8d8ea" stroke-opacity="0.7" stroke-width="2.5" '
                'stroke-linecap="round"/><circle cx="%.1f" cy="%.1f" r="3" fill="#c8d8ea" fill-opacity="0.8"/>'
                % (x, y, x, y + ln, x, y + ln + 2))
picture("images/mainwash/windowsteam.png", "windowsteam.svg", 570, 360, "\n".join(body), defs)

# The wiping dab: opaque in the middle, feathered at the edge.
defs = ('<radialGradient id="dab"><stop offset="0" stop-color="#ffffff" stop-opacity="1"/>'
        '<stop offset="0.6" stop-color="#ffffff" stop-opacity="1"/>'
        '<stop offset="1" stop-color="#ffffff" stop-opacity="0"/></radialGradient>')
picture("brush.png", "brush.svg", 40, 40, '<circle cx="20" cy="20" r="20" fill="url(#dab)"/>', defs)


# ---- emitters ----------------------------------------------------------------------------------

def emitter(name, about, texture="particle2.png", **kw):
    base = {
        "configName": about, "textureFileName": texture, "emitterType": 0, "maxParticles": 60, "duration": -1,
        "particleLifespan": 0.6, "particleLifespanVariance": 0.2, "sourcePositionVariancex": 4,
        "sourcePositionVariancey": 4, "angle": 90, "angleVariance": 30, "speed": 200, "speedVariance": 60,
        "gravityx": 0, "gravityy": 0, "radialAcceleration": 0, "radialAccelVariance": 0,
        "tangentialAcceleration": 0, "tangentialAccelVariance": 0, "startParticleSize": 16,
        "startParticleSizeVariance": 4, "finishParticleSize": 8, "finishParticleSizeVariance": 2,
        "rotationStart": 0, "rotationStartVariance": 0, "rotationEnd": 0, "rotationEndVariance": 0,
        "startColorRed": 1, "startColorGreen": 1, "startColorBlue": 1, "startColorAlpha": 1,
        "startColorVarianceRed": 0, "startColorVarianceGreen": 0, "startColorVarianceBlue": 0,
        "startColorVarianceAlpha": 0, "finishColorRed": 1, "finishColorGreen": 1, "finishColorBlue": 1,
        "finishColorAlpha": 0, "finishColorVarianceRed": 0, "finishColorVarianceGreen": 0,
        "finishColorVarianceBlue": 0, "finishColorVarianceAlpha": 0, "blendFuncSource": 770,
        "blendFuncDestination": 771}
    base.update(kw)
    with open(os.path.join(ASSETS, "emitters", name), "w") as f:
        json.dump(base, f, indent=1)
        f.write("\n")
    rows.append({"path": name, "scene": "mainwash", "kind": "copy", "source": "emitters/" + name})


MUD = dict(startColorRed=0.45, startColorGreen=0.3, startColorBlue=0.15, finishColorRed=0.35,
           finishColorGreen=0.22, finishColorBlue=0.1)
# Authored at 1 / 0.5: the dirt group is drawn at half size.
emitter("dirtparticles.json", "mud crumbs", maxParticles=50, particleLifespan=0.7, angle=100, angleVariance=60,
        speed=380, speedVariance=120, gravityy=1400, startParticleSize=20, finishParticleSize=12,
        finishColorAlpha=0.4, **MUD)
emitter("dirtparticles2.json", "muddy drops", maxParticles=40, particleLifespan=0.55, angle=90, angleVariance=80,
        speed=300, speedVariance=100, gravityy=1200, startParticleSize=12, finishParticleSize=6,
        **dict(MUD, startColorRed=0.5, startColorGreen=0.36))
emitter("dirtparticles3.json", "fine brown spray", maxParticles=70, particleLifespan=0.4, angle=90,
        angleVariance=90, speed=220, speedVariance=80, startParticleSize=8, finishParticleSize=3,
        **dict(MUD, startColorAlpha=0.7))
emitter("tirewash.json", "dirt and foam off a tyre", maxParticles=60, particleLifespan=0.5, angle=90,
        angleVariance=100, speed=240, speedVariance=80, gravityy=700, startParticleSize=10, finishParticleSize=5,
        sourcePositionVariancex=10, sourcePositionVariancey=10, startColorRed=0.55, startColorGreen=0.45,
        startColorBlue=0.35, startColorVarianceRed=0.3, startColorVarianceGreen=0.3, startColorVarianceBlue=0.3)
# Authored at 1 / 0.8.
emitter("machine.json", "spray and foam from the rolling brush", maxParticles=120, particleLifespan=0.9,
        sourcePositionVariancex=10, sourcePositionVariancey=110, angle=180, angleVariance=50, speed=160,
        speedVariance=60, gravityy=300, startParticleSize=22, finishParticleSize=12, startColorRed=0.85,
        startColorGreen=0.95, startColorBlue=1, startColorAlpha=0.9)
# Authored at 1 / 0.25; the scene tints it with the wash colour.
emitter("shower.json", "soft shower of drops", maxParticles=120, particleLifespan=0.7, sourcePositionVariancex=60,
        sourcePositionVariancey=4, angle=270, angleVariance=12, speed=700, speedVariance=120, gravityy=1600,
        startParticleSize=24, finishParticleSize=14, finishColorAlpha=0.3)
# Authored at 1 / 0.5.
emitter("fountain.json", "small fountain from the floor", maxParticles=70, particleLifespan=0.9,
        sourcePositionVariancex=6, sourcePositionVariancey=2, angle=90, angleVariance=10, speed=520,
        speedVariance=80, gravityy=1100, startParticleSize=14, finishParticleSize=8, startColorRed=0.7,
        startColorGreen=0.88, startColorBlue=1, finishColorAlpha=0.2)
emitter("steam.json", "rising puffs of steam", maxParticles=40, particleLifespan=2.2, particleLifespanVariance=0.5,
        sourcePositionVariancex=10, sourcePositionVariancey=4, angle=90, angleVariance=15, speed=90,
        speedVariance=30, gravityy=-20, startParticleSize=30, finishParticleSize=90, startColorAlpha=0.5)
# Authored at 1 / 0.25.
emitter("foen.json", "warm air streaks", maxParticles=60, particleLifespan=0.5, sourcePositionVariancex=4,
        sourcePositionVariancey=20, angle=270, angleVariance=20, speed=600, speedVariance=100,
        startParticleSize=40, finishParticleSize=80, startColorRed=1, startColorGreen=0.85, startColorBlue=0.6,
        startColorAlpha=0.5)
emitter("sternchen.json", "tiny glittering stars", texture="images/particles/p_star.png", maxParticles=40,
        particleLifespan=0.8, sourcePositionVariancex=20, sourcePositionVariancey=20, angle=90,
        angleVariance=180, speed=80, speedVariance=40, startParticleSize=24, finishParticleSize=6,
        startColorRed=1, startColorGreen=0.92, startColorBlue=0.4, rotationEnd=180)

# ---- sounds (recipes beside the others) --------------------------------------------------------
for path, recipe, args in [("sounds/pop1.wav", "sounds/pop.py", ["1"]), ("sounds/pop2.wav", "sounds/pop.py", ["2"]),
                     ("sounds/carwashmachine.wav", "sounds/carwashmachine.py", [])]:
    rows.append(dict({"path": path, "scene": "mainwash", "kind": "sound", "recipe": recipe}, **({"args": args} if args else {})))

with open(os.path.join(ASSETS, "manifest.d", "mainwash_steps.json"), "w") as f:
    f.write('{\n  "about": "The main wash steps: foam, bubbles, sparkles, nozzles, steam, mist, the steps\' '
            'emitters and the machine and pop sounds.",\n  "outputs": [\n')
    f.write(",\n".join("    " + json.dumps(r) for r in rows))
    f.write("\n  ]\n}\n")
