#!/usr/bin/python3
"""Draws pins of value change dumps (as cogsim --vcd writes them) as a PNG.

    vcd-plot.py OUT.png DUMP.vcd:PIN[,PIN...]:FROM:TO:TITLE [...]

One panel per dump: the named pins as square waves from FROM to TO seconds.
FROM may be "first-X": X seconds before the first pin's first change after its
initial value; TO may be "+Y": Y seconds after FROM.
"""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

UNITS = {"s": 1.0, "ms": 1e-3, "us": 1e-6, "ns": 1e-9, "ps": 1e-12, "fs": 1e-15}


def read_vcd(path):
    """Returns (seconds per unit, {name: [(seconds, level)]})."""
    unit = 1e-12
    names = {}
    waves = {}
    now = 0
    with open(path) as dump:
        text = dump.read()
    words = text.split()
    i = 0
    while i < len(words):
        word = words[i]
        if word == "$timescale":
            scale = words[i + 1]
            digits = scale.rstrip("fpnums")
            unit = float(digits) * UNITS[scale[len(digits):]]
            i += 3
        elif word == "$var":
            names[words[i + 3]] = words[i + 4]
            waves[words[i + 4]] = []
            i += 6
        elif word.startswith("#"):
            now = int(word[1:])
            i += 1
        elif word[0] in "01" and word[1:] in names:
            waves[names[word[1:]]].append((now * unit, int(word[0])))
            i += 1
        else:
            i += 1
    return waves


def panel(axes, waves, pins, start, end, title):
    for row, pin in enumerate(pins):
        times, levels = [start], [0]
        for time, level in waves[pin]:
            if time <= start:
                levels[0] = level
            elif time < end:
                times.append(time)
                levels.append(level)
        times.append(end)
        levels.append(levels[-1])
        offset = 1.5 * (len(pins) - 1 - row)
        scale, unit = (1e3, "ms") if end - start < 1 else (1, "s")
        if end - start < 1e-3:
            scale, unit = 1e6, "us"
        axes.step([t * scale for t in times], [v + offset for v in levels], where="post")
        axes.text(start * scale, offset + 1.1, pin, fontsize=9)
    axes.set_yticks([])
    axes.set_xlabel("simulated time (%s)" % unit)
    axes.set_title(title, fontsize=10)


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    figure, panels = plt.subplots(len(argv) - 2, 1, figsize=(9, 2.2 * (len(argv) - 2)),
                                  squeeze=False)
    for axes, panel_text in zip(panels[:, 0], argv[2:]):
        path, pins, start, end, title = panel_text.split(":", 4)
        waves, pins = read_vcd(path), pins.split(",")
        if start.startswith("first-"):
            changes = waves[pins[0]][1:]
            start = (changes[0][0] if changes else 0) - float(start[len("first-"):])
        start = float(start)
        end = start + float(end[1:]) if end.startswith("+") else float(end)
        panel(axes, waves, pins, start, end, title)
    figure.tight_layout()
    figure.savefig(argv[1], dpi=100)


if __name__ == "__main__":
    main(sys.argv)
