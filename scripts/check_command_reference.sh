#!/usr/bin/env bash
# Fails when the checked-in command reference differs from what the program's
# tables say now, showing the difference.
#
#   scripts/check_command_reference.sh GLOWMERE_DOCS CHECKED_IN_FILE
set -euo pipefail

docs_tool=$1
checked_in=$2
fresh=$(mktemp)
trap 'rm -f "$fresh"' EXIT

"$docs_tool" "$fresh"
if ! diff -u --label "$checked_in (checked in)" --label "from the program's tables" "$checked_in" "$fresh"; then
    echo >&2
    echo "docs/commands.md is out of date: a command, tool, route, address or argument changed." >&2
    echo "Run \`make docs\` and commit docs/commands.md with the change." >&2
    exit 1
fi
echo "docs/commands.md matches the program's tables"
