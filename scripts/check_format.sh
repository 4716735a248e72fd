#!/usr/bin/env bash
# Checks that the C++ files of src/, tests/, bench/, fuzz/ and tools/ are
# formatted as .clang-format says, with the clang-format the tree was
# formatted with (Debian 12's, version 14: another version formats some lines
# differently).
# Usage: scripts/check_format.sh          list the files that differ, exit 1 if any
#        scripts/check_format.sh --fix    format them in place
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$format" >/dev/null 2>&1; then
  echo "check_format: $format not found (scripts/bootstrap.sh test installs it)" >&2
  exit 2
fi
mapfile -d '' files < <(find src tests bench fuzz tools -name node_modules -prune -o \
  -type f \( -name '*.cpp' -o -name '*.hpp' \) -print0 | sort -z)
if [ "${1:-}" = "--fix" ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$format" -i
  exit 0
fi
# -Werror --dry-run names each line that would change; list each file once.
if ! printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$format" --dry-run -Werror \
  2>"${TMPDIR:-/tmp}/check_format.$$"; then
  grep -o '^[^:]*\.[ch]pp' "${TMPDIR:-/tmp}/check_format.$$" | sort -u | sed 's/^/not formatted: /' >&2
  rm -f "${TMPDIR:-/tmp}/check_format.$$"
  echo "check_format: run 'make format' (scripts/check_format.sh --fix)" >&2
  exit 1
fi
rm -f "${TMPDIR:-/tmp}/check_format.$$"
echo "check_format: ${#files[@]} files formatted"
