#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a number of seconds, a number of
# them side by side, and prints runs and coverage per target. Each target
# keeps its corpus in <build>/corpus/<target> and starts from the golden
# files its source names on a `// seeds:` line (folders under tests/fixtures).
# A crash keeps its input in <build>/findings/<target>/ and fails the run.
set -uo pipefail
build=${1:-build-fuzz}
seconds=${2:-15}
jobs=${3:-2}
root=$(cd "$(dirname "$0")/.." && pwd)

run_one() {
  local binary=$1 seconds=$2 build=$3 root=$4
  local name seeds dirs=()
  name=$(basename "$binary")
  seeds=$(sed -n 's#^// seeds: ##p' "$root/fuzz/${name#fuzz_}.cpp" | head -1)
  for s in $seeds; do dirs+=("$root/tests/fixtures/$s"); done
  mkdir -p "$build/corpus/$name" "$build/findings/$name"
  "$binary" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=4096 -timeout=25 \
    -artifact_prefix="$build/findings/$name/" "$build/corpus/$name" "${dirs[@]}" \
    >"$build/findings/$name.log" 2>&1
  local status=$?
  local runs cov
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/findings/$name.log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$build/findings/$name.log" | tail -1)
  printf '%-28s %s  runs: %s  %s\n' "$name" "$([ $status -eq 0 ] && echo ok || echo FOUND)" "${runs:-?}" "${cov:-cov: ?}"
  return $status
}
export -f run_one

ls "$build"/fuzz_* >/dev/null 2>&1 || { echo "no fuzz targets in $build" >&2; exit 1; }
ls "$build"/fuzz_* | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$build" "$root"
status=$?
# The empty mount points of jailed targets.
find "${TMPDIR:-/tmp}" -maxdepth 1 -type d -name 'glowmere-fuzz-*' -empty -delete 2>/dev/null
[ $status -eq 0 ] || echo "a target found something: see $build/findings/" >&2
exit $status
