#!/usr/bin/env bash
# Starts the standalone application, waits for its window and closes it as a user would:
#     StandaloneWindow.sh <standalone> [command...]
# A command given runs while the window shows; the test fails when it fails.
set -u
app="$1"
shift

if [ -z "${DISPLAY:-}" ]; then
    echo "no display: skipped"
    exit 77
fi

"$app" >"${TMPDIR:-/tmp}/vorant-standalone.$$.log" 2>&1 &
pid=$!

# JUCE names its top-level window with WM_NAME only, so look it up in the window tree.
window_id() {
    xwininfo -root -tree 2>/dev/null | awk '/"VORANT": \("VORANT"/ { print $1; exit }'
}

shown=0
for _ in $(seq 1 300); do
    id="$(window_id)"
    # Closing works once the window manager manages the window.
    if [ -n "$id" ] && wmctrl -l 2>/dev/null | grep -qi "^0x0*${id#0x} "; then shown=1; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done

if [ "$shown" -ne 1 ]; then
    echo "the VORANT window did not appear"
    cat "${TMPDIR:-/tmp}/vorant-standalone.$$.log"
    kill -9 "$pid" 2>/dev/null
    exit 1
fi

if [ "$#" -gt 0 ] && ! "$@"; then
    echo "failed while the window showed: $*"
    cat "${TMPDIR:-/tmp}/vorant-standalone.$$.log"
    kill -9 "$pid" 2>/dev/null
    exit 1
fi

for attempt in $(seq 1 200); do
    # Ask again now and then, as a user would click again, in case a request came too early.
    [ $(( attempt % 20 )) -eq 1 ] && wmctrl -i -c "$id" 2>/dev/null
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        status=$?
        echo "closed with status $status"
        exit "$status"
    fi
    sleep 0.1
done

echo "the application did not quit after its window was closed"
kill -9 "$pid" 2>/dev/null
exit 1
