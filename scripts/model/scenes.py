"""Scenes for the "海妖" detector: window-sized pictures composed from the stand-in's own sea
pictures (data/海域/), with their labelled boxes, and the network input Orlo's detector makes
of them. Shared by train.py (training scenes) and evaluate.py (held-out scenes); needs only
numpy.

A scene is a 1280 × 800 RGB picture (the stand-in's game window) and the boxes (x1, y1, x2, y2,
window pixels, (x2, y2) exclusive) of the monsters at least MIN_VISIBLE on screen, each box its
visible part. Monsters between IGNORE_VISIBLE and MIN_VISIBLE on screen are drawn but neither
labelled nor counted against a detector (see `ignored`).
"""
import math
import os
import struct
import zlib

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SEA = os.path.join(ROOT, "data", "海域")

WIN_W, WIN_H = 1280, 800  # the stand-in's game window
IMG = 640  # model input (square, as YOLOv5 exports)
SCALE = 0.5  # the window's letterbox scale into the input: every region is scaled by it
KEY = np.array([255, 0, 255], np.uint8)
MIN_VISIBLE = 0.4  # a sprite this much on screen is labelled, with its visible part as the box
IGNORE_VISIBLE = 0.15  # below this a sprite is a sliver nobody expects to be found
OUTLINE = (30, 10, 40)  # the sprites' outline colour
# How training scenes are drawn (train.py's options): the share of backgrounds with negatives
# pasted on, the IoU above which two overlapping monsters' labels are pulled apart (0: never),
# how an overlapping neighbour's spot is drawn, the share of monsters placed over one already
# there (IoU 0.1-0.7), the share of those overlapping it closely (IoU 0.45-0.7), and the share
# of monsters placed beside another that touch it (0-4 px apart instead of 0-32).
OPTIONS = {"negatives": 0.5, "separate": 0.4, "overlap_by_position": False, "edges": 0.15, "overlaps": 0.25,
           "close": 0, "touching": 0}
# The options of the training stages the shipped model went through (train.py --stage).
STAGES = {
    1: {"negatives": 0.35, "separate": 0, "overlap_by_position": True, "edges": 0},
    2: {"negatives": 0.5, "separate": 0.4, "overlap_by_position": False, "edges": 0},
    3: {"negatives": 0.5, "separate": 0.4, "overlap_by_position": False, "edges": 0.15},
    4: {"negatives": 0.5, "separate": 0.32, "overlap_by_position": False, "edges": 0.15, "overlaps": 0.35,
        "close": 0.6},
    5: {"negatives": 0.5, "separate": 0.32, "overlap_by_position": False, "edges": 0.15, "overlaps": 0.3,
        "close": 0.5, "touching": 0.5},
}
SPRITE_COLOURS = ((120, 40, 150), (200, 120, 210), (30, 130, 90), (150, 220, 150), (170, 60, 40),
                  (240, 170, 110), (250, 250, 235), (200, 20, 20))


# ---------------------------------------------------------------- pictures
def read_png(path):
    """Our own PNG files: 8-bit RGB, no interlace (any row filter)."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, w, h = 8, b"", 0, 0
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        tag = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + n]
        if tag == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour == 2, path
        elif tag == b"IDAT":
            idat += body
        pos += 12 + n
    raw = np.frombuffer(zlib.decompress(idat), np.uint8).reshape(h, 1 + w * 3)
    out = np.zeros((h, w * 3), np.int32)
    prev = np.zeros(w * 3, np.int32)
    for y in range(h):
        f, row = raw[y, 0], raw[y, 1:].astype(np.int32)
        cur = np.zeros(w * 3, np.int32)
        for x in range(w * 3):
            a = cur[x - 3] if x >= 3 else 0
            b = prev[x]
            c = prev[x - 3] if x >= 3 else 0
            if f == 0:
                p = 0
            elif f == 1:
                p = a
            elif f == 2:
                p = b
            elif f == 3:
                p = (a + b) // 2
            else:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                p = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            cur[x] = (row[x] + p) & 255
        out[y] = cur
        prev = cur
    return out.reshape(h, w, 3).astype(np.uint8)


def load_pictures():
    sprites = [read_png(os.path.join(SEA, f"海妖{i}.png")) for i in (1, 2, 3)]
    tile = read_png(os.path.join(SEA, "海面.png"))
    return sprites, tile


def write_bmp(path, rgb):
    """24-bit bottom-up BMP (what orlo-tool detect reads)."""
    h, w, _ = rgb.shape
    row = (w * 3 + 3) & ~3
    body = bytearray()
    for y in range(h - 1, -1, -1):
        line = rgb[y, :, ::-1].tobytes()
        body += line + b"\0" * (row - len(line))
    head = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(head + info + body)


# ---------------------------------------------------------------- backgrounds
def resize_nn(img, s):
    h, w = img.shape[:2]
    nh, nw = max(1, round(h * s)), max(1, round(w * s))
    ys = np.minimum((np.arange(nh) + 0.5) / s, h - 1e-3).astype(int)
    xs = np.minimum((np.arange(nw) + 0.5) / s, w - 1e-3).astype(int)
    return img[ys][:, xs]


def sea(rng, tile, aligned=False):
    """The sea as the stand-in tiles it (aligned at the window's corner), or shifted."""
    ox = 0 if aligned or rng.random() < 0.4 else rng.integers(tile.shape[1])
    oy = 0 if aligned or rng.random() < 0.4 else rng.integers(tile.shape[0])
    big = np.tile(tile, (WIN_H // tile.shape[0] + 2, WIN_W // tile.shape[1] + 2, 1))
    return big[oy:oy + WIN_H, ox:ox + WIN_W].copy()


def plain(rng, colour=None):
    """A plain frame: a loading screen, a fade to white or black, an empty panel."""
    img = np.empty((WIN_H, WIN_W, 3), np.uint8)
    if colour is None:
        r = rng.random()
        colour = (255,) * 3 if r < 0.3 else (0,) * 3 if r < 0.55 else \
            (int(rng.integers(0, 256)),) * 3 if r < 0.7 else tuple(int(v) for v in rng.integers(0, 256, 3))
    img[:] = colour
    return img


def gradient(rng):
    """Two colours blended across the frame (linear at any angle, or radial)."""
    c0 = rng.integers(0, 256, 3).astype(np.float32)
    c1 = rng.integers(0, 256, 3).astype(np.float32)
    if rng.random() < 0.3:
        c0[:] = 255 if rng.random() < 0.5 else 0
    yy, xx = np.mgrid[0:WIN_H, 0:WIN_W].astype(np.float32)
    if rng.random() < 0.25:
        cx, cy = rng.uniform(0, WIN_W), rng.uniform(0, WIN_H)
        t = np.hypot(xx - cx, yy - cy)
    else:
        a = rng.uniform(0, 2 * math.pi)
        t = xx * math.cos(a) + yy * math.sin(a)
    t = (t - t.min()) / max(float(t.max() - t.min()), 1e-6)
    return np.round(c0 + t[..., None] * (c1 - c0)).astype(np.uint8)


def placeholder(rng, k=1):
    """A picture the stand-in draws for one it has no file for: 24 × 16 pixels of the eight
    colours with channels 0 / 255, enlarged k times."""
    img = (rng.integers(0, 2, size=(16, 24, 3)) * 255).astype(np.uint8)
    return resize_nn(img, k) if k != 1 else img


def blob(rng):
    """A plain shape about a sprite's size: a filled ellipse or rectangle, sometimes outlined."""
    w, h = int(rng.integers(16, 140)), int(rng.integers(16, 120))
    img = np.empty((h, w, 3), np.uint8)
    img[:] = KEY
    fill = SPRITE_COLOURS[rng.integers(len(SPRITE_COLOURS))] if rng.random() < 0.5 else \
        tuple(int(v) for v in rng.integers(0, 256, 3))
    yy, xx = np.mgrid[0:h, 0:w]
    if rng.random() < 0.6:
        d = ((xx + 0.5 - w / 2) / (w / 2)) ** 2 + ((yy + 0.5 - h / 2) / (h / 2)) ** 2
        outer, inner = d <= 1.0, d <= (1 - 4 / min(w, h)) ** 2
    else:
        outer = np.ones((h, w), bool)
        inner = (xx >= 2) & (xx < w - 2) & (yy >= 2) & (yy < h - 2)
    outlined = rng.random() < 0.5
    img[outer] = OUTLINE if outlined else fill
    img[inner] = fill
    return img


def paste(img, pic, x, y, keyed=True):
    h, w = pic.shape[:2]
    x1, y1, x2, y2 = max(x, 0), max(y, 0), min(x + w, img.shape[1]), min(y + h, img.shape[0])
    if x1 >= x2 or y1 >= y2:
        return
    src = pic[y1 - y:y2 - y, x1 - x:x2 - x]
    dst = img[y1:y2, x1:x2]
    if keyed:
        mask = np.any(src != KEY, axis=-1)
        dst[mask] = src[mask]
    else:
        dst[:] = src


def clutter(rng, img):
    """Mid-tone panels, placeholder pictures and glyph-like marks, as the client's other screens
    show."""
    for _ in range(rng.integers(0, 7)):
        x, y = rng.integers(0, WIN_W - 20), rng.integers(0, WIN_H - 20)
        w, h = rng.integers(20, 400), rng.integers(20, 300)
        img[y:y + h, x:x + w] = rng.integers(96, 161, size=3)
    for _ in range(rng.integers(0, 12)):
        paste(img, placeholder(rng), rng.integers(0, WIN_W - 24), rng.integers(0, WIN_H - 16), False)
    for _ in range(rng.integers(0, 8)):
        n = rng.integers(1, 6)
        x, y = rng.integers(0, WIN_W - 11 * n), rng.integers(0, WIN_H - 12)
        mask = rng.random((12, 11 * n)) < 0.5
        patch = img[y:y + 12, x:x + 11 * n]
        patch[mask] = rng.integers(0, 256, size=3)


def negatives(rng, img, n=None):
    """Things that are no monster, at a monster's size: enlarged placeholder pictures and plain
    shapes. Their boxes (for evaluation)."""
    boxes = []
    for _ in range(rng.integers(1, 7) if n is None else n):
        pic = placeholder(rng, int(rng.integers(1, 5))) if rng.random() < 0.55 else blob(rng)
        h, w = pic.shape[:2]
        x, y = int(rng.integers(-w // 4, WIN_W - w + w // 4)), int(rng.integers(-h // 4, WIN_H - h + h // 4))
        paste(img, pic, x, y, keyed=True)
        boxes.append((x, y, x + w, y + h))
    return boxes


def background(rng, tile):
    r = rng.random()
    if r < 0.55:
        img = sea(rng, tile).astype(np.int16)
        if rng.random() < 0.5:
            img += rng.integers(-8, 9, size=3).astype(np.int16)
        img = np.clip(img, 0, 255).astype(np.uint8)
        busy = rng.random() < 0.3
    elif r < 0.67:
        img = plain(rng, tuple(int(v) for v in rng.integers(96, 161, size=3)))
        busy = True
    elif r < 0.85:
        img = plain(rng)
        busy = rng.random() < 0.3
    else:
        img = gradient(rng)
        busy = rng.random() < 0.3
    if rng.random() < 0.2:
        img = np.clip(img.astype(np.int16) + rng.integers(-3, 4, size=img.shape), 0, 255).astype(np.uint8)
    if busy:
        clutter(rng, img)
    if rng.random() < OPTIONS["negatives"]:
        negatives(rng, img)
    return img, r >= 0.67


class Backgrounds:
    """A pool of backgrounds, one of them renewed per call (making one costs more than a step)."""

    def __init__(self, rng, tile, n=64):
        self.tile = tile
        self.pool = [background(rng, tile) for _ in range(n)]

    def __call__(self, rng, tile):
        if rng.random() < 0.15:
            self.pool[rng.integers(len(self.pool))] = background(rng, tile)
        img, bare = self.pool[rng.integers(len(self.pool))]
        return img.copy(), bare


# ---------------------------------------------------------------- monsters
def iou(a, b):
    ix = max(0, min(a[2], b[2]) - max(a[0], b[0]))
    iy = max(0, min(a[3], b[3]) - max(a[1], b[1]))
    inter = ix * iy
    union = (a[2] - a[0]) * (a[3] - a[1]) + (b[2] - b[0]) * (b[3] - b[1]) - inter
    return inter / union if union > 0 else 0.0


def visible(x, y, w, h):
    return (max(0, min(x + w, WIN_W) - max(x, 0)) * max(0, min(y + h, WIN_H) - max(y, 0))) / (w * h)


def beside(rng, box, w, h, gap=None):
    """Top-left of a w × h sprite `gap` pixels from `box` (0..32 when not given), left, right,
    above or below it, shifted along that side."""
    bx1, by1, bx2, by2 = box
    gap = int(rng.integers(0, 33)) if gap is None else gap
    side = rng.integers(4)
    if side < 2:
        x = bx2 + gap if side == 0 else bx1 - w - gap
        y = by1 + int(rng.integers(-h // 2, h // 2 + 1))
    else:
        y = by2 + gap if side == 2 else by1 - h - gap
        x = bx1 + int(rng.integers(-w // 2, w // 2 + 1))
    return x, y


def overlapping(rng, box, w, h, lo, hi):
    """Top-left of a w × h sprite whose box overlaps `box` (of the same size) by an IoU in
    [lo, hi], shifted towards any side, or None."""
    bx1, by1 = box[0], box[1]
    if OPTIONS["overlap_by_position"]:  # a random position kept when it overlaps enough (low IoUs favoured)
        for _ in range(200):
            x = bx1 + int(rng.integers(-w + 1, w))
            y = by1 + int(rng.integers(-h + 1, h))
            if lo <= iou((x, y, x + w, y + h), box) <= hi:
                return x, y
        return None
    for _ in range(50):
        u = rng.uniform(lo, hi)
        inter = 2 * w * h * u / (1 + u)
        dy = rng.uniform(0, h - inter / w)
        dx = w - inter / (h - dy)
        if rng.random() < 0.5:
            dx, dy = dy * w / h, dx * h / w  # the larger shift vertical instead
        x = bx1 + int(round(dx)) * (1 if rng.random() < 0.5 else -1)
        y = by1 + int(round(dy)) * (1 if rng.random() < 0.5 else -1)
        if lo <= iou((x, y, x + w, y + h), box) <= hi:
            return x, y
    return None


def place(rng, w, h, boxes):
    """Top-left of a sprite: mostly on screen, sometimes over an edge (never a sliver), often
    right beside one already placed (0–32 px apart) or overlapping it."""
    for _ in range(50):
        if rng.random() < OPTIONS["edges"]:  # cut by one of the window's edges, 35–95 % on screen
            keep = rng.uniform(0.35, 0.95)
            side = rng.integers(4)
            x, y = int(rng.integers(0, WIN_W - w + 1)), int(rng.integers(0, WIN_H - h + 1))
            if side == 0:
                x = -int(round(w * (1 - keep)))
            elif side == 1:
                x = WIN_W - int(round(w * keep))
            elif side == 2:
                y = -int(round(h * (1 - keep)))
            else:
                y = WIN_H - int(round(h * keep))
            vis = visible(x, y, w, h)
            if IGNORE_VISIBLE < vis < MIN_VISIBLE:
                continue
            if all(iou((x, y, x + w, y + h), b) <= 0.7 for b in boxes):
                return x, y
            continue
        r = rng.random()
        if boxes and r < 0.3:
            gap = int(rng.integers(0, 5)) if OPTIONS["touching"] and rng.random() < OPTIONS["touching"] else None
            x, y = beside(rng, boxes[rng.integers(len(boxes))], w, h, gap)
        elif boxes and r < 0.3 + OPTIONS["overlaps"]:
            lo = 0.45 if OPTIONS["close"] and rng.random() < OPTIONS["close"] else 0.1
            p = overlapping(rng, boxes[rng.integers(len(boxes))], w, h, lo, 0.7)
            if p is None:
                continue
            x, y = p
        elif r < 0.45 + OPTIONS["overlaps"]:
            x = int(rng.integers(-w // 2, WIN_W - w // 2))
            y = int(rng.integers(-h // 2, WIN_H - h // 2))
        else:
            x = int(rng.integers(0, WIN_W - w + 1))
            y = int(rng.integers(0, WIN_H - h + 1))
        vis = visible(x, y, w, h)
        if IGNORE_VISIBLE < vis < MIN_VISIBLE:
            continue
        box = (x, y, x + w, y + h)
        if all(iou(box, b) <= 0.7 for b in boxes):
            return x, y
    return None


def clipped(box):
    x1, y1, x2, y2 = box
    return max(x1, 0), max(y1, 0), min(x2, WIN_W), min(y2, WIN_H)


def draw(img, sprite, x, y, drawn, labels, ignored):
    """Draws a sprite at (x, y) and files its box."""
    h, w = sprite.shape[:2]
    paste(img, sprite, x, y)
    box = (x, y, x + w, y + h)
    drawn.append(box)
    vis = visible(x, y, w, h)
    if vis >= MIN_VISIBLE:
        labels.append(clipped(box))
    elif vis > 0:
        ignored.append(clipped(box))


def pulled_apart(a, b, limit):
    """Two overlapping boxes, each shrunk on the side that faces the other until their IoU is at
    most `limit` (at most a third of a side): the boxes a detector can give for both and keep
    both through suppression at a threshold above `limit`."""
    a, b = list(a), list(b)
    ax, ay = (a[0] + a[2]) / 2, (a[1] + a[3]) / 2
    bx, by = (b[0] + b[2]) / 2, (b[1] + b[3]) / 2
    w, h = min(a[2] - a[0], b[2] - b[0]), min(a[3] - a[1], b[3] - b[1])
    horizontal = abs(bx - ax) / w >= abs(by - ay) / h
    for _ in range(int((w if horizontal else h) / 3)):
        if iou(a, b) <= limit:
            break
        if horizontal:
            lo, hi = (a, b) if ax <= bx else (b, a)
            lo[2] -= 1
            hi[0] += 1
        else:
            lo, hi = (a, b) if ay <= by else (b, a)
            lo[3] -= 1
            hi[1] += 1
    return tuple(a), tuple(b)


def scene(rng, sprites, tile, backgrounds=None):
    """A varied training scene: a picture and its labelled boxes."""
    img, bare = backgrounds(rng, tile) if backgrounds else background(rng, tile)
    drawn, labels, ignored = [], [], []
    empty = rng.random() < (0.5 if bare else 0.1)
    for _ in range(0 if empty else rng.integers(1, 15)):
        s = sprites[rng.integers(len(sprites))]
        if rng.random() < 0.3:
            s = s[:, ::-1]
        if rng.random() < 0.5:
            s = resize_nn(s, rng.uniform(0.75, 1.3))
        p = place(rng, s.shape[1], s.shape[0], drawn)
        if p is not None:
            draw(img, s, p[0], p[1], drawn, labels, ignored)
    separate = OPTIONS["separate"]
    for i in range(len(labels)):
        for j in range(i + 1, len(labels)):
            if separate and iou(labels[i], labels[j]) > separate:
                labels[i], labels[j] = pulled_apart(labels[i], labels[j], separate)
    return img, labels


# ---------------------------------------------------------------- the network input
def halve(img):
    a = img.astype(np.uint16)
    return ((a[0::2, 0::2] + a[0::2, 1::2] + a[1::2, 0::2] + a[1::2, 1::2] + 2) // 4).astype(np.uint8)


def region_input(img, boxes, rx, ry, rw, rh):
    """The region (rx, ry, rw × rh of the window; even numbers) as Orlo's detector feeds it to
    the network: at the window's own scale, centred on grey 114. The boxes in input pixels,
    clipped to the region, those under MIN_VISIBLE of their own size left out."""
    small = halve(img[ry:ry + rh, rx:rx + rw])
    sh, sw = small.shape[:2]
    out = np.full((IMG, IMG, 3), 114, np.uint8)
    dx, dy = (IMG - sw) // 2, (IMG - sh) // 2
    out[dy:dy + sh, dx:dx + sw] = small
    kept = []
    for x1, y1, x2, y2 in boxes:
        cx1, cy1, cx2, cy2 = max(x1, rx), max(y1, ry), min(x2, rx + rw), min(y2, ry + rh)
        if cx2 <= cx1 or cy2 <= cy1:
            continue
        if (cx2 - cx1) * (cy2 - cy1) < MIN_VISIBLE * (x2 - x1) * (y2 - y1):
            continue
        kept.append(((cx1 - rx) * SCALE + dx, (cy1 - ry) * SCALE + dy, (cx2 - rx) * SCALE + dx,
                     (cy2 - ry) * SCALE + dy))
    return out, kept


def letterbox(img, boxes):
    """The whole window → 640 × 640 model input (halved, grey bars above and below)."""
    return region_input(img, boxes, 0, 0, WIN_W, WIN_H)
