#!/usr/bin/env python3
"""Fails unless every PNG given is a real picture: it decodes, has a sensible size and shows
more than a handful of colours (a blank or single-colour frame means nothing was drawn)."""
import struct
import sys
import zlib

MIN_COLOURS = 64


def decode(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour_type, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour_type)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f"unexpected PNG layout (depth {depth}, colour type {colour_type})")
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + pred) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def colours(width, channels, rows):
    seen = set()
    for row in rows[::8]:
        for x in range(0, width * channels, channels * 8):
            seen.add(row[x:x + 3])
    return len(seen)


def main(paths):
    failed = False
    for path in paths:
        try:
            width, height, channels, rows = decode(path)
            count = colours(width, channels, rows)
            if width < 100 or height < 100 or count < MIN_COLOURS:
                raise ValueError(f"{width}x{height} with {count} colours looks blank")
            print(f"{path}: {width}x{height}, {count} colours")
        except (OSError, ValueError, zlib.error, struct.error, TypeError) as error:
            print(f"{path}: {error}", file=sys.stderr)
            failed = True
    return 1 if failed or not paths else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
