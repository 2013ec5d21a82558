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

# Other tests may show VORANT windows on the same display at the same time: the window to close
# is the one whose _NET_WM_PID is this application's. wmctrl lists it once the window manager
# manages it, which is when closing works.
window_id() {
    wmctrl -lp 2>/dev/null | awk -v pid="$pid" '$3 == pid { print $1; exit }'
}

shown=0
for _ in $(seq 1 300); do
    id="$(window_id)"
    if [ -n "$id" ]; then shown=1; break; fi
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
