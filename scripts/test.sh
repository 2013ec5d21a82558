#!/usr/bin/env bash
# Installs what is needed, builds everything (deliverables and tests) and runs every test.
# Tests that need a display run under a private Xvfb with a window manager when no
# display is given; HOME points at a temporary folder so no test touches the real one.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VORANT_BUILD_DIR:-$root/build}"
jobs="${VORANT_JOBS:-$(nproc)}"

"$root/scripts/deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORANT_BUILD_TESTS=ON
cmake --build "$build" --parallel "$jobs"

scratch="$(mktemp -d)"
cleanup() {
    [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ] || [ "${CI:-}" = "true" ]; then
    display=":$(( 90 + RANDOM % 100 ))"
    Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
    xvfb_pid=$!
    export DISPLAY="$display"
    for _ in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    openbox >"$scratch/openbox.log" 2>&1 &
    wm_pid=$!
    sleep 0.5
fi

mkdir -p "$scratch/home"
export HOME="$scratch/home"
export XDG_CONFIG_HOME="$HOME/.config"

cd "$build"
ctest --output-on-failure --parallel "$jobs" --timeout 900
