#!/usr/bin/env bash
# Fills a data directory with what a local single-node game needs: the screen library and
# the opening pictures of a build (refreshed when the build's copy is newer, so a picture the
# sysop edited there stays), and a default configuration when there is none. Record files
# already there are kept.
# Usage: prepare-data.sh BUILD_DIR DATA_DIR
set -euo pipefail
build="$1"
data="$2"
mkdir -p "$data"
for f in "$build"/data/*; do
  [ -e "$f" ] || continue
  cp -u "$f" "$data/"
done
"$build/game/cw_default_config" "$data"
