#!/usr/bin/env bash
# Installs what is needed, builds everything (deliverables and tests) and runs every test.
# Tests that need a display run under a private Xvfb with a window manager when no
# display is given (or CI=true); HOME points at a temporary folder so no test touches the
# real one. The display and the window manager must answer before any test runs.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VORANT_BUILD_DIR:-$root/build}"
jobs="${VORANT_JOBS:-$(nproc)}"
answer_seconds=60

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

# Runs "$@" until it succeeds, for at most answer_seconds; false if it never does.
answers() {
    local deadline=$((SECONDS + answer_seconds))
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

window_manager_answers() {
    wmctrl -m 2>/dev/null | grep -q '^Name:'
}

if [ -z "${DISPLAY:-}" ] || [ "${CI:-}" = "true" ]; then
    # Xvfb takes the first free display number itself and writes it out once it accepts
    # connections, so parallel runs on one machine never collide.
    Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
    xvfb_pid=$!
    if ! answers grep -q '[0-9]' "$scratch/display"; then
        echo "Xvfb did not start:" >&2
        cat "$scratch/xvfb.log" >&2
        exit 1
    fi
    export DISPLAY=":$(tr -dc '0-9' <"$scratch/display")"

    openbox >"$scratch/openbox.log" 2>&1 &
    wm_pid=$!
fi

if ! answers xdpyinfo; then
    echo "the display $DISPLAY does not answer" >&2
    [ -f "$scratch/xvfb.log" ] && cat "$scratch/xvfb.log" >&2
    exit 1
fi

if ! answers window_manager_answers; then
    echo "no window manager answers on $DISPLAY" >&2
    [ -f "$scratch/openbox.log" ] && cat "$scratch/openbox.log" >&2
    exit 1
fi
echo "tests run on display $DISPLAY"

mkdir -p "$scratch/home"
export HOME="$scratch/home"
export XDG_CONFIG_HOME="$HOME/.config"

cd "$build"
ctest --output-on-failure --parallel "$jobs" --timeout 900
