#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing; with
# --build only those that building the programs needs. For the tests: dpkg-dev and file let
# CPack work out the package's dependencies, man-db checks the manual pages, lintian checks
# the package, inetutils-telnet, binkd and strace are real peers and tools of the tests,
# clang-14 builds the fuzz targets; chromium renders the web page of cw_edit, libpng-dev
# reads its screenshot, tidy checks it.
set -euo pipefail
packages=(cmake g++ ninja-build pkg-config libncurses-dev libtelnet-dev libsodium-dev)
if [ "${1:-}" != "--build" ]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev tmux inetutils-telnet dpkg-dev file man-db
             lintian binkd clang-14 libclang-rt-14-dev strace chromium libpng-dev tidy)
fi
need=()
for pkg in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  # binkd is only run by the league test, on its own ports: its service must not start.
  # A policy-rc.d answering 101 keeps package scripts from starting services; it is put
  # in place only for this install and only when the system has none of its own.
  policy=""
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    policy=/usr/sbin/policy-rc.d
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
    $SUDO chmod 755 "$policy"
  fi
  trap '[ -n "$policy" ] && $SUDO rm -f "$policy"' EXIT
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
  if command -v systemctl >/dev/null 2>&1; then
    $SUDO systemctl disable binkd >/dev/null 2>&1 || true
  fi
fi
