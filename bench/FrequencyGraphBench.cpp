// Message-thread costs of the frequency graph: one 33 ms timer tick in steady state (33 ms of
// 48 kHz audio waiting in the pre- and post-EQ taps, no band change) and with a backlog (both
// taps full), at 4096 and 16384 analyser points; and a forced curve update of 24 steep bands.

#include "plugin/VorantAudioProcessor.h"
#include "bands/BandActions.h"
#include "graph/FrequencyGraph.h"
#include "theme/Skins.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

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
