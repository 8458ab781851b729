#!/usr/bin/python3
"""Regenerates the pictures in this folder.

    /usr/bin/python3 src/resources/generate.py

Needs Debian's python3-pil and, for the application icon, rsvg-convert
(librsvg2-bin).  The output is deterministic for a given PIL/librsvg, and it
is committed: the build never runs this script.

Writes
    background.jpg                  1024 x 727 blue backdrop for the clock
    comgjsz.png                     16 x 16 "pen writing on a window"
    comok.png                       16 x 16 white tick on an orange square
    tikora.ico                      nine DIB images (see ICO_IMAGES)
    icon/3000N.bin, icon/group1.bin the same images and the icon directory as
                                    raw RT_ICON / RT_GROUP_ICON data for tikora.rc
    icon/hicolor/NxN/apps/tikora.png

The icon is drawn in icon/tikora.svg; icon/tikora-32.svg and icon/tikora-16.svg
are the same picture fitted by hand to the small pixel grids, and
icon/tikora-32-mono.svg is its two-colour version for the 1-bit image.
"""

import io
import os
import random
import shutil
import struct
import subprocess
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter

HERE = os.path.dirname(os.path.abspath(__file__))
ICON_DIR = os.path.join(HERE, "icon")

# (bits per pixel, size) in the order they are stored in tikora.ico and in
# the RT_GROUP_ICON directory; the RT_ICON ids are FIRST_ICON_ID + position.
ICO_IMAGES = [
    (1, 32), (4, 48), (8, 48), (8, 32), (8, 16),
    (32, 128), (32, 48), (32, 32), (32, 16),
]
FIRST_ICON_ID = 30001
HICOLOR_SIZES = [16, 32, 48, 64, 128, 256]

# A pixel whose alpha is below this is transparent in the AND mask.
ALPHA_THRESHOLD = 128


def hexc(text, alpha=255):
    return (int(text[1:3], 16), int(text[3:5], 16), int(text[5:7], 16), alpha)


# ---------------------------------------------------------------- background

def background():
    """A soft, out-of-focus blue photograph: glow, bokeh, vignette, grain."""
    width, height = 1024, 727
    rng = random.Random(20240531)

    # Vertical gradient, dimmed a little towards the left edge.
    top, bottom = (26, 74, 150), (6, 22, 60)
    base = Image.new("RGB", (width, height))
    draw = ImageDraw.Draw(base)
    for y in range(height):
        t = y / (height - 1)
        t = t * t * (3 - 2 * t)
        draw.line([(0, y), (width, y)],
                  fill=tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)))
    side = Image.linear_gradient("L").rotate(90).resize((width, height))
    base = Image.composite(base, ImageChops.multiply(
        base, Image.new("RGB", (width, height), (190, 200, 225))), side)

    def glow(center, radius, colour, strength):
        # radial_gradient() is 0 in the middle and 181 half-way along each
        # side (255 only in the corners), so 181 is where the light ends.
        mask = Image.radial_gradient("L").point(
            lambda v: round(255 * max(0.0, 1 - v / 181) ** 2.2 * strength))
        mask = mask.resize((radius * 2, radius * 2), Image.Resampling.BILINEAR)
        layer = Image.new("L", (width, height), 0)
        layer.paste(mask, (center[0] - radius, center[1] - radius))
        light = Image.new("RGB", (width, height), colour)
        return ImageChops.screen(base, Image.composite(
            light, Image.new("RGB", (width, height)), layer))

    base = glow((250, 140), 700, (70, 140, 235), 0.85)
    base = glow((880, 600), 520, (20, 120, 200), 0.45)
    base = glow((640, 90), 300, (120, 180, 255), 0.30)

    # Bokeh: three depths of out-of-focus lights, screened on top.
    palette = [(120, 185, 255), (90, 160, 245), (170, 215, 255),
               (80, 200, 235), (200, 225, 255)]
    for count, rmin, rmax, blur, lo, hi in ((70, 6, 18, 2.0, 20, 60),
                                            (28, 20, 44, 3.5, 16, 42),
                                            (9, 60, 110, 9.0, 10, 24)):
        layer = Image.new("RGB", (width, height))
        draw = ImageDraw.Draw(layer)
        for _ in range(count):
            # Lights gather along a loose band across the picture.
            x = rng.uniform(-40, width + 40)
            band = height * (0.55 - 0.35 * x / width)
            y = rng.gauss(band, height * 0.22)
            r = rng.uniform(rmin, rmax)
            level = rng.uniform(lo, hi) / 255
            colour = rng.choice(palette)
            fill = tuple(round(c * level) for c in colour)
            rim = tuple(min(255, round(c * level * 1.6)) for c in colour)
            box = [x - r, y - r, x + r, y + r]
            draw.ellipse(box, fill=fill, outline=rim, width=max(1, round(r / 9)))
        base = ImageChops.screen(base, layer.filter(ImageFilter.GaussianBlur(blur)))

    # Vignette.
    mask = Image.radial_gradient("L").resize((width, height), Image.Resampling.BICUBIC)
    mask = mask.point(lambda v: round(255 * min(1.0, (v / 255) ** 2.0 * 0.75)))
    dark = ImageChops.multiply(base, Image.new("RGB", (width, height), (40, 50, 80)))
    base = Image.composite(dark, base, mask)

    # Faint grain so the gradients do not band.
    noise = Image.frombytes("L", (width, height), rng.randbytes(width * height))
    noise = noise.point(lambda v: 128 + (v - 128) * 3 // 128)
    base = ImageChops.add(base, Image.merge("RGB", [noise] * 3), 1, -128)

    base.save(os.path.join(HERE, "background.jpg"), "JPEG", quality=90,
              optimize=True, subsampling="4:2:0")


# ------------------------------------------------------------ 16 px pictures

def pen_on_window():
    """A small window with a pencil writing on it (comgjsz.png)."""
    im = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
    px = im.load()

    def put(x, y, colour):
        if 0 <= x < 16 and 0 <= y < 16:
            px[x, y] = colour

    frame, title, title_hi = hexc("#2c3e50"), hexc("#2f73d8"), hexc("#62a0f5")
    paper, ruled, ink = hexc("#ffffff"), hexc("#c9d3de"), hexc("#1d3d8f")
    for y in range(2, 15):
        for x in range(0, 13):
            if x in (0, 12) or y in (2, 14):
                put(x, y, frame)
            elif y == 3:
                put(x, y, title_hi)
            elif y == 4:
                put(x, y, title)
            else:
                put(x, y, paper)
    for x in range(2, 9):
        put(x, 7, ruled)
    for x in range(2, 6):
        put(x, 9, ruled)

    # The pencil lies along x + y = 14, three pixels thick (light, mid and
    # shaded side); u = x - y runs along it from the tip to the cap.
    cap = [hexc("#e0584a"), hexc("#c0392b"), hexc("#8e2a20")]
    band = [hexc("#eef1f4"), hexc("#c3cad2"), hexc("#8b96a2")]
    body = [hexc("#ffe17a"), hexc("#f5b833"), hexc("#c98412")]
    wood = [hexc("#f3d9b0"), hexc("#e2bd86"), hexc("#b88c55")]
    lead = hexc("#1d2733")
    for side, v in enumerate((13, 14, 15)):
        for u in range(-6, 13):
            if (u + v) % 2:
                continue
            x, y = (u + v) // 2, (v - u) // 2
            if u >= 11:
                colour = cap[side]
            elif u >= 9:
                colour = band[side]
            elif u >= -1:
                colour = body[side]
            elif u >= -4:
                colour = wood[side]
            elif v == 14:
                colour = lead
            else:
                continue
            put(x, y, colour)
    # The line being written, running into the pencil's point at (4, 10).
    for x, y in ((1, 10), (2, 11), (3, 11)):
        put(x, y, ink)
    im.save(os.path.join(HERE, "comgjsz.png"))


def tick_on_orange():
    """A white tick on an orange rounded square (comok.png)."""
    scale = 16
    big = Image.new("RGBA", (16 * scale, 16 * scale), (0, 0, 0, 0))
    draw = ImageDraw.Draw(big)
    s = scale
    draw.rounded_rectangle([0, 0, 16 * s - 1, 16 * s - 1], radius=3 * s,
                           fill=hexc("#c95a00"))
    # Vertical gradient inside the darker rim.
    inner = Image.new("RGBA", big.size)
    idraw = ImageDraw.Draw(inner)
    top, bottom = hexc("#ffb347"), hexc("#f07810")
    for y in range(big.height):
        t = y / (big.height - 1)
        idraw.line([(0, y), (big.width, y)],
                   fill=tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)))
    mask = Image.new("L", big.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle([s, s, 15 * s - 1, 15 * s - 1],
                                           radius=2 * s, fill=255)
    big.paste(inner, (0, 0), mask)
    # The tick, with round ends.
    points = [(3.6 * s, 8.4 * s), (6.6 * s, 11.3 * s), (12.4 * s, 4.9 * s)]
    draw.line(points, fill=hexc("#ffffff"), width=round(2.4 * s), joint="curve")
    for x, y in (points[0], points[2]):
        r = 1.2 * s
        draw.ellipse([x - r, y - r, x + r, y + r], fill=hexc("#ffffff"))
    small = big.resize((16, 16), Image.Resampling.BOX)
    # The rounded corners leave a trace of colour in the corner pixels;
    # clear it so the corners are truly empty.
    small.putalpha(small.getchannel("A").point(lambda a: 0 if a < 32 else a))
    small.save(os.path.join(HERE, "comok.png"))


# ---------------------------------------------------------- application icon

def render_svg(name, size):
    tool = shutil.which("rsvg-convert")
    if not tool:
        sys.exit("generate.py: rsvg-convert not found (Debian package librsvg2-bin)")
    png = subprocess.run([tool, "-w", str(size), "-h", str(size),
                          os.path.join(ICON_DIR, name)],
                         check=True, capture_output=True).stdout
    return Image.open(io.BytesIO(png)).convert("RGBA")


def icon_picture(size):
    """The icon at one size, from the drawing made for that pixel grid."""
    if size == 16:
        return render_svg("tikora-16.svg", 16)
    if size == 32:
        return render_svg("tikora-32.svg", 32)
    return render_svg("tikora.svg", size)


def and_mask(im):
    """1-bit transparency mask rows, bottom-up, each padded to 4 bytes."""
    w, h = im.size
    alpha = im.getchannel("A").load()
    stride = ((w + 31) // 32) * 4
    out = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray(stride)
        for x in range(w):
            if alpha[x, y] < ALPHA_THRESHOLD:
                row[x // 8] |= 0x80 >> (x % 8)
        out += row
    return bytes(out)


def pack_indices(indices, w, h, bits):
    """Palette indices (row-major, top-down) as DIB rows, bottom-up."""
    stride = ((w * bits + 31) // 32) * 4
    per_byte = 8 // bits
    out = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray(stride)
        for x in range(w):
            shift = 8 - bits * (x % per_byte + 1)
            row[x // per_byte] |= indices[y * w + x] << shift
        out += row
    return bytes(out)


def palettise(im, bits):
    """Returns (palette, indices) for a paletted icon image.

    Entry 0 is black and is what transparent pixels get, so that the classic
    AND/XOR drawing leaves the screen untouched there.  The 1-bit picture is
    drawn in black and white already and only needs thresholding; the
    others get a palette fitted to their opaque pixels.
    """
    w, h = im.size
    data = list(im.getdata())
    opaque = [p[:3] for p in data if p[3] >= ALPHA_THRESHOLD]
    if bits == 1:
        palette = [(0, 0, 0), (255, 255, 255)]

        def index(rgb):
            r, g, b = rgb
            return 1 if 0.299 * r + 0.587 * g + 0.114 * b >= 200 else 0
    else:
        colours = sorted(set(opaque))
        limit = (1 << bits) - 1
        if len(colours) > limit:
            strip = Image.new("RGB", (len(opaque), 1))
            strip.putdata(opaque)
            q = strip.quantize(colors=limit, method=Image.Quantize.MAXCOVERAGE,
                               dither=Image.Dither.NONE)
            flat = q.getpalette()
            used = sorted(i for _, i in q.getcolors())
            colours = [tuple(flat[3 * i:3 * i + 3]) for i in used]
        palette = [(0, 0, 0)] + colours
        cache = {}

        def index(rgb):
            if rgb not in cache:
                cache[rgb] = 1 + min(range(len(colours)), key=lambda i: sum(
                    (a - b) ** 2 for a, b in zip(rgb, colours[i])))
            return cache[rgb]
    indices = [index(p[:3]) if p[3] >= ALPHA_THRESHOLD else 0 for p in data]
    palette += [(0, 0, 0)] * ((1 << bits) - len(palette))
    return palette, indices


def dib(im, bits):
    """One icon image: BITMAPINFOHEADER, palette, XOR bitmap, AND mask."""
    w, h = im.size
    mask = and_mask(im)
    if bits == 32:
        palette_bytes = b""
        xor = bytearray()
        for y in range(h - 1, -1, -1):
            for x in range(w):
                r, g, b, a = im.getpixel((x, y))
                xor += bytes((b, g, r, a))
        xor = bytes(xor)
    else:
        palette, indices = palettise(im, bits)
        palette_bytes = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
        xor = pack_indices(indices, w, h, bits)
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, bits, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    return header + palette_bytes + xor + mask


def directory_entry(size, bits, length):
    colours = {1: 2, 4: 16}.get(bits, 0)
    return struct.pack("<BBBBHHI", size % 256, size % 256, colours, 0, 1, bits, length)


def write_icon():
    pictures = {}
    images = []
    for bits, size in ICO_IMAGES:
        if bits == 1:
            picture = render_svg("tikora-%d-mono.svg" % size, size)
        else:
            if size not in pictures:
                pictures[size] = icon_picture(size)
            picture = pictures[size]
        images.append(dib(picture, bits))

    count = len(images)
    offset = 6 + 16 * count
    ico = bytearray(struct.pack("<HHH", 0, 1, count))
    group = bytearray(struct.pack("<HHH", 0, 1, count))
    for n, ((bits, size), data) in enumerate(zip(ICO_IMAGES, images)):
        entry = directory_entry(size, bits, len(data))
        ico += entry + struct.pack("<I", offset)
        group += entry + struct.pack("<H", FIRST_ICON_ID + n)
        offset += len(data)
    for data in images:
        ico += data
    with open(os.path.join(HERE, "tikora.ico"), "wb") as f:
        f.write(ico)
    with open(os.path.join(ICON_DIR, "group1.bin"), "wb") as f:
        f.write(group)
    for n, data in enumerate(images):
        with open(os.path.join(ICON_DIR, "%d.bin" % (FIRST_ICON_ID + n)), "wb") as f:
            f.write(data)


def write_hicolor():
    for size in HICOLOR_SIZES:
        folder = os.path.join(ICON_DIR, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        icon_picture(size).save(os.path.join(folder, "tikora.png"), optimize=True)


def main():
    background()
    pen_on_window()
    tick_on_orange()
    write_icon()
    write_hicolor()


if __name__ == "__main__":
    main()
