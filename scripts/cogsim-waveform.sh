#!/usr/bin/env bash
# Draws docs/cogsim-waveform.png from cogsim's value change dumps of two
# examples: the blinker's P16 over two seconds, and the first characters
# serial_tx sends on P30.
set -euo pipefail
build=${1:-build/release}
bin="$build/bin"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for name in blink serial_tx; do
    cp "examples/$name.asm" "$scratch/"
    "$bin/cogforge" "$scratch/$name.asm" >/dev/null
done
"$bin/cogsim" -t 2.2 --vcd "$scratch/blink.vcd" "$scratch/blink.binary"
"$bin/cogsim" -t 0.2 --uart 30@115200 --vcd "$scratch/serial.vcd" "$scratch/serial_tx.binary" >/dev/null
scripts/vcd-plot.py docs/cogsim-waveform.png \
    "$scratch/blink.vcd:P16:0:2.2:examples/blink.asm: P16 changes every half second" \
    "$scratch/serial.vcd:P30:first-0.00002:+0.00029:examples/serial_tx.asm: \"Hel\" on P30 at 115200 baud"
echo "wrote docs/cogsim-waveform.png"
