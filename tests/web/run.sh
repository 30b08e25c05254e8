#!/usr/bin/env bash
# The browser test: drives build/web/ in Debian's headless Chromium as a phone.
# puppeteer-core comes from npm into build/web-node/ (exact versions and hashes from
# tests/web/package-lock.json). Screenshots go to build/web-test/.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ -f build/web/index.html ] || { echo "browser test: no build/web/ (run bash scripts/web.sh --no-serve)" >&2; exit 1; }
command -v chromium > /dev/null || { echo "browser test: chromium is missing (bash scripts/install-deps.sh --web)" >&2; exit 1; }

node_dir=build/web-node
if ! cmp -s tests/web/package-lock.json "$node_dir/package-lock.json" || [ ! -d "$node_dir/node_modules/puppeteer-core" ]; then
  mkdir -p "$node_dir"
  cp tests/web/package.json tests/web/package-lock.json "$node_dir/"
  # The browser is Debian's: puppeteer must not fetch one.
  (cd "$node_dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
NODE_PATH=$PWD/$node_dir/node_modules exec node tests/web/browser_test.js "$@"
