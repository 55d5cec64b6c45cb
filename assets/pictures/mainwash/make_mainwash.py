#!/usr/bin/env python3
"""Writes the SVG sources and the manifest fragment of the main wash's frame: the washing hall and
its exit garage, the one-lamp traffic light, the shower head, the hand tools' sheet, the sponge
bucket, the step buttons with their glowing half-rings and masks, and the step icons; plus the
manifest rows of the frame's gate sounds. The outputs are checked in; run this again after
changing a drawing below:

    python3 assets/pictures/mainwash/make_mainwash.py
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.dirname(os.path.dirname(HERE))
INK = "#3d3357"
rows = []


def svg(w, h, body, comment):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
            f'  <!-- {comment} -->\n{body}\n</svg>\n')


def write(name, text):
    with open(os.path.join(HERE, name), "w") as f:
        f.write(text)


def picture(path, name, w, h, body, comment):
    write(name, svg(w, h, body, comment))
    rows.append({"path": path, "scene": "mainwash", "kind": "picture", "svg": f"pictures/mainwash/{name}",
                 "size": [w, h]})


def sheet(path, name, fw, fh, cols, rowsn, frames, comment):
    body = []
    for i, f in enumerate(frames):
        x, y = (i % cols) * fw, (i // cols) * fh
        body.append(f'<g transform="translate({x} {y})">{f}</g>')
    write(name, svg(fw * cols, fh * rowsn, "\n".join(body), comment))
    rows.append({"path": path, "scene": "mainwash", "kind": "sheet", "svg": f"pictures/mainwash/{name}",
                 "frame": [fw, fh], "grid": [cols, rowsn]})


def mask(path, name, w, h, body, comment):
    write(name, svg(w, h, body, comment))
    rows.append({"path": path, "scene": "mainwash", "kind": "mask", "svg": f"pictures/mainwash/{name}",
                 "size": [w, h]})


def sound(path, recipe, *args):
    rows.append({"path": path, "scene": "mainwash", "kind": "sound", "recipe": f"sounds/{recipe}",
                 "args": list(args)})


S = f'stroke="{INK}" stroke-width="2" stroke-linejoin="round" stroke-linecap="round"'

# --- The hall -------------------------------------------------------------------------------
tiles = "".join(f'<line x1="0" y1="{y}" x2="570" y2="{y}" stroke="#9fd3e8" stroke-width="1.5"/>'
                for y in range(40, 250, 26))
tiles += "".join(f'<line x1="{x}" y1="0" x2="{x}" y2="250" stroke="#9fd3e8" stroke-width="1.5"/>'
                 for x in range(20, 480, 30))
hall = f'''
  <rect x="0" y="0" width="478" height="360" fill="#c9ecf7"/>
  {tiles}
  <rect x="0" y="250" width="478" height="110" fill="#8fa3b8"/>
  <rect x="0" y="250" width="478" height="8" fill="#6f839a"/>
  <g {S}>
    <rect x="14" y="0" width="14" height="250" fill="#ffd23f"/>
    <rect x="450" y="0" width="14" height="250" fill="#ffd23f"/>
    <path d="M40 30 H430" fill="none" stroke-width="8" stroke="#7a8fb0"/>
    <circle cx="90" cy="30" r="8" fill="#ff6b4a"/><circle cx="240" cy="30" r="8" fill="#ff6b4a"/>
    <circle cx="390" cy="30" r="8" fill="#ff6b4a"/>
    <rect x="60" y="70" width="18" height="60" rx="6" fill="#ff9fc8"/>
    <rect x="90" y="70" width="18" height="48" rx="6" fill="#7ed957"/>
    <ellipse cx="240" cy="330" rx="40" ry="9" fill="#5d6e84"/>
  </g>
  <rect x="478" y="0" width="92" height="360" fill="none"/>'''
picture("images/bg_garageentry_mw.png", "bg_garageentry_mw.svg", 570, 360, hall,
        "The washing hall: tiled walls, pipes, brushes on hooks, a floor drain; the exit opening on the right is transparent.")

overlay = f'''
  <g {S}>
    <rect x="0" y="0" width="26" height="360" fill="#ffb13b"/>
    <rect x="452" y="0" width="26" height="360" fill="#ffb13b"/>
    <rect x="0" y="0" width="478" height="14" fill="#ff8c42"/>
    <rect x="0" y="346" width="478" height="14" fill="#6f839a"/>
  </g>'''
picture("images/bg_garageentry_mw_overlay.png", "bg_garageentry_mw_overlay.svg", 570, 360, overlay,
        "The hall's front edge and pillars, in front of the worker.")

interior = f'''
  <rect x="0" y="0" width="92" height="360" fill="#e9f7ff"/>
  <rect x="0" y="250" width="92" height="110" fill="#b9c8d8"/>
  <g {S}><circle cx="46" cy="40" r="10" fill="#fff6a8"/></g>'''
picture("images/bg_garageentrybg_mw.png", "bg_garageentrybg_mw.svg", 92, 360, interior,
        "The exit garage's inside, bright and clean.")

top = f'''
  <g {S}>
    <rect x="2" y="0" width="20" height="360" fill="#4fb3ff"/>
    <rect x="2" y="0" width="90" height="40" fill="#4fb3ff"/>
    <rect x="10" y="10" width="74" height="20" rx="8" fill="#ffd23f"/>
  </g>'''
picture("images/bg_garageentry_top_main.png", "bg_garageentry_top_main.svg", 92, 360, top,
        "The exit garage's front frame, which the car drives out under.")

# --- The traffic light: frame 1 stop, frame 2 go -------------------------------------------
def lamp(colour):
    return (f'<g {S}><rect x="3" y="3" width="26" height="26" rx="10" fill="#2b2b3d"/>'
            f'<circle cx="16" cy="16" r="9" fill="{colour}"/></g>'
            f'<circle cx="13" cy="13" r="3" fill="#ffffff" opacity="0.7"/>')


sheet("images/ampelsheet2.png", "ampelsheet2.svg", 32, 32, 2, 1, [lamp("#ff3b3b"), lamp("#4be36a")],
      "One lamp in a round black housing: frame 1 lit red (stop), frame 2 lit green (go).")

# --- Shower head -----------------------------------------------------------------------------
picture("images/mainwash/btn_hose_showerhead.png", "btn_hose_showerhead.svg", 64, 64,
        f'<g {S}><rect x="28" y="0" width="8" height="16" fill="#9aa6c4"/>'
        f'<ellipse cx="32" cy="24" rx="26" ry="12" fill="#c7d0e8"/>'
        + "".join(f'<circle cx="{x}" cy="28" r="1.6" fill="{INK}" stroke="none"/>' for x in range(16, 50, 6))
        + '</g>', "A big round shower head.")
picture("images/mainwash/btn_hose_showerhead_overlay.png", "btn_hose_showerhead_overlay.svg", 64, 64,
        '<ellipse cx="24" cy="19" rx="10" ry="3" fill="#ffffff" opacity="0.8"/>'
        f'<ellipse cx="32" cy="24" rx="26" ry="12" fill="none" stroke="{INK}" stroke-width="2"/>',
        "The shower head's front rim and shine.")

# --- The hand tools: rim brush, sponge, dryer, star polisher (idle, then at work) -------------
def brush(phase):
    spokes = "".join(
        f'<line x1="64" y1="64" x2="{64 + 34 * c}" y2="{64 + 34 * s}" stroke="#ffd23f" stroke-width="8"/>'
        for c, s in [(1, 0), (0, 1), (-1, 0), (0, -1), (0.7, 0.7), (-0.7, 0.7), (0.7, -0.7), (-0.7, -0.7)])
    return (f'<g transform="rotate({phase} 64 64)"><g {S}><circle cx="64" cy="64" r="40" fill="#ff6b4a"/>'
            f'{spokes}<circle cx="64" cy="64" r="12" fill="#8a5cff"/></g></g>')


def sponge(squish):
    h = 50 - squish
    foam = "".join(f'<circle cx="{x}" cy="{64 - h / 2 - 4}" r="{6 + squish / 3}" fill="#ffffff"/>'
                   for x in (44, 60, 78)) if squish else ""
    return (f'<g {S}><rect x="{26 - squish / 2}" y="{64 - h / 2}" width="{76 + squish}" height="{h}" rx="12" fill="#ffd23f"/>'
            f'{foam}<circle cx="46" cy="70" r="4" fill="#e0a800"/><circle cx="80" cy="62" r="3" fill="#e0a800"/></g>')


def dryer(puff):
    air = "".join(f'<path d="M{20 - puff} {50 + k * 12} q-8 -4 -16 0" fill="none" stroke="#9fe3ff" stroke-width="4"/>'
                  for k in range(3)) if puff else ""
    return (f'<g {S}><path d="M30 40 H90 A24 24 0 0 1 90 88 H30 Z" fill="#ff9fc8"/>'
            f'<rect x="70" y="84" width="18" height="34" rx="6" fill="#8a5cff"/>'
            f'<rect x="20" y="44" width="14" height="40" rx="4" fill="#c7d0e8"/>{air}</g>')


def polisher(phase):
    sparks = "".join(
        f'<path d="M{64 + 40 * c} {90 + 12 * s} l3 -7 l3 7 l-3 7 z" fill="#fff36b"/>'
        for c, s in [(1, 0), (-1, 0), (0.5, 1)]) if phase else ""
    return (f'<g {S}><rect x="56" y="14" width="16" height="50" rx="6" fill="#4fb3ff"/>'
            f'<g transform="rotate({phase} 64 86)"><ellipse cx="64" cy="86" rx="42" ry="18" fill="#7ed957"/>'
            f'<line x1="30" y1="86" x2="98" y2="86" stroke-width="3"/></g>{sparks}</g>')


tools = [brush(0), brush(15), brush(30), brush(45),
         sponge(0), sponge(4), sponge(8), sponge(12),
         dryer(0), dryer(2), dryer(6), dryer(10),
         polisher(0), polisher(20), polisher(40), polisher(60)]
sheet("images/mainwash/actionsprites.png", "actionsprites.svg", 128, 128, 4, 4, tools,
      "The four hand tools, idle and at work: 1-4 rim brush, 5-8 sponge, 9-12 dryer, 13-16 star polisher.")

# --- The sponge bucket in four layers ----------------------------------------------------------
picture("images/mainwash/eimer_01.png", "eimer_01.svg", 128, 178,
        f'<g {S}><path d="M24 60 Q64 -10 104 60" fill="none" stroke-width="5"/>'
        '<path d="M14 60 H114 L104 172 H24 Z" fill="#4fb3ff"/></g>', "Bucket back wall and handle.")
picture("images/mainwash/eimer_02.png", "eimer_02.svg", 128, 178,
        '<path d="M18 74 H110 L103 168 H25 Z" fill="#e8eef8"/>', "The bucket's water body, drawn white (tinted).")
picture("images/mainwash/eimer_03.png", "eimer_03.svg", 128, 178,
        '<ellipse cx="64" cy="74" rx="46" ry="9" fill="#ffffff"/>'
        '<ellipse cx="50" cy="72" rx="12" ry="2.5" fill="#d8e2f0"/>', "The water surface, drawn white (tinted).")
picture("images/mainwash/eimer_04.png", "eimer_04.svg", 128, 178,
        f'<g {S}><path d="M14 84 H114 L104 172 H24 Z" fill="#2f8ee0"/>'
        '<path d="M30 110 H98" stroke="#ffd23f" stroke-width="6"/></g>', "The bucket's front wall.")

# --- Step buttons --------------------------------------------------------------------------
picture("images/mainwash/buttonfx/actionbtn_back.png", "actionbtn_back.svg", 128, 128,
        f'<g {S}><circle cx="64" cy="64" r="52" fill="#ffffff"/><circle cx="64" cy="64" r="44" fill="#eaf6ff"/></g>',
        "Round back plate of a step button.")
ring = '<path d="M4 64 A60 60 0 0 1 124 64 L108 64 A44 44 0 0 0 20 64 Z" fill="#ffffff"/>'
picture("images/mainwash/buttonfx/glowfx_top.png", "glowfx_top.svg", 128, 64,
        ring + '<path d="M8 64 A56 56 0 0 1 120 64" fill="none" stroke="#f0f0f0" stroke-width="3"/>',
        "Upper half of a glowing ring, drawn white (tinted); its bottom edge is the ring's centre line.")
picture("images/mainwash/buttonfx/glowfx_bottom.png", "glowfx_bottom.svg", 128, 64,
        '<path d="M4 0 A60 60 0 0 0 124 0 L108 0 A44 44 0 0 1 20 0 Z" fill="#ffffff"/>'
        '<path d="M8 0 A56 56 0 0 0 120 0" fill="none" stroke="#f0f0f0" stroke-width="3"/>',
        "Lower half of the same ring; its top edge is the ring's centre line.")
# The masks: two pixels per unit; the "top" mask shows the half below the centre, the "below"
# mask the half above it, so the lower half's clockwise turn draws the left half-circle first.
mask("images/mainwash/buttonfx/mask_for_top@2x.png", "mask_for_top.svg", 256, 256,
     '<rect width="256" height="256" fill="#000"/><rect x="8" y="128" width="240" height="120" fill="#fff"/>',
     "White below the centre, black above it and at the border.")
mask("images/mainwash/buttonfx/mask_for_below@2x.png", "mask_for_below.svg", 256, 256,
     '<rect width="256" height="256" fill="#000"/><rect x="8" y="8" width="240" height="120" fill="#fff"/>',
     "White above the centre, black below it and at the border.")


def icon(kind, lit):
    c = (lambda a, b: a if lit else b)
    body = {
        1: f'<rect x="30" y="56" width="52" height="18" rx="6" fill="{c("#4fb3ff", "#b8bcc8")}"/>'
           f'<path d="M30 60 L10 52 M30 66 L8 66 M30 72 L10 80" stroke="{c("#1e90ff", "#9a9eaa")}" stroke-width="5"/>',
        2: brush(0).replace("#ff6b4a", c("#ff6b4a", "#b8bcc8")).replace("#ffd23f", c("#ffd23f", "#d0d2d8")),
        3: sponge(0).replace("#ffd23f", c("#ffd23f", "#c8cad0")),
        4: f'<rect x="24" y="24" width="80" height="16" rx="6" fill="{c("#8a5cff", "#b8bcc8")}"/>'
           f'<rect x="52" y="40" width="24" height="64" rx="10" fill="{c("#ff9fc8", "#d0d2d8")}"/>',
        5: f'<ellipse cx="64" cy="44" rx="34" ry="14" fill="{c("#c7d0e8", "#d0d2d8")}"/>'
           + "".join(f'<line x1="{x}" y1="62" x2="{x - 4}" y2="96" stroke="{c("#4fb3ff", "#a8acb8")}" stroke-width="4"/>'
                     for x in (44, 58, 72, 86)),
        6: "".join(f'<circle cx="{x}" cy="{y}" r="{r}" fill="{c("#ffffff", "#e4e4e8")}"/>'
                   for x, y, r in ((48, 70, 18), (70, 58, 22), (86, 76, 16))),
        7: dryer(6).replace("#ff9fc8", c("#ff9fc8", "#c8cad0")),
        8: polisher(20).replace("#7ed957", c("#7ed957", "#c8cad0")),
    }[kind]
    return f'<g {S}><circle cx="64" cy="64" r="46" fill="{c("#fff6a8", "#e8e8ee")}"/>{body}</g>'


sheet("images/mainwash/actionbuttons.png", "actionbuttons.svg", 128, 128, 4, 4,
      [icon(k, True) for k in range(1, 9)] + [icon(k, False) for k in range(1, 9)],
      "Step icons lit (1-8) and greyed (9-16): pressure hose, rim brush, sponge, washing machine, shower, steam, dryer, star polisher.")

# --- The gate sounds -------------------------------------------------------------------------
sound("sounds/strahler.wav", "washnoise.py", "strahler")
sound("sounds/wasserstrahler1.wav", "washnoise.py", "wasserstrahler1")
sound("sounds/felgen1.wav", "washnoise.py", "felgen1")
sound("sounds/Slick_Splash.mp3", "washnoise.py", "splash")
sound("sounds/wischen2.wav", "washnoise.py", "wischen2")
sound("sounds/rauschen1.wav", "washnoise.py", "rauschen1")
sound("sounds/dusche1.wav", "washnoise.py", "dusche1")
sound("sounds/dreckweg.wav", "washnoise.py", "dreckweg")
sound("sounds/foen1.wav", "washnoise.py", "foen1")
sound("sounds/rotatecleaner.wav", "washnoise.py", "rotatecleaner")

with open(os.path.join(ASSETS, "manifest.d", "mainwash.json"), "w") as f:
    f.write('{\n "about": "The main wash\'s frame: the hall, the lamp, the shower head, the tools, the bucket, the step buttons and the gate sounds.",\n "outputs": [\n')
    f.write(",\n".join("  " + json.dumps(r) for r in rows))
    f.write("\n ]\n}\n")
