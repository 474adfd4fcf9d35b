#!/usr/bin/env bash
# Measures one workload with a given cogforge: median wall time (hyperfine),
# peak memory (/usr/bin/time -v) and, with --instructions, the instructions
# executed (valgrind --tool=callgrind; use it on sources of 10^5 lines or
# fewer, valgrind runs some 50 times slower). A source that gets warnings is
# measured with -w, as make bench does; --shown keeps them.
#
#     bench/measure-one.sh COGFORGE SOURCE.asm [RUNS] [--instructions] [--shown]
#
# Write the sources first: bench/workloads.py DIR [--large] [--scaling].
set -euo pipefail

cogforge=$(realpath "$1")
source=$2
runs=${3:-10}
instructions=false
shown=false
for option in "${@:4}"; do
    case $option in
    --instructions) instructions=true ;;
    --shown) shown=true ;;
    *) echo "measure-one: unknown option $option" >&2; exit 2 ;;
    esac
done
dir=$(dirname "$source")
name=$(basename "$source")
warnings=$(bash "$(dirname "${BASH_SOURCE[0]}")/count-warnings.sh" "$cogforge" "$source")
flags=(-q)
if [ "$warnings" -gt 0 ] && ! $shown; then
    flags+=(-w)
fi
echo "warnings $warnings (run as: cogforge ${flags[*]} $name)"
cd "$dir"

hyperfine -N --style none --warmup 1 --runs "$runs" --export-json /dev/stdout \
    "$cogforge ${flags[*]} $name" 2>/dev/null |
    python3 -c 'import json, sys; r = json.load(sys.stdin)["results"][0]
print("time     median %.1f ms  min %.1f ms  (%d runs)" % (r["median"] * 1e3, r["min"] * 1e3, len(r["times"])))'
/usr/bin/time -v "$cogforge" "${flags[@]}" "$name" 2>&1 >/dev/null |
    awk '/Maximum resident/ { printf "memory   %.1f MB peak\n", $6 / 1024 }
         /Minor \(reclaiming/ { printf "faults   %d minor\n", $NF }'
if $instructions; then
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$cogforge" "${flags[@]}" "$name" 2>&1 >/dev/null |
        awk '/Collected/ { printf "instr    %d\n", $4 }'
fi
