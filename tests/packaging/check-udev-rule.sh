#!/usr/bin/env bash
# The udev rule covers every converter the loader tries, for the serial port
# and for the USB device.
#   check-udev-rule.sh RULE CONVERTER-TABLE-SOURCE
set -euo pipefail
rule=$1
table=$2
ids=$(sed -n '/PROPELLER_CONVERTERS\[\]/,/};/p' "$table" | grep -oE '0x0403[0-9A-Fa-f]{4}' | cut -c7- |
    tr 'A-F' 'a-f')
[ -n "$ids" ] || { echo "no converters found in $table" >&2; exit 1; }
status=0
for subsystem in tty usb; do
    line=$(grep -E "^SUBSYSTEM==\"$subsystem\"" "$rule" || true)
    products=$(grep -oE 'idProduct}=="[0-9a-f|]+"' <<<"$line" | cut -d'"' -f2 | tr '|' '\n')
    for id in $ids; do
        if ! grep -qx "$id" <<<"$products"; then
            echo "$rule: the $subsystem rule lacks 0403:$id" >&2
            status=1
        fi
    done
    grep -q 'TAG+="uaccess"' <<<"$line" || { echo "$rule: $subsystem without uaccess" >&2; status=1; }
done
exit $status
