#!/usr/bin/env bash
# Runs the whole test suite again and again on a few cores with ctest
# oversubscribed, the way a loaded CI machine runs it, and prints how often
# each test failed. A test that fails here and passes alone waits on time or
# races; it is a fault to fix, not to retry.
#
#   scripts/stress-tests.sh [-n RUNS] [-c CORES] [-j JOBS] [-l BUSY] [-p PRESET] [-- CTEST ARGS...]
#       RUNS   whole-suite runs (5)
#       CORES  how many cores the runs may use: the first CORES of the machine (2),
#              or a list for taskset such as 2,3
#       JOBS   tests ctest runs at once (8)
#       BUSY   busy processes that spin on the same cores beside the suite for
#              the whole time, as other builds and tests on a shared machine do (0)
#       PRESET the build and test preset (default; asan for the sanitizer build)
#   Arguments after -- go to ctest (for example -L road, or -R Server).
#
# Each run's ctest output is kept in build/stress/run-N.log. The summary
# lists every test that failed with its count, "failed K of RUNS", and every
# test that was skipped in some runs, "skipped K of RUNS" (a skip that
# depends on the run is a check that silently did not happen); the exit code
# is 1 when any test failed. The build is brought up to date first, outside
# the chosen cores.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
cores=2
jobs=8
busy=0
preset=default
while [ $# -gt 0 ]; do
  case "$1" in
    -n) runs=$2; shift 2 ;;
    -c) cores=$2; shift 2 ;;
    -j) jobs=$2; shift 2 ;;
    -l) busy=$2; shift 2 ;;
    -p) preset=$2; shift 2 ;;
    --) shift; break ;;
    -h|--help) sed -n '2,22p' "$0"; exit 0 ;;
    *) echo "unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done

# A number of cores means the first ones; anything else is a taskset list.
if [[ "$cores" =~ ^[0-9]+$ ]]; then
  [ "$cores" -ge 1 ] || { echo "at least one core" >&2; exit 2; }
  cpus="0-$((cores - 1))"
else
  cpus=$cores
fi
[[ "$busy" =~ ^[0-9]+$ ]] || { echo "-l takes a number of busy processes" >&2; exit 2; }

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)" >/dev/null

out=build/stress
mkdir -p "$out"
rm -f "$out"/run-*.log
echo "stress: $runs run(s) of the suite on cpus $cpus, ctest -j $jobs, $busy busy process(es), preset $preset"
echo "load before: $(uptime)"

# The busy processes: shells that spin on the chosen cores, each ended by its
# own id when the script ends, however it ends.
spinners=()
stop_spinners() {
  for pid in "${spinners[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${spinners[@]}"; do wait "$pid" 2>/dev/null || true; done
  spinners=()
}
trap stop_spinners EXIT
for _ in $(seq 1 "$busy"); do
  taskset -c "$cpus" sh -c 'while :; do :; done' &
  spinners+=("$!")
done
start=$(date +%s)
for run in $(seq 1 "$runs"); do
  t0=$(date +%s)
  # ctest's own exit code only says that something failed; the log says what.
  taskset -c "$cpus" ctest --preset "$preset" -j "$jobs" "$@" >"$out/run-$run.log" 2>&1 || true
  summary=$(grep -E '^[0-9]+% tests passed' "$out/run-$run.log" || echo "no summary (see $out/run-$run.log)")
  echo "run $run: $summary, $(( $(date +%s) - t0 )) s"
done
echo "load after: $(uptime)"
echo "total: $(( $(date +%s) - start )) s"
stop_spinners

# The skipped tests of every run: ctest marks them " ***Skipped" (a
# GTEST_SKIP) or lists them under "The following tests did not run:".
skips=$(for f in "$out"/run-*.log; do
  { grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* \*\*\*Skipped' "$f" |
      sed -E 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .*/\1/'
    awk '/^The following tests did not run:/ { on = 1; next }
         on && /^[[:space:]]+[0-9]+ - / { sub(/^[[:space:]]+[0-9]+ - /, ""); sub(/ \(.*$/, ""); print; next }
         on { on = 0 }' "$f"; } | sort -u
done)
if [ -n "$skips" ]; then
  echo "skips per test (of $runs runs):"
  printf '%s\n' "$skips" | sort | uniq -c | sort -rn |
    awk -v runs="$runs" '{ printf "  skipped %d of %d  %s\n", $1, runs, $2 }'
fi

# The failed tests of every run: the lines after "The following tests FAILED:".
failures=$(for f in "$out"/run-*.log; do
  awk '/^The following tests FAILED:/ { on = 1; next }
       on && /^[[:space:]]+[0-9]+ - / { sub(/^[[:space:]]+[0-9]+ - /, ""); print; next }
       on { on = 0 }' "$f"
done)
missing=$(grep -L -E '^[0-9]+% tests passed' "$out"/run-*.log || true)
if [ -z "$failures" ] && [ -z "$missing" ]; then
  echo "no failures in $runs run(s)"
  exit 0
fi
if [ -n "$failures" ]; then
  echo "failures per test (of $runs runs):"
  # "Name (Failed)" or "Name (Timeout)": counted by name and kind.
  printf '%s\n' "$failures" | sort | uniq -c | sort -rn |
    awk -v runs="$runs" '{ n = $1; $1 = ""; sub(/^ /, ""); printf "  failed %d of %d  %s\n", n, runs, $0 }'
fi
[ -z "$missing" ] || echo "runs without a summary (ctest itself failed): $missing"
exit 1
