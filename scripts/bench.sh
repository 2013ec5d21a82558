#!/usr/bin/env bash
# Installs what is needed, builds the benchmarks in Release and runs them, pinned to one core,
# three repetitions each. The summary at the end sets the goal figures beside their references
# measured in the same run, among them the LSP parametric equaliser hosted through lilv.
# VORANT_BENCH_CPU picks the core (default 2); arguments go to the benchmark program and
# replace the default repetitions, e.g. --benchmark_filter=runProcessor --benchmark_repetitions=3.
# VORANT_VECTOR_PATH=avx2 (or sse2) caps the processor's vector kernels, so that a machine with
# AVX-512 measures the narrower paths too; the benchmark program says which path it ran.
# Then the editor's CPU under a private Xvfb (scripts/editor-cpu.sh; skipped without Xvfb): the
# standalone left idle with an empty HOME (no audio device, no file, no band) beside an empty
# JUCE window, the editor with audio playing beside the same audio with no editor, and the
# standalone with an audio device running and no file (silence flowing, on a JACK server with
# the dummy driver that the script runs) beside the same device and processor with no editor,
# and the VST3 editor hosted through JUCE with audio playing, no band or 24 dynamic Bells, at
# 1440 x 962 and at 150 %, each beside an empty window of its size with the same audio; all
# pinned to the core after VORANT_BENCH_CPU, runs interleaved (VORANT_EDITOR_RUNS, default 3);
# "added" is the median of a figure less that of its reference, in % of a core.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VORANT_BENCH_BUILD_DIR:-$root/build-bench}"

# The bench-only packages are kept out of the default list, so that the tests' machines do not
# grow: the peer equaliser the summary compares with and the LV2 host library that drives it.
"$root/scripts/deps.sh" lsp-plugins-lv2 liblilv-dev

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORANT_BUILD_TESTS=OFF -DVORANT_BUILD_BENCHMARKS=ON
cmake --build "$build" --parallel "${VORANT_JOBS:-$(nproc)}" --target vorant_bench VORANT_Standalone VORANT_VST3 vorant_vst3_editor_window

# The repetitions of all benchmarks are interleaved in random order, so that a change of load
# on the shared machine falls on the figures and their references alike.
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(--benchmark_repetitions=3 --benchmark_enable_random_interleaving=true)
pin=()
command -v taskset >/dev/null && pin=(taskset -c "${VORANT_BENCH_CPU:-2}")
status=0
"${pin[@]}" "$build/bench/vorant_bench" "${args[@]}" || status=$?

editorCpu=$(( (${VORANT_BENCH_CPU:-2} + 1) % $(nproc) ))
standalone="$build/targets/VORANT_artefacts/Release/Standalone/VORANT"
vst3="$build/targets/VORANT_artefacts/Release/VST3/VORANT.vst3"
hosted="$build/bench/vorant_vst3_editor_window_artefacts/Release/vorant_vst3_editor_window $vst3"
echo
echo "Editor CPU: % of one core over 20 s after 6 s to settle, min-max (median) over the runs"
runs="${VORANT_EDITOR_RUNS:-3}"
{
    "$root/scripts/editor-cpu.sh" -s 6 -w 20 -c "$editorCpu" -r "$runs" \
        "idle=$standalone" "emptyWindow=$build/bench/vorant_bench --idle-window" \
        "playing=$build/bench/vorant_bench --playing-editor" "audioOnly=$build/bench/vorant_bench --playing-window"
    "$root/scripts/editor-cpu.sh" -j -s 6 -w 20 -c "$editorCpu" -r "$runs" \
        "device=$standalone" "deviceOnly=$build/bench/vorant_bench --device-window"
    # VORANT.vst3 in JUCE's VST3 hosting, a moving tone with noise playing, the analyser as the
    # editor opens (pre and post), beside an empty window of the same size with the same audio;
    # with the message thread's own figure.
    cases=()
    for bands in none dynamic; do
        for scale in 1 1.5; do
            name="$bands${scale/./}"
            cases+=("hosted-$name=$hosted editor bands=$bands size=1440x962 scale=$scale"
                    "hostedWindow-$name=$hosted window bands=$bands size=1440x962 scale=$scale")
        done
    done
    "$root/scripts/editor-cpu.sh" -m -s 6 -w 20 -c "$editorCpu" -r "$runs" "${cases[@]}"
} |
    awk '
        NF != 2 || $2 !~ /^[0-9.]+$/ { print; next }
        { v[$1] = v[$1] " " $2 }
        function stats(label,   n, a, i, j, t, m) {
            n = split(v[label], a, " ")
            if (n == 0) return ""
            for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
            m = n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
            median[label] = m
            return sprintf ("%.2f-%.2f (%.2f)", a[1], a[n], m)
        }
        function row(label, ours, ref, refLabel, goal,   o, r, ratio, added) {
            o = stats(ours); r = stats(ref)
            if (o == "") return
            ratio = (r != "" && median[ref] > 0) ? sprintf ("%.2fx", median[ours] / median[ref]) : "-"
            added = r != "" ? sprintf ("%+.2f", median[ours] - median[ref]) : "-"
            printf "%-42s %-22s %-22s %-22s %-8s %-8s %s\n", label, o, refLabel, (r == "" ? "-" : r), ratio, added, goal
        }
        END {
            printf "%-42s %-22s %-22s %-22s %-8s %-8s %s\n", "figure", "ours", "reference", "its cost", "ratio", "added", "goal"
            row("Standalone idle, no device, no file", "idle", "emptyWindow", "empty JUCE window", "<= 2 %")
            row("Editor, audio playing, analyser on", "playing", "audioOnly", "the audio, no editor", "")
            row("Standalone, silence through a device", "device", "deviceOnly", "the audio, no editor", "<= 2 % added")
            row("VST3 editor, no band, 1440 x 962", "hosted-none1", "hostedWindow-none1", "empty window", "<= 5 % added")
            row("  its message thread", "hosted-none1.message", "hostedWindow-none1.message", "empty window", "")
            row("VST3 editor, no band, 2160 x 1443", "hosted-none15", "hostedWindow-none15", "empty window", "<= 10 % added")
            row("  its message thread", "hosted-none15.message", "hostedWindow-none15.message", "empty window", "")
            row("VST3 editor, 24 dynamic bells, 1440 x 962", "hosted-dynamic1", "hostedWindow-dynamic1", "empty window", "<= 20 % added")
            row("  its message thread", "hosted-dynamic1.message", "hostedWindow-dynamic1.message", "empty window", "")
            row("VST3 editor, 24 dynamic bells, 2160 x 1443", "hosted-dynamic15", "hostedWindow-dynamic15", "empty window", "<= 30 % added")
            row("  its message thread", "hosted-dynamic15.message", "hostedWindow-dynamic15.message", "empty window", "<= 35 % added")
        }'
exit $status
