#!/usr/bin/env bash
# Installs the Debian packages a set of make targets needs, in two sets:
#
#   run   building and running the program (`make run`)
#   test  run, plus what the tests, their peer programs, the benchmarks, the
#         fuzz harnesses and the format check need (`make test`, `make bench`,
#         `make fuzz`, `.ci/run`); also the test-only JavaScript (npm ci)
#
# Usage:
#   scripts/bootstrap.sh [run|test]      install what is missing of the set (default: test)
#   scripts/bootstrap.sh --list run|test print the set's Debian packages, one a line,
#                                        and install nothing
#
# Idempotent: when everything is present it only runs one dpkg query.
set -euo pipefail

# The compiler, CMake and the libraries the program links (ALSA and JACK
# directly too, to route their messages into the log); brotli compresses the
# embedded front-end files at build time.
RUN_PACKAGES=(
  build-essential cmake pkg-config ccache
  liblua5.4-dev
  libboost1.81-dev
  libssl-dev zlib1g-dev uuid-dev
  libbrotli-dev brotli
  libfftw3-dev portaudio19-dev libasound2-dev libjack-jackd2-dev
  libfmt-dev
)

# In addition for tests, peers, benchmarks, fuzzing and the format check:
# the test and benchmark libraries, a second JSON parser to compare against,
# the programs the end-to-end tests drive or watch the wire with (curl,
# oscsend, olad, tshark, ip for network namespaces, python3 for small peers
# and readers, node with chromium for the browser tests), clang 16 with its
# sanitizer runtimes for the fuzzers, and the clang-format the tree is
# formatted with. ca-certificates lets npm ci reach its registry.
TEST_ONLY_PACKAGES=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev
  curl liblo-tools ola tshark iproute2 python3
  nodejs npm chromium ca-certificates
  clang-16 libclang-rt-16-dev
  clang-format-14
)

usage() {
  sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

packages_of() {
  case "$1" in
    run) printf '%s\n' "${RUN_PACKAGES[@]}" ;;
    test) printf '%s\n' "${RUN_PACKAGES[@]}" "${TEST_ONLY_PACKAGES[@]}" ;;
    *) usage ;;
  esac
}

if [ "${1:-}" = "--list" ]; then
  [ $# -eq 2 ] || usage
  packages_of "$2"
  exit 0
fi
[ $# -le 1 ] || usage
set_name=${1:-test}
case "$set_name" in run | test) ;; *) usage ;; esac
mapfile -t wanted < <(packages_of "$set_name")

missing=()
for p in "${wanted[@]}"; do
  # Some nodejs builds carry npm themselves; Debian's comes as its own package.
  if [ "$p" = npm ] && command -v npm >/dev/null 2>&1; then continue; fi
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# Test-only JavaScript, pinned by its lock files: the browser driver of the
# Live Control page test (it drives Debian's chromium; it downloads no browser)
# and the MCP client of the MCP end-to-end tests.
install_node_packages() {
  local dir="$1"
  if [ -d "$dir/node_modules" ] && [ "$dir/node_modules/.package-lock.json" -nt "$dir/package-lock.json" ]; then
    return 0
  fi
  if command -v npm >/dev/null 2>&1; then
    echo "bootstrap: npm ci in $dir" >&2
    (cd "$dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >&2) ||
      echo "bootstrap: npm ci failed in $dir; the test that needs it will be skipped" >&2
  fi
}
install_node_packages_of_set() {
  [ "$set_name" = test ] || return 0
  local root
  root=$(cd "$(dirname "$0")/.." && pwd)
  for d in tests/control/browser tests/mcp/client; do install_node_packages "$root/$d"; done
}

if [ ${#missing[@]} -eq 0 ]; then
  install_node_packages_of_set
  exit 0
fi

echo "bootstrap: installing ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
if [ "$set_name" = test ]; then
  echo "wireshark-common wireshark-common/install-setuid boolean false" | $SUDO debconf-set-selections
fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
install_node_packages_of_set
