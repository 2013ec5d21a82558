/*
 * Runs a FrequencyGraph without a message loop: band parameters, properties of the UI tree and
 * audio in the sample taps go in, and layout, curves, spectra, selection callbacks and painted
 * pixels are read back. The graph pointer is null until open() is called, and the zoom and piano
 * state to be restored must be in the tree before that. tick() stands in for the timer, which
 * takes in changed bands, switches the taps and pulls their audio. Several tests also destroy the
 * graph early to check what it leaves behind in the processor and the selection, which outlive it.
 */
#include "bands/BandRig.h"

#include "graph/FrequencyGraph.h"
#include "support/PngFiles.h"
#include "theme/Skins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace vorant;
using vorant::test::band;

namespace
{
/** Counts property changes of the "UI" tree. */
struct TreeEar final : juce::ValueTree::Listener
{
    // A handle to the same shared data as the caller's tree. JUCE registers listeners on the
    // handle itself, so it has to be kept for as long as the ear listens.
    juce::ValueTree tree;
    int changes = 0;

    explicit TreeEar (juce::ValueTree t) : tree (t) { tree.addListener (this); }
    ~TreeEar() override { tree.removeListener (this); }
    // JUCE does not call this when setProperty repeats the value a property already has, so the
    // count is of real changes.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
};

struct FrequencyGraphTest : vorant::test::BandRig
{
    std::unique_ptr<FrequencyGraph> graph;

    void open (int w = 700, int h = 300)
    {
        graph = std::make_unique<FrequencyGraph> (processor, actions);
        graph->setSize (w, h);
    }

    // Goes through the Timer base, where timerCallback is public.
    void tick() { static_cast<juce::Timer&> (*graph).timerCallback(); }

    // Pushes a full-scale sine with exactly 100 cycles in 4096 samples. It falls on the centre of
    // bin 100 of a 4096-point FFT, 1171.875 Hz at 48 kHz, so its level can be expected at 0 dB.
    void pushTo (SampleFifo& tap, int count)
    {
        std::vector<float> samples ((size_t) count);
        for (int i = 0; i < count; ++i)
            samples[(size_t) i] = (float) std::sin (twoPi * 100.0 * i / 4096.0);
        const float* channels[] { samples.data() };
        tap.push (channels, 1, count);
    }
};
} // namespace

TEST_F (FrequencyGraphTest, LayoutFollowsSizeAndPianoStrip)
{
    open();
    // The margins are 6 px at the left and top, 62 px at the right and 22 px below for the scale:
    // 700 - 6 - 62 = 632 and 300 - 6 - 22 = 272.
    EXPECT_EQ (graph->getPlotArea(), (juce::Rectangle<float> { 6, 6, 632, 272 }));
    EXPECT_EQ (graph->getFrequencyScaleArea(), (juce::Rectangle<float> { 6, 278, 632, 22 }));
    EXPECT_TRUE (graph->getPianoArea().isEmpty());
    // One grid point for every 2 px of the plot's 632.
    EXPECT_EQ (graph->getCurves().grid.size(), 316u);
    EXPECT_EQ (graph->getCurves().placementCurves[0].size(), 316u);

    // Registered after open(), so that only the writes of setPianoVisible are counted.
    TreeEar ear (processor.uiState);
    graph->setPianoVisible (true);
    EXPECT_EQ (graph->getPianoArea(), (juce::Rectangle<float> { 6, 264, 632, 14 }));
    // The plot gives up 16 px, the strip's 14 and a gap of 2: it now ends at 262 and the strip
    // starts at 264.
    EXPECT_FLOAT_EQ (graph->getPlotArea().getHeight(), 256.0f);
    EXPECT_TRUE ((bool) processor.uiState[ui::piano.id]);
    graph->setPianoVisible (true);
    EXPECT_EQ (ear.changes, 1) << "the same state writes nothing";

    // Narrower than the 68 px of side margins, so the plot's width stops at 0 instead of going
    // negative. The grid keeps a minimum of 64 points, all at the low end of the range.
    graph->setSize (60, 300);
    EXPECT_FLOAT_EQ (graph->getPlotArea().getWidth(), 0.0f);
    ASSERT_EQ (graph->getCurves().grid.size(), 64u);
    for (double f : graph->getCurves().grid)
        EXPECT_DOUBLE_EQ (f, 10.0);
    // With a width of 0, a plain division by the width would give infinity or NaN.
    EXPECT_TRUE (std::isfinite (graph->coordinates().frequencyAtX (6.0f)));
}

TEST_F (FrequencyGraphTest, SetZoomLimitsTheRangeAndWritesOnlyChanges)
{
    open();
    TreeEar ear (processor.uiState);

    struct Case
    {
        double low, high, expectLow, expectHigh;
    };
    // The range spans at least an octave within 10 Hz to 40 kHz. 15000 to 16000 is widened upwards
    // to 30000; 25000 to 40000 has no room above, so its low end drops to 20000.
    const Case cases[] { { 15000, 16000, 15000, 30000 }, { 25000, 40000, 20000, 40000 }, { 5, 100000, 10, 40000 } };
    for (const auto& c : cases)
    {
        graph->setZoom (c.low, c.high);
        EXPECT_DOUBLE_EQ (graph->getZoomLow(), c.expectLow);
        EXPECT_DOUBLE_EQ (graph->getZoomHigh(), c.expectHigh);
        EXPECT_DOUBLE_EQ ((double) processor.uiState[ui::zoomLow.id], c.expectLow);
        EXPECT_DOUBLE_EQ ((double) processor.uiState[ui::zoomHigh.id], c.expectHigh);
        // The grid is rebuilt by setZoom itself, with no tick in between.
        EXPECT_NEAR (graph->getCurves().grid.front(), c.expectLow, 1e-9);
        EXPECT_NEAR (graph->getCurves().grid.back(), c.expectHigh, 1e-6);
    }

    // The last case left the range at 10 to 40000, so both calls below repeat it.
    const int changes = ear.changes;
    graph->setZoom (10, 40000);
    graph->setZoom (1, 1.0e6); // limits to the range it already has
    EXPECT_EQ (ear.changes, changes) << "repeating the range fires no listener";
}

TEST_F (FrequencyGraphTest, RestoredZoomAndPianoComeFromTheTree)
{
    const struct
    {
        // A stored range of less than an octave is dropped for the full range, not widened as
        // setZoom does: 30000 to 40000 opens as 10 to 40000.
        double low, high, expectLow, expectHigh;
    } cases[] { { 30000, 40000, 10, 40000 }, { 100, 5000, 100, 5000 }, { 2, 90000, 10, 40000 } };

    for (const auto& c : cases)
    {
        processor.uiState.setProperty (ui::zoomLow.id, c.low, nullptr);
        processor.uiState.setProperty (ui::zoomHigh.id, c.high, nullptr);
        ui::write (processor.uiState, ui::piano, true);
        open();
        EXPECT_DOUBLE_EQ (graph->getZoomLow(), c.expectLow);
        EXPECT_DOUBLE_EQ (graph->getZoomHigh(), c.expectHigh);
        EXPECT_TRUE (graph->isPianoVisible());
        // Without this, the assignment in open() would build the next graph while this one is
        // still alive, and this one's destructor would then change the taps and the selection
        // callback they share.
        graph.reset();
    }
}

TEST (AnalyzerSettings, PropertiesClampToTheirChoices)
{
    // A tree with no properties, so the first reading gives the default of each setting.
    juce::ValueTree tree (ui::treeType);
    auto s = readAnalyzerSettings (tree);
    EXPECT_EQ (s.mode, ui::AnalyzerMode::both);
    EXPECT_TRUE (s.tilt);
    EXPECT_EQ (s.fftOrder, 12);
    EXPECT_FLOAT_EQ (s.fallDbPerSecond, 40.0f);
    EXPECT_FLOAT_EQ (s.floorDb, -90.0f);
    EXPECT_FALSE (s.hold || s.frozen || s.sidechain);

    struct Case
    {
        int value, order;
        float speed, floor;
        ui::AnalyzerMode mode;
    };
    // One value goes into all four properties and each limits it to its own number of choices.
    // Resolution and mode have four, speed and floor three, so 3 gives order 14 but stays at the
    // third speed, 120 dB/s.
    const Case cases[] {
        { -3, 11, 15.0f, -60.0f, ui::AnalyzerMode::off },
        { 0, 11, 15.0f, -60.0f, ui::AnalyzerMode::off },
        { 1, 12, 40.0f, -90.0f, ui::AnalyzerMode::pre },
        { 2, 13, 120.0f, -120.0f, ui::AnalyzerMode::post },
        { 3, 14, 120.0f, -120.0f, ui::AnalyzerMode::both },
        { 9, 14, 120.0f, -120.0f, ui::AnalyzerMode::both },
    };
    for (const auto& c : cases)
    {
        for (const auto* id : { &ui::analyzerRes.id, &ui::analyzerSpeed.id, &ui::analyzerRange.id, &ui::analyzerMode.id })
            tree.setProperty (*id, c.value, nullptr);
        s = readAnalyzerSettings (tree);
        EXPECT_EQ (s.fftOrder, c.order) << c.value;
        EXPECT_FLOAT_EQ (s.fallDbPerSecond, c.speed) << c.value;
        EXPECT_FLOAT_EQ (s.floorDb, c.floor) << c.value;
        EXPECT_EQ (s.mode, c.mode) << c.value;
    }

    ui::write (tree, ui::analyzerFreeze, true);
    // Freezing overrides the chosen speed: the tree still holds the 9 of the last case, which
    // alone would give 120 dB/s.
    EXPECT_FLOAT_EQ (readAnalyzerSettings (tree).effectiveFallDbPerSecond(), 0.0f);
}

TEST_F (FrequencyGraphTest, AnalyzerSwitchesExactlyTheTapsItShows)
{
    struct Case
    {
        int mode;
        bool sidechain, pre, post, sc;
    };
    // Each row holds the mode and the sidechain switch, then the expected state of the pre, post
    // and sidechain taps. The sidechain does not depend on the mode: it is on in mode 0 too.
    const Case cases[] {
        { 0, false, false, false, false }, { 1, false, true, false, false }, { 2, false, false, true, false },
        { 3, false, true, true, false },   { 0, true, false, false, true },  { 2, true, false, true, true },
    };

    open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("mode ") + juce::String (c.mode) + (c.sidechain ? " with sidechain" : ""));
        processor.uiState.setProperty (ui::analyzerMode.id, c.mode, nullptr);
        processor.uiState.setProperty (ui::analyzerSC.id, c.sidechain, nullptr);
        tick();
        EXPECT_EQ (processor.preTap.enabled.load(), c.pre);
        EXPECT_EQ (processor.postTap.enabled.load(), c.post);
        EXPECT_EQ (processor.sidechainTap.enabled.load(), c.sc);
    }

    // Turns all three taps on first, so that the check after reset() shows each of them being
    // switched off.
    ui::write (processor.uiState, ui::analyzerMode, ui::AnalyzerMode::both);
    ui::write (processor.uiState, ui::analyzerSC, true);
    tick();
    graph.reset();
    EXPECT_FALSE (processor.preTap.enabled.load() || processor.postTap.enabled.load() || processor.sidechainTap.enabled.load())
        << "a closed graph leaves every tap off";
}

TEST_F (FrequencyGraphTest, TimerPullsOnlyTheTapsItShows)
{
    open();
    ui::write (processor.uiState, ui::analyzerMode, ui::AnalyzerMode::both);
    // Switches both taps on before audio is pushed into them.
    tick();
    pushTo (processor.preTap, 8192);
    pushTo (processor.postTap, 8192);

    ui::write (processor.uiState, ui::analyzerMode, ui::AnalyzerMode::off);
    tick();
    // The samples wait in the FIFOs, so the later change to post mode finds all 8192 still there.
    EXPECT_EQ (processor.preTap.getNumReady(), 8192) << "mode 0 pulls nothing";
    EXPECT_EQ (processor.postTap.getNumReady(), 8192);

    ui::write (processor.uiState, ui::analyzerMode, ui::AnalyzerMode::post);
    tick();
    EXPECT_EQ (processor.preTap.getNumReady(), 8192);
    EXPECT_EQ (processor.postTap.getNumReady(), 0);
    // The frequency of bin 100, where the sine of pushTo lies.
    const double hz = 100.0 * processor.getSampleRate() / 4096.0;
    EXPECT_NEAR (graph->getPostSpectrum().levelAt (hz), 0.0f, 0.1f);
    // The pre-EQ spectrum has been given no audio, so it still reads its lowest level.
    EXPECT_FLOAT_EQ (graph->getPreSpectrum().levelAt (hz), -150.0f);

    ui::write (processor.uiState, ui::analyzerRes, ui::AnalyzerResolution::fft16384);
    ui::write (processor.uiState, ui::analyzerHold, true);
    tick();
    EXPECT_EQ (graph->getPostSpectrum().getOrder(), 14);
    // The hold setting reaches the sidechain spectrum even though the sidechain is not shown.
    EXPECT_TRUE (graph->getSidechainSpectrum().isHolding());
    EXPECT_FLOAT_EQ (graph->getPostSpectrum().levelAt (hz), -150.0f) << "a new resolution starts empty";
}

TEST_F (FrequencyGraphTest, CurvesFollowTheParametersOnTheTimer)
{
    open();
    EXPECT_FALSE (graph->getCurves().bands[2].used);

    put (2, band (bell, 1000.0f, 6.0f));
    tick();
    // A reference, not a copy: the checks after later ticks read the updated curves through it.
    const auto& curves = graph->getCurves();
    ASSERT_TRUE (curves.bands[2].used);
    const auto& grid = curves.grid;
    // The first grid point at or above 1000 Hz, which relies on the grid being in ascending order.
    // It can lie slightly off the bell's peak, hence the tolerance of 0.2 dB below.
    const auto nearest = (size_t) (std::lower_bound (grid.begin(), grid.end(), 1000.0) - grid.begin());
    EXPECT_NEAR (curves.placementCurves[0][nearest], 6.0f, 0.2f);
    EXPECT_EQ (graph->handlePosition (2).y, graph->coordinates().yForGain (6.0));

    ui::write (processor.uiState, ui::displayRange, ui::DisplayRange::db3);
    EXPECT_DOUBLE_EQ (graph->displayRangeDb(), 3.0);
    // Copied before the tick, because curves.designs itself counts on. With one band in use, the
    // new range adds exactly one design.
    const auto designs = curves.designs;
    tick();
    EXPECT_EQ (curves.designs, designs + 1) << "a new display range redesigns the used band";
}

TEST_F (FrequencyGraphTest, SelectionChangesReachTheEditorWhileTheGraphLives)
{
    open();
    std::vector<int> primaries;
    graph->onSelectionChanged = [&primaries] (int band) { primaries.push_back (band); };

    // Band 4 has to be in use before selectBand, which clears the selection when given a free
    // band.
    put (4, band (bell, 500.0f));
    tick();
    graph->selectBand (4);
    graph->selectBand (7); // free: selects nothing
    // Set directly on the selection, not through the graph, and still reported to the editor.
    actions.selection.set ({ 4 }, 4);
    EXPECT_EQ (primaries, (std::vector<int> { 4, -1, 4 }));

    // Default settings mark the band as unused, which frees it while it is selected.
    put (4, BandSettings {});
    tick();
    EXPECT_EQ (actions.selection.primary, -1) << "the timer prunes bands that became free";
    EXPECT_EQ (primaries.back(), -1);

    // The selection belongs to the rig and outlives the graph. A callback left in it would call
    // into a destroyed object, so the destructor has to clear it.
    graph.reset();
    const auto count = primaries.size();
    actions.selection.set ({ 1 }, 1);
    EXPECT_EQ (primaries.size(), count) << "after the graph is gone nothing is called";
    EXPECT_FALSE (actions.selection.onChange);
}

TEST_F (FrequencyGraphTest, PaintsTheAnalyserAndTheSumsInEverySkin)
{
    // The side and mid bands give the graph other sums to paint, while the bell at 200 Hz shapes
    // the main sum that is checked below.
    auto side = band (lowCut, 60.0f, 0.0f, 0.707f, 24);
    side.placement = placeSide;
    auto mid = band (highShelf, 5000.0f, -4.0f);
    mid.placement = placeMid;
    put (0, band (bell, 200.0f, 6.0f, 1.5f));
    put (1, mid);
    put (2, side);
    open (900, 360);

    // Pink-ish noise in the post-EQ tap: enough for eight frames.
    juce::Random random (7);
    std::vector<float> noise (8192);
    float lowPassed = 0.0f;
    // Each sample keeps 0.97 of the one before, which weights the noise towards low frequencies.
    // The fixed seed makes it the same on every run.
    for (auto& s : noise)
        s = lowPassed = 0.97f * lowPassed + 0.2f * (random.nextFloat() * 2.0f - 1.0f);
    const float* channels[] { noise.data() };
    processor.postTap.push (channels, 1, (int) noise.size());
    tick();

    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vorant-frequency-graph");
    dir.createDirectory();
    const auto coords = graph->coordinates();
    const auto plot = graph->getPlotArea();
    for (const auto& skin : theme::skinList())
    {
        SCOPED_TRACE (skin.id.toStdString());
        // Has to come before both the snapshot and the palette lookups, so that the expected
        // colours are those of the skin painted.
        theme::setSkin (skin.id, false);
        const auto image = graph->createComponentSnapshot (graph->getLocalBounds());
        EXPECT_TRUE (test::writePng (image, dir.getChildFile ("graph-" + skin.id + ".png")));

        // The main sum passes over the bell's flank in the curve colour, which runs from
        // curveTop at the left through curveMid at the middle (the peak itself holds the handle).
        const int x400 = (int) coords.xForFrequency (400.0);
        // Position across the plot from 0 to 1. At 0.4 the expected colour is 0.4 / 0.5 = 80 % of
        // the way from curveTop to curveMid; past 0.5 this half of the gradient would no longer
        // apply.
        const float along = ((float) x400 - plot.getX()) / plot.getWidth();
        ASSERT_LT (along, 0.5f);
        const auto ink = theme::paletteColour (theme::Role::curveTop)
                             .interpolatedWith (theme::paletteColour (theme::Role::curveMid), along / 0.5f);
        bool found = false;
        // y grows downwards, so this scans from 6 dB down to 0 dB; the flank of the 6 dB bell
        // crosses the column somewhere between.
        for (int y = (int) coords.yForGain (6.0); y <= (int) coords.yForGain (0.0); ++y)
        {
            const auto px = image.getPixelAt (x400, y);
            // The differences of the three channels are added, which leaves room for blended edge
            // pixels: 10 + 15 + 14 = 39 still matches.
            found |= std::abs (px.getRed() - ink.getRed()) + std::abs (px.getGreen() - ink.getGreen())
                         + std::abs (px.getBlue() - ink.getBlue()) < 40;
        }
        EXPECT_TRUE (found) << "no main curve over the bell's flank";

        // The post-EQ spectrum is filled down to the plot's bottom; beyond the plot nothing is drawn.
        const auto background = theme::paletteColour (theme::Role::surfaceLow);
        const int x = (int) coords.xForFrequency (300.0);
        EXPECT_NE (image.getPixelAt (x, (int) plot.getBottom() - 3), background) << "no analyser fill";
        // Fully transparent: 4 px below the plot the graph paints no background of its own.
        EXPECT_EQ (image.getPixelAt (x, (int) plot.getBottom() + 4), juce::Colour (0x00000000));
    }
    // The chosen skin is shared state that outlasts the graph, and the loop leaves the last one of
    // the list set.
    theme::setSkin ("classic", false);
}
