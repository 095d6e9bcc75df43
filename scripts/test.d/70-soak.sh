#!/usr/bin/env bash
# Kill-anywhere soak of the built program at $BUILD_DIR/src/velmorin: five rounds (about 15 s
# on two cores) keep CI short; ./scripts/soak --rounds 100 is the full run. Every round must
# kill the program while it copies, else the step fails. The seed is printed, so a failing
# round can be replayed with --seed.
set -euo pipefail
source "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/lib.sh"
export BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
need_built_program 70-soak
exec python3 "$ROOT/scripts/soak" --program "$BUILD_DIR/src/velmorin" \
  --rounds "${VELMORIN_SOAK_ROUNDS:-5}"
