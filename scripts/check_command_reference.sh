#!/usr/bin/env bash
# Fails when the checked-in references (commands.md, records.md) differ from
# what the program's tables say now, showing the difference.
#
#   scripts/check_command_reference.sh GLOWMERE_DOCS CHECKED_IN_DIR
set -euo pipefail

docs_tool=$1
checked_in=$2
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT

"$docs_tool" "$fresh"
status=0
for name in commands.md records.md; do
    if ! diff -u --label "$checked_in/$name (checked in)" --label "from the program's tables" \
        "$checked_in/$name" "$fresh/$name"; then
        echo >&2
        echo "docs/$name is out of date: a command, tool, route, address, argument or record field changed." >&2
        echo "Run \`make docs\` and commit docs/ with the change." >&2
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "docs/commands.md and docs/records.md match the program's tables"
exit "$status"
