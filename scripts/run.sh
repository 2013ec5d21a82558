#!/usr/bin/env bash
# Installs what is needed, builds the standalone application and starts it.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VORANT_BUILD_DIR:-$root/build}"

"$root/scripts/deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$(nproc)" --target VORANT_Standalone
exec "$build/targets/VORANT_artefacts/Release/Standalone/VORANT" "$@"
