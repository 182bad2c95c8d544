#!/usr/bin/env python3
"""The committed PNG icons of the Linux package (resources/icons/verrimot-<size>.png), decoded
with Python's own zlib rather than anything of the generator's: each is a well-formed 8-bit RGBA
PNG of the size its name gives, the 16 x 16 is exactly the .ico's image, and the larger ones are
the same design (their corners transparent, the square's blue and the triangle's white where the
.ico has them, and, scaled down to 16 x 16, within a few levels of the .ico's pixels).

    check_png_icons.py <resources dir>
"""
import re
import struct
import sys
import unittest
import zlib
from pathlib import Path

RESOURCES = Path(sys.argv.pop(1)) if len(sys.argv) > 1 else Path("resources")
EXPECTED_SIZES = [16, 24, 32, 48, 64, 128, 256]
BLUE = (22, 52, 118)
WHITE = (255, 255, 255)


def read_png(path):
    """Returns (width, height, rows of (r, g, b, a) tuples); fails on anything malformed."""
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path.name}: no PNG signature")
    at, chunks = 8, []
    while at < len(data):
        (length,) = struct.unpack(">I", data[at : at + 4])
        kind, body = data[at + 4 : at + 8], data[at + 8 : at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length : at + 12 + length])
        if zlib.crc32(kind + body) != crc:
            raise ValueError(f"{path.name}: bad CRC on {kind!r}")
        chunks.append((kind, body))
        at += 12 + length
    kinds = [kind for kind, _ in chunks]
    if kinds[0] != b"IHDR" or kinds[-1] != b"IEND" or b"IDAT" not in kinds:
        raise ValueError(f"{path.name}: chunks {kinds}")
    width, height, depth, colour, method, filtering, interlace = struct.unpack(
        ">IIBBBBB", chunks[0][1]
    )
    if (depth, colour, method, filtering, interlace) != (8, 6, 0, 0, 0):
        raise ValueError(f"{path.name}: not 8-bit RGBA, plain: {depth, colour, interlace}")
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    stride = 1 + 4 * width
    if len(raw) != stride * height:
        raise ValueError(f"{path.name}: {len(raw)} bytes of scanlines for {width} x {height}")
    rows, previous = [], bytes(4 * width)
    for y in range(height):
        kind, line = raw[y * stride], bytearray(raw[y * stride + 1 : (y + 1) * stride])
        for x in range(len(line)):
            left = line[x - 4] if x >= 4 else 0
            up, corner = previous[x], previous[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[x] = (line[x] + pred) & 0xFF
            elif kind != 0:
                raise ValueError(f"{path.name}: filter {kind}")
        previous = bytes(line)
        rows.append([tuple(line[x : x + 4]) for x in range(0, len(line), 4)])
    return width, height, rows


def read_ico():
    """The .ico's 16 x 16 image as rows of (r, g, b, a), a from its AND mask."""
    data = (RESOURCES / "verrimot.ico").read_bytes()
    (offset,) = struct.unpack("<I", data[18:22])
    colours, mask = offset + 40, offset + 40 + 16 * 48
    rows = []
    for y in range(16):
        stored = 15 - y  # bottom row first
        row = []
        for x in range(16):
            b, g, r = data[colours + stored * 48 + 3 * x : colours + stored * 48 + 3 * x + 3]
            transparent = data[mask + stored * 4 + x // 8] & (0x80 >> (x % 8))
            row.append((r, g, b, 0 if transparent else 255))
        rows.append(row)
    return rows


def icon_path(size):
    return RESOURCES / "icons" / f"verrimot-{size}.png"


class PngIcons(unittest.TestCase):
    def test_one_well_formed_icon_per_size(self):
        found = sorted(
            int(m.group(1))
            for p in (RESOURCES / "icons").iterdir()
            if (m := re.fullmatch(r"verrimot-(\d+)\.png", p.name))
        )
        self.assertEqual(found, EXPECTED_SIZES)
        for size in EXPECTED_SIZES:
            with self.subTest(size=size):
                width, height, _ = read_png(icon_path(size))
                self.assertEqual((width, height), (size, size))

    def test_16_is_the_ico_image(self):
        ico = read_ico()
        _, _, png = read_png(icon_path(16))
        for y in range(16):
            for x in range(16):
                want = ico[y][x] if ico[y][x][3] else (0, 0, 0, 0)
                self.assertEqual(png[y][x], want, f"pixel {x},{y}")

    def test_larger_icons_are_the_same_design(self):
        ico = read_ico()
        for size in EXPECTED_SIZES[1:]:
            with self.subTest(size=size):
                _, _, png = read_png(icon_path(size))
                s = size / 16
                at = lambda x, y: png[int(y * s)][int(x * s)]  # a design point, 0..16
                for x, y in [(0, 0), (15.9, 0), (0, 15.9), (15.9, 15.9)]:
                    self.assertEqual(at(x, y)[3], 0, f"corner {x},{y} is transparent")
                for x, y in [(8, 1), (1, 8), (14.5, 8), (8, 14.5), (3, 3)]:
                    self.assertEqual(at(x, y), BLUE + (255,), f"blue at {x},{y}")
                for x, y in [(7.5, 8), (6, 6), (6, 10), (10, 8)]:
                    self.assertEqual(at(x, y), WHITE + (255,), f"white at {x},{y}")
                # Each .ico pixel against the average of the block it covers here, where the
                # .ico's pixel is opaque: a shape drawn in the wrong place or at the wrong scale
                # moves whole pixels between blue and white (some 200 levels of red), while the
                # two samplings of the same edges differ by at most 9.3 levels (measured, all
                # sizes).
                block = size // 16 if size % 16 == 0 else None
                if block is None:
                    continue
                worst = 0
                for y in range(16):
                    for x in range(16):
                        if ico[y][x][3] == 0:
                            continue
                        pixels = [
                            png[y * block + j][x * block + i]
                            for j in range(block)
                            for i in range(block)
                        ]
                        alpha = sum(p[3] for p in pixels)
                        for c in range(3):
                            mean = sum(p[c] * p[3] for p in pixels) / alpha
                            worst = max(worst, abs(mean - ico[y][x][c]))
                self.assertLess(worst, 20, "scaled down, the icon departs from the .ico")


if __name__ == "__main__":
    unittest.main()
