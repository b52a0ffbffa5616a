#!/usr/bin/env bash
# Builds the game, prepares a local data directory and starts a local game in it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/deps.sh
cmake -S . -B build/play -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCW_TESTS=OFF >/dev/null
cmake --build build/play -j "$(nproc)" >/dev/null
data="${CRTWALLS_DATA:-$root/data}"
mkdir -p "$data"
bash scripts/prepare-data.sh "$root/build/play" "$data"
cd "$data"
exec "$root/build/play/game/crtwalls" LOCAL "$@"
