#!/usr/bin/env python3
"""Draws the "海妖" sprites and the sea tile that the stand-in client's sea scene shows.

The files land in data/海域/ and are the one source of these pictures: the stand-in draws
them, and the training script composes its scenes from them. Run once; the output is kept in
the repository (it is deterministic, so running it again rewrites the same bytes).

    python3 scripts/model/sprites.py [--out data/海域]
"""
import argparse
import math
import os
import struct
import zlib

import numpy as np

KEY = (255, 0, 255)  # transparent colour: the sprites' corner colour
SPRITE_W, SPRITE_H = 64, 56
TILE_W, TILE_H = 320, 200


def write_png(path, rgb):
    """rgb: H x W x 3 uint8 -> 8-bit truecolour PNG."""
    h, w, _ = rgb.shape
    raw = b"".join(b"\x00" + rgb[y].tobytes() for y in range(h))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def disc(img, cx, cy, rx, ry, colour):
    h, w, _ = img.shape
    yy, xx = np.mgrid[0:h, 0:w]
    m = ((xx + 0.5 - cx) / rx) ** 2 + ((yy + 0.5 - cy) / ry) ** 2 <= 1.0
    img[m] = colour
    return m


def sea_monster(body, belly, tentacle_phase, flip):
    """A squid-like sea monster: a domed head with two eyes and a fringe of wavy tentacles."""
    img = np.zeros((SPRITE_H, SPRITE_W, 3), np.uint8)
    img[:] = KEY
    outline = (30, 10, 40)
    # tentacles: eight thick wavy strokes hanging from the head
    for i in range(8):
        x0 = 10 + i * 6.3
        for t in np.linspace(0, 1, 60):
            y = 28 + t * 26
            x = x0 + 3.2 * math.sin(t * 7.0 + tentacle_phase + i * 0.9)
            r = 3.2 * (1 - t) + 1.0
            disc(img, x, y, r + 1.0, r + 1.0, outline)
        for t in np.linspace(0, 1, 60):
            y = 28 + t * 26
            x = x0 + 3.2 * math.sin(t * 7.0 + tentacle_phase + i * 0.9)
            r = 3.2 * (1 - t) + 1.0
            disc(img, x, y, r, r, body if i % 2 else belly)
    # head with outline
    disc(img, 32, 20, 25, 19, outline)
    disc(img, 32, 20, 23, 17, body)
    disc(img, 32, 26, 16, 8, belly)
    # spots on the dome
    for sx, sy, sr in ((20, 10, 3), (42, 8, 2.5), (48, 17, 2), (27, 5, 2)):
        disc(img, sx, sy, sr, sr, belly)
    # eyes: white with red-ringed pupils, angry brows
    for ex in (23, 41):
        disc(img, ex, 18, 6, 6, outline)
        disc(img, ex, 18, 5, 5, (250, 250, 235))
        disc(img, ex + 1, 19, 3, 3, (200, 20, 20))
        disc(img, ex + 1, 19, 1.6, 1.6, (0, 0, 0))
    for k in range(6):
        img[10 + k // 3, 17 + k * 2: 19 + k * 2] = outline
        img[10 + k // 3, 45 - k * 2: 47 - k * 2] = outline
    # mouth with teeth
    img[28:31, 26:39] = outline
    for tx in range(27, 38, 3):
        img[28:30, tx] = (250, 250, 235)
    if flip:
        img = img[:, ::-1].copy()
    # the corners stay transparent
    for cy in (0, SPRITE_H - 1):
        for cx in (0, SPRITE_W - 1):
            img[cy, cx] = KEY
    return img


def sea_tile():
    """A tileable sea: mid-tone blues with crossing swell and small crests."""
    yy, xx = np.mgrid[0:TILE_H, 0:TILE_W].astype(np.float64)
    a = np.sin(2 * math.pi * (xx / TILE_W * 2 + yy / TILE_H * 1))
    b = np.sin(2 * math.pi * (xx / TILE_W * -3 + yy / TILE_H * 2) + 1.3)
    c = np.sin(2 * math.pi * (xx / TILE_W * 7 + yy / TILE_H * 5) + 0.4)
    v = 0.5 * a + 0.35 * b + 0.15 * c  # -1 .. 1
    r = 100 + 8 * v
    g = 124 + 14 * v
    bl = 148 + 10 * v
    crest = (c > 0.93) & (a > 0.2)
    r[crest] += 24
    g[crest] += 22
    bl[crest] += 10
    tile = np.stack([r, g, bl], axis=-1)
    return np.clip(np.round(tile), 96, 160).astype(np.uint8)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_out = os.path.join(here, "..", "..", "data", "海域")
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=default_out)
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    variants = [
        ("海妖1.png", (120, 40, 150), (200, 120, 210), 0.0, False),
        ("海妖2.png", (30, 130, 90), (150, 220, 150), 1.7, True),
        ("海妖3.png", (170, 60, 40), (240, 170, 110), 3.1, False),
    ]
    for name, body, belly, phase, flip in variants:
        write_png(os.path.join(args.out, name), sea_monster(body, belly, phase, flip))
    write_png(os.path.join(args.out, "海面.png"), sea_tile())


if __name__ == "__main__":
    main()
