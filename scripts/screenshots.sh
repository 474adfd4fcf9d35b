#!/usr/bin/env bash
# Saves pictures of the propflash dialog on a simulated board, disconnected,
# connected and uploading, into docs/ (on a private X server).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/screenshots}
bash scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCOGFORGE_TESTS=OFF >/dev/null
cmake --build "$build" --target propflash_screenshots -j"$(nproc)" >/dev/null
mkdir -p docs
scripts/with-xvfb.sh "$build/bin/propflash_screenshots" docs
