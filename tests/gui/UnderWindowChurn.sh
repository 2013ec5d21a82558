#!/bin/bash
# Runs a program that opens windows <runs> times on the display DISPLAY names, which a window
# manager must manage, while vorant_x_churn opens, focuses and destroys windows beside it, so
# that the window manager's races come often. Prints each run's exit status and at the end how
# many runs failed (the output of each failed run is kept), how many of them Xlib's default
# error handler ended, and how many X errors on windows of another client the runs carried on
# after. Not run by ctest: by hand, to try a
# program against those races.
#     UnderWindowChurn.sh <vorant_x_churn> <runs> <program> [argument...]
set -u
if [ $# -lt 3 ] || [ -z "${DISPLAY:-}" ]; then
    echo "usage: DISPLAY=... $0 <vorant_x_churn> <runs> <program> [argument...]" >&2
    exit 2
fi
churn=$1
runs=$2
shift 2

"$churn" &
churn_pid=$!
trap 'kill "$churn_pid" 2>/dev/null; wait "$churn_pid" 2>/dev/null' EXIT

failed=0
ended=0
carried=0
log=$(mktemp)
for ((run = 1; run <= runs; ++run)); do
    "$@" >"$log" 2>&1
    status=$?
    errors=$(grep -c "X error on a window of another client, carried on" "$log")
    carried=$((carried + errors))
    note=""
    if grep -q "X Error of failed request" "$log"; then
        ended=$((ended + 1))
        note=" ($(grep -A1 "X Error of failed request" "$log" | tr '\n' ' '))"
    fi
    if [ "$status" -ne 0 ]; then
        failed=$((failed + 1))
        kept="$log.run$run"
        cp "$log" "$kept"
        [ -z "$note" ] && note=" ($(tail -n 3 "$log" | tr '\n' ' '))"
        note="$note, its output in $kept"
    fi
    echo "run $run: exit $status, $errors X error(s) carried on$note"
done
rm -f "$log"
echo "$runs runs, $failed failed, $ended ended by an X error, $carried X error(s) carried on"
[ "$failed" -eq 0 ]
