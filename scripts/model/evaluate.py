#!/usr/bin/env python3
"""Measures the "海妖" detector on held-out scenes composed as the stand-in's sea draws them
(the sea tile from the window's corner, the sprites keyed, neither flipped nor scaled), through
Orlo's own detector: each scene goes to `orlo-tool detect` as a BMP, at confidence 0.6 and IoU
0.45 as the "海妖AI打" task asks.

    python3 scripts/model/evaluate.py [--tool build/bin/orlo-tool] [--model data/AI测试/yolov5s_best.dmx]

Needs python3-numpy only. The scenes' seeds are their own (training uses others), so every run
measures the same scenes.

Matching: a detection and a labelled monster (at least 40 % on screen, or in the region, its
box the visible part) pair up at IoU ≥ 0.5, best pairs first. A detection left over is a false
positive, unless it overlaps a monster too little on screen to be labelled (IoU ≥ 0.3).
"""
import argparse
import os
import subprocess
import sys
import tempfile

import numpy as np

import scenes as S

SEEDS = {"native": 71001, "pairs": 71002, "overlap": 71003, "region": 71004, "negatives": 71005,
         "enlarged": 71006}


class Tool:
    def __init__(self, exe, model, folder):
        self.exe, self.model, self.folder = exe, model, folder

    def detect(self, img, region=None):
        path = os.path.join(self.folder, "scene.bmp")
        S.write_bmp(path, img)
        args = [self.exe, "detect", path, "--model", self.model, "--conf", "0.6", "--iou", "0.45"]
        if region:
            args += ["--region", ",".join(str(v) for v in region)]
        env = dict(os.environ, OPENCV_FOR_THREADS_NUM="1")  # one core, as the bench measures
        r = subprocess.run(args, capture_output=True, text=True, env=env)
        if r.returncode != 0:
            sys.exit(f"orlo-tool detect failed ({r.returncode}): {r.stderr}")
        boxes = []
        for entry in filter(None, r.stdout.strip().split("|")):
            f = entry.split(",")
            boxes.append((float(f[2]), float(f[3]), float(f[4]), float(f[5]), float(f[1])))
        return boxes


def match(dets, labels, ignored=()):
    """True positives (label indices found), false positive detections."""
    pairs = sorted(((S.iou(d[:4], g), i, j) for i, d in enumerate(dets) for j, g in enumerate(labels)),
                   reverse=True)
    used_d, found = set(), set()
    for v, i, j in pairs:
        if v < 0.5:
            break
        if i in used_d or j in found:
            continue
        used_d.add(i)
        found.add(j)
    fp = [d for i, d in enumerate(dets)
          if i not in used_d and not any(S.iou(d[:4], g) >= 0.3 for g in ignored)]
    return found, fp


class Tally:
    def __init__(self):
        self.tp = self.fp = self.fn = 0

    def add(self, dets, labels, ignored=()):
        found, fp = match(dets, labels, ignored)
        self.tp += len(found)
        self.fn += len(labels) - len(found)
        self.fp += len(fp)
        return found, fp

    def precision(self):
        return self.tp / (self.tp + self.fp) if self.tp + self.fp else 1.0

    def recall(self):
        return self.tp / (self.tp + self.fn) if self.tp + self.fn else 1.0

    def line(self):
        return f"P {self.precision():.3f} R {self.recall():.3f} ({self.tp} found, {self.fn} missed, {self.fp} false)"


def compose(rng, sprites, monsters):
    """The stand-in's sea with sprites (x, y, variant) drawn in order: picture, labels, ignored."""
    img = S.sea(rng, TILE, aligned=True)
    drawn, labels, ignored = [], [], []
    for x, y, v in monsters:
        S.draw(img, sprites[v], x, y, drawn, labels, ignored)
    return img, labels, ignored


def free_spot(rng, w, h, taken, edge=0.25):
    """A spot that overlaps no taken box (sometimes over the window's edge), or None."""
    for _ in range(100):
        if rng.random() < edge:
            x, y = int(rng.integers(-w // 2, S.WIN_W - w // 2)), int(rng.integers(-h // 2, S.WIN_H - h // 2))
        else:
            x, y = int(rng.integers(0, S.WIN_W - w + 1)), int(rng.integers(0, S.WIN_H - h + 1))
        if all(S.iou((x, y, x + w, y + h), b) == 0 for b in taken):
            return x, y
    return None


def scatter(rng, n, taken, edge=0.25):
    monsters = []
    for _ in range(n):
        p = free_spot(rng, 64, 56, taken, edge)
        if p:
            monsters.append((p[0], p[1], int(rng.integers(3))))
            taken.append((p[0], p[1], p[0] + 64, p[1] + 56))
    return monsters


def main():
    global TILE
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", default=os.path.join(S.ROOT, "build", "bin", "orlo-tool"))
    ap.add_argument("--model", default=os.path.join(S.ROOT, "data", "AI测试", "yolov5s_best.dmx"))
    ap.add_argument("--scenes", type=int, default=100, help="scenes per category")
    ap.add_argument("--only", default="", help="comma-separated categories")
    args = ap.parse_args()
    sprites, TILE = S.load_pictures()
    only = set(filter(None, args.only.split(",")))
    n = args.scenes
    with tempfile.TemporaryDirectory() as folder:
        tool = Tool(args.tool, args.model, folder)

        def want(name):
            return not only or name in only

        if want("native"):
            rng, t = np.random.default_rng(SEEDS["native"]), Tally()
            for k in range(n):
                img, labels, ignored = compose(rng, sprites, scatter(rng, k % 11, []))
                t.add(tool.detect(img), labels, ignored)
            print(f"native scale, 0-10 monsters, {n} scenes: {t.line()}", flush=True)

        if want("pairs"):
            rng, t, close = np.random.default_rng(SEEDS["pairs"]), Tally(), Tally()
            for k in range(n):
                gap = k % 33
                a = (int(rng.integers(80, S.WIN_W - 144)), int(rng.integers(80, S.WIN_H - 136)))
                x, y = S.beside(rng, (a[0], a[1], a[0] + 64, a[1] + 56), 64, 56, gap)
                taken = [(a[0], a[1], a[0] + 64, a[1] + 56), (x, y, x + 64, y + 56)]
                monsters = [(a[0], a[1], int(rng.integers(3))), (x, y, int(rng.integers(3)))]
                monsters += scatter(rng, int(rng.integers(0, 4)), taken)
                img, labels, ignored = compose(rng, sprites, monsters)
                dets = tool.detect(img)
                t.add(dets, labels, ignored)
                if gap <= 4:
                    close.add(dets, labels, ignored)
            print(f"pairs 0-32 px apart, {n} scenes: {t.line()}", flush=True)
            print(f"  of them 0-4 px apart: {close.line()}", flush=True)

        if want("overlap"):
            rng = np.random.default_rng(SEEDS["overlap"])
            bands = {(0.15, 0.45): Tally(), (0.45, 0.65): Tally()}
            whole = Tally()
            for k in range(n):
                lo = 0.15 + 0.5 * k / n
                a = (int(rng.integers(80, S.WIN_W - 144)), int(rng.integers(80, S.WIN_H - 136)))
                box = (a[0], a[1], a[0] + 64, a[1] + 56)
                p = S.overlapping(rng, box, 64, 56, lo, lo + 0.5 / n)
                if p is None:
                    continue
                pair = [(a[0], a[1], int(rng.integers(3))), (p[0], p[1], int(rng.integers(3)))]
                taken = [box, (p[0], p[1], p[0] + 64, p[1] + 56)]
                others = scatter(rng, int(rng.integers(0, 3)), taken)
                img, labels, ignored = compose(rng, sprites, pair + others)
                dets = tool.detect(img)
                found, _ = match(dets, labels, ignored)
                pair_found = len([j for j in found if j < 2])
                band = next(b for b in bands if b[0] <= lo < b[1] or (b[1] == 0.65 and lo >= 0.45))
                for tally in (bands[band], whole):
                    tally.tp += pair_found
                    tally.fn += 2 - pair_found
            print(f"overlap, IoU 0.15-0.65, {n} scenes: recall {whole.recall():.3f} "
                  f"({whole.tp} of {whole.tp + whole.fn})", flush=True)
            for (lo, hi), tally in bands.items():
                print(f"  IoU {lo:.2f}-{hi:.2f}: recall {tally.recall():.3f} ({tally.tp} of {tally.tp + tally.fn})",
                      flush=True)

        if want("region"):
            rng, t = np.random.default_rng(SEEDS["region"]), Tally()
            for k in range(n):
                monsters = scatter(rng, int(rng.integers(3, 11)), [], edge=0.1)
                img, _, _ = compose(rng, sprites, monsters)
                rx, ry = int(rng.integers(0, S.WIN_W - 640 + 1)), int(rng.integers(0, S.WIN_H - 400 + 1))
                labels, ignored = [], []
                for x, y, _ in monsters:
                    x1, y1 = max(x, rx, 0), max(y, ry, 0)
                    x2, y2 = min(x + 64, rx + 640, S.WIN_W), min(y + 56, ry + 400, S.WIN_H)
                    if x2 <= x1 or y2 <= y1:
                        continue
                    share = (x2 - x1) * (y2 - y1) / (64 * 56)
                    (labels if share >= S.MIN_VISIBLE else ignored).append((x1, y1, x2, y2))
                t.add(tool.detect(img, (rx, ry, rx + 639, ry + 399)), labels, ignored)
            print(f"640x400 regions, {n} scenes: {t.line()}", flush=True)

        if want("negatives"):
            rng = np.random.default_rng(SEEDS["negatives"])
            kinds = {"white": lambda: S.plain(rng, (255, 255, 255)), "black": lambda: S.plain(rng, (0, 0, 0)),
                     "grey": lambda: S.plain(rng, (int(rng.integers(0, 256)),) * 3),
                     "plain colour": lambda: S.plain(rng, tuple(int(v) for v in rng.integers(0, 256, 3))),
                     "gradient": lambda: S.gradient(rng), "sea alone": lambda: S.sea(rng, TILE, aligned=True)}

            def pasted():
                img = S.sea(rng, TILE, aligned=True)
                S.negatives(rng, img, 6)
                return img

            kinds["sea, placeholders 1-4x and shapes"] = pasted
            total_frames = total_fp = 0
            for name, make in kinds.items():
                frames = max(4, n // 5)
                fp = sum(len(tool.detect(make())) for _ in range(frames))
                total_frames += frames
                total_fp += fp
                print(f"  negatives, {name}: {fp} boxes in {frames} frames", flush=True)
            print(f"negatives, {total_frames} frames: {total_fp} false positives", flush=True)

        if want("enlarged"):
            rng = np.random.default_rng(SEEDS["enlarged"])
            for label, make in (("placeholders 2x", lambda: S.placeholder(rng, 2)),
                                ("placeholders 3x", lambda: S.placeholder(rng, 3)),
                                ("plain shapes", lambda: S.blob(rng))):
                shown = hit = 0
                for _ in range(max(4, n // 3)):
                    img = S.sea(rng, TILE, aligned=True)
                    boxes = []
                    for _ in range(3):
                        pic = make()
                        h, w = pic.shape[:2]
                        p = free_spot(rng, w, h, boxes, edge=0)
                        if p:
                            S.paste(img, pic, p[0], p[1], keyed=True)
                            boxes.append((p[0], p[1], p[0] + w, p[1] + h))
                    dets = tool.detect(img)
                    shown += len(boxes)
                    hit += sum(1 for b in boxes if any(S.iou(d[:4], b) > 0.1 for d in dets))
                print(f"enlarged placeholders, {label}: {hit} of {shown} taken for monsters "
                      f"({hit / max(shown, 1):.1%})", flush=True)


TILE = None

if __name__ == "__main__":
    main()
