#!/usr/bin/env bash
# Runs the Windows tools under Wine in the layout a user unpacks (bin\ and
# Include\ side by side): cogforge.exe assembles a bundled example with the
# system include file found beside its folder, into the image the Linux
# cogforge writes, and cogdis.exe lists it.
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
listing=$(timeout 60 "$wine" ../tools/bin/cogdis.exe blink.binary)
grep -qF 'clkmode $6F' <<<"$listing" || fail "cogdis.exe did not list the image"
echo "Windows tools: cogforge.exe and cogdis.exe ran under Wine"
