#!/usr/bin/env bash
# Installs what is missing, builds everything in the dev preset and runs every test.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/install-deps.sh
cmake --preset dev -DTORVEX_WERROR=ON >/dev/null
cmake --build --preset dev
ctest --preset dev -j "$(nproc)" "$@"
