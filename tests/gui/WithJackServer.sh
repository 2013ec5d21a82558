#!/usr/bin/env bash
# Runs a command (a window test) with an audio device and a HOME of its own:
#     WithJackServer.sh <command> [arguments...]
# The device is a JACK server with the dummy driver, so no sound card is needed, under a
# server name of its own (JACK_DEFAULT_SERVER) so that parallel runs never meet. HOME is an
# empty folder, so the settings file the command writes never touches the user's.
set -u

if [ -z "${DISPLAY:-}" ]; then
    echo "no display: skipped"
    exit 77
fi
if ! command -v jackd >/dev/null || ! command -v jack_wait >/dev/null; then
    echo "jackd and jack_wait are missing: scripts/deps.sh installs jackd2"
    exit 1
fi

scratch="$(mktemp -d)"
export JACK_DEFAULT_SERVER="vorant-test-$$"
export JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -d dummy -r 48000 -p 512 >"$scratch/jackd.log" 2>&1 &
jack_pid=$!

cleanup() {
    kill "$jack_pid" 2>/dev/null
    wait "$jack_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

if ! jack_wait -w -t 20 >/dev/null 2>&1; then
    echo "the JACK server did not start:"
    cat "$scratch/jackd.log"
    exit 1
fi

mkdir -p "$scratch/home/.config" "$scratch/tmp"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" TMPDIR="$scratch/tmp"
"$@"
status=$?
if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
    echo "JACK server log:"
    cat "$scratch/jackd.log"
fi
exit "$status"
