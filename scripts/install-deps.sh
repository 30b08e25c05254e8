#!/usr/bin/env bash
# Installs the Debian 12 packages Tallowmoor needs to build, run and test.
# Idempotent: apt-get runs only when something is missing.
#   --web  also what the web build and its browser test need (scripts/web.sh)
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev
  libbox2d-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev python3-matplotlib
  xvfb xauth
  libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpq-dev libssl-dev openssl postgresql
  nginx-light
)
if [ "${1:-}" = "--web" ]; then
  # emscripten and dpkg-dev (apt-get source) build the wasm; node runs the tools,
  # the wasm tests and the test server; chromium is the test browser.
  PACKAGES+=(emscripten dpkg-dev chromium)
  # A node from elsewhere (with its own npm) counts: Debian's would conflict with it.
  command -v node > /dev/null 2>&1 || PACKAGES+=(nodejs)
  command -v npm > /dev/null 2>&1 || PACKAGES+=(npm)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: missing packages: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO=sudo
  else
    echo "install-deps: not root and no sudo; run as root: apt-get install ${missing[*]}" >&2
    exit 1
  fi
else
  SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
