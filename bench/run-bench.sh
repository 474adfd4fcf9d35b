#!/usr/bin/env bash
# Builds the release programs and the benchmarks, generates the workloads,
# measures them and writes docs/performance.md with its plot.
#
#     bench/run-bench.sh [build-dir]      (make bench runs it)
#
# Whole-process wall time comes from hyperfine (median and fastest of its
# runs; the scaling check uses the fastest, the least disturbed by other
# work on the machine), peak
# memory from /usr/bin/time -v (maximum resident set size, the largest of
# three runs). The micro-benchmarks are Google Benchmark; the upload runs on
# the simulated board with the serial line modelled at 115200 baud.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${1:-$root/build/bench}")
work="$build/work"
results="$build/results"
jobs=$(nproc)

# The report needs matplotlib, which the distribution's interpreter has; a
# python3 earlier on the PATH (a virtual environment) may not.
python=""
for candidate in python3 /usr/bin/python3; do
    if command -v "$candidate" >/dev/null && "$candidate" -c "import matplotlib" 2>/dev/null; then
        python=$candidate
        break
    fi
done
if [ -z "$python" ]; then
    echo "bench: no python3 with matplotlib (package python3-matplotlib)" >&2
    exit 1
fi
for tool in hyperfine /usr/bin/time cmake; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is missing (make deps)" >&2; exit 1; }
done

echo "== build ($build)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCOGFORGE_TESTS=OFF \
    -DCOGFORGE_GUI=OFF -DCOGFORGE_BENCH=ON >/dev/null
cmake --build "$build" -j"$jobs" --target cogforge cogforge_bench cogforge_upload_bench \
    cogforge_chip_bench cogforge_fastload_bench >/dev/null
cogforge="$build/bin/cogforge"

echo "== workloads ($work)"
rm -rf "$work" "$results"
mkdir -p "$work" "$results"
"$python" "$root/bench/workloads.py" "$work" --scaling --large
cut -d' ' -f1-3 /proc/loadavg >"$results/load-before.txt"

# measure NAME RUNS: wall time and peak memory of assembling NAME.asm.
measure() {
    local name=$1 runs=$2
    local warmup=$(( runs > 3 ? 3 : 1 ))
    (
        cd "$work"
        hyperfine -N --style none --warmup "$warmup" --runs "$runs" \
            --export-json "$results/time-$name.json" "$cogforge -q $name.asm" >/dev/null
        for i in 1 2 3; do
            /usr/bin/time -v "$cogforge" -q "$name.asm" >/dev/null 2>>"$results/memory-$name.txt"
        done
    )
    printf '   %-22s done\n' "$name"
}

echo "== whole-process runs"
for name in full-hub lines-100k while-bytes macro-10k comments-1mb symbols-50k macro-written-10k; do
    measure "$name" 30
done
measure res0-5m 5
for size in $("$python" -c "import sys; sys.path.insert(0, '$root/bench'); import workloads; print(*workloads.SCALING_SIZES)"); do
    if [ "$size" -ge 250000 ]; then runs=5; elif [ "$size" -ge 32000 ]; then runs=10; else runs=20; fi
    measure "scale-$size" "$runs"
done

# Instructions executed for the full-hub program, when valgrind is at hand: a
# figure that does not depend on the machine's load.
# The same for the scaling series up to 125,000 lines (valgrind runs some 50
# times slower than the program).
if command -v valgrind >/dev/null; then
    echo "== instruction counts (valgrind --tool=callgrind)"
    for name in full-hub scale-1000 scale-2000 scale-4000 scale-8000 scale-16000 scale-32000 \
        scale-64000 scale-125000; do
        (cd "$work" && valgrind --tool=callgrind --callgrind-out-file=/dev/null \
            "$cogforge" -q "$name.asm" >/dev/null 2>"$results/callgrind-$name.txt") || true
    done
fi

echo "== micro-benchmarks"
"$build/bin/cogforge_bench" --benchmark_min_time=0.1 --benchmark_format=json \
    >"$results/micro.json" 2>/dev/null

echo "== emulator: simulated clocks per second, one and eight busy cogs"
"$build/bin/cogforge_chip_bench" --benchmark_min_time=1 | tee "$results/chip.txt"

echo "== upload of the full-hub image to the simulated board (about 8 s)"
# A failed upload is reported in the document as a missed target.
"$build/bin/cogforge_upload_bench" "$work/full-hub.binary" >"$results/upload.txt" 2>&1 || true
cat "$results/upload.txt"

echo "== fast load on the simulated board (simulated time)"
"$build/bin/cogforge_fastload_bench" | tee "$results/fastload.txt"

cut -d' ' -f1-3 /proc/loadavg >"$results/load-after.txt"

echo "== report"
"$python" "$root/bench/report.py" "$results" "$root/docs"
