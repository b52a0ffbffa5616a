#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing; with
# --build only those that building the programs needs. For the tests: dpkg-dev and file let
# CPack work out the package's dependencies, man-db checks the manual pages, lintian checks
# the package, inetutils-telnet, binkd and strace are real peers and tools of the tests,
# clang-14 builds the fuzz targets; chromium renders the web page of cw_edit, libpng-dev
# reads its screenshot, tidy checks it.
# The tests' telnetd is unpacked, not installed (installing it brings an inet super-server
# that starts a service): inetutils-telnetd is downloaded and unpacked with dpkg -x into
# build/peers/telnetd, with its libraries installed.
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(cmake g++ ninja-build pkg-config libncurses-dev libtelnet-dev libsodium-dev)
if [ "${1:-}" != "--build" ]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev tmux inetutils-telnet dpkg-dev file man-db
             lintian binkd clang-14 libclang-rt-14-dev strace chromium libpng-dev tidy
             libkrb5-3 libk5crypto3 libcom-err2 libtinfo6)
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

# The test peer telnetd: unpacked once into build/peers/telnetd; no service is started.
telnetd_root=build/peers/telnetd
if [ "${1:-}" != "--build" ] && [ ! -x "$telnetd_root/usr/sbin/telnetd" ]; then
  echo "Unpacking inetutils-telnetd into $telnetd_root"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  scratch=$(mktemp -d)
  chmod 777 "$scratch"  # apt's download user writes here
  if ! (cd "$scratch" && apt-get download -qq inetutils-telnetd); then
    $SUDO apt-get update -qq
    (cd "$scratch" && apt-get download -qq inetutils-telnetd)
  fi
  mkdir -p "$telnetd_root"
  dpkg -x "$scratch"/inetutils-telnetd_*.deb "$telnetd_root"
  rm -rf "$scratch"
fi
