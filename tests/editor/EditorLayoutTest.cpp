/*
 * Pins the numbers of the editor's geometry: how far the content is scaled for a window, the
 * limits of stored scales and sizes, the window size after a scale change or in full screen, and
 * the rectangles of the panels. Plain numbers go in and the results are compared with fixed
 * values, so no window is opened. The sizes hang together: the standalone bar adds 62 pixels to
 * the smallest and to the default height, but not to the largest.
 */
#include "editor/EditorLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vorant;

// The expected scale is the smallest of the interface scale, width / 1360 and height / 860, or
// height / 922 with the bar. At 1100 x 680 the width would allow 0.809 but the height only 0.791,
// so the height decides.
TEST (EditorLayout, ContentScaleShrinksBelowTheDesignSizeAndNeverGrowsBeyondTheInterfaceScale)
{
    struct Case { int w, h; float uiScale; bool bar; double expected; };
    const Case cases[] = {
        { 1440, 900, 1.0f, false, 1.0 },              // above the design size: no growth
        { 1440, 962, 1.0f, true, 1.0 },
        { 1100, 680, 1.0f, false, 680.0 / 860.0 },   // the height limits: ~0.7907
        { 1100, 742, 1.0f, true, 742.0 / 922.0 },
        { 1440, 900, 2.0f, false, 2.0 * 900.0 / 1720.0 }, // ~1.047
        { 3840, 2400, 2.0f, false, 2.0 },
        { 1800, 1125, 1.25f, false, 1.25 },
        { 1000, 2000, 1.0f, false, 1000.0 / 1360.0 }, // the width limits
        { 1440, 900, 7.0f, false, 2.0 * 900.0 / 1720.0 }, // scale limited to 2 first
    };
    for (const auto& c : cases)
        EXPECT_NEAR (contentScale (c.w, c.h, c.uiScale, c.bar), c.expected, 1.0e-5) << c.w << "x" << c.h << " at " << c.uiScale;

    // An empty window must still give a positive scale, since a scale of zero would collapse the
    // content.
    EXPECT_GT (contentScale (0, 0, 1.0f, false), 0.0f);
}

// A scale is held between 0.75 and 2 without being rounded to a menu step, so 1.104 stays as it
// is.
TEST (EditorLayout, StoredScalesAndSizesAreLimited)
{
    EXPECT_FLOAT_EQ (limitUiScale (3.0), 2.0f);
    EXPECT_FLOAT_EQ (limitUiScale (0.5), 0.75f);
    EXPECT_FLOAT_EQ (limitUiScale (1.104), 1.104f);
    // NaN compares false with every limit, so it needs its own answer; infinity also becomes 1 and
    // not the upper limit.
    EXPECT_FLOAT_EQ (limitUiScale (std::numeric_limits<double>::quiet_NaN()), 1.0f);
    EXPECT_FLOAT_EQ (limitUiScale (std::numeric_limits<double>::infinity()), 1.0f);

    // Each side is limited on its own: 5000 x 900 loses width and keeps its height.
    EXPECT_EQ (limitEditorSize (5000, 900, false), juce::Point<int> (3840, 900));
    EXPECT_EQ (limitEditorSize (0, 0, false), juce::Point<int> (1100, 680));
    EXPECT_EQ (limitEditorSize (0, 0, true), juce::Point<int> (1100, 742));
    EXPECT_EQ (limitEditorSize (9000, 9000, true), juce::Point<int> (3840, 2400));

    EXPECT_EQ (editorSizes (false).defaultSize, juce::Point<int> (1440, 900));
    EXPECT_EQ (editorSizes (true).defaultSize, juce::Point<int> (1440, 962));
}

TEST (EditorLayout, AScaleChangeResizesTheWindowByTheSameRatioWithinItsLimits)
{
    EXPECT_EQ (rescaledEditorSize (1440, 900, 1.25f, false), juce::Point<int> (1800, 1125));
    // The ratio 0.6 gives a size below both minimums, so each side is raised separately and the
    // proportions change slightly.
    EXPECT_EQ (rescaledEditorSize (1800, 1125, 0.75f / 1.25f, false), juce::Point<int> (1100, 680)); // 1080 x 675
    EXPECT_EQ (rescaledEditorSize (1440, 962, 2.0f, true), juce::Point<int> (2880, 1924));
    // Doubling gives 6000 x 4000, which is cut to the largest size.
    EXPECT_EQ (rescaledEditorSize (3000, 2000, 2.0f, false), juce::Point<int> (3840, 2400));
}

// 40 pixels come off the height before the limits act: 1400 becomes 1360, while 720 becomes 680
// and is then raised to 742, the smallest height with the bar.
TEST (EditorLayout, FullScreenTakesTheUserAreaLessTheHostTitleBar)
{
    EXPECT_EQ (fullScreenEditorSize ({ 0, 0, 2560, 1400 }, false), juce::Point<int> (2560, 1360));
    EXPECT_EQ (fullScreenEditorSize ({ 0, 0, 1280, 720 }, true), juce::Point<int> (1280, 742));
    EXPECT_EQ (fullScreenEditorSize ({ 0, 0, 7680, 4320 }, false), juce::Point<int> (3840, 2400));
}

// The fifth is rounded down, so 1209 / 5 = 241.8 gives 241. At 1100 it would be 220 and is raised
// to 240.
TEST (EditorLayout, TheSidebarIsAFifthOfTheWindowBetween240And300)
{
    const std::pair<int, int> cases[] = { { 1100, 240 }, { 1204, 240 }, { 1209, 241 }, { 1440, 288 },
                                          { 1499, 299 }, { 1500, 300 }, { 3840, 300 } };
    for (const auto& [window, width] : cases)
        EXPECT_EQ (presetSidebarWidth (window), width) << window;
}

// The margin is 14 and the gap between parts 12, so the rows start at 14 + 64 + 12 = 90 and end at
// 886. The three heights and two gaps fill that exactly: 386 + 12 + 227 + 12 + 159 = 796.
TEST (EditorLayout, PanelsAt1440x900)
{
    const auto withSidebar = layoutEditorContent ({ 0, 0, 1440, 900 }, 1440, false, true);
    EXPECT_EQ (withSidebar.header, juce::Rectangle<int> (14, 14, 1412, 64));
    EXPECT_EQ (withSidebar.sidebar, juce::Rectangle<int> (14, 90, 288, 796));
    EXPECT_EQ (withSidebar.graph, juce::Rectangle<int> (314, 90, 1112, 386));
    EXPECT_EQ (withSidebar.upperRack, juce::Rectangle<int> (314, 488, 1112, 227));
    EXPECT_EQ (withSidebar.lowerRack, juce::Rectangle<int> (314, 727, 1112, 159));
    EXPECT_TRUE (withSidebar.standaloneBar.isEmpty());

    // Without the sidebar its width and the gap beside it go to the graph and racks: 1112 + 288 +
    // 12 = 1412.
    const auto without = layoutEditorContent ({ 0, 0, 1440, 900 }, 1440, false, false);
    EXPECT_TRUE (without.sidebar.isEmpty());
    EXPECT_EQ (without.graph, juce::Rectangle<int> (14, 90, 1412, 386));
    EXPECT_EQ (without.lowerRack, juce::Rectangle<int> (14, 727, 1412, 159));
}

// The bar's 52 pixels and the 10 above it are the 62 by which this window is taller, so the other
// parts keep the places they have at 1440 x 900.
TEST (EditorLayout, TheStandaloneBarTakesTheBottomAndTheRowsKeepTheirShares)
{
    const auto l = layoutEditorContent ({ 0, 0, 1440, 962 }, 1440, true, true);
    EXPECT_EQ (l.standaloneBar, juce::Rectangle<int> (14, 896, 1412, 52));
    EXPECT_EQ (l.sidebar, juce::Rectangle<int> (14, 90, 288, 796));
    EXPECT_EQ (l.lowerRack, juce::Rectangle<int> (314, 727, 1112, 159));
    EXPECT_EQ (l.graph, juce::Rectangle<int> (314, 90, 1112, 386));

    // Tall windows: both rows stop growing at their limits, the graph takes the rest.
    const auto tall = layoutEditorContent ({ 0, 0, 1360, 2000 }, 1360, false, false);
    EXPECT_EQ (tall.lowerRack.getHeight(), 172);
    EXPECT_EQ (tall.upperRack.getHeight(), 250);
    EXPECT_EQ (tall.graph.getBottom() + 12, tall.upperRack.getY());
}

// The margins leave 32 x 72 here and the header alone wants 64 of that height, so the parts must
// shrink, if need be to nothing, instead of getting negative sizes or leaving the window.
TEST (EditorLayout, ATinyAreaGivesEveryPartAtMostWhatIsLeft)
{
    const auto l = layoutEditorContent ({ 0, 0, 60, 100 }, 60, true, true);
    for (const auto& r : { l.header, l.standaloneBar, l.sidebar, l.graph, l.upperRack, l.lowerRack })
    {
        EXPECT_GE (r.getWidth(), 0);
        EXPECT_GE (r.getHeight(), 0);
        EXPECT_TRUE (juce::Rectangle<int> (0, 0, 60, 100).contains (r)) << r.toString();
    }
}
