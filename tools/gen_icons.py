#!/usr/bin/env python3
"""Draws the game's simple UI icons as 128x128 RGBA PNGs (no imaging library needed), and
with --app the browser game's app icons (web/icons: the sizes phones ask for).

Each icon is a list of filled shapes on a 128-unit square, sampled 4x4 per pixel (2x2 for
the large app icons) for smooth edges. The output in assets/icons and web/icons is
committed; rerun this only after changing a shape.
"""
import argparse
import math
import os
import struct
import zlib

SIZE = 128
SAMPLES = 4
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "icons")
APP_OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web", "icons")


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit

    return inside


def star_points(cx, cy, r_out, r_in, n=5):
    pts = []
    for k in range(2 * n):
        r = r_out if k % 2 == 0 else r_in
        a = -math.pi / 2 + k * math.pi / n
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def thick_line(x0, y0, x1, y1, w):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx - x, y0 + t * dy - y
        return px * px + py * py <= w * w / 4

    return inside


WHITE = (255, 255, 255, 255)
GOLD = (255, 196, 40, 255)
DARK_GOLD = (204, 140, 20, 255)
GREY = (90, 90, 100, 255)
RED = (230, 60, 60, 255)
GREEN = (70, 200, 90, 255)
BLUE = (60, 140, 240, 255)

# name -> [(shape, colour)], later shapes paint over earlier ones.
ICONS = {
    "coin": [(circle(64, 64, 56), DARK_GOLD), (circle(64, 64, 46), GOLD),
             (rect(56, 34, 72, 94), DARK_GOLD)],
    "star": [(polygon(star_points(64, 68, 60, 26)), GOLD)],
    "lock": [(ring(64, 50, 22, 34), GREY), (rect(0, 50, 128, 128), (0, 0, 0, 0)),
             (rect(30, 56, 98, 116), GREY), (circle(64, 80, 9), WHITE), (rect(60, 80, 68, 100), WHITE)],
    "ball": [(circle(64, 64, 56), BLUE), (circle(46, 44, 14), (180, 215, 255, 255))],
    "video": [(rect(10, 30, 90, 98), RED), (polygon([(90, 64), (120, 36), (120, 92)]), RED),
              (polygon([(38, 46), (38, 82), (68, 64)]), WHITE)],
    "gift": [(rect(16, 48, 112, 116), RED), (rect(10, 36, 118, 54), (250, 90, 90, 255)),
             (rect(56, 36, 72, 116), GOLD), (ring(48, 28, 6, 14), GOLD), (ring(80, 28, 6, 14), GOLD)],
    "check": [(thick_line(24, 66, 52, 96, 18), GREEN), (thick_line(52, 96, 106, 34, 18), GREEN)],
    "close": [(thick_line(28, 28, 100, 100, 18), RED), (thick_line(100, 28, 28, 100, 18), RED)],
    "arrow_left": [(polygon([(20, 64), (70, 18), (70, 46), (110, 46), (110, 82), (70, 82), (70, 110)]), WHITE)],
    "arrow_right": [(polygon([(108, 64), (58, 18), (58, 46), (18, 46), (18, 82), (58, 82), (58, 110)]), WHITE)],
    "dot": [(circle(64, 64, 40), WHITE)],
    "home": [(polygon([(64, 14), (118, 62), (10, 62)]), WHITE), (rect(26, 58, 102, 114), WHITE),
             (rect(54, 78, 74, 114), GREY)],
    "restart": [(ring(64, 66, 32, 48), WHITE), (polygon([(64, 66), (128, 0), (128, 66)]), (0, 0, 0, 0)),
                (polygon([(100, 10), (118, 54), (74, 50)]), WHITE)],
    "store": [(rect(20, 44, 108, 116), GOLD), (ring(64, 44, 16, 26), DARK_GOLD),
              (rect(0, 44, 128, 128), (0, 0, 0, 0)), (rect(20, 44, 108, 116), GOLD)],
    "panel": [(rect(0, 0, 127, 127), WHITE)],
}


def lighter(colour, amount=0.55):
    return tuple(int(c + (255 - c) * amount) for c in colour[:3]) + (colour[3],)


def darker(colour, amount=0.45):
    return tuple(int(c * (1 - amount)) for c in colour[:3]) + (colour[3],)


def ball_skin(colour, glow=False):
    shapes = [(circle(64, 64, 62), lighter(colour, 0.3)[:3] + (90,))] if glow else []
    return shapes + [(circle(64, 64, 52), darker(colour, 0.25)), (circle(60, 60, 46), colour),
                     (circle(46, 44, 13), lighter(colour))]


def pan_skin(floor, rim):
    return [(rect(8, 70, 120, 92), floor), (rect(8, 46, 20, 92), rim), (rect(108, 46, 120, 92), rim),
            (rect(20, 70, 108, 76), lighter(floor, 0.35)),
            (circle(40, 56, 11), (242, 194, 48, 255)), (circle(64, 52, 11), (242, 194, 48, 255)),
            (circle(88, 56, 11), (242, 194, 48, 255))]


# The store's skins: one icon per catalogue item, in the colours of the skin's materials.
ICONS.update({
    "skin_ball_classic": ball_skin((242, 194, 48, 255)),
    "skin_ball_ruby": ball_skin((232, 50, 60, 255)),
    "skin_ball_lime": ball_skin((123, 227, 60, 255)),
    "skin_ball_ocean": ball_skin((47, 125, 246, 255)),
    "skin_ball_neon": ball_skin((255, 60, 240, 255), glow=True),
    "skin_ball_glass": ball_skin((159, 239, 255, 150)),
    "skin_pan_classic": pan_skin((255, 123, 84, 255), (178, 86, 59, 255)),
    "skin_pan_steel": pan_skin((157, 176, 196, 255), (52, 64, 79, 255)),
    "skin_pan_mint": pan_skin((47, 214, 160, 255), (244, 247, 246, 255)),
    "skin_pan_neon": pan_skin((59, 30, 102, 255), (255, 225, 77, 255)),
})


def rounded_square(r):
    return lambda x, y: (min(x, 128 - x) >= r or min(y, 128 - y) >= r or
                         (min(x, 128 - x) - r) ** 2 + (min(y, 128 - y) - r) ** 2 <= r * r)


SKY = (92, 158, 245, 255)  # the page's theme colour
PAN = [(rect(18, 78, 110, 96), (157, 176, 196, 255)), (rect(14, 58, 26, 96), (52, 64, 79, 255)),
       (rect(102, 58, 114, 96), (52, 64, 79, 255)), (rect(26, 78, 102, 83), (205, 215, 226, 255)),
       (circle(44, 66, 11), DARK_GOLD), (circle(44, 66, 8), GOLD),
       (circle(84, 66, 11), DARK_GOLD), (circle(84, 66, 8), GOLD),
       (circle(64, 40, 17), DARK_GOLD), (circle(64, 40, 13), GOLD), (circle(59, 35, 4), WHITE)]


def app_icon(full_bleed):
    """The pan with its balls on the sky. A maskable icon fills the square (the phone cuts
    its own shape) and keeps the picture inside the middle 80%."""
    if not full_bleed:
        return [(rounded_square(26), SKY)] + PAN
    shrink = lambda shape: (lambda x, y: shape(64 + (x - 64) / 0.8, 64 + (y - 64) / 0.8))
    return [(rect(0, 0, 128, 128), SKY)] + [(shrink(shape), c) for shape, c in PAN]


# file name -> (size in pixels, shapes): Android's 192 and 512, its maskable 512, iOS's 180.
APP_ICONS = {
    "icon-180.png": (180, app_icon(True)),
    "icon-192.png": (192, app_icon(False)),
    "icon-512.png": (512, app_icon(False)),
    "icon-maskable-512.png": (512, app_icon(True)),
}


def render(shapes, size=SIZE, samples=SAMPLES):
    rows = []
    step = 1.0 / samples
    unit = SIZE / size  # shapes are drawn on a 128-unit square
    for py in range(size):
        row = bytearray([0])  # PNG filter byte: none
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    x, y = (px + (sx + 0.5) * step) * unit, (py + (sy + 0.5) * step) * unit
                    colour = (0, 0, 0, 0)
                    for shape, c in shapes:
                        if shape(x, y):
                            colour = c
                    a = colour[3] / 255.0
                    for k in range(3):
                        acc[k] += colour[k] * a
                    acc[3] += a
            n = samples * samples
            alpha = acc[3] / n
            rgb = [int(round(acc[k] / acc[3])) if acc[3] > 0 else 0 for k in range(3)]
            row += bytes(rgb + [int(round(alpha * 255))])
        rows.append(bytes(row))
    return b"".join(rows)


def write_png(path, raw, size=SIZE):
    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser(description="Draws the UI icons.")
    parser.add_argument("--out", default=OUT, help="folder to write into (default: assets/icons)")
    parser.add_argument("--app", nargs="?", const=APP_OUT, metavar="DIR",
                        help="draw the app icons instead, into DIR (default: web/icons)")
    args = parser.parse_args()
    if args.app:
        os.makedirs(args.app, exist_ok=True)
        for name, (size, shapes) in APP_ICONS.items():
            write_png(os.path.join(args.app, name), render(shapes, size, 2), size)
        print("gen_icons: wrote %d app icons to %s" % (len(APP_ICONS), os.path.normpath(args.app)))
        return
    out = args.out
    os.makedirs(out, exist_ok=True)
    for name, shapes in ICONS.items():
        write_png(os.path.join(out, name + ".png"), render(shapes))
    print("gen_icons: wrote %d icons to %s" % (len(ICONS), os.path.normpath(out)))


if __name__ == "__main__":
    main()
