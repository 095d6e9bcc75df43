#!/usr/bin/env bash
# A short run of every libFuzzer target (clang 16, ASan + UBSan) on its seed corpus:
# enough to catch a target that no longer builds or an input class that now crashes.
# Longer runs: ./scripts/fuzz NAME SECONDS.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
exec "$ROOT/scripts/fuzz" all "${VELMORIN_FUZZ_SECONDS:-30}"
