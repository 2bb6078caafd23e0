#!/usr/bin/env bash
# Installs what is missing, builds everything in the dev preset and runs every test.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/install-deps.sh
# TORVEX_DEBUG_INFO=lines builds with less debug information (quicker; what CI does).
cmake --preset dev -DTORVEX_WERROR=ON ${TORVEX_DEBUG_INFO:+-DTORVEX_DEBUG_INFO="$TORVEX_DEBUG_INFO"} >/dev/null
cmake --build --preset dev
ctest --preset dev -j "$(nproc)" "$@"
