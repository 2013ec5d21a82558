/*
 * Checks the arithmetic between frequencies, gains or levels and pixels: first the split of the
 * component into plot, piano and scale, then the frequency grid and zoom limits, then the maps of
 * GraphCoordinates with the handles and paths built on them. The tests call plain functions or
 * fill a GraphCoordinates by hand, so no component is created. Degenerate input, such as plots
 * without width or height and zooms that are NaN or reversed, is covered beside the ordinary
 * cases, because the maps have to stay finite there too.
 */
#include "graph/GraphCoordinates.h"

#include "support/BandMaker.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorant;

namespace
{
using Rect = juce::Rectangle<float>;

// Leaves zoom and floorDb at their defaults; tests whose expected numbers depend on them set them
// afterwards.
GraphCoordinates plotOf (Rect plot, double rangeDb = 12.0)
{
    GraphCoordinates c;
    c.plot = plot;
    c.rangeDb = rangeDb;
    return c;
}
} // namespace

TEST (GraphCoordinates, LayoutLeavesLabelsRoomAndStacksScaleAndPianoBelowThePlot)
{
    struct Case
    {
        int w, h;
        bool piano;
        Rect plot, scale, pianoArea;
        size_t gridPoints;
    };
    // At 700 x 300 the plot loses 6 px left and 62 px right, and the 22 px scale ends at the
    // bottom edge. The piano takes 14 px plus a 2 px gap, so the plot drops from 272 to 256 px
    // while the scale stays put. Sizes too small for the margins give widths and heights of 0, not
    // negative ones. The grid has one point per 2 px but at least 64: 632 px give 316, 132 px give
    // 66, 0 px gives 64.
    const Case cases[] {
        { 700, 300, false, { 6, 6, 632, 272 }, { 6, 278, 632, 22 }, {}, 316 },
        { 700, 300, true, { 6, 6, 632, 256 }, { 6, 278, 632, 22 }, { 6, 264, 632, 14 }, 316 },
        { 60, 300, false, { 6, 6, 0, 272 }, { 6, 278, 0, 22 }, {}, 64 },
        { 200, 20, true, { 6, 6, 132, 0 }, { 6, 6, 132, 14 }, { 6, 8, 132, 0 }, 66 },
        { 0, 0, true, { 6, 6, 0, 0 }, { 6, 6, 0, 0 }, { 6, 8, 0, 0 }, 64 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h) + (c.piano ? " piano" : ""));
        const auto layout = computeGraphLayout (c.w, c.h, c.piano);
        EXPECT_EQ (layout.plot, c.plot);
        EXPECT_EQ (layout.frequencyScale, c.scale);
        EXPECT_EQ (layout.piano, c.pianoArea);

        const ZoomRange zoom { 20.0, 20000.0 };
        const auto grid = frequencyGridFor (layout.plot.getWidth(), zoom);
        ASSERT_EQ (grid.size(), c.gridPoints);
        for (double f : grid)
            ASSERT_TRUE (std::isfinite (f));
        EXPECT_DOUBLE_EQ (grid.front(), 20.0);
        // A plot without width cannot spread frequencies, so all its points stay at the low end of
        // the zoom.
        EXPECT_NEAR (grid.back(), layout.plot.getWidth() >= 1.0f ? 20000.0 : 20.0, 1e-6);

        // Every coordinate map stays finite on this plot, whatever its size.
        auto coords = plotOf (layout.plot);
        // The heights tried lie above, at the edge of and within an ordinary plot, and on the
        // plots of height 0 they fall outside.
        for (float y : { -10.0f, 0.0f, 150.0f })
            EXPECT_TRUE (std::isfinite (coords.gainAtY (y)));
        EXPECT_TRUE (std::isfinite (coords.frequencyAtX (30.0f)));
        EXPECT_TRUE (std::isfinite (coords.xForFrequency (1000.0)));
    }
}

TEST (GraphCoordinates, GridIsLogSpacedOverTheZoom)
{
    const auto grid = frequencyGridFor (632.0f, { 100.0, 6400.0 });
    ASSERT_EQ (grid.size(), 316u);
    // 100 to 6400 Hz is a factor of 64, or six octaves, covered by 316 points and so 315 steps.
    // Each step multiplies by 64^(1/315), about 1.0133; an evenly spaced grid would start with
    // larger ratios and end with smaller ones.
    const double ratio = std::pow (64.0, 1.0 / 315.0);
    for (size_t i = 1; i < grid.size(); ++i)
        ASSERT_NEAR (grid[i] / grid[i - 1], ratio, 1e-9);
}

TEST (GraphCoordinates, ZoomRequestsKeepAnOctaveInsideTenHertzToFortyKilohertz)
{
    struct Case
    {
        double low, high, expectLow, expectHigh;
    };
    // A range under an octave is widened upwards from its low end: 100 to 150 becomes 100 to 200.
    // Where that would pass 40 kHz the range slides down instead: 25000 would need 50000, so it
    // becomes 20000 to 40000. A reversed pair counts as too narrow, and a value that is not finite
    // gives the full range.
    const Case cases[] {
        { 5, 100000, 10, 40000 },    { 15000, 16000, 15000, 30000 }, { 25000, 40000, 20000, 40000 },
        { 100, 150, 100, 200 },      { 20, 20000, 20, 20000 },       { 1000, 500, 1000, 2000 },
        { NAN, 1000, 10, 40000 },    { 100, INFINITY, 10, 40000 },
    };
    for (const auto& c : cases)
    {
        const auto z = limitZoom (c.low, c.high);
        EXPECT_DOUBLE_EQ (z.low, c.expectLow) << c.low << ".." << c.high;
        EXPECT_DOUBLE_EQ (z.high, c.expectHigh) << c.low << ".." << c.high;
    }
}

TEST (GraphCoordinates, RestoredZoomNarrowerThanAnOctaveOpensFullRange)
{
    struct Case
    {
        double low, high, expectLow, expectHigh;
    };
    // Unlike limitZoom, which widens 100 to 150, this drops a range that is too narrow and opens
    // everything. The limit itself is kept: 100 to 200 is exactly one octave and passes, 100 to
    // 199 does not.
    const Case cases[] {
        { 30000, 40000, 10, 40000 }, { 5, 80000, 10, 40000 }, { 100, 1000, 100, 1000 },
        { 100, 199, 10, 40000 },     { 100, 200, 100, 200 },  { NAN, 1000, 10, 40000 },
    };
    for (const auto& c : cases)
    {
        const auto z = restoredZoom (c.low, c.high);
        EXPECT_DOUBLE_EQ (z.low, c.expectLow) << c.low << ".." << c.high;
        EXPECT_DOUBLE_EQ (z.high, c.expectHigh) << c.low << ".." << c.high;
    }
}

TEST (GraphCoordinates, DisplayRangeIndexClampsToItsFourChoices)
{
    // As the tree holds it: an index outside the four choices reads as the nearer end.
    juce::ValueTree tree (ui::treeType);
    EXPECT_DOUBLE_EQ (displayRangeDbOf (tree), 12.0) << "missing property: index 2";
    const std::pair<int, double> cases[] { { -1, 3 }, { 0, 3 }, { 1, 6 }, { 2, 12 }, { 3, 30 }, { 7, 30 } };
    for (const auto& [index, db] : cases)
    {
        // The same tree is overwritten on every pass; the null undo manager means the change is
        // not recorded for undo.
        tree.setProperty (ui::displayRange.id, index, nullptr);
        EXPECT_DOUBLE_EQ (displayRangeDbOf (tree), db) << index;
    }
    EXPECT_DOUBLE_EQ (displayRangeDbFor (ui::DisplayRange::db6), 6.0);
}

TEST (GraphCoordinates, FrequencyAndGainMapsInvertEachOther)
{
    auto c = plotOf ({ 6, 6, 632, 272 }, 12.0);
    c.zoom = { 20.0, 20000.0 };

    EXPECT_FLOAT_EQ (c.xForFrequency (20.0), 6.0f);
    EXPECT_FLOAT_EQ (c.xForFrequency (20000.0), 638.0f);
    // The geometric mean, about 632 Hz, lands on the middle of the plot (6 + 632 / 2 = 322), as a
    // logarithmic axis requires.
    EXPECT_NEAR (c.xForFrequency (std::sqrt (20.0 * 20000.0)), 322.0f, 1e-3f);
    EXPECT_FLOAT_EQ (c.xForFrequency (0.0), c.xForFrequency (1.0)) << "below 1 Hz is taken as 1 Hz";
    for (double f : { 31.0, 440.0, 12345.0 })
        EXPECT_NEAR (c.frequencyAtX (c.xForFrequency (f)), f, f * 1e-5);

    // Half the plot is 136 px; less the 16 px margin, 120 px remain for 12 dB, so 10 px per dB
    // about the centre at 142.
    EXPECT_FLOAT_EQ (c.yForGain (0.0), 142.0f);
    EXPECT_FLOAT_EQ (c.yForGain (12.0), 22.0f) << "+R sits 16 px inside the top edge";
    EXPECT_FLOAT_EQ (c.yForGain (-12.0), 262.0f) << "-R sits 16 px inside the bottom edge";
    // -30 dB lies at y 442, well below the plot. The gain map does not clamp, which is why it can
    // still be inverted there.
    for (double db : { -30.0, -3.5, 0.0, 7.25 })
        EXPECT_NEAR (c.gainAtY (c.yForGain (db)), db, 1e-4);

    // Levels use the full height with no margin, from 0 dB at the top edge to floorDb at the
    // bottom, so -45 dB of -90 falls in the middle.
    c.floorDb = -90.0f;
    EXPECT_FLOAT_EQ (c.yForLevel (0.0f), 6.0f);
    EXPECT_FLOAT_EQ (c.yForLevel (-90.0f), 278.0f);
    EXPECT_FLOAT_EQ (c.yForLevel (-45.0f), 142.0f);
}

TEST (GraphCoordinates, GainAtYStaysFiniteOnPlotsTooLowForTheMargins)
{
    // At 32 px the two 16 px margins use up the whole height and the scale in px per dB would be
    // 0; below that it would be negative. The loop passes through that height and both sides of
    // it.
    for (int h = 0; h <= 40; ++h)
    {
        const auto c = plotOf ({ 6, 6, 100, (float) h }, 30.0);
        for (float y : { 0.0f, 6.0f + h / 2.0f, 50.0f })
            ASSERT_TRUE (std::isfinite (c.gainAtY (y))) << "height " << h << " y " << y;
    }
}

TEST (GraphCoordinates, HandlesSitAtTheirGainOrOnTheZeroLineInsideThePlot)
{
    auto c = plotOf ({ 6, 6, 632, 272 }, 6.0);
    using vorant::test::band;

    // At 20 px per dB, +20 dB would lie 400 px above the centre. The handle is held 2 px inside
    // the edge so that it can still be seen and grabbed; the -40 dB shelf is held likewise at 278
    // - 2.
    const auto loud = c.handlePosition (band (bell, 1000.0f, 20.0f));
    EXPECT_FLOAT_EQ (loud.y, 8.0f) << "+20 dB at +-6 dB: 2 px below the top edge";
    EXPECT_FLOAT_EQ (c.handlePosition (band (lowShelf, 100.0f, -40.0f)).y, 276.0f);
    EXPECT_FLOAT_EQ (c.handlePosition (band (bell, 100.0f, 3.0f)).y, c.yForGain (3.0));
    // The band does hold a gain of 12 dB, which shows that the type decides and not the stored
    // value.
    EXPECT_FLOAT_EQ (c.handlePosition (band (lowCut, 100.0f, 12.0f)).y, c.yForGain (0.0)) << "cuts carry no gain";
    EXPECT_FLOAT_EQ (loud.x, c.xForFrequency (1000.0));
}

TEST (GraphCoordinates, CurvePathsSpanThePlotAndClampDeepValues)
{
    const auto c = plotOf ({ 10, 20, 300, 200 }, 12.0);

    // Fewer than two values make no line, so both paths come back empty.
    EXPECT_TRUE (c.curvePath ({}).isEmpty());
    EXPECT_TRUE (c.curvePath ({ 1.0f }).isEmpty());
    EXPECT_TRUE (c.fillPath ({ 1.0f }).isEmpty());

    // A notch's -240 dB floor is drawn 4 px below the plot, a huge boost 4 px above it.
    const auto path = c.curvePath ({ 0.0f, -240.0f, 0.0f, 100.0f });
    const auto bounds = path.getBounds();
    EXPECT_FLOAT_EQ (bounds.getX(), 10.0f);
    EXPECT_FLOAT_EQ (bounds.getRight(), 310.0f);
    EXPECT_FLOAT_EQ (bounds.getBottom(), 224.0f);
    EXPECT_FLOAT_EQ (bounds.getY(), 16.0f);

    // Filled against the zero line, a boost encloses the band above it only.
    const auto fill = c.fillPath ({ 6.0f, 6.0f, 6.0f });
    // At 7 px per dB about y 120, +6 dB lies at 78 and the point tested at 99. The next check
    // takes y 127, just under the zero line.
    EXPECT_TRUE (fill.contains (160.0f, (c.yForGain (6.0) + c.yForGain (0.0)) / 2.0f));
    EXPECT_FALSE (fill.contains (160.0f, c.yForGain (-1.0)));

    // Filled against a base curve, the area between the two.
    const std::vector<float> base { -6.0f, -6.0f, -6.0f };
    const auto between = c.fillPath ({ 6.0f, 6.0f, 6.0f }, &base);
    // -3 dB is on the far side of the zero line but above the base at -6 dB, so it is inside when
    // the base replaces that line as the lower edge. -8 dB is below both curves.
    EXPECT_TRUE (between.contains (160.0f, c.yForGain (-3.0)));
    EXPECT_FALSE (between.contains (160.0f, c.yForGain (-8.0)));
}

TEST (GraphCoordinates, TiltIsFourAndAHalfDecibelsPerOctaveAboutOneKilohertz)
{
    EXPECT_NEAR (analyzerTiltDb (1000.0), 0.0f, 1e-6f);
    EXPECT_NEAR (analyzerTiltDb (2000.0), 4.5f, 1e-5f);
    EXPECT_NEAR (analyzerTiltDb (500.0), -4.5f, 1e-5f);
    // Three octaves above 1 kHz, so 3 * 4.5 dB.
    EXPECT_NEAR (analyzerTiltDb (8000.0), 13.5f, 1e-5f);
}
