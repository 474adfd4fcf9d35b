#!/usr/bin/env bash
# Runs the Windows tools under Wine in the layout a user unpacks (bin\ and
# Include\ side by side): cogforge.exe assembles a bundled example with the
# system include file found beside its folder, into the image the Linux
# cogforge writes, replaces it on a second run, refuses to write over its
# source (named in other letter case), and cogdis.exe lists the image.
#   check-windows-tools.sh WINDOWS-BUILD-DIR LINUX-COGFORGE
set -euo pipefail
windows=$(cd "$1" && pwd)
reference=$(realpath "$2")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
# Debian's wine64 package keeps its programs here.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
export WINEPREFIX=$scratch/wine WINEDEBUG=-all
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "$*" >&2
    exit 1
}

mkdir -p "$scratch/tools/bin" "$scratch/tools/Include" "$scratch/work"
cp "$windows"/bin/cogforge.exe "$windows"/bin/cogdis.exe "$scratch/tools/bin/"
cp "$source_dir/Include/propeller.inc" "$scratch/tools/Include/"
cp "$source_dir/examples/blink.asm" "$scratch/work/"
cd "$scratch/work"
# The first start sets up the Wine prefix and says so on standard error.
if ! timeout 120 "$wine" ../tools/bin/cogforge.exe -q blink.asm >/dev/null 2>"$scratch/wine.log"; then
    cat "$scratch/wine.log" >&2
    fail "cogforge.exe failed"
fi
"$reference" -q -o reference.binary blink.asm
cmp blink.binary reference.binary || fail "cogforge.exe wrote a different image"
# A second run replaces the image; the source itself is never written over.
timeout 60 "$wine" ../tools/bin/cogforge.exe -q blink.asm >/dev/null || fail "cogforge.exe failed again"
cmp blink.binary reference.binary || fail "cogforge.exe replaced the image with another"
status=0
timeout 60 "$wine" ../tools/bin/cogforge.exe -q -o BLINK.ASM blink.asm >/dev/null 2>&1 || status=$?
[ "$status" = 1 ] || fail "cogforge.exe -o BLINK.ASM blink.asm: status $status, not 1"
cmp blink.asm "$source_dir/examples/blink.asm" || fail "cogforge.exe wrote over its source"
listing=$(timeout 60 "$wine" ../tools/bin/cogdis.exe blink.binary)
grep -qF 'clkmode $6F' <<<"$listing" || fail "cogdis.exe did not list the image"
echo "Windows tools: cogforge.exe and cogdis.exe ran under Wine"
