#!/usr/bin/env bash
# Runs every fuzz target (tests/fuzz) for SECONDS each, after replaying its corpus.
#   scripts/fuzz.sh SECONDS [--seed N] [TARGET...]
# The corpus kept with the project is tests/fuzz/corpus/<target>/; inputs the fuzzer finds
# go to build/fuzz/new-corpus/<target>/ and a failing input to build/fuzz/findings/. A found
# input belongs in the kept corpus together with its fix, so every later run replays it.
# CI runs it with a fixed seed, so a run is repeatable. Exits non-zero when any target fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: scripts/fuzz.sh SECONDS [--seed N] [TARGET...]}
shift
seed=0  # 0: libFuzzer picks one
if [ "${1:-}" = "--seed" ]; then
  seed=${2:?--seed needs a number}
  shift 2
fi

dir=build/fuzz
if [ ! -f "$dir/build.ninja" ]; then
  CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCW_FUZZ=ON -DCW_SANITIZE=ON -DCW_TESTS=OFF >/dev/null
fi
cmake --build "$dir" -j "$(nproc)" -t fuzz_targets

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in tests/fuzz/fuzz_*.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("${name#fuzz_}")
  done
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for target in "${targets[@]}"; do
  program="$dir/tests/fuzz/fuzz_$target"
  kept="tests/fuzz/corpus/$target"
  found="$dir/new-corpus/$target"
  mkdir -p "$kept" "$found" "$dir/findings"
  options=(-timeout=10 -rss_limit_mb=2048 -max_len=65536 "-artifact_prefix=$dir/findings/$target-")
  echo "== $target: replaying $(find "$kept" -type f | wc -l) kept inputs"
  if ! nice -n 10 "$program" "${options[@]}" -runs=0 "$kept" >"$dir/$target.replay.log" 2>&1; then
    tail -n 40 "$dir/$target.replay.log"
    failed+=("$target (replay)")
    continue
  fi
  echo "== $target: fuzzing ${seconds}s (seed $seed)"
  if ! nice -n 10 "$program" "${options[@]}" -seed="$seed" -max_total_time="$seconds" \
      -print_final_stats=1 "$found" "$kept" >"$dir/$target.fuzz.log" 2>&1; then
    tail -n 40 "$dir/$target.fuzz.log"
    failed+=("$target")
    continue
  fi
  grep -E '^stat::number_of_executed_units' "$dir/$target.fuzz.log" || true
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]} (inputs in $dir/findings/)"
  exit 1
fi
echo "Fuzzing found nothing."
