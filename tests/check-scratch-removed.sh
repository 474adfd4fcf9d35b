#!/usr/bin/env bash
# Runs a test program and fails when the scratch directory named after its
# process is still there once it has ended.
#   check-scratch-removed.sh DIRECTORY PREFIX PROGRAM [ARGUMENTS...]
set -uo pipefail
directory=$1
prefix=$2
shift 2
"$@" >/dev/null &
pid=$!
wait $pid || { echo "$* failed" >&2; exit 1; }
left="$directory/${prefix}_$pid"
if [ -e "$left" ]; then
    echo "left behind: $left" >&2
    rm -rf "$left"
    exit 1
fi
