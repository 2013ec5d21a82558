#!/usr/bin/env bash
# The editor's CPU, measured from outside: each program given is started under a private
# Xvfb + openbox with a HOME of its own (empty: no audio device and no saved state), left to
# settle, and its process CPU (user + system, all threads) read from /proc/<pid>/stat over a
# window of seconds; then it is ended. Prints one line per program and run, "<label>
# <percent>", percent of one core. Without Xvfb or openbox, or when the display does not come
# up, it prints why and measures nothing (exit 0), so a run of the benchmarks never waits on it.
# With -j the programs have an audio device: a JACK server with the dummy driver (48 kHz,
# 512-sample periods, a server name of its own, so that nothing else meets it) runs beside
# them, and each program's HOME holds the VORANT settings that choose its device; the server's
# own CPU is not counted. Without jackd it prints why and measures nothing. With -m it also
# prints the CPU of the program's message thread (its main thread) over the same window, as
# "<label>.message <percent>".
#
#   editor-cpu.sh [-s settle] [-w window] [-c cpu] [-r runs] [-j] [-m] label=command ...
set -uo pipefail

settle=5 window=20 cpu="" runs=1 jack="" message=""
while getopts "s:w:c:r:jm" o; do
    case "$o" in
        s) settle="$OPTARG" ;;
        w) window="$OPTARG" ;;
        c) cpu="$OPTARG" ;;
        r) runs="$OPTARG" ;;
        j) jack=1 ;;
        m) message=1 ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))

tools=(Xvfb openbox)
[ -n "$jack" ] && tools+=(jackd jack_wait)
for tool in "${tools[@]}"; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (the editor's CPU needs Xvfb and openbox, with -j jackd2)"
        exit 0
    fi
done

scratch=$(mktemp -d)
pids=()
cleanup()
{
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    rm -rf "$scratch"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q '[0-9]' "$scratch/display" && break; sleep 0.1; done
if ! grep -q '[0-9]' "$scratch/display"; then
    echo "skipped: the private Xvfb did not come up within 10 s"
    exit 0
fi
export DISPLAY=":$(tr -dc '0-9' <"$scratch/display")"
openbox >/dev/null 2>&1 &
pids+=($!)
if command -v wmctrl >/dev/null; then
    for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
else
    sleep 1
fi

if [ -n "$jack" ]; then
    export JACK_DEFAULT_SERVER="vorant-editor-cpu-$$" JACK_NO_AUDIO_RESERVATION=1
    jackd --no-realtime -d dummy -r 48000 -p 512 >"$scratch/jackd.log" 2>&1 &
    pids+=($!)
    if ! jack_wait -w -t 20 >/dev/null 2>&1; then
        echo "skipped: the JACK server did not start within 20 s"
        tail -5 "$scratch/jackd.log"
        exit 0
    fi
fi

ticks=$(getconf CLK_TCK)
# utime + stime of a process, in clock ticks (fields 14 and 15, after the command's parentheses);
# of its main thread alone when a second argument is given.
cpuTicks()
{
    local stat="/proc/$1/stat"
    [ $# -gt 1 ] && stat="/proc/$1/task/$1/stat"
    sed 's/^.*) //' "$stat" 2>/dev/null | awk '{ print $12 + $13 }'
}

pin=()
[ -n "$cpu" ] && command -v taskset >/dev/null && pin=(taskset -c "$cpu")

for run in $(seq "$runs"); do
    for spec in "$@"; do
        label="${spec%%=*}" command="${spec#*=}"
        home="$scratch/home-$run-$label"
        mkdir -p "$home/.config"
        if [ -n "$jack" ]; then
            cp "$(cd "$(dirname "$0")" && pwd)/jack-device.settings" "$home/.config/VORANT.settings"
        fi
        HOME="$home" XDG_CONFIG_HOME="$home/.config" "${pin[@]}" $command >"$scratch/$label.log" 2>&1 &
        pid=$!
        sleep "$settle"
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "$label failed: the program ended before it was measured"
            tail -5 "$scratch/$label.log"
            continue
        fi
        t0=$(cpuTicks "$pid") m0=$(cpuTicks "$pid" main) s0=$(date +%s.%N)
        sleep "$window"
        t1=$(cpuTicks "$pid") m1=$(cpuTicks "$pid" main) s1=$(date +%s.%N)
        kill -TERM "$pid" 2>/dev/null
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        if [ -z "$t0" ] || [ -z "$t1" ]; then
            echo "$label failed: the program ended while it was measured"
            continue
        fi
        awk -v l="$label" -v a="$t0" -v b="$t1" -v s="$s0" -v e="$s1" -v hz="$ticks" \
            'BEGIN { printf "%s %.2f\n", l, 100.0 * (b - a) / hz / (e - s) }'
        if [ -n "$message" ] && [ -n "$m0" ] && [ -n "$m1" ]; then
            awk -v l="$label.message" -v a="$m0" -v b="$m1" -v s="$s0" -v e="$s1" -v hz="$ticks" \
                'BEGIN { printf "%s %.2f\n", l, 100.0 * (b - a) / hz / (e - s) }'
        fi
    done
done
