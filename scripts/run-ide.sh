#!/usr/bin/env bash
# Installs what is missing, builds the IDE with its bundled compiler, and starts it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/install-deps.sh --run
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/bin/TorvexIDE "$@"
