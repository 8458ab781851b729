#!/usr/bin/env python3
"""Checks the size and kind of the pictures the program and its desktop
entry load: the backdrop, the two 16 px pictures and the hicolor icons.

    resource_pictures.py PATH/TO/src/resources
"""

import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from support import Failures, die, read_bytes  # noqa: E402

NAME = "resource_pictures"

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

# path, format, width, height, must have fully transparent pixels
EXPECTED = [
    ("background.jpg", "JPEG", 1024, 727, False),
    ("comgjsz.png", "PNG", 16, 16, True),
    ("comok.png", "PNG", 16, 16, True),
] + [("icon/hicolor/{0}x{0}/apps/tikora.png".format(n), "PNG", n, n, True)
     for n in (16, 32, 48, 64, 128, 256)]


def png_chunks(data):
    pos = len(PNG_SIGNATURE)
    while pos + 8 <= len(data):
        length, kind = struct.unpack_from(">I4s", data, pos)
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack_from(">I", data, pos + 8 + length)
        if zlib.crc32(kind + body) != crc:
            raise ValueError("bad CRC in %s chunk" % kind.decode("latin-1"))
        yield kind, body
        pos += 12 + length


def png_alpha(width, height, idat):
    """Alpha values of an 8-bit RGBA, non-interlaced PNG."""
    raw = zlib.decompress(idat)
    stride = width * 4
    previous = bytearray(stride)
    alphas = []
    pos = 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = previous[i]
            c = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                predictor = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + predictor) & 0xFF
            elif kind != 0:
                raise ValueError("unknown PNG filter %d" % kind)
        alphas.extend(line[3::4])
        previous = line
    return alphas


def check_png(f, where, data, width, height, transparent):
    if not f.check(data.startswith(PNG_SIGNATURE), where + " is not a PNG file"):
        return
    try:
        chunks = list(png_chunks(data))
    except (ValueError, struct.error) as error:
        f.check(False, "%s: %s" % (where, error))
        return
    if not f.check(chunks and chunks[0][0] == b"IHDR", where + ": no IHDR chunk first"):
        return
    w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    f.equal(where + " size", (w, h), (width, height))
    f.equal(where + " bit depth and colour type (8-bit RGBA)", (depth, colour), (8, 6))
    if transparent and (depth, colour, interlace) == (8, 6, 0) and (w, h) == (width, height):
        alphas = png_alpha(w, h, b"".join(body for kind, body in chunks if kind == b"IDAT"))
        f.check(0 in alphas, where + " has no transparent pixel; its background should be clear")
        f.check(255 in alphas, where + " has no opaque pixel")


def check_jpeg(f, where, data, width, height):
    if not f.check(data.startswith(b"\xff\xd8"), where + " is not a JPEG file"):
        return
    pos = 2
    while pos + 4 <= len(data):
        if data[pos] != 0xFF:
            f.check(False, "%s: marker expected at byte %d" % (where, pos))
            return
        marker = data[pos + 1]
        (length,) = struct.unpack_from(">H", data, pos + 2)
        if marker in (0xC0, 0xC1, 0xC2):
            _, h, w, components = struct.unpack_from(">BHHB", data, pos + 4)
            f.equal(where + " size", (w, h), (width, height))
            f.equal(where + " colour components", components, 3)
            return
        pos += 2 + length
    f.check(False, where + ": no baseline or progressive frame header found")


def main():
    if len(sys.argv) != 2:
        die(NAME, "usage: resource_pictures.py PATH/TO/src/resources")
    root = sys.argv[1]
    f = Failures(NAME)
    for path, kind, width, height, transparent in EXPECTED:
        full = os.path.join(root, path)
        if not f.check(os.path.isfile(full), path + " is missing"):
            continue
        data = read_bytes(NAME, full)
        if kind == "PNG":
            check_png(f, path, data, width, height, transparent)
        else:
            check_jpeg(f, path, data, width, height)
    f.finish("%d pictures" % len(EXPECTED))


if __name__ == "__main__":
    main()
