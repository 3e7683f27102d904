#!/usr/bin/env python3
"""Prepares what the browser build packs into panroll.data, smaller than the native files:

- assets/ copied, with every 16-bit PCM WAV re-encoded as IMA ADPCM (4 bits a sample, which
  gzip cannot shrink from 16: the sounds were 0.32 MB of the page's gzip download);
- the console's DejaVu Sans cut to the glyphs the console bakes (Dear ImGui's Latin and
  Cyrillic ranges, window.cpp) without hinting, which its rasteriser ignores: 0.76 MB to
  0.05 MB. Its pyftsubset comes from Debian's fonttools (scripts/install-web-deps).

`pack_web_assets.py ASSETS FONT OUT` writes OUT/assets/ and OUT/DejaVuSans.ttf.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys

# Dear ImGui's GetGlyphRangesCyrillic(), which the console asks for.
CONSOLE_GLYPHS = "U+0020-00FF,U+0400-052F,U+2DE0-2DFF,U+A640-A69F"

# The IMA ADPCM tables (the IMA's recommended practice, as WAV format 0x11 uses them).
INDEX_STEP = [-1, -1, -1, -1, 2, 4, 6, 8]
STEPS = [
    7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60,
    66, 73, 80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371,
    408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707,
    1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132,
    7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623,
    27086, 29794, 32767,
]
BLOCK_ALIGN = 512  # bytes per block and channel: a 4-byte header, then 1016 samples
SAMPLES_PER_BLOCK = 1 + (BLOCK_ALIGN - 4) * 2


def encode_nibble(sample, state):
    """One sample to its 4-bit code; `state` is [predicted, step index], updated as the
    decoder will update it."""
    predicted, index = state
    step = STEPS[index]
    diff = sample - predicted
    code = 0
    if diff < 0:
        code = 8
        diff = -diff
    delta = step >> 3
    for bit in (4, 2, 1):
        if diff >= step:
            code |= bit
            diff -= step
            delta += step
        step >>= 1
    predicted += -delta if code & 8 else delta
    state[0] = max(-32768, min(32767, predicted))
    state[1] = max(0, min(len(STEPS) - 1, index + INDEX_STEP[code & 7]))
    return code


def encode_ima_adpcm(samples, rate):
    """Mono 16-bit samples to a WAV file of IMA ADPCM blocks (the last one padded with
    silence, which the header's sample count leaves out)."""
    body = bytearray()
    state = [0, 0]
    for start in range(0, len(samples), SAMPLES_PER_BLOCK):
        block = list(samples[start:start + SAMPLES_PER_BLOCK])
        block += [block[-1]] * (SAMPLES_PER_BLOCK - len(block))
        state[0] = block[0]  # the header's sample is exact: no drift across blocks
        body += struct.pack("<hBB", block[0], state[1], 0)
        codes = [encode_nibble(s, state) for s in block[1:]]
        body += bytes(codes[i] | codes[i + 1] << 4 for i in range(0, len(codes), 2))
    byte_rate = rate * BLOCK_ALIGN // SAMPLES_PER_BLOCK
    fmt = struct.pack("<HHIIHHHH", 0x11, 1, rate, byte_rate, BLOCK_ALIGN, 4, 2,
                      SAMPLES_PER_BLOCK)
    chunks = (b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" +
              struct.pack("<II", 4, len(samples)) + b"data" + struct.pack("<I", len(body)) + body)
    return b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks


def read_pcm16_mono(data):
    """(rate, samples) of a 16-bit mono PCM WAV file, or None for any other kind."""
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        return None
    pos, fmt, pcm = 12, None, None
    while pos + 8 <= len(data):
        name, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        if name == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", data, pos + 8)
        elif name == b"data":
            pcm = data[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    if not fmt or pcm is None or fmt[0] != 1 or fmt[1] != 1 or fmt[5] != 16:
        return None
    return fmt[2], struct.unpack("<%dh" % (len(pcm) // 2), pcm[:len(pcm) // 2 * 2])


def pack_assets(src, out):
    for folder, _, files in os.walk(src):
        target = os.path.join(out, os.path.relpath(folder, src))
        os.makedirs(target, exist_ok=True)
        for name in files:
            path = os.path.join(folder, name)
            pcm = None
            if name.endswith(".wav"):
                with open(path, "rb") as f:
                    pcm = read_pcm16_mono(f.read())
            if pcm:
                with open(os.path.join(target, name), "wb") as f:
                    f.write(encode_ima_adpcm(pcm[1], pcm[0]))
            else:
                shutil.copyfile(path, os.path.join(target, name))


def subset_font(font, out):
    # Debian's command, whichever Python runs this script.
    tool = shutil.which("pyftsubset")
    if not tool:
        sys.exit("pack_web_assets: pyftsubset is missing (scripts/install-web-deps installs it)")
    subprocess.run([tool, font, "--unicodes=" + CONSOLE_GLYPHS, "--no-hinting",
                    "--drop-tables+=FFTM", "--output-file=" + out], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("assets")
    parser.add_argument("font")
    parser.add_argument("out")
    args = parser.parse_args()
    shutil.rmtree(os.path.join(args.out, "assets"), ignore_errors=True)
    pack_assets(args.assets, os.path.join(args.out, "assets"))
    subset_font(args.font, os.path.join(args.out, os.path.basename(args.font)))


if __name__ == "__main__":
    main()
