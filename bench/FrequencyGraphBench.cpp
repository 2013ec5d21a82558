// Message-thread costs of the frequency graph: one frame while audio plays (its tick and its
// paint); one 33 ms timer tick in steady state (33 ms of 48 kHz audio waiting in the pre- and
// post-EQ taps, no band change) and with a backlog (both taps full), at 4096 and 16384
// analyser points; and a forced curve update of 24 steep bands.

#include "PlayingAudio.h"
#include "plugin/VorantAudioProcessor.h"
#include "bands/BandActions.h"
#include "graph/FrequencyGraph.h"
#include "support/GraphScenes.h"
#include "theme/FrameRule.h"
#include "theme/Skins.h"
#include "theme/WindowRenderer.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace vorant;

struct GraphRig
{
    juce::ScopedJuceInitialiser_GUI init;
    VorantAudioProcessor processor;
    BandActions actions { processor };
    std::unique_ptr<FrequencyGraph> graph;
    std::vector<float> audio;

    explicit GraphRig (int analyzerRes)
    {
        // Steep bands everywhere: the most sections a design can produce.
        for (int i = 0; i < numBands; ++i)
        {
            BandSettings b;
            b.used = true;
            const int kinds[] { lowCut, highCut, lowShelf, highShelf, bell, tiltShelf };
            b.type = kinds[i % 6];
            b.freq = (float) (30.0 * std::pow (2.0, i * 0.4));
            b.gain = (i % 2 == 0 ? 4.0f : -4.0f);
            b.q = 3.0f;
            b.slope = b.type == bell ? 12 : 96;
            b.placement = i % numPlacements;
            writeBand (processor.parameters, i, b);
        }
        processor.uiState.setProperty ("analyzerRes", analyzerRes, nullptr);
        graph = std::make_unique<FrequencyGraph> (processor, actions);
        graph->setSize (1230, 420); // the graph in a 1360 x 860 editor
        audio.resize (SampleFifo::capacity);
        for (size_t i = 0; i < audio.size(); ++i)
            audio[i] = 0.5f * (float) std::sin (0.05 * (double) i) + 0.1f * (float) std::sin (0.7 * (double) i);
    }

    void feed (int count)
    {
        const float* channels[] { audio.data() };
        processor.preTap.push (channels, 1, count);
        processor.postTap.push (channels, 1, count);
    }

    void tick() { static_cast<juce::Timer&> (*graph).timerCallback(); }
};

void BM_GraphTickSteady (benchmark::State& state)
{
    GraphRig rig ((int) state.range (0));
    const int perTick = (int) (48000 * FrequencyGraph::timerIntervalMs / 1000);
    rig.tick();
    for (auto _ : state)
    {
        rig.feed (perTick);
        rig.tick();
    }
}
BENCHMARK (BM_GraphTickSteady)->Arg (1)->Arg (3)->Unit (benchmark::kMicrosecond);

void BM_GraphTickBacklog (benchmark::State& state)
{
    GraphRig rig ((int) state.range (0));
    rig.tick();
    for (auto _ : state)
    {
        rig.feed (SampleFifo::capacity - 1);
        rig.tick();
    }
}
BENCHMARK (BM_GraphTickBacklog)->Arg (1)->Arg (3)->Unit (benchmark::kMicrosecond);

void BM_UpdateCurvesForced24SteepBands (benchmark::State& state)
{
    GraphRig rig (1);
    for (auto _ : state)
        rig.graph->updateCurves (true);
}
BENCHMARK (BM_UpdateCurvesForced24SteepBands)->Unit (benchmark::kMicrosecond);
} // namespace

namespace
{
// One paint of the graph at the size it has in the editor, with 24 bands, both analyser
// spectra and two other instances shown with their collisions: what every 33 ms tick costs
// the message thread once something moves. Arg: the display scale (1 or 2).
struct PaintRig : GraphRig
{
    VorantAudioProcessor bass, vocal;

    PaintRig() : GraphRig (1)
    {
        graph->setSize (1300, 480);
        graph->setPianoVisible (true);
        feed (8192);
        tick();
        graph->setInstanceShown (bass.instanceId, true);
        graph->setInstanceShown (vocal.instanceId, true);
        graph->setShowCollisions (true);
        graph->selectBand (5);
        graph->hoverBand = 7;
    }

    /** One paint into image at scale, outside the timing: the caches a window keeps between
        frames are built by its first paint. */
    void paint (juce::Image& image, int scale)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        graph->paintEntireComponent (g, false);
    }
};

void BM_GraphPaint (benchmark::State& state)
{
    PaintRig rig;

    const int scale = (int) state.range (0);
    juce::Image image (juce::Image::ARGB, 1300 * scale, 480 * scale, true);
    rig.paint (image, scale);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        rig.graph->paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_GraphPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

// The same paint while the curves change on every frame (a band being dragged): the selection
// moves between two bands, so everything the curve layer holds is drawn anew each time.
void BM_GraphPaintCurvesChanging (benchmark::State& state)
{
    PaintRig rig;
    const int scale = (int) state.range (0);
    juce::Image image (juce::Image::ARGB, 1300 * scale, 480 * scale, true);
    rig.paint (image, scale);
    int frame = 0;
    for (auto _ : state)
    {
        rig.graph->selectBand (5 + (frame++ & 1));
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        rig.graph->paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_GraphPaintCurvesChanging)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

// A band being dragged: the selected band's gain and frequency move on every frame, so its
// curve and the sums change while the other 23 bands stay; the curves are brought up to date
// and the graph painted, as the 33 ms tick does after a mouse move.
void BM_GraphPaintDrag (benchmark::State& state)
{
    PaintRig rig;
    const int scale = (int) state.range (0);
    juce::Image image (juce::Image::ARGB, 1300 * scale, 480 * scale, true);
    constexpr int dragged = 5;
    auto band = readBand (rig.processor.parameters, dragged);
    rig.graph->dragBand = dragged;
    rig.graph->hoverBand = dragged;
    rig.paint (image, scale);
    int frame = 0;
    for (auto _ : state)
    {
        const double phase = 0.1 * (double) (frame++ % 64);
        band.gain = (float) (6.0 * std::sin (phase));
        band.freq = (float) (300.0 * std::pow (2.0, std::cos (phase)));
        writeBand (rig.processor.parameters, dragged, band);
        rig.graph->updateCurves (false);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        rig.graph->paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_GraphPaintDrag)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

// The reference for the paints above, measured in the same run: one opaque image of the
// graph's size composited over the whole graph at the same scale, the least any full repaint
// in software costs on this machine.
void BM_GraphPaintReferenceBlit (benchmark::State& state)
{
    const int scale = (int) state.range (0);
    juce::Image image (juce::Image::ARGB, 1300 * scale, 480 * scale, true);
    juce::Image layer (juce::Image::ARGB, 1300 * scale, 480 * scale, true);
    layer.clear (layer.getBounds(), theme::paletteColour (theme::Role::surface, 0.5f));
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.drawImageAt (layer, 0, 0);
    }
}
BENCHMARK (BM_GraphPaintReferenceBlit)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
} // namespace

namespace
{
// One frame of the graph while audio plays, as the editor shows it: 33 ms of a moving tone
// with noise run through the processor (outside the timing), then the graph's tick (the
// analyser's new spectra, the live curves of dynamic bands) and its paint of the plot, where
// the analyser moves on every frame, into a software image at the display scale, over an
// opaque panel as in the editor. Args: the bands (0 none, 1 24 static bells, 2 24 dynamic
// bells, see GraphScenes.h) and the scale in percent. The counter settled_fps is the frame
// rate the adaptive frame rule settles at with these frames' costs.
struct FrameRig
{
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 512;

    juce::ScopedJuceInitialiser_GUI init;
    VorantAudioProcessor processor;
    BandActions actions { processor };
    juce::Component panel;
    std::unique_ptr<FrequencyGraph> graph;
    juce::AudioBuffer<float> block { 2, blockSize };
    juce::MidiBuffer midi;
    bench::MovingTone tone { rate };
    juce::Image image;
    float scale = 1.0f;

    FrameRig (test::GraphBands bands, float displayScale) : scale (displayScale)
    {
        for (int i = 0; i < numBands; ++i)
            writeBand (processor.parameters, i, test::graphSceneBand (bands, i));
        ui::write (processor.uiState, ui::analyzerMode, ui::AnalyzerMode::both);
        processor.prepareToPlay (rate, blockSize);
        graph = std::make_unique<FrequencyGraph> (processor, actions);
        panel.setOpaque (true);
        panel.setSize (1230, 420);
        graph->setBounds (panel.getLocalBounds());
        panel.addAndMakeVisible (*graph);
        image = juce::Image (juce::Image::ARGB, juce::roundToInt (1230 * scale), juce::roundToInt (420 * scale), true);
        for (int i = 0; i < 30; ++i)
            frame();
    }

    /** The audio of one frame's interval, through the processor. */
    void play()
    {
        const int blocks = (int) std::ceil (rate * FrequencyGraph::timerIntervalMs / 1000.0 / blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            tone.fill (block);
            processor.processBlock (block, midi);
        }
    }

    /** The tick and the paint of the plot, which is what the tick asks to repaint, as a
        window paints it: its area cleared and painted through the windows' renderer. */
    void draw()
    {
        static_cast<juce::Timer&> (*graph).timerCallback();
        const auto plot = graph->getPlotArea().expanded (0.0f, 6.0f).getSmallestIntegerContainer();
        const auto area = (plot.toFloat() * scale).getSmallestIntegerContainer();
        image.clear (area);
        theme::WindowRenderer renderer (image, {}, area);
        juce::Graphics g (renderer);
        g.addTransform (juce::AffineTransform::scale (scale));
        panel.paintEntireComponent (g, false);
    }

    void frame()
    {
        play();
        draw();
    }
};

void BM_GraphFramePlaying (benchmark::State& state)
{
    FrameRig rig ((test::GraphBands) state.range (0), (float) state.range (1) / 100.0f);
    theme::FrameRule rule;
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.play();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        rig.draw();
        rule.frame (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }
    state.counters["settled_fps"] = 1000.0 / rule.intervalMs();
    state.SetLabel (test::graphBandsName ((test::GraphBands) state.range (0)));
}
BENCHMARK (BM_GraphFramePlaying)->ArgsProduct ({ { 0, 1, 2 }, { 100, 150 } })->Unit (benchmark::kMillisecond);
} // namespace
