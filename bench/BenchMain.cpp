// The benchmark program's entry point. JUCE is initialised here, once, for the whole run, and
// shut down before the program's static objects go (a static initialiser inside one benchmark
// would be destroyed after JUCE's own statics, at exit). After the benchmarks it prints the
// heap calls the audio thread makes inside processBlock in every scenario of the test suite,
// and fails when there is any. Before that, a summary sets the goal figures of the processor
// side by side with their references measured in the same run (the LSP equaliser for the
// Zero Latency and Linear Phase modes, the static Bells for the dynamic ones): each as the
// range and median over the repetitions (--benchmark_repetitions), and the ratio of medians;
// and the graph's paints beside one full-size blit. Given --idle-window, --playing-window,
// --playing-editor or --device-window it runs no benchmark but a window for
// scripts/editor-cpu.sh to measure.
// VORANT_VECTOR_PATH (VectorPath.h) caps the vector kernels, so that every narrower path can be
// measured on a machine with the wider ones; the program says which path it ran. It does not
// cap FFTW, whose codelets stay those this processor allows (the phase stage's plans built into
// the program use AVX): capped to sse2, the phase stage is not timed as on a processor without
// AVX.

#include "PlayingAudio.h"
#include "dsp/VectorPath.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "support/GraphScenes.h"
#include "plugin/VorantAudioProcessor.h"
#include "processor/ParameterLayout.h"
#include "support/ProcessorScenarios.h"
#include "theme/Skins.h"

#include <benchmark/benchmark.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{
int printAllocationCounts()
{
    int failures = 0;
    std::printf ("\nHeap calls on the audio thread inside processBlock (1 s of 48 kHz stereo, malloc level)\n");
    std::printf ("%-44s %10s %10s\n", "scenario", "block 64", "block 512");

    for (const auto& scenario : vorant::test::processorScenarios())
    {
        long counts[2] {};
        int i = 0;
        for (int blockSize : { 64, 512 })
        {
            VorantAudioProcessor processor;
            counts[i++] = vorant::test::heapCallsInProcessBlock (processor, scenario, blockSize, 1.0);
        }

        std::printf ("%-44s %10ld %10ld\n", scenario.name, counts[0], counts[1]);
        failures += (counts[0] != 0) + (counts[1] != 0);
    }

    std::fflush (stdout);
    return failures;
}
} // namespace

/** Passes every run on to the console and keeps the time of each repetition, by name. */
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && ! run.error_occurred)
                times[run.run_name.function_name + "/" + run.run_name.args].push_back (run.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns (runs);
    }

    struct Figure
    {
        bool found = false;
        double low = 0.0, median = 0.0, high = 0.0;
    };

    Figure figure (const std::string& name) const
    {
        const auto it = times.find (name);
        if (it == times.end() || it->second.empty())
            return {};
        auto v = it->second;
        std::sort (v.begin(), v.end());
        const size_t n = v.size();
        return { true, v.front(), n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]), v.back() };
    }

    void printSummary() const
    {
        struct Row
        {
            const char* label;
            std::string ours, reference;
            const char* referenceLabel;
            const char* goal;
        };
        const std::string zl = "runProcessor/mode:0/lpres:1/block:";
        const std::vector<Row> rows {
            { "Zero Latency, 24 Bells, block 512", zl + "512/bands:1", "runLspReference/mode:0/block:512", "LSP IIR 512", "<= 0.5x" },
            { "Zero Latency, 24 Bells, block 64", zl + "64/bands:1", "runLspReference/mode:0/block:64", "LSP IIR 64", "<= 0.64x" },
            { "Linear Low, 24 Bells, block 512", "runProcessor/mode:2/lpres:0/block:512/bands:1", "runLspReference/mode:1/block:512", "LSP FIR 512", "<= 0.7x" },
            { "Linear Medium, 24 Bells, block 512", "runProcessor/mode:2/lpres:1/block:512/bands:1", "runLspReference/mode:1/block:512", "LSP FIR 512", "" },
            { "Linear High, 24 Bells, block 512", "runProcessor/mode:2/lpres:2/block:512/bands:1", "runLspReference/mode:1/block:512", "LSP FIR 512", "<= 1.3x" },
            { "Natural Phase, 24 Bells, block 512", "runProcessor/mode:1/lpres:1/block:512/bands:1", "runLspReference/mode:0/block:512", "LSP IIR 512", "" },
            { "Zero Latency, 24 dynamic Bells, block 512", zl + "512/bands:2", zl + "512/bands:1", "24 static Bells", "<= 3x" },
            { "Zero Latency, all bands off, block 512", zl + "512/bands:0", "", "", "<= 0.3 ms/s" },
        };

        std::printf ("\nSummary: ms of CPU per second of audio, min-max (median) over the repetitions\n");
        std::printf ("%-42s %-22s %-16s %-22s %-8s %s\n", "figure", "ours", "reference", "its cost", "ratio", "goal");
        for (const auto& row : rows)
        {
            const auto ours = figure (row.ours);
            if (! ours.found)
                continue;
            char oursText[64], refText[64] = "-", ratioText[32] = "-";
            std::snprintf (oursText, sizeof (oursText), "%.3f-%.3f (%.3f)", ours.low, ours.high, ours.median);
            if (! row.reference.empty())
            {
                const auto ref = figure (row.reference);
                if (ref.found)
                {
                    std::snprintf (refText, sizeof (refText), "%.3f-%.3f (%.3f)", ref.low, ref.high, ref.median);
                    if (ref.median > 0.0)
                        std::snprintf (ratioText, sizeof (ratioText), "%.2fx", ours.median / ref.median);
                }
            }
            std::printf ("%-42s %-22s %-16s %-22s %-8s %s\n", row.label, oursText, row.referenceLabel, refText, ratioText, row.goal);
        }

        // The graph's paints at the editor's size (24 bands, both spectra, two other instances),
        // against one full-size image composited at the same scale.
        const std::vector<Row> graphRows {
            { "Graph, a band dragged, scale 1", "BM_GraphPaintDrag/1", "BM_GraphPaintReferenceBlit/1", "one blit, scale 1", "<= 8 ms" },
            { "Graph, a band dragged, scale 2", "BM_GraphPaintDrag/2", "BM_GraphPaintReferenceBlit/2", "one blit, scale 2", "<= 16 ms" },
            { "Graph, nothing but a repaint, scale 1", "BM_GraphPaint/1", "BM_GraphPaintReferenceBlit/1", "one blit, scale 1", "" },
            { "Graph, nothing but a repaint, scale 2", "BM_GraphPaint/2", "BM_GraphPaintReferenceBlit/2", "one blit, scale 2", "" },
        };
        bool header = false;
        for (const auto& row : graphRows)
        {
            const auto ours = figure (row.ours), ref = figure (row.reference);
            if (! ours.found)
                continue;
            if (! header)
            {
                std::printf ("\nGraph painting: ms a frame, min-max (median) over the repetitions\n");
                std::printf ("%-42s %-22s %-18s %-22s %-8s %s\n", "figure", "ours", "reference", "its cost", "ratio", "goal");
                header = true;
            }
            char oursText[64], refText[64] = "-", ratioText[32] = "-";
            std::snprintf (oursText, sizeof (oursText), "%.2f-%.2f (%.2f)", ours.low, ours.high, ours.median);
            if (ref.found)
            {
                std::snprintf (refText, sizeof (refText), "%.2f-%.2f (%.2f)", ref.low, ref.high, ref.median);
                if (ref.median > 0.0)
                    std::snprintf (ratioText, sizeof (ratioText), "%.2fx", ours.median / ref.median);
            }
            std::printf ("%-42s %-22s %-18s %-22s %-8s %s\n", row.label, oursText, row.referenceLabel, refText, ratioText, row.goal);
        }
        std::fflush (stdout);
    }

private:
    std::map<std::string, std::vector<double>> times;
};

/** An empty window of a size on the desktop, until the program is ended. */
void showEmptyWindowUntilEnded (const char* title, int width, int height)
{
    juce::DocumentWindow window (title, vorant::theme::paletteColour (vorant::theme::Role::bgBottom), juce::DocumentWindow::allButtons);
    window.setUsingNativeTitleBar (true);
    window.setContentOwned (new juce::Component(), false);
    window.setSize (width, height);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoop();
}

/** The reference for the editor's idle CPU (scripts/editor-cpu.sh): an empty JUCE window of the
    editor's size on the desktop, with nothing in it, until the program is ended. It costs what
    JUCE's own message loop and window take while nothing happens. */
int runIdleWindow()
{
    showEmptyWindowUntilEnded ("VORANT idle reference", 1360, 860);
    return 0;
}

/** The editor's CPU while audio plays (scripts/editor-cpu.sh): the plug-in's editor in a window,
    with its analyser as it opens (pre and post), while a thread stands in for an audio device
    and runs the processor on 512-sample blocks of a moving tone with noise at 48 kHz in real
    time, until the program is ended. The figure holds the processing of that audio too;
    without the editor (an empty window of the same size instead) it is the reference that
    shows the processing alone. */
int runPlaying (const vorant::bench::PlayingCase& c)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    VorantAudioProcessor processor;
    for (int i = 0; i < vorant::numBands; ++i)
        writeBand (processor.parameters, i, vorant::test::graphSceneBand (c.bands, i));
    processor.prepareToPlay (rate, blockSize);

    juce::MidiBuffer midi;
    const vorant::bench::PlayingDevice device (rate, blockSize, [&] (juce::AudioBuffer<float>& buffer) { processor.processBlock (buffer, midi); });
    {
        juce::DocumentWindow window ("VORANT playing", vorant::theme::paletteColour (vorant::theme::Role::bgBottom), juce::DocumentWindow::allButtons);
        window.setUsingNativeTitleBar (true);
        if (c.editor)
        {
            auto* editor = dynamic_cast<VorantAudioProcessorEditor*> (processor.createEditorIfNeeded());
            editor->setSize (c.width, c.height);
            editor->setUiScale (c.scale);
            window.setContentOwned (editor, true);
        }
        else
        {
            window.setContentOwned (new juce::Component(), false);
            window.setSize (juce::roundToInt ((float) c.width * c.scale), juce::roundToInt ((float) c.height * c.scale));
        }
        window.setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoop();
    }
    return 0;
}

/** The reference for the standalone application with an audio device running and no file
    (scripts/editor-cpu.sh -j, which runs the JACK server): the processor played on that server's
    device as the standalone application plays it (JUCE's device manager and processor player,
    the device its settings file names), silence in and out, with an empty window of the editor's
    size in place of the editor, until the program is ended. */
int runDeviceWindow()
{
    VorantAudioProcessor processor;
    juce::AudioDeviceManager devices;
    const auto setup = juce::parseXML (R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>)");
    const auto error = devices.initialise (2, 2, setup.get(), false);
    if (error.isNotEmpty() || devices.getCurrentAudioDevice() == nullptr)
    {
        std::fprintf (stderr, "no JACK device: %s\n", error.toRawUTF8());
        return 1;
    }

    juce::AudioProcessorPlayer player;
    player.setProcessor (&processor);
    devices.addAudioCallback (&player);
    showEmptyWindowUntilEnded ("VORANT device reference", 1440, 962);
    devices.removeAudioCallback (&player);
    player.setProcessor (nullptr);
    return 0;
}

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    if (argc > 1 && juce::String (argv[1]) == "--idle-window")
        return runIdleWindow();
    for (const bool editor : { true, false })
        if (argc > 1 && juce::String (argv[1]) == (editor ? "--playing-editor" : "--playing-window"))
        {
            // The empty window is the size of an editor as it opens, unless named.
            vorant::bench::PlayingCase defaults;
            defaults.editor = editor;
            if (! editor)
                defaults.width = 1360, defaults.height = 860;
            const auto c = vorant::bench::playingCase (defaults, 2, argc, argv);
            if (! c.has_value())
            {
                std::fprintf (stderr, "%s [bands=none|static|dynamic] [size=WxH] [scale=0.75..2]\n", argv[1]);
                return 2;
            }
            return runPlaying (*c);
        }
    if (argc > 1 && juce::String (argv[1]) == "--device-window")
        return runDeviceWindow();

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    // A cap that names no path would measure the widest one under another name.
    const char* cap = std::getenv (vorant::vectorPathVariable);
    if (cap != nullptr && ! vorant::vectorPathNamed (cap).has_value())
    {
        std::fprintf (stderr, "%s=%s names no vector path: sse2, avx2 or avx512\n", vorant::vectorPathVariable, cap);
        return 1;
    }
    std::printf ("Vector path: %s (this processor runs up to %s; FFTW's transforms are not capped)\n",
                 vorant::vectorPathName (vorant::vectorPath()), vorant::vectorPathName (vorant::supportedVectorPath()));

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printSummary();
    benchmark::Shutdown();

    return printAllocationCounts() == 0 ? 0 : 1;
}
