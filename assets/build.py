#!/usr/bin/env python3
"""Builds the game's resource tree from the sources under assets/.

Reads assets/manifest.json, a list of every shipped file with its kind and source, and makes each
output that is missing or whose inputs changed since the last run (content hashes kept in
<out>/.asset-stamps.json). Work runs in parallel; pictures that are composed from other outputs
wait for them.

Kinds:
  picture    one SVG rendered at its drawn size, plus "@2x" at twice the pixels (unless "double": false)
  mask       like picture, but a single greyscale file at exactly its size (masks never get "@2x")
  sheet      one grid SVG ("svg") or one SVG per frame ("frames", null = empty), frame size "frame",
             "grid": [columns, rows]; the plain file has the sheet's content size
  composite  other outputs placed on a canvas ("layers"), e.g. a still of a whole scene; with
             "drawn": "hub" the hubstill tool (--hubstill EXE) draws it from the hub itself, the
             layers standing in where it cannot draw; without --hubstill an existing drawn
             picture is left as it is
  sound      a Python recipe that writes a 16-bit 44.1 kHz WAV; ".mp3" outputs go through lame
  copy       a file copied as it is (JSON descriptions, fonts)

Only the Python standard library and Debian's command-line tools are used: rsvg-convert, convert
(ImageMagick), sox and lame (the recipes also use sox and espeak-ng).

Usage: build.py --out DIR [--jobs N] [--only SUBSTRING] [--force] [--stamp FILE] [--hubstill EXE]
"""
import argparse
import concurrent.futures
import hashlib
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
# Bump when the way outputs are made changes, so every stamp goes stale.
PIPELINE_VERSION = "4"
SOUND_LIB = os.path.join(HERE, "sounds", "lib")
# Full-screen art is 570 x 360 centred on the content area's centre (240, 160).
CANVAS_ORIGIN = (-45.0, -20.0)

print_lock = threading.Lock()


def say(msg):
    with print_lock:
        print(msg, flush=True)


class BuildError(Exception):
    pass


def run(cmd, **kw):
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)
    if proc.returncode != 0:
        raise BuildError("%s failed (%d): %s" % (" ".join(cmd), proc.returncode,
                                                 proc.stderr.decode(errors="replace").strip()[-800:]))
    return proc


def doubled(path):
    root, ext = os.path.splitext(path)
    return root + "@2x" + ext


def png_size(file):
    with open(file, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise BuildError("%s is not a PNG" % file)
    return struct.unpack(">II", head[16:24])


def jpeg_size(file):
    with open(file, "rb") as f:
        data = f.read()
    i = 2
    while i < len(data):
        if data[i] != 0xFF:
            i += 1
            continue
        marker = data[i + 1]
        if marker in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack(">HH", data[i + 5:i + 9])
            return w, h
        length = struct.unpack(">H", data[i + 2:i + 4])[0]
        i += 2 + length
    raise BuildError("%s: no JPEG frame header" % file)


def picture_size(file):
    return jpeg_size(file) if file.lower().endswith(".jpg") else png_size(file)


def sha_file(h, file):
    with open(file, "rb") as f:
        h.update(f.read())


def src(rel):
    """A source path: relative to assets/, or absolute (system fonts)."""
    return rel if os.path.isabs(rel) else os.path.join(HERE, rel)


class Builder:
    def __init__(self, out, jobs, force, hubstill=None):
        self.out = out
        self.hubstill = hubstill
        self.jobs = jobs
        self.force = force
        self.tmp = tempfile.mkdtemp(prefix="assets-")
        self.stamp_file = os.path.join(out, ".asset-stamps.json")
        try:
            with open(self.stamp_file) as f:
                self.stamps = json.load(f)
        except (OSError, ValueError):
            self.stamps = {}
        self.new_stamps = {}
        self.by_path = {}

    # ---- bookkeeping -------------------------------------------------------------------------

    def inputs(self, e):
        files = []
        for key in ("svg", "recipe", "source"):
            if e.get(key):
                files.append(src(e[key]))
        for f in e.get("frames") or []:
            if f:
                files.append(src(f))
        for f in e.get("includes") or []:
            files.append(src(f))
        if e["kind"] == "sound":
            files += sorted(os.path.join(SOUND_LIB, n) for n in os.listdir(SOUND_LIB) if n.endswith(".py"))
        return files

    def digest(self, e):
        h = hashlib.sha256()
        h.update(PIPELINE_VERSION.encode())
        h.update(json.dumps(e, sort_keys=True).encode())
        for f in self.inputs(e):
            if not os.path.exists(f):
                raise BuildError("%s: source %s is missing" % (e["path"], f))
            h.update(f.encode())
            sha_file(h, f)
        for layer in e.get("layers") or []:
            stamp = self.new_stamps.get(layer["path"], self.stamps.get(layer["path"])) or {}
            h.update(json.dumps(stamp, sort_keys=True).encode())
        if e.get("drawn") and self.hubstill:
            # The drawing program and every picture it may draw.
            h.update(b"drawn")
            sha_file(h, self.hubstill)
            for path in sorted(self.stamps):
                if path.startswith("images/") and path != e["path"]:
                    h.update(json.dumps(self.stamps[path], sort_keys=True).encode())
        return h.hexdigest()

    def outputs(self, e):
        paths = [e["path"]]
        if e["kind"] in ("picture", "sheet", "composite") and e.get("double", True):
            paths.append(doubled(e["path"]))
        return [os.path.join(self.out, p) for p in paths]

    def file_marks(self, e):
        """Size and modification time of each output: a file changed or replaced behind the
        driver's back no longer matches its stamp and is made again."""
        marks = {}
        for p in self.outputs(e):
            try:
                st = os.stat(p)
            except OSError:
                return None
            marks[os.path.relpath(p, self.out)] = [st.st_size, st.st_mtime_ns]
        return marks

    def stale(self, e, digest):
        stamp = self.stamps.get(e["path"])
        if self.force or not isinstance(stamp, dict) or stamp.get("digest") != digest:
            return True
        return stamp.get("files") != self.file_marks(e)

    def tmpfile(self, e, suffix):
        name = e["path"].replace("/", "_") + suffix
        return os.path.join(self.tmp, name)

    # ---- makers ------------------------------------------------------------------------------

    def render_svg(self, svg, w, h, dest):
        run(["rsvg-convert", "-w", str(w), "-h", str(h), "-f", "png", "-o", dest, src(svg)])

    def finish_picture(self, png, dest, w, h, opaque, grey=False):
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        if dest.lower().endswith(".jpg"):
            run(["convert", png, "-background", "white", "-alpha", "remove", "-alpha", "off",
                 "-quality", "92", "-sampling-factor", "4:2:0", dest])
        elif grey:
            run(["convert", png, "-background", "black", "-alpha", "remove", "-colorspace", "Gray",
                 "-depth", "8", dest])
        elif opaque:
            run(["convert", png, "-background", "white", "-alpha", "remove", dest])
        else:
            # Always 8-bit RGBA, even where a picture happens to be fully opaque.
            run(["convert", png, "-depth", "8", "PNG32:" + dest])
        got = picture_size(dest)
        if tuple(got) != (w, h):
            raise BuildError("%s came out %dx%d, wanted %dx%d" % (dest, got[0], got[1], w, h))

    def scales(self, e):
        return (1, 2) if e.get("double", True) else (1,)

    def make_picture(self, e):
        w, h = e["size"]
        for s, dest in zip(self.scales(e), self.outputs(e)):
            png = self.tmpfile(e, "@%d.png" % s)
            self.render_svg(e["svg"], w * s, h * s, png)
            self.finish_picture(png, dest, w * s, h * s, e.get("opaque", False))

    def make_mask(self, e):
        w, h = e["size"]
        png = self.tmpfile(e, ".png")
        self.render_svg(e["svg"], w, h, png)
        self.finish_picture(png, self.outputs(e)[0], w, h, True, grey=True)

    def make_sheet(self, e):
        fw, fh = e["frame"]
        cols, rows = e["grid"]
        for s, dest in zip(self.scales(e), self.outputs(e)):
            png = self.tmpfile(e, "@%d.png" % s)
            if e.get("svg"):
                self.render_svg(e["svg"], cols * fw * s, rows * fh * s, png)
            else:
                frames = list(e["frames"]) + [None] * (cols * rows - len(e["frames"]))
                cmd = ["convert"]
                for r in range(rows):
                    cmd.append("(")
                    for c in range(cols):
                        f = frames[r * cols + c]
                        if f:
                            fp = self.tmpfile(e, "_f%d@%d.png" % (r * cols + c, s))
                            self.render_svg(f, fw * s, fh * s, fp)
                            cmd.append(fp)
                        else:
                            cmd += ["-size", "%dx%d" % (fw * s, fh * s), "xc:none"]
                    cmd += ["+append", ")"]
                cmd += ["-background", "none", "-append", "PNG32:" + png]
                run(cmd)
            self.finish_picture(png, dest, cols * fw * s, rows * fh * s, False)

    def draw_hub(self, e):
        """The hub's first frame from hubstill, at 2x; False when it cannot draw here."""
        w, h = e["size"]
        png = self.tmpfile(e, "_drawn.png")
        proc = subprocess.run([self.hubstill, "--resources", self.out, "--out", png],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if proc.returncode != 0 or not os.path.exists(png):
            say("  %s: the hub could not be drawn (%s); composed from its layers instead"
                % (e["path"], proc.stderr.decode(errors="replace").strip().splitlines()[-1:] or "no output"))
            return False
        for s, dest in zip(self.scales(e), self.outputs(e)):
            scaled = self.tmpfile(e, "_drawn@%d.png" % s)
            run(["convert", png, "-resize", "%dx%d!" % (w * s, h * s), "PNG32:" + scaled])
            self.finish_picture(scaled, dest, w * s, h * s, e.get("opaque", False))
        return True

    def make_composite(self, e):
        if e.get("drawn") and self.hubstill and self.draw_hub(e):
            return
        w, h = e["size"]
        ox, oy = e.get("origin", CANVAS_ORIGIN)
        for s, dest in zip(self.scales(e), self.outputs(e)):
            cmd = ["convert", "-size", "%dx%d" % (w * s, h * s), "xc:" + e.get("background", "none")]
            for layer in e["layers"]:
                le = self.by_path[layer["path"]]
                file = os.path.join(self.out, doubled(layer["path"]) if s == 2 and le["kind"] != "mask"
                                    else layer["path"])
                if le["kind"] == "sheet":
                    lw, lh = le["frame"]
                else:
                    lw, lh = le["size"]
                scale = layer.get("scale", 1.0)
                rot = layer.get("rotation", 0.0)
                ax, ay = layer.get("anchor", (0.5, 0.5))
                x, y = layer["at"]
                # The picture's centre in canvas pixels, given where its anchor sits.
                cx = (x - ox + (0.5 - ax) * lw * scale) * s
                cy = (y - oy + (0.5 - ay) * lh * scale) * s
                part = ["(", file]
                if le["kind"] == "sheet":
                    n = layer.get("frame", 1) - 1
                    cols = le["grid"][0]
                    part += ["-crop", "%dx%d+%d+%d" % (lw * s, lh * s, (n % cols) * lw * s, (n // cols) * lh * s),
                             "+repage"]
                if layer.get("tint"):
                    # Maps white to the colour and black to black per channel: a multiply for the
                    # white-and-grey pictures the scenes tint, keeping their alpha.
                    part += ["+level-colors", "black," + layer["tint"]]
                if layer.get("opacity", 1.0) < 1.0:
                    part += ["-alpha", "on", "-channel", "A", "-evaluate", "multiply",
                             str(layer["opacity"]), "+channel"]
                if scale != 1.0:
                    part += ["-resize", "%.3f%%" % (scale * 100)]
                if layer.get("flip"):
                    part += ["-flop"]
                if rot:
                    part += ["-background", "none", "-rotate", str(rot)]
                part += [")"]
                rw = lw * scale * s
                rh = lh * scale * s
                if rot:
                    a = math.radians(rot)
                    rw, rh = (abs(rw * math.cos(a)) + abs(rh * math.sin(a)),
                              abs(rw * math.sin(a)) + abs(rh * math.cos(a)))
                gx = int(round(cx - rw / 2))
                gy = int(round(cy - rh / 2))
                cmd += part + ["-geometry", "%+d%+d" % (gx, gy), "-compose",
                               layer.get("compose", "Over"), "-composite"]
            png = self.tmpfile(e, "@%d.png" % s)
            cmd += ["-compose", "Over", "PNG32:" + png]
            run(cmd)
            self.finish_picture(png, dest, w * s, h * s, e.get("opaque", False))

    def make_sound(self, e):
        dest = self.outputs(e)[0]
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        wav = self.tmpfile(e, ".wav")
        env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1", PYTHONPATH=SOUND_LIB)
        run([sys.executable, "-B", src(e["recipe"]), wav] + e.get("args", []), env=env)
        check_wav(wav, e["path"])
        if dest.endswith(".mp3"):
            run(["lame", "--quiet", "--cbr", "-b", str(e.get("bitrate", 128)), "-q", "2", wav, dest])
        else:
            shutil.copyfile(wav, dest)

    def make_copy(self, e):
        dest = self.outputs(e)[0]
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        source = src(e["source"])
        if source.endswith(".json"):
            # Descriptions must be valid JSON before they ship.
            with open(source) as f:
                try:
                    json.load(f)
                except ValueError as err:
                    raise BuildError("%s: bad JSON: %s" % (source, err))
        shutil.copyfile(source, dest)

    # ---- driver ------------------------------------------------------------------------------

    def build_one(self, e):
        if e.get("drawn") and not self.hubstill and not self.force and self.file_marks(e) and e["path"] in self.stamps:
            # Drawn by a later run with the drawing program; kept as it is.
            self.new_stamps[e["path"]] = self.stamps[e["path"]]
            return False
        digest = self.digest(e)
        if not self.stale(e, digest):
            self.new_stamps[e["path"]] = self.stamps[e["path"]]
            return False
        getattr(self, "make_" + e["kind"])(e)
        self.new_stamps[e["path"]] = {"digest": digest, "files": self.file_marks(e)}
        say("  made %s" % e["path"])
        return True

    def build(self, entries, only):
        for e in entries:
            if e["path"] in self.by_path:
                raise BuildError("%s is listed twice" % e["path"])
            self.by_path[e["path"]] = e
        chosen = [e for e in entries if not only or only in e["path"]]
        # Composites read other outputs, so they run in a second wave.
        waves = [[e for e in chosen if e["kind"] != "composite"],
                 [e for e in chosen if e["kind"] == "composite"]]
        made = 0
        errors = []
        with concurrent.futures.ThreadPoolExecutor(max_workers=self.jobs) as pool:
            for wave in waves:
                futures = {pool.submit(self.build_one, e): e for e in wave}
                for fut in concurrent.futures.as_completed(futures):
                    try:
                        made += 1 if fut.result() else 0
                    except BuildError as err:
                        errors.append(str(err))
        # Keep the stamps of entries not visited this run (--only).
        stamps = dict(self.stamps)
        stamps.update(self.new_stamps)
        for err in errors:
            stamps.pop(err.split(":")[0], None)
        with open(self.stamp_file, "w") as f:
            json.dump(stamps, f, indent=0, sort_keys=True)
        shutil.rmtree(self.tmp, ignore_errors=True)
        return made, errors


def check_wav(file, name):
    with open(file, "rb") as f:
        head = f.read(44)
    if head[:4] != b"RIFF" or head[8:12] != b"WAVE":
        raise BuildError("%s: recipe did not write a WAV" % name)
    fmt, channels, rate, _, _, bits = struct.unpack("<HHIIHH", head[20:36])
    if fmt != 1 or rate != 44100 or bits != 16:
        raise BuildError("%s: WAV must be 16-bit PCM at 44100 Hz (got fmt %d, %d Hz, %d bits)"
                         % (name, fmt, rate, bits))


def read_manifest(path):
    """The manifest and its fragments: every manifest.d/*.json beside it adds its own "outputs"
    (one fragment per scene, so scenes can add files without touching the same list)."""
    with open(path) as f:
        manifest = json.load(f)
    fragments = os.path.join(os.path.dirname(path), "manifest.d")
    if os.path.isdir(fragments):
        for name in sorted(os.listdir(fragments)):
            if not name.endswith(".json"):
                continue
            with open(os.path.join(fragments, name)) as f:
                manifest["outputs"].extend(json.load(f).get("outputs", []))
    return manifest


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", required=True)
    ap.add_argument("--manifest", default=os.path.join(HERE, "manifest.json"))
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    ap.add_argument("--only", default="")
    ap.add_argument("--force", action="store_true")
    ap.add_argument("--stamp", help="file touched after a successful run (for the build system)")
    ap.add_argument("--hubstill", help="the program that draws the pictures marked \"drawn\"")
    args = ap.parse_args()

    manifest = read_manifest(args.manifest)
    os.makedirs(args.out, exist_ok=True)
    builder = Builder(args.out, args.jobs, args.force, args.hubstill)
    made, errors = builder.build(manifest["outputs"], args.only)
    for err in errors:
        print("asset error: " + err, file=sys.stderr)
    print("resources: %d made, %d up to date, %d failed" % (made, len(manifest["outputs"]) - made - len(errors),
                                                           len(errors)))
    if errors:
        return 1
    if args.stamp:
        with open(args.stamp, "w") as f:
            f.write("ok\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
