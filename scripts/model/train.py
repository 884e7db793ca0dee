#!/usr/bin/env python3
"""Makes the "海妖" detector: a small YOLOv5-style network, trained on scenes composed from
the stand-in's own sea pictures (data/海域/), exported as a YOLOv5 v7.0-layout ONNX file.

    python3 scripts/model/train.py [--minutes 15] [--out data/AI测试/yolov5s_best.dmx]

Needs python3-torch, python3-onnx and python3-numpy (Debian packages; only for making the
model: building and testing Orlo never run Python). CPU only, one thread.

The exported network takes "images" [1, 3, 640, 640] (RGB, 0..1, letterboxed with grey 114)
and gives "output0" [1, 25200, 6]: per candidate box the centre x, centre y, width and height
in input pixels, the objectness and the score of the one class "海妖", all after the
sigmoid, exactly as a YOLOv5 v7.0 export lays them out. The metadata carries
stride 32 and names {0: '海妖'} as YOLOv5 writes them.
"""
import argparse
import math
import os
import struct
import time
import zlib

import numpy as np
import torch
import torch.nn as nn
import torch.nn.functional as F

torch.set_num_threads(1)
torch.set_num_interop_threads(1)

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SEA = os.path.join(ROOT, "data", "海域")

WIN_W, WIN_H = 1280, 800  # the stand-in's game window
IMG = 640  # model input (square, as YOLOv5 exports)
CROP = 256  # training crops of the letterboxed input (--crop)
STRIDES = (8, 16, 32)
ANCHORS = ((10, 13, 16, 30, 33, 23), (30, 61, 62, 45, 59, 119), (116, 90, 156, 198, 373, 326))
NAMES = ["海妖"]
KEY = np.array([255, 0, 255], np.uint8)
MIN_VISIBLE = 0.4  # a sprite this much on screen is labelled, with its visible part as the box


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


# ---------------------------------------------------------------- scenes
def resize_nn(img, s):
    h, w = img.shape[:2]
    nh, nw = max(1, round(h * s)), max(1, round(w * s))
    ys = np.minimum((np.arange(nh) + 0.5) / s, h - 1e-3).astype(int)
    xs = np.minimum((np.arange(nw) + 0.5) / s, w - 1e-3).astype(int)
    return img[ys][:, xs]


def background(rng, tile):
    if rng.random() < 0.7:
        ox = 0 if rng.random() < 0.4 else rng.integers(tile.shape[1])
        oy = 0 if rng.random() < 0.4 else rng.integers(tile.shape[0])
        big = np.tile(tile, (WIN_H // tile.shape[0] + 2, WIN_W // tile.shape[1] + 2, 1))
        img = big[oy:oy + WIN_H, ox:ox + WIN_W].astype(np.int16)
        if rng.random() < 0.5:
            img += rng.integers(-8, 9, size=3).astype(np.int16)
        img = np.clip(img, 0, 255).astype(np.uint8)
        clutter = rng.random() < 0.3
    else:
        img = np.empty((WIN_H, WIN_W, 3), np.uint8)
        img[:] = rng.integers(96, 161, size=3)
        clutter = True
    if clutter:
        # mid-tone panels, placeholder-like pictures (channels 0/255) and glyph-like marks
        for _ in range(rng.integers(0, 7)):
            x, y = rng.integers(0, WIN_W - 20), rng.integers(0, WIN_H - 20)
            w, h = rng.integers(20, 400), rng.integers(20, 300)
            img[y:y + h, x:x + w] = rng.integers(96, 161, size=3)
        for _ in range(rng.integers(0, 12)):
            x, y = rng.integers(0, WIN_W - 24), rng.integers(0, WIN_H - 16)
            img[y:y + 16, x:x + 24] = rng.integers(0, 2, size=(16, 24, 3)) * 255
        for _ in range(rng.integers(0, 8)):
            n = rng.integers(1, 6)
            x, y = rng.integers(0, WIN_W - 11 * n), rng.integers(0, WIN_H - 12)
            mask = rng.random((12, 11 * n)) < 0.5
            patch = img[y:y + 12, x:x + 11 * n]
            patch[mask] = rng.integers(0, 256, size=3)
    return img


def place(rng, sprite, boxes):
    """Top-left of a sprite: mostly on screen, sometimes over an edge (never a sliver), and
    sometimes right beside one already placed (touching or overlapping it a little)."""
    h, w = sprite.shape[:2]
    for _ in range(50):
        if boxes and rng.random() < 0.35:  # beside another
            bx1, by1, bx2, by2 = boxes[rng.integers(len(boxes))]
            side = 1 if rng.random() < 0.5 else -1
            gap = rng.integers(-w // 3, w // 4)
            x = bx2 + gap if side > 0 else bx1 - w - gap
            y = by1 + rng.integers(-h // 3, h // 3 + 1)
            if rng.random() < 0.3:  # above or below instead
                x, y = bx1 + rng.integers(-w // 3, w // 3 + 1), (by2 + gap if side > 0 else by1 - h - gap)
        elif rng.random() < 0.25:  # over an edge
            x = rng.integers(-w // 2, WIN_W - w // 2)
            y = rng.integers(-h // 2, WIN_H - h // 2)
        else:
            x = rng.integers(0, WIN_W - w + 1)
            y = rng.integers(0, WIN_H - h + 1)
        vis = (min(x + w, WIN_W) - max(x, 0)) * (min(y + h, WIN_H) - max(y, 0)) / (w * h)
        if 0.15 < vis < MIN_VISIBLE:
            continue
        box = (x, y, x + w, y + h)
        if all(iou(box, b) < 0.3 for b in boxes):
            return x, y, vis
    return None


def iou(a, b):
    ix = max(0, min(a[2], b[2]) - max(a[0], b[0]))
    iy = max(0, min(a[3], b[3]) - max(a[1], b[1]))
    inter = ix * iy
    union = (a[2] - a[0]) * (a[3] - a[1]) + (b[2] - b[0]) * (b[3] - b[1]) - inter
    return inter / union if union > 0 else 0.0


def blit_keyed(img, sprite, x, y):
    h, w = sprite.shape[:2]
    x1, y1, x2, y2 = max(x, 0), max(y, 0), min(x + w, WIN_W), min(y + h, WIN_H)
    if x1 >= x2 or y1 >= y2:
        return
    src = sprite[y1 - y:y2 - y, x1 - x:x2 - x]
    mask = np.any(src != KEY, axis=-1)
    dst = img[y1:y2, x1:x2]
    dst[mask] = src[mask]


class Backgrounds:
    """A pool of backgrounds, one of them renewed per call (making one costs more than a step)."""

    def __init__(self, rng, tile, n=48):
        self.rng, self.tile = rng, tile
        self.pool = [background(rng, tile) for _ in range(n)]

    def __call__(self, rng, tile):
        if rng.random() < 0.125:
            self.pool[rng.integers(len(self.pool))] = background(rng, tile)
        return self.pool[rng.integers(len(self.pool))].copy()


def scene(rng, sprites, tile, standin_like=False, backgrounds=background):
    """A window-sized picture and its labelled boxes (x1, y1, x2, y2 in window pixels)."""
    img = backgrounds(rng, tile)
    drawn, labels = [], []
    for _ in range(rng.integers(0, 9) if rng.random() < 0.9 else 0):
        s = sprites[rng.integers(len(sprites))]
        if not standin_like:
            if rng.random() < 0.3:
                s = s[:, ::-1]
            if rng.random() < 0.5:
                s = resize_nn(s, rng.uniform(0.75, 1.3))
        p = place(rng, s, drawn)
        if p is None:
            continue
        x, y, vis = p
        blit_keyed(img, s, x, y)
        h, w = s.shape[:2]
        drawn.append((x, y, x + w, y + h))
        if vis >= MIN_VISIBLE:
            labels.append((max(x, 0), max(y, 0), min(x + w, WIN_W), min(y + h, WIN_H)))
    return img, labels


def letterbox(img, boxes):
    """Window picture → 640 × 640 model input as Orlo's detector makes it (halved, grey bars)."""
    h, w = img.shape[:2]
    r = min(IMG / w, IMG / h)
    nw, nh = round(w * r), round(h * r)
    assert (nw, nh) == (w // 2, h // 2)
    a = img.astype(np.uint16)
    small = ((a[0::2, 0::2] + a[0::2, 1::2] + a[1::2, 0::2] + a[1::2, 1::2] + 2) // 4).astype(np.uint8)
    out = np.full((IMG, IMG, 3), 114, np.uint8)
    dx, dy = (IMG - nw) // 2, (IMG - nh) // 2
    out[dy:dy + nh, dx:dx + nw] = small
    b = [((x1 * r + dx), (y1 * r + dy), (x2 * r + dx), (y2 * r + dy)) for x1, y1, x2, y2 in boxes]
    return out, b


def crop(rng, img, boxes):
    x0, y0 = rng.integers(0, IMG - CROP + 1), rng.integers(0, IMG - CROP + 1)
    out = img[y0:y0 + CROP, x0:x0 + CROP]
    kept = []
    for x1, y1, x2, y2 in boxes:
        cx1, cy1 = max(x1 - x0, 0), max(y1 - y0, 0)
        cx2, cy2 = min(x2 - x0, CROP), min(y2 - y0, CROP)
        if cx2 <= cx1 or cy2 <= cy1:
            continue
        if (cx2 - cx1) * (cy2 - cy1) >= MIN_VISIBLE * (x2 - x1) * (y2 - y1):
            kept.append((cx1, cy1, cx2, cy2))
    return out, kept


def batch(rng, sprites, tile, n, backgrounds=background):
    imgs, targets = [], []
    for i in range(n):
        img, boxes = scene(rng, sprites, tile, backgrounds=backgrounds)
        img, boxes = letterbox(img, boxes)
        img, boxes = crop(rng, img, boxes)
        imgs.append(img)
        for x1, y1, x2, y2 in boxes:
            targets.append((i, 0, (x1 + x2) / 2, (y1 + y2) / 2, x2 - x1, y2 - y1))
    x = torch.from_numpy(np.stack(imgs)).permute(0, 3, 1, 2).float() / 255.0
    t = torch.tensor(targets, dtype=torch.float32).reshape(-1, 6)
    return x, t


# ---------------------------------------------------------------- network
class Conv(nn.Module):
    def __init__(self, c1, c2, k=1, s=1, p=None):
        super().__init__()
        self.conv = nn.Conv2d(c1, c2, k, s, k // 2 if p is None else p, bias=False)
        self.bn = nn.BatchNorm2d(c2)
        self.act = nn.SiLU()

    def forward(self, x):
        return self.act(self.bn(self.conv(x)))


class Bottleneck(nn.Module):
    def __init__(self, c, shortcut=True):
        super().__init__()
        self.cv1, self.cv2, self.add = Conv(c, c, 1), Conv(c, c, 3), shortcut

    def forward(self, x):
        y = self.cv2(self.cv1(x))
        return x + y if self.add else y


class C3(nn.Module):
    def __init__(self, c1, c2, shortcut=True):
        super().__init__()
        c = c2 // 2
        self.cv1, self.cv2, self.cv3 = Conv(c1, c, 1), Conv(c1, c, 1), Conv(2 * c, c2, 1)
        self.m = Bottleneck(c, shortcut)

    def forward(self, x):
        return self.cv3(torch.cat((self.m(self.cv1(x)), self.cv2(x)), 1))


class SPPF(nn.Module):
    def __init__(self, c1, c2, k=5):
        super().__init__()
        c = c1 // 2
        self.cv1, self.cv2 = Conv(c1, c, 1), Conv(c * 4, c2, 1)
        self.m = nn.MaxPool2d(k, 1, k // 2)

    def forward(self, x):
        x = self.cv1(x)
        y1 = self.m(x)
        y2 = self.m(y1)
        return self.cv2(torch.cat((x, y1, y2, self.m(y2)), 1))


class Detect(nn.Module):
    def __init__(self, nc, chs):
        super().__init__()
        self.nc, self.no, self.na = nc, nc + 5, len(ANCHORS[0]) // 2
        self.register_buffer("anchors", torch.tensor(ANCHORS, dtype=torch.float32).view(3, -1, 2))
        self.m = nn.ModuleList(nn.Conv2d(c, self.no * self.na, 1) for c in chs)
        for mi, s in zip(self.m, STRIDES):  # YOLOv5's prior: few objects, confident class
            b = mi.bias.view(self.na, -1)
            b.data[:, 4] += math.log(8 / (640 / s) ** 2)
            b.data[:, 5:] += math.log(0.6 / (nc - 0.99))
        self.export = False
        self.grids = []

    def prepare_export(self, size):
        """The cell grids and anchor sizes of a size x size input as constants of the full
        [1, anchors, ny, nx, 2] shape, as YOLOv5's export carries them (OpenCV's importer
        needs same-shaped operands)."""
        self.grids = []
        for i, s in enumerate(STRIDES):
            ny = nx = size // s
            yv, xv = torch.meshgrid(torch.arange(ny, dtype=torch.float32),
                                    torch.arange(nx, dtype=torch.float32), indexing="ij")
            grid = torch.stack((xv, yv), 2).expand(1, self.na, ny, nx, 2) - 0.5
            agrid = self.anchors[i].view(1, self.na, 1, 1, 2).expand(1, self.na, ny, nx, 2)
            self.grids.append((grid.clone().detach(), agrid.clone().detach()))

    def forward(self, xs):
        out, z = [], []
        for i, x in enumerate(xs):
            x = self.m[i](x)
            bs, _, ny, nx = x.shape
            x = x.view(bs, self.na, self.no, ny, nx).permute(0, 1, 3, 4, 2).contiguous()
            if not self.export:
                out.append(x)
                continue
            grid, agrid = self.grids[i]
            xy, wh, conf = x.sigmoid().split((2, 2, self.nc + 1), 4)
            xy = (xy * 2 + grid) * STRIDES[i]
            wh = (wh * 2) ** 2 * agrid
            z.append(torch.cat((xy, wh, conf), 4).view(bs, self.na * nx * ny, self.no))
        return torch.cat(z, 1) if self.export else out


class Net(nn.Module):
    def __init__(self, nc=1):
        super().__init__()
        self.b0 = Conv(3, 16, 6, 2, 2)
        self.b1 = Conv(16, 32, 3, 2)
        self.b2 = C3(32, 32)
        self.b3 = Conv(32, 64, 3, 2)
        self.b4 = C3(64, 64)  # P3
        self.b5 = Conv(64, 96, 3, 2)
        self.b6 = C3(96, 96)  # P4
        self.b7 = Conv(96, 128, 3, 2)
        self.b8 = C3(128, 128)
        self.b9 = SPPF(128, 128)  # P5
        self.h10 = Conv(128, 96, 1)
        self.h13 = C3(192, 96, False)
        self.h14 = Conv(96, 64, 1)
        self.h17 = C3(128, 64, False)
        self.h18 = Conv(64, 64, 3, 2)
        self.h20 = C3(128, 96, False)
        self.h21 = Conv(96, 96, 3, 2)
        self.h23 = C3(192, 128, False)
        self.up = nn.Upsample(scale_factor=2, mode="nearest")
        self.detect = Detect(nc, (64, 96, 128))

    def forward(self, x):
        p3 = self.b4(self.b3(self.b2(self.b1(self.b0(x)))))
        p4 = self.b6(self.b5(p3))
        p5 = self.b9(self.b8(self.b7(p4)))
        h10 = self.h10(p5)
        h13 = self.h13(torch.cat((self.up(h10), p4), 1))
        h14 = self.h14(h13)
        o3 = self.h17(torch.cat((self.up(h14), p3), 1))
        o4 = self.h20(torch.cat((self.h18(o3), h14), 1))
        o5 = self.h23(torch.cat((self.h21(o4), h10), 1))
        return self.detect([o3, o4, o5])


# ---------------------------------------------------------------- loss (YOLOv5's, one class)
def box_ciou(b1, b2, eps=1e-7):
    (x1, y1, w1, h1), (x2, y2, w2, h2) = b1.unbind(-1), b2.unbind(-1)
    b1x1, b1x2, b1y1, b1y2 = x1 - w1 / 2, x1 + w1 / 2, y1 - h1 / 2, y1 + h1 / 2
    b2x1, b2x2, b2y1, b2y2 = x2 - w2 / 2, x2 + w2 / 2, y2 - h2 / 2, y2 + h2 / 2
    inter = (torch.min(b1x2, b2x2) - torch.max(b1x1, b2x1)).clamp(0) * \
            (torch.min(b1y2, b2y2) - torch.max(b1y1, b2y1)).clamp(0)
    union = w1 * h1 + w2 * h2 - inter + eps
    iou = inter / union
    cw = torch.max(b1x2, b2x2) - torch.min(b1x1, b2x1)
    ch = torch.max(b1y2, b2y2) - torch.min(b1y1, b2y1)
    c2 = cw ** 2 + ch ** 2 + eps
    rho2 = ((x2 - x1) ** 2 + (y2 - y1) ** 2)
    v = (4 / math.pi ** 2) * (torch.atan(w2 / (h2 + eps)) - torch.atan(w1 / (h1 + eps))) ** 2
    with torch.no_grad():
        alpha = v / (v - iou + (1 + eps))
    return iou - (rho2 / c2 + v * alpha)


def compute_loss(preds, targets, anchors, gr=0.5):
    bce = nn.BCEWithLogitsLoss()
    lbox = lobj = lcls = torch.zeros(())
    balance = (4.0, 1.0, 0.4)
    off = torch.tensor([[0, 0], [1, 0], [0, 1], [-1, 0], [0, -1]], dtype=torch.float32) * 0.5
    for i, p in enumerate(preds):
        bs, na, ny, nx, _ = p.shape
        tobj = torch.zeros(p.shape[:4])
        anch = anchors[i] / STRIDES[i]
        nt = targets.shape[0]
        if nt:
            t = targets.clone()
            t[:, 2:6] /= STRIDES[i]
            t = t.unsqueeze(0).repeat(na, 1, 1)  # na, nt, 6
            ai = torch.arange(na).view(na, 1).repeat(1, nt)
            r = t[..., 4:6] / anch[:, None]
            j = torch.max(r, 1 / r).max(2)[0] < 4.0
            t, ai = t[j], ai[j]
            gxy = t[:, 2:4]
            gxi = torch.tensor([nx, ny], dtype=torch.float32) - gxy
            jj, kk = ((gxy % 1 < 0.5) & (gxy > 1)).T
            ll, mm = ((gxi % 1 < 0.5) & (gxi > 1)).T
            sel = torch.stack((torch.ones_like(jj), jj, kk, ll, mm))
            t = t.repeat((5, 1, 1))[sel]
            ai = ai.repeat((5, 1))[sel]
            offsets = (torch.zeros_like(gxy)[None] + off[:, None])[sel]
            b = t[:, 0].long()
            gij = (t[:, 2:4] - offsets).long()
            gi, gj = gij[:, 0].clamp_(0, nx - 1), gij[:, 1].clamp_(0, ny - 1)
            ps = p[b, ai, gj, gi]
            pxy = ps[:, :2].sigmoid() * 2 - 0.5
            pwh = (ps[:, 2:4].sigmoid() * 2) ** 2 * anch[ai]
            tbox = torch.cat((t[:, 2:4] - torch.stack((gi, gj), 1), t[:, 4:6]), 1)
            ciou = box_ciou(torch.cat((pxy, pwh), 1), tbox)
            lbox = lbox + (1.0 - ciou).mean()
            tobj[b, ai, gj, gi] = (1.0 - gr) + gr * ciou.detach().clamp(0).to(tobj.dtype)
            lcls = lcls + bce(ps[:, 5:], torch.ones_like(ps[:, 5:]))
        lobj = lobj + bce(p[..., 4], tobj) * balance[i]
    bs = preds[0].shape[0]
    return (0.05 * lbox + 1.0 * lobj * (CROP / 640) ** 2 * 3 + 0.05 * lcls) * bs


# ---------------------------------------------------------------- evaluation
def nms(boxes, scores, thr):
    order = np.argsort(-scores)
    keep = []
    while order.size:
        i = order[0]
        keep.append(i)
        rest = order[1:]
        xx1 = np.maximum(boxes[i, 0], boxes[rest, 0])
        yy1 = np.maximum(boxes[i, 1], boxes[rest, 1])
        xx2 = np.minimum(boxes[i, 2], boxes[rest, 2])
        yy2 = np.minimum(boxes[i, 3], boxes[rest, 3])
        inter = np.clip(xx2 - xx1, 0, None) * np.clip(yy2 - yy1, 0, None)
        a = (boxes[i, 2] - boxes[i, 0]) * (boxes[i, 3] - boxes[i, 1])
        b = (boxes[rest, 2] - boxes[rest, 0]) * (boxes[rest, 3] - boxes[rest, 1])
        order = rest[inter / (a + b - inter + 1e-9) <= thr]
    return keep


def evaluate(model, sprites, tile, n, seed, standin_like):
    model.eval()
    model.detect.prepare_export(IMG)
    model.detect.export = True
    rng = np.random.default_rng(seed)
    tp = fp = fn = 0
    worst = 1.0
    with torch.no_grad():
        for _ in range(n):
            img, boxes = scene(rng, sprites, tile, standin_like)
            inp, lb = letterbox(img, boxes)
            y = model(torch.from_numpy(inp).permute(2, 0, 1)[None].float() / 255.0)[0].numpy()
            conf = y[:, 4] * y[:, 5]
            y, conf = y[conf > 0.6], conf[conf > 0.6]
            xyxy = np.stack((y[:, 0] - y[:, 2] / 2, y[:, 1] - y[:, 3] / 2,
                             y[:, 0] + y[:, 2] / 2, y[:, 1] + y[:, 3] / 2), 1)
            det = xyxy[nms(xyxy, conf, 0.45)] if len(y) else np.zeros((0, 4))
            matched = set()
            for g in lb:
                best, bi = 0.0, -1
                for k, d in enumerate(det):
                    v = iou(g, d)
                    if k not in matched and v > best:
                        best, bi = v, k
                if best >= 0.5:
                    matched.add(bi)
                    tp += 1
                    worst = min(worst, best)
                else:
                    fn += 1
            fp += len(det) - len(matched)
    model.detect.export = False
    model.train()
    return tp, fp, fn, worst


# ---------------------------------------------------------------- export
def export(model, path):
    import onnx
    model.eval()
    model.detect.prepare_export(IMG)
    model.detect.export = True
    tmp = path + ".tmp"
    torch.onnx.export(model, torch.zeros(1, 3, IMG, IMG), tmp, opset_version=12,
                      input_names=["images"], output_names=["output0"], do_constant_folding=True)
    m = onnx.load(tmp)
    # The exporter shares equal constants through Identity nodes, which OpenCV's importer
    # cannot take: give each such output its own copy of the constant.
    inits = {t.name: t for t in m.graph.initializer}
    for node in list(m.graph.node):
        if node.op_type == "Identity" and node.input[0] in inits:
            copy = onnx.TensorProto()
            copy.CopyFrom(inits[node.input[0]])
            copy.name = node.output[0]
            m.graph.initializer.append(copy)
            m.graph.node.remove(node)
    for k, v in (("stride", "32"), ("names", "{0: '海妖'}")):
        meta = m.metadata_props.add()
        meta.key, meta.value = k, v
    onnx.checker.check_model(m)
    onnx.save(m, path)
    os.remove(tmp)


def main():
    global CROP
    ap = argparse.ArgumentParser()
    ap.add_argument("--minutes", type=float, default=15.0)
    ap.add_argument("--batch", type=int, default=16)
    ap.add_argument("--seed", type=int, default=14)
    ap.add_argument("--crop", type=int, default=256)
    ap.add_argument("--snapshot", default="", help="export here (and the weights to SNAPSHOT.pt) every 100 steps")
    ap.add_argument("--export-only", default="", metavar="WEIGHTS", help="export saved weights, no training")
    ap.add_argument("--snapshot-every", type=int, default=100)
    ap.add_argument("--resume", default="", metavar="WEIGHTS", help="go on training from saved weights")
    ap.add_argument("--lr", type=float, default=2e-3, help="peak learning rate")
    ap.add_argument("--weights", default="/tmp/orlo-detector-weights.pt", help="where the trained weights go")
    ap.add_argument("--out", default=os.path.join(ROOT, "data", "AI测试", "yolov5s_best.dmx"))
    args = ap.parse_args()

    CROP = args.crop
    torch.manual_seed(args.seed)
    rng = np.random.default_rng(args.seed)
    sprites, tile = load_pictures()
    model = Net(len(NAMES))
    if args.export_only:
        model.load_state_dict(torch.load(args.export_only))
        export(model, args.out)
        print("wrote", args.out, os.path.getsize(args.out), "bytes", flush=True)
        return
    if args.resume:
        model.load_state_dict(torch.load(args.resume))
    print("parameters:", sum(p.numel() for p in model.parameters()), flush=True)
    opt = torch.optim.AdamW(model.parameters(), lr=args.lr, weight_decay=5e-4)
    budget = args.minutes * 60
    start = time.process_time()
    backgrounds = Backgrounds(rng, tile)
    step = 0
    while True:
        spent = time.process_time() - start
        if spent >= budget:
            break
        frac = spent / budget
        warmup = 1.0 if args.resume else min(1.0, (step + 1) / 100)
        lr = args.lr * (warmup * (0.05 + 0.95 * 0.5 * (1 + math.cos(math.pi * frac))))
        for g in opt.param_groups:
            g["lr"] = lr
        x, t = batch(rng, sprites, tile, args.batch, backgrounds)
        loss = compute_loss(model(x), t, model.detect.anchors)
        opt.zero_grad()
        loss.backward()
        opt.step()
        step += 1
        if args.snapshot and step % args.snapshot_every == 0:
            torch.save(model.state_dict(), args.snapshot + ".pt")
            export(model, args.snapshot)
            model.train()
            model.detect.export = False
        if step % 25 == 0:
            print(f"step {step} cpu {spent:.0f}s lr {lr:.5f} loss {loss.item():.3f}", flush=True)
    print(f"trained {step} steps in {time.process_time() - start:.0f} CPU seconds", flush=True)
    for name, like in (("stand-in scenes", True), ("varied scenes", False)):
        tp, fp, fn, worst = evaluate(model, sprites, tile, 100, 1000 + like, like)
        print(f"{name}: {tp} found, {fn} missed, {fp} false, worst IoU {worst:.2f}", flush=True)
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    torch.save(model.state_dict(), args.weights)
    export(model, args.out)
    print("wrote", args.out, os.path.getsize(args.out), "bytes", flush=True)


if __name__ == "__main__":
    main()
