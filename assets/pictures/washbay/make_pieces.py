#!/usr/bin/env python3
"""Writes the SVG sources, skeleton files, emitter files and the manifest fragment of the wash
bay's shared pieces: the 21 cars (bodies, masks), 18 tyres (pictures, masks), the mud sheets and
splat masks, the driver sheets, the wet layers and the shadow, the three workers and the washing
machine. The outputs are checked in; run this again after changing a table below:

    python3 assets/pictures/washbay/make_pieces.py
"""
import json
import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.dirname(os.path.dirname(HERE))
OUT = HERE  # pictures/washbay/...
INK = "#3d3357"

rows = []


def row(**kw):
    rows.append(kw)


def write(rel, text):
    path = os.path.join(OUT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    return "pictures/washbay/" + rel


def svg(w, h, body, viewbox=None, pw=None, ph=None):
    vb = viewbox or "0 0 %g %g" % (w, h)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="%s">\n%s\n</svg>\n'
            % (pw or w, ph or h, vb, body))


def pts(points):
    return " ".join("%g,%g" % p for p in points)


def rounded(points, r):
    """A closed path through the points with every corner rounded by up to r."""
    n = len(points)
    out = []
    for i in range(n):
        p0, p1, p2 = points[i - 1], points[i], points[(i + 1) % n]
        v1 = (p0[0] - p1[0], p0[1] - p1[1])
        v2 = (p2[0] - p1[0], p2[1] - p1[1])
        l1 = math.hypot(*v1) or 1
        l2 = math.hypot(*v2) or 1
        rr = min(r, l1 / 2, l2 / 2)
        a = (p1[0] + v1[0] / l1 * rr, p1[1] + v1[1] / l1 * rr)
        b = (p1[0] + v2[0] / l2 * rr, p1[1] + v2[1] / l2 * rr)
        out.append(("L" if out else "M") + "%.1f,%.1f Q%.1f,%.1f %.1f,%.1f" % (a[0], a[1], p1[0], p1[1], b[0], b[1]))
    return " ".join(out) + " Z"


# ---- cars ------------------------------------------------------------------------------------

# Tyre centres and radii per car come from the catalogue (fx * size, fy * size + 64).
TIRES = {  # car: ((x, y, r), (x, y, r)), tyre pictures
    1: ((-119.7, 73, 45), (121.5, 73, 45)), 2: ((-122.4, 73, 45), (122.4, 73, 45)),
    3: ((-99, 74.8, 45), (112.5, 74.8, 45)), 4: ((-99, 74.8, 45), (117, 74.8, 45)),
    5: ((-126, 82.9, 45), (82.8, 82.9, 45)), 6: ((-117, 82.9, 45), (121.5, 82.9, 45)),
    7: ((-98, 50, 70), (98.4, 58, 60)), 8: ((-133.2, 80.2, 45), (166.5, 80.2, 45)),
    9: ((-118.8, 80.2, 45), (160.2, 80.2, 45)), 10: ((-133.2, 80.2, 45), (50.4, 80.2, 45)),
    11: ((-122.4, 74.8, 45), (122.4, 74.8, 45)), 12: ((-151.2, 59.2, 60), (26.4, 59.2, 60)),
    13: ((-146.4, 59.2, 60), (76.8, 59.2, 60)), 14: ((-151.2, 83.8, 45), (115.2, 83.8, 45)),
}
DRIVER = {1: (-38, 20), 2: (16, -20), 3: (-8, -6), 4: (-9, -36), 5: (88, -30), 6: (-8, 21), 7: (-48, -66),
          8: (86, -54), 9: (56, -32), 10: (70, -50), 11: (14, -18), 12: (-88, -72), 13: (-12, -68), 14: (66, -30)}
LAYOUT = {15: 1, 16: 3, 17: 4, 18: 8, 19: 5, 20: 7, 21: 4}
for c, base in LAYOUT.items():
    TIRES[c] = TIRES[base]
    DRIVER[c] = DRIVER[base]

# Each car: body shapes (polygons, rounding), colours, painted glass, extras, arches cut or not.
CARS = {
    1: dict(name="red hatchback", color="#e8463c", shade="#b8302b", r=16,
            shapes=[[(-228, 30), (-220, 0), (-150, -8), (-110, -38), (30, -38), (80, -6), (205, 4), (230, 26), (230, 90), (-228, 90)]],
            glass=[[(0, -28), (28, -28), (62, -4), (0, -4)]], extras=["lights", "door"]),
    2: dict(name="blue family van", color="#2f8fe0", shade="#2167ad", r=18,
            shapes=[[(-230, -60), (-200, -82), (60, -82), (122, -28), (215, -10), (232, 20), (232, 90), (-230, 90)]],
            glass=[[(-190, -68), (-60, -68), (-60, -26), (-190, -26)], [(58, -68), (100, -30), (58, -30)]], extras=["lights", "door", "stripe:#ffd23f"]),
    3: dict(name="yellow bubble car", color="#ffc928", shade="#d99a12", r=60,
            shapes=[[(-180, 92), (-178, 10), (-110, -40), (-50, -68), (40, -68), (120, -20), (182, 20), (184, 92)]],
            glass=[], extras=["lights", "spots:#ff7aa8"]),
    4: dict(name="green jeep", color="#39b54a", shade="#24853a", r=14,
            shapes=[[(-196, -8), (-176, -98), (72, -98), (112, -30), (192, -16), (202, 20), (202, 92), (-196, 92)]],
            glass=[[(30, -86), (66, -86), (96, -34), (30, -34)]], extras=["lights", "door", "spare", "roofrack"]),
    5: dict(name="orange city bus", color="#ff8c1a", shade="#d2640c", r=20,
            shapes=[[(-224, -104), (140, -104), (164, -78), (164, 102), (-224, 102)]],
            glass=[[(-210, -84), (-160, -84), (-160, -40), (-210, -40)], [(-145, -84), (-95, -84), (-95, -40), (-145, -40)],
                   [(-80, -84), (-30, -84), (-30, -40), (-80, -40)], [(-15, -84), (35, -84), (35, -40), (-15, -40)]],
            extras=["lights", "stripe:#ffffff", "busdoor"]),
    6: dict(name="purple sports car", color="#9b4fd6", shade="#7030a8", r=18,
            shapes=[[(-226, 40), (-215, 14), (-120, 8), (-72, -30), (40, -30), (92, 4), (200, 16), (232, 40), (230, 98), (-226, 98)],
                    [(-232, 4), (-196, 4), (-196, 22), (-232, 22)]],
            glass=[[(30, -20), (76, 6), (30, 6)]], extras=["lights", "stripe:#ffe14d", "spoiler"]),
    7: dict(name="red farm tractor", color="#e2382f", shade="#a82520", r=10, arches=False,
            shapes=[[(-178, -4), (-170, -28), (-118, -32), (-118, -122), (6, -122), (12, -46), (180, -46), (194, -30),
                     (194, 24), (30, 24), (-20, 12), (-178, 12)]],
            glass=[[(-108, -112), (-4, -112), (-4, -50), (-108, -50)]], extras=["lights", "tractor", "stack:150"]),
    8: dict(name="fire engine", color="#e3242b", shade="#a3161c", r=12,
            shapes=[[(-240, -76), (34, -76), (40, -108), (202, -108), (238, -40), (240, 100), (-240, 100)]],
            glass=[[(132, -96), (196, -96), (224, -46), (132, -46)]], extras=["lights", "ladder", "siren", "stripe:#ffffff"]),
    9: dict(name="ice-cream van", color="#ff8fc1", shade="#de5f9a", r=16,
            shapes=[[(-236, -108), (96, -108), (132, -40), (226, -24), (238, 10), (238, 100), (-236, 100)],
                    [(-52, -108), (-22, -160), (8, -108)]],
            glass=[[(120, -38), (130, -38), (130, -26)]], extras=["lights", "hatch", "cone", "stripe:#ffffff"]),
    10: dict(name="teal box truck", color="#1bb5a8", shade="#138579", r=12,
             shapes=[[(-240, -120), (22, -120), (22, 86), (-240, 86)], [(26, -102), (112, -102), (132, -60), (134, 100), (26, 100)]],
             glass=[[(104, -90), (124, -56), (104, -56)]], extras=["lights", "boxlines", "stripe:#ffd23f"]),
    11: dict(name="taxi", color="#ffd000", shade="#d6a800", r=16,
             shapes=[[(-230, 14), (-220, -10), (-130, -18), (-86, -66), (72, -66), (120, -18), (212, -6), (232, 18), (232, 92), (-230, 92)],
                     [(-22, -84), (32, -84), (32, -64), (-22, -64)]],
             glass=[[(-76, -56), (-22, -56), (-22, -14), (-112, -14)], [(50, -56), (68, -56), (104, -14), (50, -14)]],
             extras=["lights", "door", "checker"]),
    12: dict(name="yellow wheel loader", color="#ffb400", shade="#cf8500", r=8, arches=False,
             shapes=[[(-240, -56), (-140, -56), (-138, -124), (-34, -124), (-28, -22), (64, -22), (150, -72), (176, -56),
                      (92, 8), (72, 34), (-240, 34)],
                     [(130, -22), (240, 8), (240, 96), (150, 96), (116, 40)],
                     [(-200, -110), (-180, -110), (-180, -54), (-200, -54)]],
             glass=[], extras=["lights", "hazard", "bucket"]),
    13: dict(name="monster truck", color="#5bc236", shade="#3e8f21", r=14, arches=False,
             shapes=[[(-232, -72), (-86, -72), (-70, -122), (40, -122), (82, -72), (214, -64), (234, -40), (234, 18), (-232, 18)]],
             glass=[[(30, -110), (72, -72), (30, -72)]], extras=["lights", "flames"]),
    14: dict(name="camper van", color="#f4f1e6", shade="#cfc8b0", r=16,
             shapes=[[(-240, -104), (140, -104), (150, -82), (120, -78), (152, -36), (226, -22), (240, 6), (240, 100), (-240, 100)]],
             glass=[[(-200, -80), (-130, -80), (-130, -40), (-200, -40)], [(-110, -80), (-40, -80), (-40, -40), (-110, -40)]],
             extras=["lights", "stripe:#2db36b", "stripe2:#ff8c1a"]),
    15: dict(name="pink convertible", color="#ff6fa8", shade="#d8447f", r=16,
             shapes=[[(-228, 40), (-214, 22), (-96, 26), (-6, 26), (12, -10), (22, -10), (44, 26), (205, 28), (230, 46), (230, 90), (-228, 90)]],
             glass=[[(14, -4), (20, -4), (36, 22), (10, 22)]], extras=["lights", "stripe:#ffffff"]),
    16: dict(name="light blue cube car", color="#6fd0f5", shade="#3ba6d0", r=26,
             shapes=[[(-186, -58), (128, -58), (186, 4), (188, 92), (-186, 92)]],
             glass=[[(36, -46), (120, -46), (160, -4), (36, -4)]], extras=["lights", "door", "dots:#ffffff"]),
    17: dict(name="police patrol car", color="#2450c8", shade="#18389a", r=14,
             shapes=[[(-196, -6), (-186, -90), (80, -90), (140, -20), (200, -8), (206, 24), (206, 92), (-196, 92)],
                     [(-34, -104), (16, -104), (16, -88), (-34, -88)]],
             glass=[[(34, -78), (74, -78), (118, -24), (34, -24)]], extras=["lights", "door", "whiteband", "sirenbar"]),
    18: dict(name="school bus", color="#ffcc00", shade="#d99e00", r=14,
             shapes=[[(-240, -112), (140, -112), (150, -100), (152, -22), (226, -14), (240, 10), (240, 100), (-240, 100)]],
             glass=[[(-226, -96), (-176, -96), (-176, -56), (-226, -56)], [(-160, -96), (-110, -96), (-110, -56), (-160, -56)],
                    [(-94, -96), (-44, -96), (-44, -56), (-94, -56)], [(-28, -96), (22, -96), (22, -56), (-28, -56)]],
             extras=["lights", "stripe:#2a2a3a", "stripe2:#2a2a3a"]),
    19: dict(name="post van", color="#ffe033", shade="#e0b000", r=16,
             shapes=[[(-222, -80), (108, -80), (166, -20), (168, 102), (-222, 102)]],
             glass=[[(124, -58), (150, -28), (124, -28)]], extras=["lights", "stripe:#e8463c", "letter"]),
    20: dict(name="orange digger", color="#ff7a1a", shade="#cf560a", r=10, arches=False,
             shapes=[[(-178, -4), (-170, -26), (-120, -32), (-124, -112), (-60, -128), (4, -112), (12, -46), (176, -46),
                      (192, -30), (192, 24), (30, 24), (-20, 12), (-178, 12)],
                     [(186, -40), (246, -20), (246, 60), (200, 60), (180, 20)]],
             glass=[[(-110, -106), (-8, -106), (-4, -50), (-110, -50)]], extras=["lights", "hazard", "stack:150", "tractor"]),
    21: dict(name="ambulance", color="#ffffff", shade="#d6dbe6", r=14,
             shapes=[[(-200, -100), (60, -100), (130, -30), (204, -14), (210, 22), (210, 92), (-200, 92)],
                     [(-30, -112), (10, -112), (10, -98), (-30, -98)]],
             glass=[[(34, -88), (58, -88), (112, -32), (34, -32)]], extras=["lights", "stripe:#e8463c", "cross", "sirenbar"]),
}


def window_rect(car):
    dx, dy = DRIVER[car]
    return (dx - 30, dy - 36, 60, 48)


def car_body_svg(car):
    look = CARS[car]
    c, shade = look["color"], look["shade"]
    shapes = "".join('<path d="%s"/>' % rounded(s, look["r"]) for s in look["shapes"])
    wx, wy, ww, wh = window_rect(car)
    tires = TIRES[car]
    b = ['<defs><clipPath id="body">%s</clipPath></defs>' % shapes,
         '<rect x="-256" y="-128" width="512" height="256" fill="%s"/>' % c,
         '<g clip-path="url(#body)">',
         # One soft shade along the lower half and one highlight on the upper left.
         '<rect x="-256" y="34" width="512" height="100" fill="%s"/>' % shade,
         '<rect x="-256" y="28" width="512" height="8" fill="#ffffff" opacity="0.25"/>',
         '<ellipse cx="-120" cy="-40" rx="110" ry="20" fill="#ffffff" opacity="0.22"/>']
    ex = look["extras"]
    xs = [p[0] for s in look["shapes"] for p in s]
    ys = [p[1] for s in look["shapes"] for p in s]
    xmin, xmax, ymin = min(xs), max(xs), min(ys)
    for e in ex:
        if e.startswith("stripe:"):
            b.append('<rect x="-256" y="40" width="512" height="12" fill="%s"/>' % e.split(":")[1])
        elif e.startswith("stripe2:"):
            b.append('<rect x="-256" y="58" width="512" height="7" fill="%s"/>' % e.split(":")[1])
        elif e == "whiteband":
            b.append('<rect x="-256" y="0" width="512" height="34" fill="#ffffff"/>')
        elif e.startswith("dots:"):
            for i, x in enumerate(range(-170, 180, 46)):
                b.append('<circle cx="%d" cy="%d" r="9" fill="%s" opacity="0.8"/>' % (x, 50 + (i % 2) * 14, e.split(":")[1]))
        elif e.startswith("spots:"):
            for x, y, r in ((-140, 30, 14), (-60, 50, 10), (60, 40, 16), (130, 50, 9), (-20, -40, 9)):
                b.append('<circle cx="%d" cy="%d" r="%d" fill="%s"/>' % (x, y, r, e.split(":")[1]))
        elif e == "checker":
            for i in range(26):
                b.append('<rect x="%d" y="%d" width="9" height="9" fill="#2a2a3a"/>' % (-230 + i * 18, 0 + (i % 2) * 9))
        elif e == "flames":
            b.append('<path d="M-220,-10 q40,-30 60,-4 q20,-34 50,-6 q24,-28 50,0 l0,10 l-160,0 z" fill="#ff8c1a"/>')
            b.append('<path d="M-210,-6 q30,-20 44,-2 q18,-24 40,-2 l0,6 l-84,0 z" fill="#ffd23f"/>')
        elif e == "ladder":
            b.append('<rect x="-236" y="-92" width="262" height="6" fill="#c9ced8" stroke="%s" stroke-width="2"/>' % INK)
            b.append('<rect x="-236" y="-80" width="262" height="6" fill="#c9ced8" stroke="%s" stroke-width="2"/>' % INK)
            for x in range(-230, 26, 22):
                b.append('<rect x="%d" y="-92" width="4" height="18" fill="#c9ced8"/>' % x)
            for x in range(-220, 20, 60):
                b.append('<rect x="%d" y="-50" width="44" height="70" rx="6" fill="%s" stroke="%s" stroke-width="2"/>' % (x, shade, INK))
        elif e == "hatch":
            b.append('<rect x="-170" y="-90" width="180" height="70" rx="10" fill="#fff3c4" stroke="%s" stroke-width="3"/>' % INK)
            b.append('<path d="M-176,-94 h192 l-12,-14 h-168 z" fill="#ffffff" stroke="%s" stroke-width="2"/>' % INK)
            for i, col in enumerate(("#ff8fc1", "#ffe14d", "#8fe0ff", "#9be86b")):
                b.append('<circle cx="%d" cy="-44" r="13" fill="%s" stroke="%s" stroke-width="2"/>' % (-140 + i * 44, col, INK))
        elif e == "cone":
            b.append('<path d="M-40,-112 L-22,-78 L-4,-112 Z" fill="#e0a45a" stroke="%s" stroke-width="2"/>' % INK)
            b.append('<circle cx="-22" cy="-124" r="20" fill="#ffd1e6" stroke="%s" stroke-width="2"/>' % INK)
            b.append('<circle cx="-16" cy="-142" r="6" fill="#e3242b"/>')
        elif e == "boxlines":
            b.append('<rect x="-226" y="-106" width="234" height="140" rx="8" fill="none" stroke="#ffffff" stroke-width="4" opacity="0.7"/>')
            b.append('<circle cx="-110" cy="-36" r="30" fill="#ffffff" opacity="0.9"/><path d="M-126,-36 l10,12 l22,-26" stroke="%s" stroke-width="6" fill="none"/>' % "#1bb5a8")
        elif e == "busdoor":
            b.append('<rect x="60" y="-86" width="40" height="170" rx="6" fill="#bfe9ff" stroke="%s" stroke-width="3"/>' % INK)
            b.append('<line x1="80" y1="-86" x2="80" y2="84" stroke="%s" stroke-width="2"/>' % INK)
        elif e == "letter":
            b.append('<rect x="-120" y="-44" width="90" height="58" rx="6" fill="#ffffff" stroke="%s" stroke-width="3"/>' % INK)
            b.append('<path d="M-120,-44 l45,32 l45,-32" fill="none" stroke="%s" stroke-width="3"/>' % INK)
        elif e == "cross":
            b.append('<path d="M-110,-70 h24 v24 h24 v24 h-24 v24 h-24 v-24 h-24 v-24 h24 z" fill="#e8463c"/>')
        elif e == "tractor":
            b.append('<path d="M20,-40 h150 v56 h-150 z" fill="none" stroke="%s" stroke-width="2" opacity="0.6"/>' % INK)
            for x in range(40, 170, 18):
                b.append('<rect x="%d" y="-34" width="8" height="36" rx="3" fill="%s" opacity="0.7"/>' % (x, shade))
        elif e == "bucket":
            b.append('<path d="M130,-22 L240,8 L240,96 L150,96 L116,40 Z" fill="#8b8f9c"/>')
            for x in range(160, 240, 20):
                b.append('<path d="M%d,96 l8,-12 l8,12 z" fill="#5d606b"/>' % x)
        elif e == "hazard":
            for i in range(12):
                b.append('<path d="M%d,22 l14,-14 h12 l-14,14 z" fill="#2a2a3a"/>' % (-240 + i * 26))
        elif e == "spare":
            b.append('<circle cx="-196" cy="-40" r="34" fill="#34313f" stroke="%s" stroke-width="3"/><circle cx="-196" cy="-40" r="16" fill="#c9ced8"/>' % INK)
        elif e == "door":
            b.append('<path d="M-30,-4 v86" stroke="%s" stroke-width="2" opacity="0.6"/>' % INK)
            b.append('<rect x="-20" y="12" width="22" height="6" rx="3" fill="%s" opacity="0.7"/>' % INK)
    b.append('</g>')
    # Painted glass (the driver's own window is cut by the mask).
    for g in look["glass"]:
        b.append('<path d="%s" fill="#bfe9ff" stroke="%s" stroke-width="3"/>' % (rounded(g, 6), INK))
        b.append('<path d="%s" fill="#ffffff" opacity="0.5"/>' % rounded([(g[0][0] + 4, g[0][1] + 4), (g[0][0] + 14, g[0][1] + 4), (g[0][0] + 4, g[0][1] + 16)], 2))
    # The driver's window frame.
    b.append('<rect x="%g" y="%g" width="%g" height="%g" rx="12" fill="none" stroke="%s" stroke-width="7"/>'
             % (wx - 2, wy - 2, ww + 4, wh + 4, INK))
    b.append('<rect x="%g" y="%g" width="%g" height="%g" rx="12" fill="none" stroke="#ffffff" stroke-width="2" opacity="0.6"/>'
             % (wx - 5, wy - 5, ww + 10, wh + 10))
    for e in ex:
        if e == "lights":
            b.append('<ellipse cx="%g" cy="%g" rx="10" ry="12" fill="#fff4a8" stroke="%s" stroke-width="2"/>' % (xmax - 12, 34, INK))
            b.append('<rect x="%g" y="%g" width="10" height="20" rx="4" fill="#ff4040" stroke="%s" stroke-width="2"/>' % (xmin + 3, 24, INK))
            # The exhaust pipe at the rear bottom.
            b.append('<rect x="%g" y="78" width="26" height="9" rx="4" fill="#8b8f9c" stroke="%s" stroke-width="2"/>' % (xmin - 4, INK))
        elif e == "siren":
            b.append('<rect x="120" y="-122" width="30" height="16" rx="6" fill="#4aa8ff" stroke="%s" stroke-width="2"/>' % INK)
        elif e == "sirenbar":
            b.append('<rect x="-34" y="-104" width="25" height="16" rx="5" fill="#ff4040" stroke="%s" stroke-width="2"/>' % INK)
            b.append('<rect x="-9" y="-104" width="25" height="16" rx="5" fill="#4aa8ff" stroke="%s" stroke-width="2"/>' % INK)
        elif e == "roofrack":
            b.append('<rect x="-170" y="-110" width="220" height="10" rx="4" fill="#6b5a4a" stroke="%s" stroke-width="2"/>' % INK)
        elif e == "spoiler":
            b.append('<rect x="-232" y="4" width="36" height="18" rx="4" fill="%s" stroke="%s" stroke-width="2"/>' % (shade, INK))
        elif e.startswith("stack:"):
            x = int(e.split(":")[1])
            b.append('<rect x="%d" y="-78" width="14" height="34" rx="3" fill="#5d606b" stroke="%s" stroke-width="2"/>' % (x, INK))
        elif e == "checker":
            b.append('<rect x="-22" y="-84" width="54" height="20" rx="6" fill="#fff6c0" stroke="%s" stroke-width="2"/>' % INK)
            b.append('<rect x="-12" y="-79" width="34" height="10" rx="3" fill="#2a2a3a"/>')
    if car in (12,):
        b.append('<rect x="-200" y="-110" width="20" height="56" rx="4" fill="#5d606b" stroke="%s" stroke-width="2"/>' % INK)
    # Fender edges around the wheel arches.
    if look.get("arches", True):
        for (x, y, r) in tires:
            b.append('<circle cx="%g" cy="%g" r="%g" fill="none" stroke="%s" stroke-width="6"/>' % (x, y, r + 4, INK))
    # Outline (half of it lies inside the mask).
    b.append('<g fill="none" stroke="%s" stroke-width="5">%s</g>' % (INK, shapes))
    return svg(512, 256, "\n".join(b), viewbox="-256 -128 512 256")


def car_mask_svg(car):
    look = CARS[car]
    shapes = "".join('<path d="%s" fill="#ffffff"/>' % rounded(s, look["r"]) for s in look["shapes"])
    wx, wy, ww, wh = window_rect(car)
    b = ['<rect x="-256" y="-128" width="512" height="256" fill="#000000"/>', shapes,
         '<rect x="%g" y="%g" width="%g" height="%g" rx="10" fill="#000000"/>' % (wx, wy, ww, wh)]
    if look.get("arches", True):
        for (x, y, r) in TIRES[car]:
            b.append('<circle cx="%g" cy="%g" r="%g" fill="#000000"/>' % (x, y, r + 1))
    # The border stays black (the body never reaches the picture's last 4 pixels).
    b.append('<rect x="-256" y="-128" width="512" height="256" fill="none" stroke="#000000" stroke-width="4"/>')
    return svg(1024, 512, "\n".join(b), viewbox="-256 -128 512 256")


for car in range(1, 22):
    row(path="images/cars/car_%d.jpg" % car, scene="washbay", kind="picture",
        svg=write("cars/car_%d.svg" % car, car_body_svg(car)), size=[512, 256], opaque=True)
    row(path="images/cars/mask_car_%d@2x.png" % car, scene="washbay", kind="mask",
        svg=write("cars/mask_car_%d.svg" % car, car_mask_svg(car)), size=[1024, 512])

# ---- tyres -------------------------------------------------------------------------------------

TIRE_SIZE = {7: 140, 16: 140, 8: 120, 12: 120, 13: 120, 17: 120}
RIMS = ["#d8dde6", "#e8463c", "#ffd23f", "#2f8fe0", "#d8dde6", "#9b4fd6", "#ffd23f", "#e8463c", "#39b54a",
        "#ff8c1a", "#d8dde6", "#ffb400", "#2f8fe0", "#ff6fa8", "#6fd0f5", "#ff7a1a", "#ffd23f", "#2db36b"]


def tire_svg(t):
    s = TIRE_SIZE.get(t, 90)
    c = s / 2
    r = c - 1
    rim = RIMS[t - 1]
    big = s >= 120
    b = ['<rect width="%d" height="%d" fill="#2d2a3a"/>' % (s, s),
         '<circle cx="%g" cy="%g" r="%g" fill="#34313f"/>' % (c, c, r)]
    lugs = 14 if big else 18
    for i in range(lugs):
        a = 360.0 * i / lugs
        w, h = (0.22 * s, 0.09 * s) if big else (0.1 * s, 0.05 * s)
        b.append('<rect x="%g" y="%g" width="%g" height="%g" rx="2" fill="#4a4658" transform="rotate(%g %g %g)"/>'
                 % (c - w / 2, c - r + 1, w, h, a, c, c))
    b.append('<circle cx="%g" cy="%g" r="%g" fill="none" stroke="%s" stroke-width="2"/>' % (c, c, r - 0.5, INK))
    rr = r * (0.5 if big else 0.56)
    b.append('<circle cx="%g" cy="%g" r="%g" fill="%s" stroke="%s" stroke-width="2.5"/>' % (c, c, rr, rim, INK))
    b.append('<circle cx="%g" cy="%g" r="%g" fill="#ffffff" opacity="0.35"/>' % (c - rr * 0.3, c - rr * 0.3, rr * 0.45))
    spokes = 5 + (t % 3)
    for i in range(spokes):
        a = 360.0 * i / spokes
        b.append('<rect x="%g" y="%g" width="%g" height="%g" rx="2" fill="#ffffff" opacity="0.55" transform="rotate(%g %g %g)"/>'
                 % (c - rr * 0.1, c - rr * 0.85, rr * 0.2, rr * 0.5, a, c, c))
    b.append('<circle cx="%g" cy="%g" r="%g" fill="#5d606b" stroke="%s" stroke-width="2"/>' % (c, c, rr * 0.3, INK))
    for i in range(5):
        a = math.radians(72 * i - 90)
        b.append('<circle cx="%g" cy="%g" r="%g" fill="#c9ced8"/>' % (c + math.cos(a) * rr * 0.62, c + math.sin(a) * rr * 0.62, rr * 0.07 + 0.5))
    b.append('<path d="M%g,%g A%g,%g 0 0 1 %g,%g" stroke="#ffffff" stroke-width="3" fill="none" opacity="0.25"/>'
             % (c - r * 0.8, c - r * 0.2, r * 0.85, r * 0.85, c - r * 0.2, c - r * 0.8))
    return svg(s, s, "\n".join(b))


def tire_mask_svg(t):
    s = TIRE_SIZE.get(t, 90) * 2
    return svg(s, s, '<rect width="%d" height="%d" fill="#000000"/><circle cx="%g" cy="%g" r="%g" fill="#ffffff"/>'
               % (s, s, s / 2, s / 2, s / 2 - 4))


for t in range(1, 19):
    s = TIRE_SIZE.get(t, 90)
    row(path="images/cars/tires/tire_%d.jpg" % t, scene="washbay", kind="picture",
        svg=write("tires/tire_%d.svg" % t, tire_svg(t)), size=[s, s], opaque=True)
    row(path="images/cars/tires/mask_tire_%d@2x.png" % t, scene="washbay", kind="mask",
        svg=write("tires/mask_tire_%d.svg" % t, tire_mask_svg(t)), size=[2 * s, 2 * s])

# ---- mud ---------------------------------------------------------------------------------------

MUD = ["#7a5230", "#8b6a3e", "#6b4426", "#9a7447"]


def blob(cx, cy, r, bumps, rnd, wobble=0.28, limit=None):
    pts_ = []
    n = bumps * 2
    radii = [r * (1 + rnd.uniform(-wobble, wobble) * (1.6 if i % 2 == 0 else 0.5)) for i in range(n)]
    for i in range(n):
        a = 2 * math.pi * i / n
        rr = min(radii[i], limit) if limit else radii[i]
        pts_.append((cx + math.cos(a) * rr, cy + math.sin(a) * rr))
    # A smooth closed curve through the points (Catmull-Rom as cubic Béziers).
    d = "M%.1f,%.1f " % pts_[0]
    for i in range(n):
        p0, p1, p2, p3 = pts_[i - 1], pts_[i], pts_[(i + 1) % n], pts_[(i + 2) % n]
        c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
        d += "C%.1f,%.1f %.1f,%.1f %.1f,%.1f " % (c1 + c2 + p2)
    return d + "Z"


def splat(f):
    rnd = random.Random(100 + f)
    return blob(64, 64, 38 + rnd.uniform(-4, 6), rnd.randint(5, 9), rnd, limit=52)


def splat_frame(f):
    rnd = random.Random(200 + f)
    col = MUD[f % len(MUD)]
    d = splat(f)
    b = ['<path d="%s" fill="%s" stroke="%s" stroke-width="2"/>' % (d, col, "#4a2f18")]
    for _ in range(4):
        b.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#4a2f18" opacity="0.45"/>'
                 % (rnd.uniform(44, 84), rnd.uniform(44, 84), rnd.uniform(3, 8)))
    b.append('<ellipse cx="50" cy="48" rx="12" ry="7" fill="#ffffff" opacity="0.3"/>')
    return "\n".join(b)


def grid_sheet(cols, rows_, fw, fh, frames, fn):
    """One SVG of a sheet: frame f (from 1, left to right, then down) drawn by fn(f)."""
    b = ['<g transform="translate(%d %d)">%s</g>' % (((f - 1) % cols) * fw, ((f - 1) // cols) * fh, fn(f))
         for f in range(1, frames + 1)]
    return svg(cols * fw, rows_ * fh, "\n".join(b))


row(path="images/mainwash/dirt.png", scene="washbay", kind="sheet",
    svg=write("dirt/dirt.svg", grid_sheet(8, 8, 128, 128, 16, splat_frame)),
    frame=[128, 128], grid=[8, 8])
for f in range(1, 17):
    row(path="images/mainwash/dirtmask_%d.png" % f, scene="washbay", kind="mask",
        svg=write("dirt/dirtmask_%d.svg" % f,
                  svg(128, 128, '<rect width="128" height="128" fill="#000000"/><path d="%s" fill="#ffffff"/>' % splat(f))),
        size=[128, 128])


def film_frame(f):
    rnd = random.Random(300 + f)
    b = []
    for i in range(7 + f % 4):
        cx, cy = rnd.uniform(20, 108), rnd.uniform(40, 110)
        b.append('<path d="%s" fill="%s" opacity="%.2f"/>' % (blob(cx, cy, rnd.uniform(14, 30), rnd.randint(4, 7), rnd),
                                                            rnd.choice(MUD), rnd.uniform(0.55, 0.8)))
    for i in range(3 + f % 3):
        x = rnd.uniform(16, 112)
        y = rnd.uniform(30, 70)
        b.append('<path d="M%.1f,%.1f q3,18 0,%.1f" stroke="%s" stroke-width="%.1f" stroke-linecap="round" fill="none" opacity="0.7"/>'
                 % (x, y, rnd.uniform(20, 40), rnd.choice(MUD), rnd.uniform(3, 6)))
    for i in range(6):
        b.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#5a3a1e" opacity="0.6"/>'
                 % (rnd.uniform(10, 118), rnd.uniform(10, 118), rnd.uniform(2, 5)))
    return "\n".join(b)


row(path="images/cars/schmutzsheet.png", scene="washbay", kind="sheet",
    svg=write("dirt/schmutzsheet.svg", grid_sheet(4, 4, 128, 128, 16, film_frame)),
    frame=[128, 128], grid=[4, 4])

# ---- wet layers and shadow ---------------------------------------------------------------------


def water_svg():
    rnd = random.Random(7)
    b = ['<rect width="512" height="256" fill="#bfe9ff" opacity="0.25"/>']
    for i in range(5):
        b.append('<path d="M%d,0 q-30,128 10,256" stroke="#ffffff" stroke-width="%d" fill="none" opacity="0.3"/>'
                 % (40 + i * 100, 10 + i % 3 * 6))
    for i in range(60):
        x, y, r = rnd.uniform(6, 506), rnd.uniform(6, 250), rnd.uniform(3, 9)
        b.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#e6f7ff" opacity="0.75" stroke="#7fc8f0" stroke-width="1"/>' % (x, y, r))
        b.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#ffffff"/>' % (x - r * 0.35, y - r * 0.35, r * 0.3))
    for i in range(14):
        x = rnd.uniform(10, 500)
        y = rnd.uniform(0, 160)
        b.append('<path d="M%.1f,%.1f v%.1f" stroke="#e6f7ff" stroke-width="4" stroke-linecap="round" opacity="0.6"/>'
                 % (x, y, rnd.uniform(30, 80)))
    return svg(512, 256, "\n".join(b))


def curtain_svg():
    rnd = random.Random(9)
    b = ['<rect width="512" height="256" fill="#bfe9ff" opacity="0.35"/>']
    x = 0
    while x < 512:
        w = rnd.uniform(6, 18)
        b.append('<rect x="%.1f" y="0" width="%.1f" height="256" fill="#ffffff" opacity="%.2f"/>' % (x, w * 0.5, rnd.uniform(0.3, 0.7)))
        x += w
    for i in range(40):
        b.append('<circle cx="%.1f" cy="%.1f" r="3" fill="#ffffff" opacity="0.8"/>' % (rnd.uniform(0, 512), rnd.uniform(200, 252)))
    return svg(512, 256, "\n".join(b))


def shadow_svg():
    return svg(512, 256, '<defs><radialGradient id="s" cx="0.5" cy="0.5" r="0.5">'
               '<stop offset="0" stop-color="#1e1a2e" stop-opacity="0.45"/>'
               '<stop offset="0.7" stop-color="#1e1a2e" stop-opacity="0.25"/>'
               '<stop offset="1" stop-color="#1e1a2e" stop-opacity="0"/></radialGradient></defs>'
               '<ellipse cx="256" cy="200" rx="250" ry="42" fill="url(#s)"/>')


row(path="images/cars/car_1_water.png", scene="washbay", kind="picture", svg=write("cars/car_1_water.svg", water_svg()), size=[512, 256])
row(path="images/cars/car_1_watercurtain.png", scene="washbay", kind="picture",
    svg=write("cars/car_1_watercurtain.svg", curtain_svg()), size=[512, 256])
row(path="images/cars/car_1_shadow.png", scene="washbay", kind="picture", svg=write("cars/car_1_shadow.svg", shadow_svg()), size=[512, 256])

# ---- drivers -----------------------------------------------------------------------------------

SKIN = ["#ffd9b8", "#f2c29b", "#e0a477", "#c68352", "#9a6038", "#70452a"]
SHIRTS = ["#e8463c", "#2f8fe0", "#39b54a", "#ffd23f", "#9b4fd6", "#ff8c1a", "#ff6fa8", "#1bb5a8", "#ffffff", "#6b5a4a"]
HAIRC = ["#3b2616", "#6b3f1f", "#e6b84a", "#c2411f", "#1e1a2e", "#9a9aa6", "#ff6fa8", "#2f8fe0"]
HEAD_X, HEAD_Y, HEAD_R = 32, 26, 14


def face_frame(i):
    skin = SKIN[i % len(SKIN)]
    return ('<rect x="28" y="36" width="8" height="12" fill="%s"/>'
            '<circle cx="%d" cy="%d" r="4" fill="%s" stroke="%s" stroke-width="1.5"/>'
            '<circle cx="%d" cy="%d" r="%d" fill="%s" stroke="%s" stroke-width="1.5"/>'
            '<circle cx="24" cy="31" r="2.6" fill="#ff8fa8" opacity="0.6"/><circle cx="40" cy="31" r="2.6" fill="#ff8fa8" opacity="0.6"/>'
            '<path d="M26,32 q6,%d 12,0" stroke="%s" stroke-width="1.6" fill="%s" stroke-linecap="round"/>'
            '<path d="M32,26 q2,3 -1,4" stroke="%s" stroke-width="1.2" fill="none" opacity="0.6"/>'
            % (skin, HEAD_X - 14, HEAD_Y + 1, skin, INK, HEAD_X, HEAD_Y, HEAD_R, skin, INK,
               5 + i % 3, INK, "#ffffff" if i % 4 == 0 else "none", INK))


def cloth_frame(i):
    c = SHIRTS[i % len(SHIRTS)]
    collar = SHIRTS[(i + 3) % len(SHIRTS)]
    b = '<path d="M8,64 q0,-22 24,-22 q24,0 24,22 z" fill="%s" stroke="%s" stroke-width="1.5"/>' % (c, INK)
    if i % 3 == 0:
        b += '<path d="M26,42 l6,8 l6,-8" fill="%s" stroke="%s" stroke-width="1.2"/>' % (collar, INK)
    elif i % 3 == 1:
        b += '<rect x="14" y="52" width="36" height="5" fill="%s" opacity="0.8"/>' % collar
    else:
        b += '<circle cx="32" cy="54" r="3" fill="%s"/><circle cx="32" cy="61" r="3" fill="%s"/>' % (collar, collar)
    return b


def eyes_frame(i):
    kind = i % 7
    b = ""
    for x in (27, 37):
        if kind == 5:
            b += '<path d="M%d,25 q3,-3 6,0" stroke="%s" stroke-width="1.6" fill="none"/>' % (x - 3, INK)
        else:
            b += ('<ellipse cx="%d" cy="24" rx="3.2" ry="3.8" fill="#ffffff" stroke="%s" stroke-width="1"/>'
                  '<circle cx="%g" cy="24.6" r="1.8" fill="%s"/><circle cx="%g" cy="23.6" r="0.6" fill="#ffffff"/>'
                  % (x, INK, x - 0.6, ["#3b2616", "#2f8fe0", "#39b54a", "#3b2616"][i % 4], x - 1.2))
    if kind == 1:
        b += '<g fill="none" stroke="%s" stroke-width="1.3"><circle cx="27" cy="24" r="5"/><circle cx="37" cy="24" r="5"/><path d="M32,24 h0"/></g>' % INK
    elif kind == 3:
        b += ('<path d="M21,21 h22 v3 q-3,6 -8,4 q-3,-2 -3,-4 q0,2 -3,4 q-5,2 -8,-4 z" fill="#1e1a2e"/>'
              '<path d="M23,23 h4" stroke="#ffffff" stroke-width="1" opacity="0.6"/>')
    elif kind == 4:
        b += '<path d="M24,20 l-2,-2 M27,19 l0,-2 M37,19 l0,-2 M40,20 l2,-2" stroke="%s" stroke-width="1"/>' % INK
    b += '<path d="M23,19 q4,-3 8,-1 M33,18 q4,-2 8,1" stroke="%s" stroke-width="1.2" fill="none"/>' % INK
    return b


def hair_frame(i):
    c = HAIRC[i % len(HAIRC)]
    kind = i % 9
    if kind == 0:   # short hair
        return '<path d="M18,24 q0,-16 14,-16 q14,0 14,16 q-4,-8 -14,-8 q-10,0 -14,8 z" fill="%s" stroke="%s" stroke-width="1.2"/>' % (c, INK)
    if kind == 1:   # baseball cap
        col = SHIRTS[(i + 1) % len(SHIRTS)]
        return ('<path d="M18,20 q0,-13 14,-13 q14,0 14,13 z" fill="%s" stroke="%s" stroke-width="1.2"/>'
                '<path d="M16,20 h-8 q2,-4 8,-4 z" fill="%s" stroke="%s" stroke-width="1.2"/>' % (col, INK, col, INK))
    if kind == 2:   # spiky
        return '<path d="M18,22 l2,-12 l4,6 l3,-10 l4,8 l4,-9 l3,9 l4,-6 l2,14 q-6,-6 -14,-6 q-8,0 -12,6 z" fill="%s" stroke="%s" stroke-width="1.2"/>' % (c, INK)
    if kind == 3:   # pigtails
        return ('<path d="M18,24 q0,-16 14,-16 q14,0 14,16 q-6,-6 -14,-6 q-8,0 -14,6 z" fill="%s" stroke="%s" stroke-width="1.2"/>'
                '<circle cx="14" cy="28" r="5" fill="%s" stroke="%s" stroke-width="1.2"/><circle cx="50" cy="28" r="5" fill="%s" stroke="%s" stroke-width="1.2"/>'
                % (c, INK, c, INK, c, INK))
    if kind == 4:   # beanie with bobble
        col = SHIRTS[(i + 4) % len(SHIRTS)]
        return ('<path d="M17,21 q0,-15 15,-15 q15,0 15,15 z" fill="%s" stroke="%s" stroke-width="1.2"/>'
                '<rect x="16" y="18" width="32" height="5" rx="2" fill="#ffffff" opacity="0.8"/><circle cx="32" cy="5" r="4" fill="#ffffff" stroke="%s" stroke-width="1"/>'
                % (col, INK, INK))
    if kind == 5:   # curly
        return "".join('<circle cx="%d" cy="%d" r="5" fill="%s" stroke="%s" stroke-width="1"/>' % (x, y, c, INK)
                       for x, y in ((20, 20), (25, 14), (32, 12), (39, 14), (44, 20), (18, 27), (46, 27)))
    if kind == 6:   # top hat
        return ('<rect x="22" y="0" width="20" height="14" rx="2" fill="#2a2a3a" stroke="%s" stroke-width="1.2"/>'
                '<rect x="16" y="13" width="32" height="4" rx="2" fill="#2a2a3a"/><rect x="22" y="9" width="20" height="3" fill="#e8463c"/>' % INK)
    if kind == 7:   # long hair
        return '<path d="M17,40 q-3,-32 15,-32 q18,0 15,32 l-5,0 q0,-16 -2,-20 q-8,-4 -16,0 q-2,4 -2,20 z" fill="%s" stroke="%s" stroke-width="1.2"/>' % (c, INK)
    # bald top with side tufts and a headband
    return ('<path d="M18,26 q-2,-6 2,-8 M46,26 q2,-6 -2,-8" stroke="%s" stroke-width="4" stroke-linecap="round"/>'
            '<rect x="17" y="14" width="30" height="4" rx="2" fill="%s"/>' % (c, SHIRTS[i % len(SHIRTS)]))


for key, fn in (("head", face_frame), ("cloth", cloth_frame), ("eyes", eyes_frame), ("hair", hair_frame)):
    row(path="images/characters/%s_sheet.png" % key, scene="washbay", kind="sheet",
        svg=write("characters/%s_sheet.svg" % key, grid_sheet(8, 8, 64, 64, 21, fn)), frame=[64, 64], grid=[8, 8])


def window_frame(f):
    r = 8 + (f % 4) * 6
    return ('<rect x="4" y="4" width="94" height="66" rx="%d" fill="none" stroke="%s" stroke-width="6"/>'
            '<rect x="4" y="4" width="94" height="66" rx="%d" fill="none" stroke="%s" stroke-width="2"/>'
            % (r, SHIRTS[f % len(SHIRTS)], r, INK))


row(path="images/characters/window_sheet.png", scene="washbay", kind="sheet",
    svg=write("characters/window_sheet.svg", grid_sheet(4, 4, 102, 74, 16, window_frame)), frame=[102, 74], grid=[4, 4])

# ---- exhaust emitters ----------------------------------------------------------------------------


def smoke(variant):
    size, grey, rate = {1: (14, 0.85, 40), 2: (20, 0.9, 34), 3: (18, 0.55, 50)}[variant]
    return {
        "configName": "car smoke %d" % variant,
        "textureFileName": "particle2.png",
        "emitterType": 0,
        "maxParticles": rate,
        "duration": -1,
        "particleLifespan": 1.1,
        "particleLifespanVariance": 0.3,
        "sourcePositionVariancex": 3,
        "sourcePositionVariancey": 3,
        "angle": 160,
        "angleVariance": 14,
        "speed": 38,
        "speedVariance": 10,
        "gravityx": 0,
        "gravityy": -18,
        "startParticleSize": size,
        "startParticleSizeVariance": 4,
        "finishParticleSize": size * 2.6,
        "finishParticleSizeVariance": 6,
        "rotationStart": 0, "rotationStartVariance": 0, "rotationEnd": 0, "rotationEndVariance": 0,
        "startColorRed": grey, "startColorGreen": grey, "startColorBlue": grey + 0.05, "startColorAlpha": 0.7,
        "startColorVarianceRed": 0.05, "startColorVarianceGreen": 0.05, "startColorVarianceBlue": 0.05, "startColorVarianceAlpha": 0.1,
        "finishColorRed": grey, "finishColorGreen": grey, "finishColorBlue": grey + 0.05, "finishColorAlpha": 0,
        "blendFuncSource": 770,
        "blendFuncDestination": 771,
    }


for v in (1, 2, 3):
    with open(os.path.join(ASSETS, "emitters", "carsmoke%d.json" % v), "w") as f:
        json.dump(smoke(v), f, indent=1)
    row(path="carsmoke%d.json" % v, scene="washbay", kind="copy", source="emitters/carsmoke%d.json" % v)

exec(open(os.path.join(HERE, "make_skeletons.py")).read())

# ---- the fragment --------------------------------------------------------------------------------

fixed = [
    {"path": "images/bg_black.png", "scene": "washbay", "kind": "picture", "svg": "pictures/washbay/bg_black.svg", "size": [570, 360]},
    {"path": "images/circlemask.png", "scene": "washbay", "kind": "mask", "svg": "pictures/washbay/circlemask.svg", "size": [1024, 1024]},
    {"path": "sounds/carnormal.wav", "scene": "washbay", "kind": "sound", "recipe": "sounds/carnormal.py"},
]
with open(os.path.join(ASSETS, "manifest.d", "washbaypieces.json"), "w") as f:
    f.write('{\n "outputs": [\n')
    f.write(",\n".join("  " + json.dumps(r) for r in fixed + rows))
    f.write("\n ]\n}\n")
print("wrote %d rows" % (len(fixed) + len(rows)))
