#!/usr/bin/env bash
# Fills a data directory with what a local single-node game needs: the screen library and
# the opening pictures of a build (refreshed when the build's copy is newer, so a picture the
# sysop edited there stays), a default configuration when there is none, and links to the
# build's configuration program and data editor. Record files already there are kept.
# Usage: prepare-data.sh BUILD_DIR DATA_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
data="$2"
mkdir -p "$data"
for f in "$build"/data/*; do
  [ -e "$f" ] || continue
  cp -u "$f" "$data/"
done
"$build/game/cw_default_config" "$data"
# The game starts its configuration program and its data editor from the data directory
# (crtwalls SETUP, crtwalls EDIT).
[ -x "$build/setup/cw_setup" ] && ln -sfn "$build/setup/cw_setup" "$data/cw_setup"
[ -x "$build/edit/cw_edit" ] && ln -sfn "$build/edit/cw_edit" "$data/cw_edit"
exit 0
