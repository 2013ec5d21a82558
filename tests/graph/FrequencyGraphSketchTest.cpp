/*
 * Draws strokes on a 700 by 300 graph, hands them to sketchToBands and checks the bands,
 * selection, undo steps and shown curve that result. Strokes are given in Hz and dB and turned
 * into pixels by the graph's own coordinates, so the tests do not depend on the layout. No timer
 * tick is run here: updateCurves is called by hand after parameters change, and shownAt does so
 * before it reads the curve back.
 */
#include "bands/BandRig.h"

#include "graph/FrequencyGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace vorant;
using vorant::test::band;

namespace
{
struct FrequencyGraphSketchTest : vorant::test::BandRig
{
    // Can be built in place because the rig that holds processor and actions is constructed before
    // this member and destroyed after it.
    std::unique_ptr<FrequencyGraph> graph = std::make_unique<FrequencyGraph> (processor, actions);

    FrequencyGraphSketchTest() { graph->setSize (700, 300); }

    /** A level stroke at a gain from one frequency to another, a point every 2 px. */
    std::vector<juce::Point<float>> stroke (double fromHz, double toHz, double db) const
    {
        const auto c = graph->coordinates();
        std::vector<juce::Point<float>> points;
        // Steps in pixels, not Hz, so the last point can lie up to 2 px short of toHz.
        for (float x = c.xForFrequency (fromHz); x <= c.xForFrequency (toHz); x += 2.0f)
            points.push_back ({ x, c.yForGain (db) });
        return points;
    }

    /** The main curve the graph shows at a frequency. */
    float shownAt (double hz)
    {
        graph->updateCurves (true);
        const auto& grid = graph->getCurves().grid;
        const auto& main = graph->getCurves().placementCurves[0];
        size_t nearest = 0;
        // Distance is a ratio of frequencies, so 200 Hz and 800 Hz count as equally far from 400
        // Hz.
        for (size_t i = 0; i < grid.size(); ++i)
            if (std::abs (std::log (grid[i] / hz)) < std::abs (std::log (grid[nearest] / hz)))
                nearest = i;
        return main[nearest];
    }
};
} // namespace

TEST_F (FrequencyGraphSketchTest, StrokeBecomesSelectedBellsInTheFreeBandsInOneUndoStep)
{
    // Twenty bands at 0 dB leave four free and shape nothing.
    for (int b = 0; b < 20; ++b)
        put (b, band (bell, 40.0f + 900.0f * (float) b, 0.0f));
    graph->updateCurves (true);
    const auto before = allBands();

    graph->sketchToBands (stroke (100.0, 1000.0, 6.0));

    std::vector<int> added;
    for (int b = 20; b < numBands; ++b)
        if (get (b).used)
            added.push_back (b);
    // Stops the test here, since added.front() below needs at least one band.
    ASSERT_FALSE (added.empty());
    EXPECT_LE (added.size(), 4u);
    for (int b : added)
    {
        EXPECT_EQ (get (b).type, (int) bell);
        EXPECT_GE (get (b).freq, 95.0f);
        EXPECT_LE (get (b).freq, 1050.0f);
    }
    EXPECT_EQ (actions.selection.selected(), added);
    EXPECT_EQ (actions.selection.primary, added.front());
    EXPECT_NEAR (shownAt (300.0), 6.0f, 1.5f) << "the curve follows the stroke";

    // Also puts the bands back, so it has to run before the comparison with the state taken before
    // the stroke.
    EXPECT_EQ (undoAll(), 1);
    EXPECT_TRUE (vorant::test::sameBands (allBands(), before));
}

TEST_F (FrequencyGraphSketchTest, GainScaleIsUndoneSoTheShownCurveIsTheDrawnOne)
{
    setParameterValue (processor.parameters, "gainScale", 50.0f);
    graph->updateCurves (true);

    graph->sketchToBands (stroke (300.0, 3000.0, 3.0));
    ASSERT_TRUE (get (0).used);
    // At 50 % a band needs 6 dB to show 3 dB; the bound of 4.5 dB leaves room for the fit.
    EXPECT_GT (get (0).gain, 4.5f) << "about twice what shows at 50 %";
    EXPECT_NEAR (shownAt (950.0), 3.0f, 0.75f);
}

TEST_F (FrequencyGraphSketchTest, TooShortStrokesOrNoFreeBandAddNothing)
{
    const auto c = graph->coordinates();
    // A whole x makes the third stroke round to 5 px: 350 and 355.4 give 350 and 355, while 350.3
    // and 355.7 would give 350 and 356.
    const float x = std::round (c.xForFrequency (1000.0)), y = c.yForGain (8.0);
    const std::vector<std::vector<juce::Point<float>>> strokes {
        {},
        { { x, y } },
        { { x, y }, { x + 5.4f, y }, { x + 2.0f, y } }, // 5 px wide once rounded
    };
    for (const auto& s : strokes)
        graph->sketchToBands (s);
    EXPECT_EQ (actions.countUsedBands(), 0);

    graph->sketchToBands (stroke (1000.0, 1100.0, 0.2)); // nothing above 0.5 dB to fit
    EXPECT_EQ (actions.countUsedBands(), 0);

    for (int b = 0; b < numBands; ++b)
        put (b, band (bell, 40.0f + 800.0f * (float) b, 0.0f));
    graph->updateCurves (true);
    graph->sketchToBands (stroke (100.0, 1000.0, 6.0));
    EXPECT_FALSE (processor.stateManager.canUndo()) << "no free band: no step";
    EXPECT_EQ (actions.selection.count(), 0);
}
