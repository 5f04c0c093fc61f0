#!/usr/bin/env bash
# Installs what is missing, builds, and runs the client's main job.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

# Until the desktop client exists, the main job is the test suite of what exists.
ctest --preset default -j "$(nproc)"
