#!/usr/bin/env bash
# Builds and runs every test twice: a plain build and an ASan+UBSan build (the real program's
# stress and kill tests, which take minutes, in the sanitizer build only; the package is made
# with cpack and run unpacked in the plain build); then replays every fuzz corpus and fuzzes
# each target for 20 seconds with a fixed seed, under ASan+UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
for kind in release sanitize; do
  dir="build/test-$kind"
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  [ "$kind" = sanitize ] && flags=(-DCMAKE_BUILD_TYPE=Debug -DCW_SANITIZE=ON)
  echo "== $kind build"
  cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== $kind tests"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" -E '^stress\.'
  if [ "$kind" = sanitize ]; then
    echo "== the real program under load and killed"
    if ! ctest --test-dir "$dir" -V -j "$jobs" -R '^stress\.' >"$dir/stress.log" 2>&1; then
      cat "$dir/stress.log"
      exit 1
    fi
    grep -E 'figures|tests passed' "$dir/stress.log"
  fi
done
echo "== fuzzing"
bash scripts/fuzz.sh 20 --seed 1
echo "All tests passed."
