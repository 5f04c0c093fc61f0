#!/usr/bin/env bash
# Fuzzes the parsers of outside bytes (the targets of tests/fuzz/).
#
#   scripts/fuzz.sh [TARGET|all] [SECONDS]
#       Long runs on demand: each target (default all) for SECONDS (default 600),
#       starting from its committed corpus; new coverage is merged into
#       tests/fuzz/corpus/TARGET/ (commit it). A finding is copied to
#       tests/fuzz/regressions/TARGET/, printed, and the script fails. Each
#       target's coverage (edges and features) is printed for its committed
#       inputs, at the end of its run and for the merged corpus.
#       These runs use the "fuzz" build (build/fuzz), optimised for speed.
#   scripts/fuzz.sh --ci
#       The CI stage: replays every corpus and regression file, then fuzzes each
#       target for TG_FUZZ_SECONDS (default 10), two at a time, into scratch
#       corpora. A finding prints its input and fails. It takes the fuzz targets
#       of the sanitizer build (build/asan), which the sanitizer stage has built.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

ci=0
if [ "${1:-}" = "--ci" ]; then
  ci=1
  shift
fi
target="${1:-all}"
if [ $ci = 1 ]; then
  seconds="${TG_FUZZ_SECONDS:-10}"
else
  seconds="${2:-600}"
fi

bash scripts/install-deps.sh
source scripts/build-env.sh
if [ $ci = 1 ]; then
  preset=asan build_preset=asan-fuzz
else
  preset=fuzz build_preset=fuzz
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$build_preset" -j "$(nproc)"

bin=build/$preset/tests/fuzz
targets=()
for exe in "$bin"/tg_fuzz_*; do
  name=${exe##*/tg_fuzz_}
  [ "$name" = replay ] && continue  # the test build's replay program, not a target
  if [ "$target" = all ] || [ "$target" = "$name" ]; then
    targets+=("$name")
  fi
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz target named $target" >&2
  exit 2
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TZ=UTC
work=$(mktemp -d /tmp/tg_fuzz_run.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The coverage a libFuzzer log reports last: "N edges, M features".
coverage_in() {
  grep -oE ' cov: [0-9]+ ft: [0-9]+' "$1" | tail -1 | awk '{print $2 " edges, " $4 " features"}'
}

# Prints a finding's input so that a CI log alone shows it.
show_finding() {
  local name=$1 file=$2
  echo "=== finding of $name: $file ($(stat -c %s "$file") bytes)"
  od -A d -c "$file" | head -64
}

# One target for $seconds: 0 when nothing was found.
fuzz_one() {
  local name=$1
  local scratch="$work/$name"
  mkdir -p "$scratch/corpus" "$scratch/findings"
  cp -r tests/fuzz/corpus/"$name"/. "$scratch/corpus/" 2>/dev/null || true
  if ! "$bin/tg_fuzz_$name" "$scratch/corpus" -max_total_time="$seconds" -max_len=4096 \
      -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$scratch/findings/" >"$scratch/log" 2>&1; then
    tail -60 "$scratch/log"
    for f in "$scratch"/findings/*; do
      [ -e "$f" ] || continue
      show_finding "$name" "$f"
      if [ $ci = 0 ]; then
        mkdir -p tests/fuzz/regressions/"$name"
        cp "$f" tests/fuzz/regressions/"$name"/
        echo "kept as tests/fuzz/regressions/$name/${f##*/}"
      fi
    done
    return 1
  fi
  echo "$name: $(grep -E '^stat::number_of_executed_units' "$scratch/log" | awk '{print $2}') runs in $seconds s, no finding; reached $(coverage_in "$scratch/log")"
  if [ $ci = 0 ]; then
    mkdir -p tests/fuzz/corpus/"$name"
    "$bin/tg_fuzz_$name" -merge=1 tests/fuzz/corpus/"$name" "$scratch/corpus" >/dev/null 2>&1
    "$bin/tg_fuzz_$name" -runs=0 tests/fuzz/corpus/"$name" >"$scratch/merged.log" 2>&1 || true
    echo "$name: corpus now $(ls tests/fuzz/corpus/"$name" | wc -l) files, $(coverage_in "$scratch/merged.log")"
  fi
}
export -f fuzz_one show_finding coverage_in
export bin work seconds ci

# Every committed input first: an old finding that comes back fails at once.
failed=0
for name in "${targets[@]}"; do
  dirs=()
  for d in tests/fuzz/corpus/"$name" tests/fuzz/regressions/"$name"; do
    [ -d "$d" ] && dirs+=("$d")
  done
  [ ${#dirs[@]} -eq 0 ] && continue
  if ! "$bin/tg_fuzz_$name" -runs=0 "${dirs[@]}" >"$work/replay_$name.log" 2>&1; then
    tail -60 "$work/replay_$name.log"
    echo "=== replay of $name failed"
    failed=1
  else
    # What the committed inputs reach: a corpus far below what a run reaches is not saturated.
    echo "$name: committed inputs reach $(coverage_in "$work/replay_$name.log")"
  fi
done
[ $failed = 0 ] || exit 1
echo "replayed the corpora of ${#targets[@]} targets"

if [ $ci = 1 ]; then
  printf '%s\n' "${targets[@]}" | xargs -P 2 -I{} bash -c 'fuzz_one {}' || exit 1
else
  for name in "${targets[@]}"; do
    fuzz_one "$name" || failed=1
  done
  exit $failed
fi
