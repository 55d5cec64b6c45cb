# The worker's three looks and the washing machine: their skeleton files and attachment pictures.
# Run through make_pieces.py (it provides row, write, svg, INK, json, os, ASSETS).

# ---- worker --------------------------------------------------------------------------------------
# Skeleton units, y up, the root at his feet; he faces left, towards the arriving car. Each picture
# has one pixel per skeleton unit.

WORKER_LOOKS = {
    1: dict(suit="#2f8fe0", suitshade="#2167ad", cap="#2f8fe0", capband="#ffd23f", shirt="#ffffff", badge=None, medal=False),
    2: dict(suit="#24407a", suitshade="#182c57", cap="#24407a", capband="#e8463c", shirt="#bfe9ff", badge="#ffd23f", medal=False),
    3: dict(suit="#7a3fb8", suitshade="#582a8a", cap="#ffc928", capband="#e8463c", shirt="#fff3c4", badge="#ffd23f", medal=True),
}
SKIN_W = "#f2c29b"

ATT = {  # name: (width, height, slot, x, y) in skeleton units, relative to the slot's bone
    "leg_back": (74, 250, "leg_back", 0, -118),
    "leg_front": (74, 250, "leg_front", 0, -118),
    "body": (230, 270, "body", 0, 120),
    "arm_back": (64, 200, "arm_back", 0, -86),
    "arm_front": (64, 200, "arm_front", 0, -86),
    "hand_back": (64, 64, "hand_back", 0, -8),
    "hand_front": (64, 64, "hand_front", 0, -8),
    "head": (200, 210, "head", -6, 44),
    "eyes_open": (120, 56, "eyes", -30, 58),
    "eyes_closed": (120, 56, "eyes", -30, 58),
    "eyes_wink": (120, 56, "eyes", -30, 58),
    "mouth_smile": (90, 50, "mouth", -36, 4),
    "mouth_open": (90, 50, "mouth", -36, 4),
    "cap": (240, 120, "cap", -12, 128),
}


def worker_picture(name, look):
    w, h = ATT[name][:2]
    s, sh = look["suit"], look["suitshade"]
    if name.startswith("leg"):
        b = ('<rect x="12" y="2" width="50" height="200" rx="18" fill="%s" stroke="%s" stroke-width="4"/>'
             '<rect x="40" y="10" width="14" height="180" rx="7" fill="%s" opacity="0.7"/>'
             '<path d="M2,246 q0,-40 36,-44 h24 q8,0 8,14 v30 z" fill="#3b2616" stroke="%s" stroke-width="4"/>'
             '<ellipse cx="22" cy="222" rx="12" ry="5" fill="#ffffff" opacity="0.3"/>' % (s, INK, sh, INK))
    elif name == "body":
        b = ('<path d="M24,268 q-22,-150 10,-230 q40,-36 81,-36 q41,0 81,36 q32,80 10,230 z" fill="%s" stroke="%s" stroke-width="4"/>'
             '<path d="M70,30 q45,-24 90,0 v70 h-90 z" fill="%s" stroke="%s" stroke-width="3"/>'
             '<rect x="60" y="96" width="110" height="80" rx="14" fill="%s" stroke="%s" stroke-width="3"/>'
             '<rect x="88" y="118" width="54" height="36" rx="8" fill="%s" stroke="%s" stroke-width="3"/>'
             '<path d="M150,40 q30,80 20,220" stroke="%s" stroke-width="14" fill="none" opacity="0.6"/>'
             '<path d="M44,60 q-10,60 -4,120" stroke="#ffffff" stroke-width="10" fill="none" opacity="0.25"/>'
             % (s, INK, look["shirt"], INK, s, INK, sh, INK, sh))
        if look["badge"]:
            b += '<path d="M158,70 l8,16 l18,2 l-13,12 l4,18 l-17,-9 l-17,9 l4,-18 l-13,-12 l18,-2 z" fill="%s" stroke="%s" stroke-width="3"/>' % (look["badge"], INK)
        if look["medal"]:
            b += ('<path d="M130,112 l18,34 l18,-34" stroke="#e8463c" stroke-width="10" fill="none"/>'
                  '<circle cx="148" cy="158" r="20" fill="#ffc928" stroke="%s" stroke-width="3"/><circle cx="142" cy="152" r="6" fill="#ffffff" opacity="0.6"/>' % INK)
    elif name.startswith("arm"):
        b = ('<rect x="6" y="4" width="52" height="190" rx="24" fill="%s" stroke="%s" stroke-width="4"/>'
             '<rect x="32" y="14" width="14" height="160" rx="7" fill="%s" opacity="0.6"/>' % (s, INK, look["suitshade"]))
    elif name.startswith("hand"):
        b = ('<circle cx="32" cy="30" r="24" fill="%s" stroke="%s" stroke-width="4"/>'
             '<path d="M12,22 q-10,-6 -6,-16" stroke="%s" stroke-width="9" stroke-linecap="round" fill="none"/>' % (SKIN_W, INK, SKIN_W))
    elif name == "head":
        b = ('<circle cx="172" cy="112" r="22" fill="%s" stroke="%s" stroke-width="4"/>'
             '<ellipse cx="100" cy="110" rx="88" ry="94" fill="%s" stroke="%s" stroke-width="4"/>'
             '<ellipse cx="14" cy="118" rx="18" ry="22" fill="%s" stroke="%s" stroke-width="4"/>'
             '<circle cx="60" cy="140" r="14" fill="#ff8fa8" opacity="0.5"/>'
             '<ellipse cx="66" cy="52" rx="30" ry="14" fill="#ffffff" opacity="0.3"/>'
             '<path d="M130,160 q30,-10 40,-50" stroke="#e0a477" stroke-width="10" fill="none" opacity="0.5"/>' % (SKIN_W, INK, SKIN_W, INK, SKIN_W, INK))
    elif name == "eyes_open":
        b = ('<ellipse cx="30" cy="30" rx="17" ry="21" fill="#ffffff" stroke="%s" stroke-width="3"/>'
             '<ellipse cx="80" cy="30" rx="17" ry="21" fill="#ffffff" stroke="%s" stroke-width="3"/>'
             '<circle cx="25" cy="32" r="10" fill="#3b2616"/><circle cx="75" cy="32" r="10" fill="#3b2616"/>'
             '<circle cx="21" cy="27" r="4" fill="#ffffff"/><circle cx="71" cy="27" r="4" fill="#ffffff"/>' % (INK, INK))
    elif name == "eyes_closed":
        b = ('<path d="M14,32 q16,14 32,0" stroke="%s" stroke-width="5" fill="none" stroke-linecap="round"/>'
             '<path d="M64,32 q16,14 32,0" stroke="%s" stroke-width="5" fill="none" stroke-linecap="round"/>' % (INK, INK))
    elif name == "eyes_wink":
        b = ('<ellipse cx="30" cy="30" rx="17" ry="21" fill="#ffffff" stroke="%s" stroke-width="3"/>'
             '<circle cx="25" cy="32" r="10" fill="#3b2616"/><circle cx="21" cy="27" r="4" fill="#ffffff"/>'
             '<path d="M64,34 q16,-14 32,0" stroke="%s" stroke-width="5" fill="none" stroke-linecap="round"/>' % (INK, INK))
    elif name == "mouth_smile":
        b = '<path d="M14,14 q31,30 62,0" stroke="%s" stroke-width="6" fill="none" stroke-linecap="round"/>' % INK
    elif name == "mouth_open":
        b = ('<path d="M10,10 q35,0 70,0 q-6,36 -35,36 q-29,0 -35,-36 z" fill="#8a2a3a" stroke="%s" stroke-width="4"/>'
             '<path d="M26,34 q19,-12 38,0 q-8,10 -19,10 q-11,0 -19,-10 z" fill="#ff6f8a"/>'
             '<rect x="18" y="10" width="54" height="9" rx="3" fill="#ffffff"/>' % INK)
    elif name == "cap":
        b = ('<path d="M40,100 q0,-92 100,-92 q96,0 96,92 z" fill="%s" stroke="%s" stroke-width="4"/>'
             '<rect x="40" y="80" width="196" height="22" rx="8" fill="%s" stroke="%s" stroke-width="3"/>'
             '<path d="M44,96 h-40 q0,-14 40,-16 z" fill="%s" stroke="%s" stroke-width="4"/>'
             '<ellipse cx="110" cy="36" rx="34" ry="12" fill="#ffffff" opacity="0.3"/>'
             % (look["cap"], INK, look["capband"], INK, look["cap"], INK))
        if look["badge"]:
            b += '<circle cx="136" cy="56" r="14" fill="%s" stroke="%s" stroke-width="3"/>' % (look["badge"], INK)
    return svg(w, h, b)


def worker_skeleton(n):
    bones = [
        {"name": "root"},
        {"name": "hip", "parent": "root", "y": 232},
        {"name": "leg_back", "parent": "hip", "x": 34, "y": 6},
        {"name": "leg_front", "parent": "hip", "x": -30, "y": 6},
        {"name": "body", "parent": "hip"},
        {"name": "head", "parent": "body", "y": 222},
        {"name": "arm_back", "parent": "body", "x": 78, "y": 214},
        {"name": "hand_back", "parent": "arm_back", "y": -178},
        {"name": "arm_front", "parent": "body", "x": -72, "y": 210},
        {"name": "hand_front", "parent": "arm_front", "y": -178},
    ]
    order = ["arm_back", "hand_back", "leg_back", "leg_front", "body", "head", "eyes", "mouth", "cap", "arm_front", "hand_front"]
    slot_bone = {"eyes": "head", "mouth": "head", "cap": "head"}
    setup = {"eyes": "eyes_open", "mouth": "mouth_smile"}
    slots = [{"name": s, "bone": slot_bone.get(s, s), "attachment": setup.get(s, s)} for s in order]
    skin = {}
    for name, (w, h, slot, x, y) in ATT.items():
        skin.setdefault(slot, {})[name] = {"x": x, "y": y, "width": w, "height": h}

    def rot(keys):
        return {"rotate": [{"time": t, "angle": a} for t, a in keys]}

    def tr(keys):
        return {"translate": [{"time": t, "x": x, "y": y} for t, x, y in keys]}

    def att(keys):
        return {"attachment": [{"time": t, "name": nm} for t, nm in keys]}

    def merge(*parts):
        out = {}
        for p in parts:
            out.update(p)
        return out

    blink = lambda t: [(t, "eyes_closed"), (t + 0.12, "eyes_open")]
    anims = {
        "random": {
            "bones": {"hip": tr([(0, 0, 0), (0.6, 0, -6), (1.2, 0, 0), (1.8, 0, -6), (2.4, 0, 0)]),
                      "head": rot([(0, 0), (0.8, 3), (1.6, -3), (2.4, 0)]),
                      "arm_front": rot([(0, 0), (1.2, -6), (2.4, 0)]),
                      "arm_back": rot([(0, 0), (1.2, 5), (2.4, 0)])},
            "slots": {"eyes": att([(0, "eyes_open")] + blink(1.8)), "mouth": att([(0, "mouth_smile")])},
        },
        "callingcar": {
            "bones": {"arm_front": rot([(0, 0), (0.3, -140), (0.5, -105), (0.7, -145), (0.9, -105), (1.1, -145),
                                        (1.3, -105), (1.55, -140), (2.0, 0)]),
                      "hand_front": rot([(0, 0), (0.5, 25), (0.7, -20), (0.9, 25), (1.1, -20), (1.3, 25), (2.0, 0)]),
                      "body": rot([(0, 0), (0.4, 4), (1.6, 4), (2.0, 0)]),
                      "head": rot([(0, 0), (0.4, 6), (1.6, 6), (2.0, 0)])},
            "slots": {"mouth": att([(0, "mouth_open"), (1.7, "mouth_smile")]), "eyes": att([(0, "eyes_open")])},
        },
        "smiling": {
            "bones": {"head": rot([(0, 0), (0.4, 7), (1.0, 7), (1.6, 0)]),
                      "hip": tr([(0, 0, 0), (0.3, 0, -8), (0.8, 0, 0), (1.6, 0, 0)]),
                      "arm_back": rot([(0, 0), (0.4, 10), (1.2, 10), (1.6, 0)])},
            "slots": {"mouth": att([(0, "mouth_open"), (1.3, "mouth_smile")]), "eyes": att([(0, "eyes_open")] + blink(0.9))},
        },
        "blinking": {
            "bones": {"head": rot([(0, 0), (0.7, -2), (1.4, 0)])},
            "slots": {"eyes": att([(0, "eyes_open")] + blink(0.45) + blink(0.95)), "mouth": att([(0, "mouth_smile")])},
        },
        "winkoutcar": {
            "bones": {"arm_back": rot([(0, 0), (0.35, 130), (0.6, 100), (0.85, 135), (1.1, 100), (1.35, 135), (1.6, 100), (2.2, 0)]),
                      "hand_back": rot([(0, 0), (0.6, -25), (0.85, 20), (1.1, -25), (1.35, 20), (2.2, 0)]),
                      "head": rot([(0, 0), (0.4, -6), (1.8, -6), (2.2, 0)])},
            "slots": {"eyes": att([(0, "eyes_open"), (0.5, "eyes_wink"), (1.4, "eyes_open")]),
                      "mouth": att([(0, "mouth_open"), (1.9, "mouth_smile")])},
        },
        "jump1": {
            "bones": {"root": tr([(0, 0, 0), (0.15, 0, 0), (0.5, 0, 150), (0.85, 0, 0), (1.1, 0, 0)]),
                      "hip": tr([(0, 0, 0), (0.15, 0, -30), (0.3, 0, 0), (0.85, 0, -26), (1.0, 0, 0), (1.1, 0, 0)]),
                      "arm_front": rot([(0, 0), (0.15, -20), (0.5, -165), (0.85, -20), (1.1, 0)]),
                      "arm_back": rot([(0, 0), (0.15, 20), (0.5, 165), (0.85, 20), (1.1, 0)]),
                      "leg_front": rot([(0, 0), (0.5, -14), (0.85, 0)]),
                      "leg_back": rot([(0, 0), (0.5, 14), (0.85, 0)])},
            "slots": {"mouth": att([(0, "mouth_open"), (1.0, "mouth_smile")]), "eyes": att([(0, "eyes_open")])},
        },
    }
    return {"skeleton": {"hash": "glimmerbay-worker%d" % n, "spine": "3.8.99", "x": -130, "y": 0, "width": 260,
                         "height": 640, "images": "./"},
            "bones": bones, "slots": slots, "skins": [{"name": "default", "attachments": skin}], "animations": anims}


for n, look in WORKER_LOOKS.items():
    src_rel = "skeletons/worker%d.json" % n
    with open(os.path.join(ASSETS, src_rel), "w") as f:
        json.dump(worker_skeleton(n), f, indent=1)
    row(path="examples/worker%d/skeleton.json" % n, scene="washbay", kind="copy", source=src_rel)
    for name, (w, h, *_rest) in ATT.items():
        row(path="examples/worker%d/%s.png" % (n, name), scene="washbay", kind="picture",
            svg=write("worker%d/%s.svg" % (n, name), worker_picture(name, look)), size=[w, h])

# ---- washing machine -------------------------------------------------------------------------------
# Hangs from the top edge of the screen (the group's origin); y up, so everything lies below 0.

MACHINE_ATT = {  # name: (width, height, slot, x, y)
    "rail": (2700, 70, "rail", -1060, -35),
    "carriage": (300, 170, "carriage", 0, -110),
    "lamp_off": (60, 60, "lamp", 0, -60),
    "lamp_on": (60, 60, "lamp", 0, -60),
    "arm": (70, 220, "arm", 0, -290),
    "brush_1": (320, 1200, "brush", 0, -900),
    "brush_2": (320, 1200, "brush", 0, -900),
    "brush_3": (320, 1200, "brush", 0, -900),
}


def machine_picture(name):
    w, h = MACHINE_ATT[name][:2]
    if name == "rail":
        b = ['<rect x="0" y="6" width="%d" height="58" rx="12" fill="#8b8f9c" stroke="%s" stroke-width="5"/>' % (w, INK)]
        b += ['<rect x="%d" y="18" width="36" height="34" rx="6" fill="#ffd23f"/>' % x for x in range(40, w - 40, 120)]
        b.append('<rect x="0" y="10" width="%d" height="10" fill="#ffffff" opacity="0.3"/>' % w)
        return svg(w, h, "".join(b))
    if name == "carriage":
        return svg(w, h, '<rect x="6" y="6" width="288" height="158" rx="30" fill="#2f8fe0" stroke="%s" stroke-width="6"/>'
                   '<rect x="30" y="30" width="240" height="40" rx="16" fill="#ffffff" opacity="0.3"/>'
                   '<circle cx="80" cy="120" r="20" fill="#ffd23f" stroke="%s" stroke-width="4"/>'
                   '<circle cx="220" cy="120" r="20" fill="#ffd23f" stroke="%s" stroke-width="4"/>' % (INK, INK, INK))
    if name.startswith("lamp"):
        c = "#ff8c1a" if name == "lamp_on" else "#8b5a2a"
        glow = '<circle cx="30" cy="30" r="28" fill="#ffd23f" opacity="0.5"/>' if name == "lamp_on" else ""
        return svg(w, h, glow + '<circle cx="30" cy="30" r="20" fill="%s" stroke="%s" stroke-width="4"/>' % (c, INK))
    if name == "arm":
        return svg(w, h, '<rect x="10" y="0" width="50" height="%d" rx="12" fill="#c9ced8" stroke="%s" stroke-width="5"/>'
                   '<rect x="20" y="10" width="12" height="%d" fill="#ffffff" opacity="0.4"/>' % (h, INK, h - 20))
    phase = int(name[-1])
    cols = ["#ff6fa8", "#6fd0f5", "#ffd23f"]
    b = ['<rect x="130" y="0" width="60" height="%d" fill="#8b8f9c" stroke="%s" stroke-width="5"/>' % (h, INK),
         '<rect x="10" y="40" width="300" height="%d" rx="70" fill="%s" stroke="%s" stroke-width="6"/>' % (h - 70, cols[phase - 1], INK)]
    for i in range((h - 100) // 50):
        y = 60 + i * 50 + (phase - 1) * 16
        b.append('<path d="M20,%d q140,-30 280,0" stroke="%s" stroke-width="14" fill="none" opacity="0.9"/>' % (y, cols[phase % 3]))
    b.append('<rect x="40" y="60" width="40" height="%d" rx="20" fill="#ffffff" opacity="0.3"/>' % (h - 110))
    return svg(w, h, "".join(b))


def machine_skeleton():
    bones = [{"name": "root"}, {"name": "carriage", "parent": "root"}, {"name": "brush", "parent": "carriage"}]
    slots = [{"name": "rail", "bone": "root", "attachment": "rail"},
             {"name": "arm", "bone": "carriage", "attachment": "arm"},
             {"name": "brush", "bone": "brush", "attachment": "brush_1"},
             {"name": "carriage", "bone": "carriage", "attachment": "carriage"},
             {"name": "lamp", "bone": "carriage", "attachment": "lamp_off"}]
    skin = {}
    for name, (w, h, slot, x, y) in MACHINE_ATT.items():
        skin.setdefault(slot, {})[name] = {"x": x, "y": y, "width": w, "height": h}
    # The brush waits 4 s, rolls left 2007 units in 8.8 s, rests 3.9 s and rolls back to +175 in 8.6 s.
    move = [{"time": 0, "x": 0, "y": 0}, {"time": 4.0, "x": 0, "y": 0, "curve": 0.3, "c2": 0, "c3": 0.7, "c4": 1},
            {"time": 12.8, "x": -2007, "y": 0}, {"time": 16.7, "x": -2007, "y": 0, "curve": 0.3, "c2": 0, "c3": 0.7, "c4": 1},
            {"time": 25.3, "x": 175, "y": 0}]
    phases = []
    t = 0.0
    i = 0
    while t < 25.3:
        phases.append({"time": round(t, 3), "name": "brush_%d" % (i % 3 + 1)})
        t += 0.12
        i += 1
    lamp = []
    t = 0.0
    on = True
    while t < 25.3:
        lamp.append({"time": round(t, 3), "name": "lamp_on" if on else "lamp_off"})
        on = not on
        t += 0.4
    lamp.append({"time": 25.3, "name": "lamp_off"})
    anims = {"animation": {"bones": {"carriage": {"translate": move}},
                           "slots": {"brush": {"attachment": phases}, "lamp": {"attachment": lamp}}}}
    return {"skeleton": {"hash": "glimmerbay-machine", "spine": "3.8.99", "x": -2420, "y": -1400, "width": 2700,
                         "height": 1400, "images": "./"},
            "bones": bones, "slots": slots, "skins": [{"name": "default", "attachments": skin}], "animations": anims}


with open(os.path.join(ASSETS, "skeletons/machine.json"), "w") as f:
    json.dump(machine_skeleton(), f, indent=1)
row(path="examples/machine/skeleton.json", scene="washbay", kind="copy", source="skeletons/machine.json")
for name, (w, h, *_rest) in MACHINE_ATT.items():
    row(path="examples/machine/%s.png" % name, scene="washbay", kind="picture",
        svg=write("machine/%s.svg" % name, machine_picture(name)), size=[w, h])
