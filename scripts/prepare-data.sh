#!/usr/bin/env bash
# Fills a data directory with what a local single-node game needs, keeping what is there.
set -euo pipefail
build="$1"
data="$2"
mkdir -p "$data"
for f in "$build"/data/*; do
  [ -e "$f" ] || continue
  name=$(basename "$f")
  [ -e "$data/$name" ] || cp "$f" "$data/$name"
done
