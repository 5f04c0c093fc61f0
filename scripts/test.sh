#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   scripts/test.sh          the normal build (build/default)
#   scripts/test.sh asan     the AddressSanitizer and UndefinedBehaviorSanitizer build
#                            (clang; it also builds the fuzz targets)
#   scripts/test.sh tsan     the ThreadSanitizer build of the engine, drivers and road tests
# It prints how long the build and the tests took, so a slow change is seen
# where it is made.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"

bash scripts/install-deps.sh
source scripts/build-env.sh

# No file may include a header of a higher floor (scripts/layers.txt): checked
# before the build, in well under a second.
python3 scripts/check-layers.py
# No device kind compared as a bare number, nor a span of kinds, outside the
# kinds table and the predicates
# (scripts/check-kinds.py lists any that a change brings).
python3 scripts/check-kinds.py --strict | tail -n 3

jobs=$(nproc)
cmake --preset "$preset" >/dev/null
began=$(date +%s)
cmake --build --preset "$preset" -j "$jobs"
built=$(date +%s)
echo "test.sh: the $preset build took $(( built - began )) s"
if [ "$preset" = asan ]; then
  # A thread that writes to the stack of a call that has returned (a flag
  # captured by reference, say) is caught, not left to corrupt another frame.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
if [ "$preset" = tsan ]; then
  # A race report fails the test that showed it (exit code 66 at its end).
  export TSAN_OPTIONS="second_deadlock_stack=1"
fi
# Most tests wait on sockets, ptys and child programs rather than compute, so
# ctest runs four at a time per core (at most 16); scripts/stress-tests.sh
# runs the suite so on two cores to show it stays deterministic there.
test_jobs=$(( jobs * 4 > 16 ? 16 : jobs * 4 ))
status=0
ctest --preset "$preset" -j "$test_jobs" || status=$?
echo "test.sh: the $preset tests took $(( $(date +%s) - built )) s"
exit $status
