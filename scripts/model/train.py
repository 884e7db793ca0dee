#!/usr/bin/env python3
"""Makes the "海妖" detector: a small YOLOv5-style network, trained on scenes composed from
the stand-in's own sea pictures (data/海域/), exported as a YOLOv5 v7.0-layout ONNX file.

    python3 scripts/model/train.py [--stage 5] [--resume WEIGHTS] [--minutes 15] [--out data/AI测试/yolov5s_best.dmx]

The scenes come from scenes.py (docs/detection.md describes them and the stages the shipped
model went through); evaluate.py measures a model on held-out ones.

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
import time

import numpy as np
import torch
import torch.nn as nn

from scenes import (IMG, MIN_VISIBLE, OPTIONS, ROOT, STAGES, WIN_H, WIN_W, Backgrounds, iou, letterbox, load_pictures,
                    region_input, scene)

torch.set_num_threads(1)
torch.set_num_interop_threads(1)

CROP = 256  # training crops of the letterboxed input (--crop)
STRIDES = (8, 16, 32)
ANCHORS = ((10, 13, 16, 30, 33, 23), (30, 61, 62, 45, 59, 119), (116, 90, 156, 198, 373, 326))
NAMES = ["海妖"]


# ---------------------------------------------------------------- training batches
def crop(rng, img, boxes, content):
    """A CROP × CROP piece of the input that shows some of the picture (content: x1, y1, x2, y2
    of the picture in the input), and the boxes at least MIN_VISIBLE inside it."""
    cx1, cy1, cx2, cy2 = content
    lo_x, hi_x = max(0, int(cx1) - CROP + 32), min(IMG - CROP, max(0, int(cx2) - 32))
    lo_y, hi_y = max(0, int(cy1) - CROP + 32), min(IMG - CROP, max(0, int(cy2) - 32))
    x0 = rng.integers(min(lo_x, hi_x), max(lo_x, hi_x) + 1)
    y0 = rng.integers(min(lo_y, hi_y), max(lo_y, hi_y) + 1)
    out = img[y0:y0 + CROP, x0:x0 + CROP]
    kept = []
    for x1, y1, x2, y2 in boxes:
        bx1, by1 = max(x1 - x0, 0), max(y1 - y0, 0)
        bx2, by2 = min(x2 - x0, CROP), min(y2 - y0, CROP)
        if bx2 <= bx1 or by2 <= by1:
            continue
        if (bx2 - bx1) * (by2 - by1) >= MIN_VISIBLE * (x2 - x1) * (y2 - y1):
            kept.append((bx1, by1, bx2, by2))
    return out, kept


def batch(rng, sprites, tile, n, backgrounds=None):
    imgs, targets = [], []
    for i in range(n):
        img, boxes = scene(rng, sprites, tile, backgrounds=backgrounds)
        if rng.random() < 0.25:  # a region of the window, at the window's scale
            rw, rh = 2 * int(rng.integers(40, WIN_W // 2 + 1)), 2 * int(rng.integers(30, WIN_H // 2 + 1))
            rx, ry = 2 * int(rng.integers(0, (WIN_W - rw) // 2 + 1)), 2 * int(rng.integers(0, (WIN_H - rh) // 2 + 1))
        else:
            rx, ry, rw, rh = 0, 0, WIN_W, WIN_H
        img, boxes = region_input(img, boxes, rx, ry, rw, rh)
        dx, dy = (IMG - rw // 2) // 2, (IMG - rh // 2) // 2
        img, boxes = crop(rng, img, boxes, (dx, dy, dx + rw // 2, dy + rh // 2))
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


def evaluate(model, sprites, tile, n, seed):
    """A quick look at varied scenes (evaluate.py measures the held-out ones)."""
    model.eval()
    model.detect.prepare_export(IMG)
    model.detect.export = True
    rng = np.random.default_rng(seed)
    tp = fp = fn = 0
    worst = 1.0
    with torch.no_grad():
        for _ in range(n):
            img, boxes = scene(rng, sprites, tile)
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
    ap.add_argument("--stage", type=int, choices=sorted(STAGES), default=max(STAGES),
                    help="how the scenes are drawn: the options of that training stage (scenes.STAGES)")
    ap.add_argument("--separate", type=float, default=None,
                    help="pull overlapping labels apart to this IoU instead of the stage's")
    args = ap.parse_args()
    OPTIONS.update(STAGES[args.stage])
    if args.separate is not None:
        OPTIONS["separate"] = args.separate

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
    tp, fp, fn, worst = evaluate(model, sprites, tile, 60, 1000)
    print(f"varied scenes: {tp} found, {fn} missed, {fp} false, worst IoU {worst:.2f}", flush=True)
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    torch.save(model.state_dict(), args.weights)
    export(model, args.out)
    print("wrote", args.out, os.path.getsize(args.out), "bytes", flush=True)


if __name__ == "__main__":
    main()
