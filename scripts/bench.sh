#!/usr/bin/env bash
# Installs what is needed, builds the benchmarks in Release and runs them, pinned to one core,
# three repetitions each. The summary at the end sets the goal figures beside their references
# measured in the same run, among them the LSP parametric equaliser hosted through lilv.
# VORANT_BENCH_CPU picks the core (default 2); arguments go to the benchmark program and
# replace the default repetitions, e.g. --benchmark_filter=runProcessor --benchmark_repetitions=3.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VORANT_BENCH_BUILD_DIR:-$root/build-bench}"

"$root/scripts/deps.sh"

# Bench-only packages, kept out of deps.sh so that the tests' machines do not grow: the peer
# equaliser the summary compares with and the LV2 host library that drives it.
bench_packages=(lsp-plugins-lv2 liblilv-dev)
missing=()
for p in "${bench_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORANT_BUILD_TESTS=OFF -DVORANT_BUILD_BENCHMARKS=ON
cmake --build "$build" --parallel "${VORANT_JOBS:-$(nproc)}" --target vorant_bench

# The repetitions of all benchmarks are interleaved in random order, so that a change of load
# on the shared machine falls on the figures and their references alike.
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(--benchmark_repetitions=3 --benchmark_enable_random_interleaving=true)
pin=()
command -v taskset >/dev/null && pin=(taskset -c "${VORANT_BENCH_CPU:-2}")
"${pin[@]}" "$build/bench/vorant_bench" "${args[@]}"
