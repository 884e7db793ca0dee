#!/usr/bin/env python3
"""Plots the figures of scale runs against the row count: a documentation step only.

    python3 scripts/plot_scale.py docs/scale-results.txt docs/scale.png

The input holds the "SCALE key=value ..." lines that scripts/scale.sh appends to
$ORLO_SCALE_RESULTS; for a row count measured more than once the last line counts.
Needs python3-matplotlib (a Debian package); never run at build or test time.
"""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def read(path):
    runs = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.startswith("SCALE "):
                continue
            fields = dict(p.split("=", 1) for p in line.split()[1:] if "=" in p)
            runs[int(fields["rows"])] = fields
    return [runs[r] for r in sorted(runs)]


def main():
    source, target = sys.argv[1], sys.argv[2]
    runs = read(source)

    def col(name):
        # Runs from before a figure existed lack its key: that series starts later.
        have = [r for r in runs if name in r]
        return [int(r["rows"]) for r in have], [float(r[name]) for r in have]

    fig, axes = plt.subplots(2, 3, figsize=(13, 7))
    panels = [
        ("login", [("login_s", "total (s)")], "s"),
        ("login per row", [("login_per_row_s", "login / rows"), ("launch_per_client_s", "launch pace")], "s"),
        ("Orlo's CPU (100 % = one core)", [("poll_cpu_pct", "polling"), ("login_cpu_pct", "login")], "%"),
        ("peak RSS of Orlo", [("peak_rss_mb", "peak RSS")], "MB"),
        ("searches per second per row", [("searches_per_s_per_row", "searches/s/row")], "1/s"),
        ("latency", [("react_p50_ms", "reaction p50"), ("react_p99_ms", "reaction p99"),
                     ("gui_late_p99_ms", "GUI event-loop latency p99"),
                     ("wake_late_p99_ms", "idle-thread wake-up p99")], "ms"),
    ]
    for ax, (title, series, unit) in zip(axes.flat, panels):
        for key, label in series:
            xs, ys = col(key)
            if xs:
                ax.plot(xs, ys, marker="o", label=label)
        ax.set_title(title)
        ax.set_xlabel("rows")
        ax.set_ylabel(unit)
        ax.set_xlim(left=0)
        ax.set_ylim(bottom=0)
        ax.grid(True, alpha=0.3)
        if len(series) > 1:
            ax.legend(fontsize=8)
    loads = ", ".join(f"{r['rows']} rows: {r.get('load_before', '?')}" for r in runs)
    fig.suptitle(f"scripts/scale.sh on 2 shared cores (load average before each run: {loads})", fontsize=10)
    fig.tight_layout()
    fig.savefig(target, dpi=80)


if __name__ == "__main__":
    main()
