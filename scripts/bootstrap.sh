#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Idempotent: when everything is present it only runs one dpkg query.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git ccache
  clang-16 libclang-rt-16-dev
  liblua5.4-dev
  libboost1.81-dev
  libssl-dev zlib1g-dev uuid-dev
  libbrotli-dev brotli
  libfftw3-dev portaudio19-dev libasound2-dev libjack-jackd2-dev liblo-dev liblo-tools
  libfmt-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev
  tshark curl
  ola
  chromium nodejs
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# Some nodejs builds carry npm themselves; Debian's comes as its own package.
command -v npm >/dev/null 2>&1 || missing+=(npm)

# Test-only JavaScript, pinned by its lock files: the browser driver of the
# Live Control page test (it drives Debian's chromium; it downloads no browser).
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
NODE_PACKAGE_DIRS=(tests/control/browser tests/mcp/client)

if [ ${#missing[@]} -eq 0 ]; then
  for d in "${NODE_PACKAGE_DIRS[@]}"; do install_node_packages "$d"; done
  exit 0
fi

echo "bootstrap: installing ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "wireshark-common wireshark-common/install-setuid boolean false" | $SUDO debconf-set-selections
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
for d in "${NODE_PACKAGE_DIRS[@]}"; do install_node_packages "$d"; done
