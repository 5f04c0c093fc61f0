#!/usr/bin/env bash
# Installs what is missing, builds, and runs the client's main job.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Clones in other folders share the cache: paths are hashed relative to the tree.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

# Until the desktop client exists, the main job is the test suite of what exists.
ctest --preset default -j "$(nproc)"
