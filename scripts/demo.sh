#!/usr/bin/env bash
# Assembles every bundled example and shows what came out.
set -euo pipefail
build=${1:-build/release}
bin="$build/bin"
for src in examples/*.asm; do
    echo "== $src"
    "$bin/cogforge" -v "$src"
done
