#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   scripts/test.sh          the normal build (build/default)
#   scripts/test.sh asan     the AddressSanitizer and UndefinedBehaviorSanitizer build
#   scripts/test.sh tsan     the ThreadSanitizer build of the engine, drivers and road tests
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"

bash scripts/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Clones in other folders share the cache: paths are hashed relative to the tree.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
ccache --max-size=5G >/dev/null 2>&1 || true

jobs=$(nproc)
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
if [ "$preset" = asan ]; then
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
if [ "$preset" = tsan ]; then
  # A race report fails the test that showed it (exit code 66 at its end).
  export TSAN_OPTIONS="second_deadlock_stack=1"
fi
ctest --preset "$preset" -j "$jobs"
