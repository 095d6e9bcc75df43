#!/usr/bin/env bash
# The page's unit tests, then browser tests: the built page in Debian's Chromium
# (playwright-core) against the built program at $BUILD_DIR/src/velmorin, each test on fresh
# temporary folders with a fake `shutdown` first on PATH. The tests run in a network
# namespace of their own that has only loopback, so nothing they start can reach the network.
set -euo pipefail
source "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/lib.sh"
export BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
need_built_program 50-e2e
if [ ! -f "$ROOT/frontend/dist/index.html" ]; then
  echo "50-e2e: the page is not built (frontend/dist)" >&2
  exit 1
fi

# The page's own logic, in Node (its modules loaded with the page's TypeScript).
(cd "$ROOT/frontend" && npm test --silent)

cd "$ROOT/e2e"
npm ci --no-audit --no-fund --loglevel=error
# Inside the namespace npm has nothing to ask the registry.
export npm_config_update_notifier=false

if unshare --net true 2>/dev/null; then
  exec unshare --net -- sh -c 'ip link set lo up && VELMORIN_E2E_OFFLINE=1 exec npm test --silent'
fi
echo "50-e2e: cannot make a network namespace here; the tests that need one are skipped" >&2
exec npm test --silent
