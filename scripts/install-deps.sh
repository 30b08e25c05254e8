#!/usr/bin/env bash
# Installs the Debian 12 packages Tallowmoor needs. Idempotent: apt-get runs only when
# something is missing.
#   (no option)  what building and playing need (scripts/play.sh)
#   --test       also what the tests need (scripts/test.sh)
#   --web        also what the web build and its browser test need (scripts/web.sh)
set -euo pipefail

# Building the game and the games service, and playing (the font is the game's).
PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev
  libbox2d-dev fonts-dejavu-core nlohmann-json3-dev
  libcpp-httplib-dev libsqlite3-dev libpq-dev libssl-dev
  # sqlite3 takes the online backup of a running server's SQLite file.
  sqlite3
  # The games service's allocator (its request threads spend less CPU in it).
  libjemalloc-dev
  # pyftsubset cuts the fonts for the web page and for the tests that check them;
  # a default configure builds the tests.
  fonttools
)
for arg in "$@"; do
  case "$arg" in
    --test)
      # GoogleTest, Benchmark, the lab report's plots, a virtual display for the
      # window tests, openssl for the service's TLS tests, a PostgreSQL for its
      # database tests (they start their own cluster; Debian also enables the
      # packaged one as a service on a systemd machine), nginx for the front the
      # service runs behind (the tests start it from deploy/nginx.conf.in), and
      # the compiler cache, lld (links the test programs faster than ld.bfd), and
      # sqlite3 (scripts/bench-server.sh fills boards with it).
      PACKAGES+=(libgtest-dev libgmock-dev libbenchmark-dev python3-matplotlib xvfb xauth openssl postgresql
        nginx-light ccache lld sqlite3) ;;
    --web)
      # emscripten and dpkg-dev (apt-get source) build the wasm; node runs the tools,
      # the wasm tests and the test server; chromium is the test browser.
      PACKAGES+=(emscripten dpkg-dev chromium)
      # A node from elsewhere (with its own npm) counts: Debian's would conflict with it.
      command -v node > /dev/null 2>&1 || PACKAGES+=(nodejs)
      command -v npm > /dev/null 2>&1 || PACKAGES+=(npm) ;;
    *) echo "install-deps: unknown option '$arg' (--test, --web)" >&2; exit 2 ;;
  esac
done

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
