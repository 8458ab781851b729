#!/usr/bin/env python3
"""Checks the images inside tikora.ico: order, sizes, colour depths, byte counts.

    ico_table.py PATH/TO/tikora.ico

Every image must be an uncompressed DIB (no PNG entries) whose header agrees
with its directory entry and whose length is exactly header + palette + XOR
bitmap + AND mask.  icotool (icoutils) reads the file as a second opinion.
"""

import os
import re
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from support import Failures, die, need_tool, parse_ico, read_bytes  # noqa: E402

NAME = "ico_table"

# width, height, bits per pixel, bytes of image data -- in file order.
EXPECTED = [
    (32, 32, 1, 304),
    (48, 48, 4, 1640),
    (48, 48, 8, 3752),
    (32, 32, 8, 2216),
    (16, 16, 8, 1384),
    (128, 128, 32, 67624),
    (48, 48, 32, 9640),
    (32, 32, 32, 4264),
    (16, 16, 32, 1128),
]

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def row_bytes(width, bits):
    return ((width * bits + 31) // 32) * 4


def dib_layout(width, height, bits):
    """(palette bytes, XOR bytes, AND bytes) of a BI_RGB icon image."""
    palette = 4 * (1 << bits) if bits <= 8 else 0
    return palette, row_bytes(width, bits) * height, row_bytes(width, 1) * height


def mask_bits(mask, width, height):
    """AND mask as rows of 0/1, top row first."""
    stride = row_bytes(width, 1)
    rows = []
    for y in range(height - 1, -1, -1):
        row = mask[y * stride:(y + 1) * stride]
        rows.append([(row[x // 8] >> (7 - x % 8)) & 1 for x in range(width)])
    return rows


def pixel_indices(xor, width, height, bits):
    stride = row_bytes(width, bits)
    per_byte = 8 // bits
    rows = []
    for y in range(height - 1, -1, -1):
        row = xor[y * stride:(y + 1) * stride]
        rows.append([(row[x // per_byte] >> (8 - bits * (x % per_byte + 1))) & ((1 << bits) - 1)
                     for x in range(width)])
    return rows


def check_image(f, n, entry, expected):
    width, height, bits, length = expected
    where = "image %d (%dx%d, %d-bit)" % (n, width, height, bits)
    f.equal(where + " width", entry.width, width)
    f.equal(where + " height", entry.height, height)
    f.equal(where + " bit count", entry.bit_count, bits)
    f.equal(where + " bytes in directory", entry.length, length)
    f.equal(where + " planes", entry.planes, 1)
    f.equal(where + " reserved byte", entry.reserved, 0)
    f.equal(where + " colour count", entry.colours, {1: 2, 4: 16}.get(bits, 0))

    data = entry.data
    if not f.check(not data.startswith(PNG_SIGNATURE), where + " is stored as PNG, expected a DIB"):
        return
    if not f.check(len(data) >= 40, where + " is shorter than a BITMAPINFOHEADER"):
        return
    (size, dib_width, dib_height, planes, bit_count, compression,
     _size_image, _xppm, _yppm, used, _important) = struct.unpack_from("<IiiHHIIiiII", data, 0)
    f.equal(where + " biSize", size, 40)
    f.equal(where + " biWidth", dib_width, width)
    f.equal(where + " biHeight (XOR + AND)", dib_height, 2 * height)
    f.equal(where + " biPlanes", planes, 1)
    f.equal(where + " biBitCount", bit_count, bits)
    f.equal(where + " biCompression", compression, 0)
    f.check(used in (0, 1 << bits) if bits <= 8 else used == 0,
            "%s biClrUsed is %d" % (where, used))

    palette_len, xor_len, and_len = dib_layout(width, height, bits)
    if not f.equal(where + " length = 40 + palette + XOR + AND",
                   len(data), 40 + palette_len + xor_len + and_len):
        return
    palette = data[40:40 + palette_len]
    xor = data[40 + palette_len:40 + palette_len + xor_len]
    mask = mask_bits(data[40 + palette_len + xor_len:], width, height)

    transparent = sum(map(sum, mask))
    f.check(0 < transparent < width * height,
            "%s: AND mask marks %d of %d pixels transparent; expected some of each"
            % (where, transparent, width * height))

    if bits == 1:
        colours = {palette[0:3], palette[4:7]}
        f.equal(where + " palette (BGR)", colours, {b"\x00\x00\x00", b"\xff\xff\xff"})
    if bits <= 8:
        # Where the mask is set, the XOR colour must be black, or the screen
        # behind the icon would be inverted instead of showing through.
        indices = pixel_indices(xor, width, height, bits)
        bad = [(x, y) for y in range(height) for x in range(width)
               if mask[y][x] and palette[4 * indices[y][x]:4 * indices[y][x] + 3] != b"\x00\x00\x00"]
        f.check(not bad, "%s: %d transparent pixel(s) are not black in the XOR bitmap, first at %s"
                % (where, len(bad), bad[:1]))
    else:
        stride = row_bytes(width, 32)
        bad = []
        for y in range(height):
            row = xor[(height - 1 - y) * stride:(height - y) * stride]
            for x in range(width):
                alpha = row[4 * x + 3]
                if (alpha >= 128) == bool(mask[y][x]):
                    bad.append((x, y, alpha, mask[y][x]))
        f.check(not bad, "%s: AND mask disagrees with alpha at %d pixel(s), first (x, y, alpha, mask) %s"
                % (where, len(bad), bad[:1]))


def check_with_icotool(f, path):
    icotool = need_tool(NAME, "icotool", "icoutils")
    run = subprocess.run([icotool, "--list", path], capture_output=True, text=True)
    if not f.check(run.returncode == 0, "icotool --list failed: %s" % run.stderr.strip()):
        return
    listed = []
    for line in run.stdout.splitlines():
        fields = dict(re.findall(r"--([a-z-]+)=(\d+)", line))
        if "--icon" in line:
            listed.append((int(fields["width"]), int(fields["height"]), int(fields["bit-depth"])))
    f.equal("icotool's list (width, height, depth)", listed, [e[:3] for e in EXPECTED])


def main():
    if len(sys.argv) != 2:
        die(NAME, "usage: ico_table.py PATH/TO/tikora.ico")
    path = sys.argv[1]
    data = read_bytes(NAME, path)
    f = Failures(NAME)
    try:
        header, entries = parse_ico(data)
    except ValueError as error:
        die(NAME, "%s: %s" % (path, error))

    f.equal("header (reserved, type, count)", header, (0, 1, len(EXPECTED)))
    for n, (entry, expected) in enumerate(zip(entries, EXPECTED), start=1):
        check_image(f, n, entry, expected)

    # Images follow the directory back to back, in directory order.
    offset = 6 + 16 * len(entries)
    for n, entry in enumerate(entries, start=1):
        f.equal("image %d offset" % n, entry.offset, offset)
        offset = entry.offset + entry.length
    f.equal("file size", len(data), offset)

    check_with_icotool(f, path)
    f.finish("%d images" % len(entries))


if __name__ == "__main__":
    main()
