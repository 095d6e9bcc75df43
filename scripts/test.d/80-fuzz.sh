#!/usr/bin/env bash
# Every fuzz target already replayed its seed corpus as a test in the normal and the
# sanitizer builds. A libFuzzer run needs a clang build of its own, which the time of a CI
# run does not allow; set VELMORIN_FUZZ_SECONDS to run each target that long here as well.
# Longer runs: ./scripts/fuzz NAME SECONDS.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
if [ "${VELMORIN_FUZZ_SECONDS:-0}" -gt 0 ]; then
  exec "$ROOT/scripts/fuzz" all "$VELMORIN_FUZZ_SECONDS"
fi
echo "80-fuzz: seed corpora replayed by ctest; libFuzzer runs skipped (set VELMORIN_FUZZ_SECONDS)"
