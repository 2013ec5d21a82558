#!/usr/bin/env bash
# Installs what is needed, builds the benchmarks in Release and runs them.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VORANT_BENCH_BUILD_DIR:-$root/build-bench}"

"$root/scripts/deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORANT_BUILD_TESTS=OFF -DVORANT_BUILD_BENCHMARKS=ON
cmake --build "$build" --parallel "${VORANT_JOBS:-$(nproc)}" --target vorant_bench
"$build/bench/vorant_bench" "$@"
