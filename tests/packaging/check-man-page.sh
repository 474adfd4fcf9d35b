#!/usr/bin/env bash
# Every option a program's usage text lists appears in its manual page and
# its bash completion.
#   check-man-page.sh PAGE COMPLETION PROGRAM USAGE-ARGUMENTS...
set -euo pipefail
page=$1
completion=$2
shift 2
for file in "$page" "$completion"; do
    [ -f "$file" ] || { echo "missing: $file" >&2; exit 1; }
done

# The usage, on standard output or standard error, whatever the status.
usage=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$@" 2>&1 || true)
# An indented usage line that starts with "-" names options up to its first
# two spaces: "-x", "-x ARG", "-x, --word ARG".
options=$(grep -E '^[[:space:]]+-' <<<"$usage" | sed -E 's/^[[:space:]]+//; s/  .*//' |
    tr ' ,' '\n\n' | grep -E '^--?[A-Za-z?][A-Za-z0-9-]*$' | sort -u || true)
if [ -z "$options" ]; then
    echo "no options found in the usage of $*:" >&2
    echo "$usage" >&2
    exit 1
fi

# The words of a file: roff's font changes dropped and "\-" read as "-".
words() {
    sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' "$1" | tr -cs 'A-Za-z0-9?-' '\n'
}
page_words=$(words "$page")
completion_words=$(words "$completion")

status=0
for option in $options; do
    if ! grep -qxF -- "$option" <<<"$page_words"; then
        echo "$page does not describe $option" >&2
        status=1
    fi
    if ! grep -qxF -- "$option" <<<"$completion_words"; then
        echo "$completion does not offer $option" >&2
        status=1
    fi
done
exit $status
