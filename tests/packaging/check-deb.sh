#!/usr/bin/env bash
# Builds the .deb from a build tree in a scratch directory and checks it:
# lintian finds no error, the dependencies come from the linked libraries,
# no maintainer script.
#   check-deb.sh BUILD-DIR
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
source "$(dirname "$0")/keep-install-manifest.sh"

fail() {
    echo "$*" >&2
    exit 1
}

cpack -G DEB -B "$scratch" --config "$build/CPackConfig.cmake" >/dev/null
deb=$(ls "$scratch"/*.deb)
# lintian warns when run as root, which CI is.
lintian --fail-on error "$deb" 2> >(grep -v 'running with root privileges' >&2)

depends=$(dpkg-deb -f "$deb" Depends)
for library in libftdi1-2 libwxgtk3.2-1 libc6; do
    grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
dpkg-deb -e "$deb" "$scratch/control"
extra=$(ls "$scratch/control" | grep -vxE 'control|md5sums' || true)
[ -z "$extra" ] || fail "unexpected control files: $extra"
contents=$(dpkg-deb -c "$deb")
grep -q " ./usr/bin/propflash$" <<<"$contents" || fail "propflash not packaged"
