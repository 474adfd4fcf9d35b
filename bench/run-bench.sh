#!/usr/bin/env bash
# Builds the release programs and the benchmarks, generates the workloads,
# measures them and writes docs/performance.md with its plot.
#
#     bench/run-bench.sh [build-dir]      (make bench runs it)
#
# Whole-process wall time comes from hyperfine (median and fastest of its
# runs; the scaling check uses the fastest, the least disturbed by other
# work on the machine), peak memory from /usr/bin/time -v (maximum resident
# set size, the largest of three runs), both with the same options (-w for
# the sources that get warnings, see measure below). The micro-benchmarks
# are Google Benchmark; the upload runs on the simulated board with the
# serial line modelled at 115200 baud.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${1:-$root/build/bench}")
work="$build/work"
results="$build/results"
jobs=$(nproc)
# The report imports workloads.py; no byte-code cache in the source tree.
export PYTHONDONTWRITEBYTECODE=1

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

# measure NAME RUNS [shown]: wall time and peak memory of assembling
# NAME.asm, both with the same options. A source that gets warnings (the
# ones larger than the hub lay cog images over earlier ones and get one for
# nearly every line) is measured with -w, so that the figures are the
# assembler's work per line, not the writing of a message per line; its
# warning count goes to warnings-NAME.txt, the options to flags-RESULT.txt.
# With "shown" the warnings stay on and the results are named NAME-shown.
measure() {
    local name=$1 runs=$2 result=$1 flags=(-q)
    local warmup=$(( runs > 3 ? 3 : 1 ))
    if [ "${3:-}" = shown ]; then
        result="$name-shown"
    else
        bash "$root/bench/count-warnings.sh" "$cogforge" "$work/$name.asm" >"$results/warnings-$name.txt"
        [ "$(cat "$results/warnings-$name.txt")" -eq 0 ] || flags+=(-w)
    fi
    echo "${flags[*]}" >"$results/flags-$result.txt"
    (
        cd "$work"
        hyperfine -N --style none --warmup "$warmup" --runs "$runs" \
            --export-json "$results/time-$result.json" "$cogforge ${flags[*]} $name.asm" >/dev/null
        for _ in 1 2 3; do
            /usr/bin/time -v "$cogforge" "${flags[@]}" "$name.asm" >/dev/null 2>>"$results/memory-$result.txt"
        done
    )
    printf '   %-22s %s\n' "$result" "${flags[*]}"
}

echo "== whole-process runs"
for name in full-hub lines-100k while-bytes macro-10k comments-1mb symbols-50k macro-written-10k; do
    measure "$name" 30
done
measure res0-5m 5
scaling=$("$python" -c "import sys; sys.path.insert(0, '$root/bench'); import workloads; print(*workloads.SCALING_SIZES)")
for size in $scaling; do
    if [ "$size" -ge 250000 ]; then runs=5; elif [ "$size" -ge 32000 ]; then runs=10; else runs=20; fi
    measure "scale-$size" "$runs"
done
# The largest source once more with its warnings shown: the price of the
# messages.
measure "scale-${scaling##* }" 5 shown

# Instructions executed, when valgrind is at hand: figures that do not
# depend on the machine's load. The full-hub program, the two macro
# workloads and the scaling series up to 125,000 lines (valgrind runs some
# 50 times slower than the program), each with the options of its timing.
if command -v valgrind >/dev/null; then
    echo "== instruction counts (valgrind --tool=callgrind)"
    for name in full-hub macro-10k macro-written-10k scale-1000 scale-2000 scale-4000 scale-8000 \
        scale-16000 scale-32000 scale-64000 scale-125000; do
        read -ra flags <"$results/flags-$name.txt"
        (cd "$work" && valgrind --tool=callgrind --callgrind-out-file=/dev/null \
            "$cogforge" "${flags[@]}" "$name.asm" >/dev/null 2>"$results/callgrind-$name.txt") || true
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
