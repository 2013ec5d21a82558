#!/usr/bin/env bash
# The built standalone application on a JACK server (run inside WithJackServer.sh): the
# device chosen in its settings file, as the audio settings dialog stores it, opens at
# start, the application's outputs reach the server's playback ports, and the window then
# closes as usual.
#     StandaloneOnJack.sh <standalone>
# (StandaloneWindow.sh calls it back as "StandaloneOnJack.sh --wait-for-playback" while
# the window shows.)
set -u
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"

# True once an output port of a client other than the server is connected to the
# server's first playback port.
application_plays_on_jack() {
    jack_lsp -c 2>/dev/null | awk '
        /^[^ \t]/ { port = $0; next }
        port !~ /^system:/ && $1 == "system:playback_1" { found = 1 }
        END { exit found ? 0 : 1 }'
}

if [ "$1" = "--wait-for-playback" ]; then
    deadline=$((SECONDS + 20))
    while [ "$SECONDS" -lt "$deadline" ]; do
        application_plays_on_jack && exit 0
        sleep 0.1
    done
    echo "the application's outputs never reached the JACK server's playback ports:"
    jack_lsp -c
    exit 1
fi

mkdir -p "$HOME/.config"
# The JACK device chosen in the settings, as the benchmarks choose it.
cp "$(dirname "$self")/../../scripts/jack-device.settings" "$HOME/.config/VORANT.settings"

exec "$(dirname "$self")/StandaloneWindow.sh" "$1" "$self" --wait-for-playback
