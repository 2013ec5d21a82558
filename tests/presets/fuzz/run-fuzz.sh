#!/usr/bin/env bash
# Runs a fuzz target (the preset or the host state reader) for a bounded time with a fixed
# seed: the committed seed corpus is read, new inputs go to a fresh working folder, and any
# crash or hang input is left there. An optional fourth argument is the longest input.
set -euo pipefail

fuzzer="$1"
corpus="$2"
work="$3"
max_len="${4:-8192}"
seed="${VORANT_FUZZ_SEED:-20261215}"

rm -rf "$work"
mkdir -p "$work/corpus"
echo "$(basename "$fuzzer"): seed $seed, working folder $work"
exec "$fuzzer" -seed="$seed" -runs=50000 -max_total_time=20 -timeout=10 -max_len="$max_len" \
    -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "$corpus"
