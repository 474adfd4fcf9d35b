#!/usr/bin/env bash
# Assembles every bundled example and shows what came out.
set -euo pipefail
build=${1:-build/release}
bin="$build/bin"
for src in examples/*.asm; do
    echo "== $src"
    "$bin/cogforge" -v "$src"
    image="${src%.asm}.binary"
    echo "   wrote $image, $(stat -c %s "$image") bytes"
done

# What the first image holds, as cogdis lists it.
first=$(ls examples/*.binary | head -n1)
echo "== cogdis $first"
"$bin/cogdis" "$first"

# Runs the blinker on the emulated chip for 2.1 simulated seconds and shows
# its LED pin P16 changing every half second (40,000,000 clocks at 80 MHz),
# then the serial example's text as a terminal on P30 would show it.
echo "== cogsim --trace-pins '\$10000' -t 2.1 examples/blink.binary"
timeout 120 "$bin/cogsim" --trace-pins '$10000' -t 2.1 examples/blink.binary |
    awk '{ print } $4 == "s" && last != "" { printf "   %.9f s since the last change\n", $3 - last }
         $4 == "s" { last = $3 }'
echo "== cogsim --uart 30@115200 -t 1.1 examples/serial_tx.binary"
timeout 120 "$bin/cogsim" --uart 30@115200 -t 1.1 examples/serial_tx.binary

# Uploads one assembled example to a simulated board through propflash's
# command line, in the terminal as over SSH, and shows what the board holds.
image=$(ls examples/*.binary 2>/dev/null | head -n1 || true)
if [ -z "$image" ]; then
    echo "== no example image to upload"
    exit 0
fi
echo "== propflash -e $image (simulated board, no display)"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$bin/propflash_sim" -e "$image" || status=$?
echo "== propflash exit status $status"
