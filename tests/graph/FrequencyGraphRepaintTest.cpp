// What the graph's 33 ms tick repaints, and which kept layers a change paints again: a tick
// where nothing moved must ask for no repaint at all, since every repaint of the editor is
// painted in software.

#include "bands/BandRig.h"

#include "graph/FrequencyGraph.h"
#include "graph/GraphLayerCache.h"
#include "graph/GraphSpectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <memory>
#include <vector>

using namespace vorant;
using vorant::test::band;

namespace
{
struct FrequencyGraphRepaintTest : vorant::test::BandRig
{
    std::unique_ptr<FrequencyGraph> graph;

    void open()
    {
        graph = std::make_unique<FrequencyGraph> (processor, actions);
        graph->setSize (900, 360);
    }

    void tick() { static_cast<juce::Timer&> (*graph).timerCallback(); }

    /** Repaints asked for by n ticks. */
    int repaintsOver (int n)
    {
        const int before = graph->getRepaintRequests();
        for (int i = 0; i < n; ++i)
            tick();
        return graph->getRepaintRequests() - before;
    }

    void feed (SampleFifo& tap, int count)
    {
        std::vector<float> audio ((size_t) count);
        for (size_t i = 0; i < audio.size(); ++i)
            audio[i] = 0.5f * (float) std::sin (0.05 * (double) i);
        const float* channels[] { audio.data() };
        tap.push (channels, 1, count);
    }

    /** Plays samples of a signal through the processor in 512-sample blocks, as a device does. */
    void play (int samples, const std::function<float (int)>& signal)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int start = 0; start < samples; start += buffer.getNumSamples())
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, signal (start + i));
            processor.processBlock (buffer, midi);
        }
    }

    /** Ticks of the graph with about a tick's worth of audio (3 blocks, 32 ms) before each. */
    int repaintsWhilePlaying (int ticks, const std::function<float (int)>& signal)
    {
        const int before = graph->getRepaintRequests();
        for (int i = 0; i < ticks; ++i)
        {
            play (3 * 512, signal);
            tick();
        }
        return graph->getRepaintRequests() - before;
    }

    void paint (int scale = 1)
    {
        juce::Image image (juce::Image::ARGB, graph->getWidth() * scale, graph->getHeight() * scale, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        graph->paintEntireComponent (g, false);
    }
};
} // namespace

TEST_F (FrequencyGraphRepaintTest, TicksWithNothingChangingAskForNoRepaint)
{
    struct Case
    {
        const char* name;
        ui::AnalyzerMode mode;
        bool sidechain, standalone;
    };
    const Case cases[] {
        { "analyser off", ui::AnalyzerMode::off, false, false },
        { "pre", ui::AnalyzerMode::pre, false, false },
        { "post, standalone with its file hints", ui::AnalyzerMode::post, false, true },
        { "both and the sidechain", ui::AnalyzerMode::both, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ui::write (processor.uiState, ui::analyzerMode, c.mode);
        ui::write (processor.uiState, ui::analyzerSC, c.sidechain);
        put (0, band (bell, 1000.0f, 6.0f));
        open();
        if (c.standalone)
            graph->fileInput = [] { return FrequencyGraph::FileInput { true, false }; };
        tick();   // the first tick takes in what the banners show

        EXPECT_EQ (repaintsOver (60), 0);
    }
}

TEST_F (FrequencyGraphRepaintTest, EachNewAnalyserFrameRepaintsOnce)
{
    ui::write (processor.uiState, ui::analyzerMode, ui::AnalyzerMode::post);
    put (0, band (bell, 1000.0f, 6.0f));
    open();
    tick();
    const int hop = graph->getPostSpectrum().getHop();

    feed (processor.postTap, hop / 2);
    EXPECT_EQ (repaintsOver (1), 0) << "half a hop makes no frame";
    feed (processor.postTap, hop / 2);
    EXPECT_EQ (repaintsOver (1), 1) << "the frame it completes";
    EXPECT_EQ (repaintsOver (10), 0) << "and nothing after it";

    feed (processor.postTap, 3 * hop);
    EXPECT_EQ (repaintsOver (1), 1) << "three frames in one tick are one repaint";

    // Pre-EQ audio is not shown in post mode: it changes nothing on screen.
    feed (processor.preTap, 2 * hop);
    EXPECT_EQ (repaintsOver (1), 0);
}

TEST_F (FrequencyGraphRepaintTest, ChangesRepaintOnceWhenTheyHappen)
{
    ui::write (processor.uiState, ui::analyzerMode, ui::AnalyzerMode::post);
    put (0, band (bell, 1000.0f, 6.0f));
    open();
    tick();

    put (0, band (bell, 2000.0f, 6.0f));
    EXPECT_EQ (repaintsOver (1), 1) << "a band moved by the host";
    EXPECT_EQ (repaintsOver (5), 0);

    ui::write (processor.uiState, ui::analyzerHold, true);
    EXPECT_EQ (repaintsOver (1), 1) << "an analyser setting";
    EXPECT_EQ (repaintsOver (5), 0);

    processor.engine.setSoloBand (0);
    EXPECT_EQ (repaintsOver (1), 1) << "solo shows its banner";
    EXPECT_EQ (repaintsOver (5), 0);
    processor.engine.setSoloBand (-1);
    EXPECT_EQ (repaintsOver (1), 1);

    // A notice repaints when it is set and once more when its time is up, with no repaint
    // between (the time is moved back instead of waited for).
    graph->notice = "Preset loaded";
    graph->noticeTime = juce::Time::getMillisecondCounter();
    EXPECT_EQ (repaintsOver (1), 1);
    EXPECT_EQ (repaintsOver (5), 0);
    graph->noticeTime = juce::Time::getMillisecondCounter() - noticeShownMs - 1000;
    EXPECT_EQ (repaintsOver (1), 1);
    EXPECT_EQ (repaintsOver (5), 0);
}

TEST_F (FrequencyGraphRepaintTest, ADragPaintsTheDraggedBandAndTheSumsButKeepsTheOtherBandsAndTheGrid)
{
    ui::write (processor.uiState, ui::analyzerMode, ui::AnalyzerMode::post);
    for (int i = 0; i < 6; ++i)
        put (i, band (bell, 60.0f * (float) std::pow (2.0, i), i % 2 == 0 ? 5.0f : -5.0f));
    open();
    graph->selectBand (2);
    graph->updateCurves (false);

    for (int scale : { 1, 2 })
    {
        SCOPED_TRACE (scale);
        for (int i = 0; i < GraphLayerCache::settlePaints + 1; ++i)
            paint (scale);
        const auto kept = graph->getLayerCache().getRenders();
        paint (scale);
        const auto still = graph->getLayerCache().getRenders();
        EXPECT_EQ (still.staticLayer, kept.staticLayer) << "a paint with nothing changed paints no layer";
        EXPECT_EQ (still.curveRuns, kept.curveRuns);
        EXPECT_EQ (still.directItems, kept.directItems) << "and nothing directly either";

        // The primary band dragged over three frames: the bands around it are kept in the pictures
        // the first frame splits them into, its curve and the sums are painted on each frame.
        graph->dragBand = 2;
        std::vector<GraphLayerCache::Renders> frames;
        for (int frame = 0; frame < 3; ++frame)
        {
            put (2, band (bell, 240.0f + 40.0f * (float) (frame + 3 * scale), 3.0f + (float) frame));
            graph->updateCurves (false);
            paint (scale);
            frames.push_back (graph->getLayerCache().getRenders());
        }
        EXPECT_EQ (frames.back().staticLayer, still.staticLayer);
        EXPECT_LE (frames[0].curveRuns - still.curveRuns, 2) << "the bands under it, and the legend over it";
        EXPECT_EQ (frames.back().curveRuns, frames[0].curveRuns) << "kept through the drag";
        EXPECT_GE (frames.back().directItems - frames[0].directItems, 2 * 3) << "its curve, the trigger range and the sum each frame";
        graph->dragBand = -1;

        // Settled, it joins the pictures again, and nothing is painted directly after that.
        for (int i = 0; i < GraphLayerCache::settlePaints + 1; ++i)
            paint (scale);
        const auto settled = graph->getLayerCache().getRenders();
        paint (scale);
        EXPECT_EQ (graph->getLayerCache().getRenders().directItems, settled.directItems);
        EXPECT_EQ (graph->getLayerCache().getRenders().curveRuns, settled.curveRuns);

        // A band under the primary one changed (the host): the pictures around it once, the grid not.
        put (4, band (bell, 900.0f * (float) scale, -2.0f));
        graph->updateCurves (false);
        paint (scale);
        const auto other = graph->getLayerCache().getRenders();
        EXPECT_EQ (other.staticLayer, settled.staticLayer);
        EXPECT_LE (other.curveRuns - settled.curveRuns, 2);
        EXPECT_GE (other.curveRuns - settled.curveRuns, 1);
    }
}

TEST_F (FrequencyGraphRepaintTest, WithNothingMovingTheTickSlowsDownAndAnEditOrABlockBringsItBack)
{
    processor.prepareToPlay (48000.0, 512);
    ui::write (processor.uiState, ui::analyzerMode, ui::AnalyzerMode::post);
    put (0, band (bell, 1000.0f, 6.0f));
    open();
    const auto settle = [this]
    {
        for (int i = 0; i < 200 && ! graph->isIdle(); ++i)
            tick();
    };

    settle();
    ASSERT_TRUE (graph->isIdle());
    EXPECT_EQ (graph->getTimerInterval(), FrequencyGraph::idleIntervalMs);
    EXPECT_EQ (repaintsOver (10), 0);

    put (0, band (bell, 2000.0f, 6.0f));
    EXPECT_EQ (repaintsOver (1), 1) << "the first tick after a host change shows it";
    EXPECT_FALSE (graph->isIdle());
    EXPECT_EQ (graph->getTimerInterval(), FrequencyGraph::timerIntervalMs);

    settle();
    ASSERT_TRUE (graph->isIdle());
    juce::AudioBuffer<float> buffer (2, 512);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));
    juce::MidiBuffer midi;
    for (int b = 0; b < 8; ++b)
        processor.processBlock (buffer, midi);
    tick();
    EXPECT_FALSE (graph->isIdle()) << "a block processed";
    EXPECT_EQ (graph->getTimerInterval(), FrequencyGraph::timerIntervalMs);
}

TEST_F (FrequencyGraphRepaintTest, SilenceOrASignalBelowTheFloorFlowingAsksForNoRepaintOnceTheSpectrumHasFallen)
{
    // White noise 100 dB below full scale lies under the -90 dB floor in every bin, with the
    // tilt's +20 dB at the top of the range too; the meters show nothing of it either.
    std::minstd_rand random (3);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    const float noiseAmplitude = std::sqrt (3.0f) * std::pow (10.0f, -100.0f / 20.0f);   // RMS -100 dBFS
    struct Case
    {
        const char* name;
        std::function<float (int)> quiet;
        bool hold, digitalSilence;
    };
    const Case cases[] {
        { "silence", [] (int) { return 0.0f; }, false, true },
        { "silence, hold on", [] (int) { return 0.0f; }, true, true },
        { "noise 100 dB down, hold on", [&] (int) { return noiseAmplitude * uniform (random); }, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor.prepareToPlay (48000.0, 512);
        ui::write (processor.uiState, ui::analyzerMode, ui::AnalyzerMode::both);
        ui::write (processor.uiState, ui::analyzerHold, c.hold);
        put (0, band (bell, 1000.0f, 6.0f));
        open();
        tick();

        // Music, then the quiet: the spectra fall (40 dB/s) and are painted while they show.
        const auto music = [] (int i) { return 0.3f * (float) std::sin (0.07 * i); };
        EXPECT_GT (repaintsWhilePlaying (10, music), 5);
        EXPECT_GT (repaintsWhilePlaying (30, c.quiet), 20) << "the fall is shown";
        repaintsWhilePlaying (150, c.quiet);   // 4.8 s: everything has fallen below the floor

        const auto transforms = graph->getPostSpectrum().getTransforms();
        EXPECT_EQ (repaintsWhilePlaying (60, c.quiet), 0);
        EXPECT_EQ (graph->getPostSpectrum().getTransforms() == transforms, c.digitalSilence) << "FFTs for digital silence";

        // A signal that appears is shown on the next tick.
        play (4 * 512, music);
        EXPECT_EQ (repaintsOver (1), 1);
        EXPECT_GT (graph->getPostSpectrum().levelAt (0.07 * 48000.0 / juce::MathConstants<double>::twoPi), -40.0f);
    }
}
