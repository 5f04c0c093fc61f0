#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, test and run.
# Only missing packages are installed; a machine that has them all is left alone.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-multimedia-dev libqt6multimedia6 qt6-qpa-plugins
  libsqlite3-dev sqlite3 libcurl4-openssl-dev zlib1g-dev
  iproute2 procps
  gdb  # a test names where a program it had to kill stood (tests/support/child_wait.cpp)
  xvfb xauth  # a real X server for the tests that read what the desktop draws
  python3  # the layer check (scripts/check-layers.py)
  universal-ctags  # the declarations scripts/unused-names.py reads
  sox  # converts and joins the server's sound files
  espeak-ng  # the server's speech: a message text into a wave file
  clang libclang-rt-14-dev llvm
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
