#!/usr/bin/env bash
# Builds and runs every test twice: a plain build and an ASan+UBSan build. The plain build's
# tests also make the Debian package (cpack) and run it unpacked into a scratch root.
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
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
echo "All tests passed."
