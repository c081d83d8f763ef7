#!/usr/bin/env python3
"""Draws the wizard's picture (bitmap 101): 120 x 260 pixels, 8 bits per pixel.

The picture is the setup's own artwork, drawn here from shapes: a night-blue to
teal background, a camera aperture of six curved blades inside viewfinder
brackets, and below it a screen with a dashed selection and a cross-hair, the
things the product does. Run:  wizard_picture.py OUT.bmp
"""
import math
import struct
import sys

WIDTH, HEIGHT = 120, 260

# Palette: 0-199 the background ramp, the rest named accents.
RAMP = 200
TOP, BOTTOM = (14, 28, 70), (18, 124, 138)
ACCENTS = {
    "white": (246, 250, 255),
    "frost": (196, 232, 244),
    "cyan": (96, 200, 222),
    "outline": (8, 20, 44),
    "opening": (6, 14, 34),
    "glint": (150, 210, 240),
    "screen": (26, 86, 112),
    "screen_edge": (150, 214, 228),
    "blade0": (70, 104, 142),
    "blade1": (92, 128, 166),
    "blade2": (58, 88, 124),
    "blade3": (104, 140, 176),
    "blade4": (80, 116, 154),
    "blade5": (64, 96, 134),
}


def palette():
    colours = []
    for i in range(RAMP):
        t = i / (RAMP - 1)
        colours.append(tuple(round(a + (b - a) * t) for a, b in zip(TOP, BOTTOM)))
    index = {}
    for name, rgb in ACCENTS.items():
        index[name] = len(colours)
        colours.append(rgb)
    while len(colours) < 256:
        colours.append((0, 0, 0))
    return colours, index


def draw():
    colours, named = palette()
    px = [[0] * WIDTH for _ in range(HEIGHT)]

    # Background: the ramp from top to bottom, lifted along a diagonal band.
    for y in range(HEIGHT):
        for x in range(WIDTH):
            t = y / (HEIGHT - 1)
            band = math.exp(-(((x * 0.8 + y * 0.35) - 120) / 26.0) ** 2)
            t = min(1.0, t + 0.12 * band)
            px[y][x] = round(t * (RAMP - 1))

    # The aperture: a ring, six blades whose edges curve as they close in,
    # a hexagonal opening with a glint.
    cx, cy, ring = 60.0, 98.0, 36.0
    hexagon = 13.0
    for y in range(HEIGHT):
        for x in range(WIDTH):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            r = math.hypot(dx, dy)
            if r > ring + 4:
                continue
            if r > ring + 3:
                px[y][x] = named["outline"]
                continue
            if r > ring:
                px[y][x] = named["frost"]
                continue
            angle = math.degrees(math.atan2(dy, dx)) % 360.0
            # Distance from the centre to the opening's edge in this direction.
            sector = math.radians((angle + 30.0) % 60.0 - 30.0)
            edge = hexagon / math.cos(sector)
            if r < edge:
                px[y][x] = named["opening"]
                gx, gy = dx + 4.0, dy + 4.0
                if math.hypot(gx, gy) < 2.6:
                    px[y][x] = named["glint"]
                continue
            twist = (angle - (r - hexagon) * 1.6) % 360.0
            blade = int(twist // 60.0)
            if min(twist % 60.0, 60.0 - twist % 60.0) < 1.4 * 60.0 / (2 * math.pi * max(r, 1.0)) * 6:
                px[y][x] = named["outline"]
            else:
                px[y][x] = named["blade%d" % blade]

    # Viewfinder brackets around the aperture.
    left, top, right, bottom, arm, thick = 12, 50, 107, 146, 16, 3
    for (x0, y0, sx, sy) in ((left, top, 1, 1), (right, top, -1, 1), (left, bottom, 1, -1), (right, bottom, -1, -1)):
        for i in range(arm):
            for j in range(thick):
                px[y0 + sy * j][x0 + sx * i] = named["white"]
                px[y0 + sy * i][x0 + sx * j] = named["white"]

    # A screen with a dashed selection and the cross-hair that drew it.
    sl, st, sr, sb = 16, 176, 103, 236
    for y in range(st, sb + 1):
        for x in range(sl, sr + 1):
            edge = x in (sl, sr) or y in (st, sb)
            px[y][x] = named["screen_edge"] if edge else named["screen"]
    for y in range(sb + 1, sb + 6):  # the stand
        for x in range(52, 68):
            px[y][x] = named["screen_edge"] if y == sb + 5 or x in (52, 67) else named["screen"]
    ml, mt, mr, mb = 27, 187, 80, 220
    for x in range(ml, mr + 1):
        for y in (mt, mb):
            if (x - ml) % 6 < 4:
                px[y][x] = named["white"]
    for y in range(mt, mb + 1):
        for x in (ml, mr):
            if (y - mt) % 6 < 4:
                px[y][x] = named["white"]
    hx, hy = mr, mb
    for i in range(-6, 7):
        if abs(i) > 1:
            px[hy + i][hx] = named["cyan"]
            px[hy][hx + i] = named["cyan"]

    # Three dots under the screen, one lit.
    for n, name in enumerate(("cyan", "frost", "frost")):
        x0 = 50 + n * 9
        for y in range(248, 252):
            for x in range(x0, x0 + 4):
                if (x - x0 - 1.5) ** 2 + (y - 249.5) ** 2 <= 4.5:
                    px[y][x] = named[name]
    return colours, px


def write_bmp(path, colours, px):
    stride = (WIDTH + 3) & ~3
    pixels = bytearray()
    for y in range(HEIGHT - 1, -1, -1):  # rows from the bottom up
        row = bytes(px[y])
        pixels += row + bytes(stride - WIDTH)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in colours)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 8, 0, len(pixels), 2835, 2835, 256, 0)
    with open(path, "wb") as out:
        out.write(header + info + table + pixels)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: wizard_picture.py OUT.bmp")
    write_bmp(sys.argv[1], *draw())
