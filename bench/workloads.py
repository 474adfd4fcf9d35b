#!/usr/bin/env python3
"""Writes the assembler's benchmark sources into a directory.

Every workload assembles without errors. The full-hub program fills the hub
once, without warnings. Sources larger than the hub restart their cog
images at the same hub addresses (`cog $xxx`), so later code overwrites
earlier code exactly as a long program of overlays would, while every line
still goes through parsing, placing, both passes and the image; each line
laid over earlier bytes gets an "Overwrites hub" warning, so the benchmarks
assemble those sources with -w (bench/count-warnings.sh).

The output is deterministic: the same arguments give the same bytes.

    workloads.py OUTDIR            the named workloads
    workloads.py OUTDIR --scaling  also scale-1000.asm ... scale-1000000.asm
    workloads.py OUTDIR --large    also res0-5m.asm (90 MB)
"""

import argparse
import os
import sys

HUB_START = 0x20
HUB_SIZE = 0x8000
COG_LONGS = 480  # longs per cog image, below the special registers
SCALING_SIZES = [1000, 2000, 4000, 8000, 16000, 32000, 64000, 125000, 250000, 500000, 1000000]

REGISTER_PREAMBLE = [
    "; registers at the top of every cog image",
    "r0      equ     $1E0",
    "r1      equ     $1E1",
    "r2      equ     $1E2",
    "r3      equ     $1E3",
    "",
]


class CodeWriter:
    """Emits instruction lines in cog images of COG_LONGS longs.

    `wrap` chooses where a new cog image starts: False continues at the
    current hub address (a program that fills the hub once), True cycles
    through the same hub slots again.
    """

    SLOTS = (HUB_SIZE - HUB_START) // (COG_LONGS * 4)

    def __init__(self, out, wrap):
        self.out = out
        self.wrap = wrap
        self.lines = 0
        self.longs = 0  # longs in the current cog image
        self.images = 0
        self.labels = 0

    def write(self, text):
        self.out.append(text)
        self.lines += 1

    def start_image(self):
        if self.wrap:
            base = HUB_START + (self.images % self.SLOTS) * COG_LONGS * 4
            self.write("        cog     $%04X             ; cog image %d" % (base, self.images))
        else:
            self.write("        cog                       ; cog image %d" % self.images)
        self.images += 1
        self.longs = 0

    def instruction(self, i):
        """One instruction line (sometimes with a label or comment before it)."""
        if self.longs == 0 or self.longs >= COG_LONGS:
            self.start_image()
        label = "L%d" % self.labels
        step = i % 16
        if step == 0:
            self.write("")
            self.write("; ---- block %d: add, compare and branch over the registers" % (i // 16))
        if step == 0:
            self.labels += 1
            self.write("%-8s mov     r0, #%d            ; loop head" % (label, i & 0x1FF))
        elif step == 1:
            self.write(":loop    add     r0, r1 wz")
        elif step == 2:
            self.write("         sub     r1, #3 wc         ; carry on borrow")
        elif step == 3:
            self.write("  if_c   jmp     #:loop")
        elif step == 4:
            self.write("         and     r2, #$1F")
        elif step == 5:
            self.write("         shl     r2, #((2 + 3) * 4) & 31")
        elif step == 6:
            self.write("         or      r3, r2 nr wz")
        elif step == 7:
            self.write("  if_nz  djnz    r3, #%s" % ("L%d" % (self.labels - 1)))
        elif step == 8:
            self.write("         rdlong  r0, r1            ; hub read")
        elif step == 9:
            self.write("         wrlong  r0, r2")
        elif step == 10:
            self.write("         cmp     r0, #$10 wz wc")
        elif step == 11:
            self.write("  if_be  mov     r1, #%d" % ((i * 7) & 0x1FF))
        elif step == 12:
            self.write("         xor     r2, r3")
        elif step == 13:
            self.write("         test    r0, #1 wc")
        elif step == 14:
            self.write("         muxc    r1, r2")
        else:
            self.write("         jmp     #%s" % ("L%d" % (self.labels - 1)))
        self.longs += 1


def program(body):
    return "\n".join(REGISTER_PREAMBLE + body) + "\n"


# The boot loader writes two stack-marker longs right after the image and
# checks the sum of RAM with them, so the largest image that boots ends here.
BOOTABLE_END = HUB_SIZE - 8


def full_hub():
    """The largest program that boots: 8,182 instruction longs from $20 to
    $7FF7, which with the 8 longs of the header make 8,190 longs (32,760
    bytes), leaving the last two longs of hub for the boot loader."""
    body = []
    writer = CodeWriter(body, wrap=False)
    for i in range((BOOTABLE_END - HUB_START) // 4):
        writer.instruction(i)
    return program(body)


def lines_source(total):
    """Exactly `total` source lines of instructions, labels and comments."""
    body = []
    writer = CodeWriter(body, wrap=True)
    budget = total - len(REGISTER_PREAMBLE)
    i = 0
    while writer.lines < budget - 3:  # room for a block header and an image start
        writer.instruction(i)
        i += 1
    while writer.lines < budget:
        writer.write("; filler")
    return program(body)


def while_bytes():
    """One while loop placing 32,768 byte lines; the hub is restarted at $20
    every 16,384 bytes so everything fits."""
    return "\n".join([
        "; 32,768 byte lines from one loop",
        "i       set     0",
        "        while   i < 32768",
        "        if      (i & 16383) == 0",
        "        hub     $20",
        "        end",
        "        byte    i & $FF",
        "i       set     i + 1",
        "        end",
    ]) + "\n"


def macro_uses(uses=10000):
    """A macro with parameters and a local label, instantiated `uses` times."""
    body = [
        "step    macro   reg, val",
        "        local   again",
        "again   add     reg, #val",
        "        cmp     reg, #val wz",
        "  if_nz jmp     #again",
        "        end",
        "",
    ]
    per_image = COG_LONGS // 3
    for use in range(uses):
        if use % per_image == 0:
            slot = (use // per_image) % CodeWriter.SLOTS
            body.append("        cog     $%04X" % (HUB_START + slot * COG_LONGS * 4))
        body.append("        step    r%d, %d" % (use & 3, use & 0x1FF))
    return program(body)


def macro_written_out(uses=10000):
    """The code of macro_uses written out: the same lines, the local label
    given a unique name per use, so both assemble to the same image."""
    body = []
    per_image = COG_LONGS // 3
    for use in range(uses):
        if use % per_image == 0:
            slot = (use // per_image) % CodeWriter.SLOTS
            body.append("        cog     $%04X" % (HUB_START + slot * COG_LONGS * 4))
        reg, val, label = "r%d" % (use & 3), use & 0x1FF, "again%05d" % use
        body.append("%-8s add     %s, #%d" % (label, reg, val))
        body.append("        cmp     %s, #%d wz" % (reg, val))
        body.append("  if_nz jmp     #%s" % label)
    return program(body)


def reserve_lines(total):
    """`total` lines of `res 0` after one long: the smallest valid lines."""
    return "        long    0\n" + "        res     0\n" * (total - 1)


def comment_heavy(target=1 << 20):
    """About 1 MB: mostly long comment lines, one instruction in eight lines."""
    body = []
    writer = CodeWriter(body, wrap=True)
    size = 0
    i = 0
    while size < target:
        if i % 8 == 7:
            before = len(body)
            writer.instruction(i // 8)
            text = "\n".join(body[before:])
        else:
            text = ("; %06d The quick brown fox jumps over the lazy dog; "
                    "comments cost only the scan to the line end." % i)
            if i % 3 == 0:
                text = "// " + text[2:]
            body.append(text)
        size += len(text) + 1
        i += 1
    return program(body)


def many_symbols(count=50000, uses=4000):
    """`count` equ constants, a quarter of them used by instructions."""
    body = ["; %d constants" % count]
    for n in range(count):
        body.append("c%05d  equ     %d + %d" % (n, n & 0xFF, (n >> 8) & 0xFF))
    body.append("")
    writer = CodeWriter(body, wrap=True)
    for i in range(uses):
        if writer.longs == 0 or writer.longs >= COG_LONGS:
            writer.start_image()
        body.append("        mov     r%d, #c%05d & $1FF" % (i & 3, (i * 12347) % count))
        writer.longs += 1
    return program(body)


WORKLOADS = {
    "full-hub.asm": full_hub,
    "lines-100k.asm": lambda: lines_source(100000),
    "while-bytes.asm": while_bytes,
    "macro-10k.asm": macro_uses,
    "comments-1mb.asm": comment_heavy,
    "symbols-50k.asm": many_symbols,
    "macro-written-10k.asm": macro_written_out,
}

# Large sources, written only with --large (10^6 plain lines are scale-1000000.asm).
LARGE_WORKLOADS = {
    "res0-5m.asm": lambda: reserve_lines(5000000),
}


def write(path, text):
    with open(path, "w", newline="\n") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("outdir")
    parser.add_argument("--scaling", action="store_true", help="also the 10^3..10^6-line series")
    parser.add_argument("--large", action="store_true", help="also res0-5m.asm (90 MB)")
    args = parser.parse_args()
    os.makedirs(args.outdir, exist_ok=True)
    for name, make in WORKLOADS.items():
        write(os.path.join(args.outdir, name), make())
    if args.large:
        for name, make in LARGE_WORKLOADS.items():
            write(os.path.join(args.outdir, name), make())
    if args.scaling:
        for size in SCALING_SIZES:
            write(os.path.join(args.outdir, "scale-%d.asm" % size), lines_source(size))
    return 0


if __name__ == "__main__":
    sys.exit(main())
