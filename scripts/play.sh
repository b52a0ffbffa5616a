#!/usr/bin/env bash
# Builds the game, prepares a local data directory (./data, or $CRTWALLS_DATA) and starts a
# local game in it. Extra arguments go to crtwalls after LOCAL (SPLIT, ALIAS).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/deps.sh --build
log="$root/build/play-build.log"
mkdir -p "$root/build"
echo "Building Court Walls (log: $log)..."
if ! { cmake -S . -B build/play -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCW_TESTS=OFF &&
       cmake --build build/play -j "$(nproc)"; } >"$log" 2>&1; then
  tail -n 40 "$log"
  echo "The build failed; the whole log is in $log" >&2
  exit 1
fi
data="${CRTWALLS_DATA:-$root/data}"
bash scripts/prepare-data.sh "$root/build/play" "$data"
cd "$data"
exec "$root/build/play/game/crtwalls" LOCAL "$@"
