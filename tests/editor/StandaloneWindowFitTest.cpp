#include "editor/EditorLayout.h"
#include "editor/EditorMenus.h"
#include "editor/StandaloneWindowFit.h"

#include <gtest/gtest.h>

using namespace vorant;

namespace
{
juce::String describe (const StandaloneDisplay& d, const StandaloneWindowState& s)
{
    return "area " + d.userArea.toString() + ", editor " + s.editorOnScreen.toString() + " at " + juce::String (s.uiScale);
}

// A 1920 x 1200 screen with no panel and the title bar of the test display's window manager;
// a 1600 x 1000 display right of another, below a 28 px panel, with a thicker frame.
const StandaloneDisplay wide { { 0, 0, 1920, 1200 }, { 20, 1, 5, 1 } };
const StandaloneDisplay second { { 1920, 28, 1600, 972 }, { 30, 2, 2, 2 } };
} // namespace

TEST (StandaloneWindowFit, EverySizeAndScaleItemLeavesTheWindowInsideTheUserArea)
{
    for (const auto& display : { wide, second })
    {
        const auto area = display.userArea;
        const auto editorAt = [&] (int dx, int dy, int w, int h)
        {
            return juce::Rectangle<int> (area.getX() + display.frame.getLeft() + dx, area.getY() + display.frame.getTop() + dy, w, h);
        };
        // Windows the user may have: fresh, moved towards a corner, grown by an earlier scale.
        const StandaloneWindowState starts[] = {
            { editorAt (240, 100, 1440, 962), 1.0f },
            { editorAt (0, 0, 1100, 742), 1.0f },
            { editorAt (400, 200, 1100, 742), 0.75f },
            { editorAt (300, 150, 1200, 800), 1.25f },
            { editorAt (0, 0, area.getWidth() - 3, area.getHeight() - 25), 1.1f },
        };

        for (const auto& start : starts)
        {
            for (int row = 0; row < 4; ++row)
            {
                const auto next = chooseStandaloneWindowSize (row, start, display, true);
                EXPECT_TRUE (area.contains (display.frame.addedTo (next.editorOnScreen)))
                    << "size row " << row << ", " << describe (display, start) << " gave " << next.editorOnScreen.toString();
                EXPECT_FLOAT_EQ (next.uiScale, start.uiScale);
            }
            for (const int percent : interfaceScalePercents)
            {
                const auto next = chooseStandaloneUiScale (percent, start, display, true);
                EXPECT_TRUE (area.contains (display.frame.addedTo (next.editorOnScreen)))
                    << percent << " %, " << describe (display, start) << " gave " << next.editorOnScreen.toString();
                EXPECT_LE (next.uiScale, (float) percent / 100.0f + 1.0e-6f) << percent << " %, " << describe (display, start);
            }
        }
    }
}

TEST (StandaloneWindowFit, ASizeThatDoesNotFitTakesTheUserAreaAndAScaleFallsToTheLargestWhoseInterfaceFits)
{
    // The Medium window as it opens, its frame at (240, 99) on the wide screen: room for
    // an editor of 1918 x 1175.
    const StandaloneWindowState medium { { 241, 119, 1440, 962 }, 1.0f };
    EXPECT_EQ (standaloneEditorRoom (wide), juce::Point<int> (1918, 1175));

    struct SizeCase
    {
        int row;
        juce::Rectangle<int> editor;
    } sizes[] = {
        { 0, { 241, 119, 1100, 742 } },   // fits where it is
        { 1, { 241, 119, 1440, 962 } },
        { 2, { 239, 83, 1680, 1112 } },   // fits, moved up and left as far as needed
        { 3, { 1, 20, 1918, 1175 } },     // 1920 x 1262 does not fit: the whole user area
    };
    for (const auto& c : sizes)
        EXPECT_EQ (chooseStandaloneWindowSize (c.row, medium, wide, true).editorOnScreen, c.editor) << c.row;

    // With the standalone bar the interface is 1360 x 922 at scale 1: up to 125 % it fits
    // the 1918 x 1175 of room (1700 x 1153), 150 % (2040 x 1383) does not.
    struct ScaleCase
    {
        StandaloneWindowState start;
        int percent;
        float scale;
        juce::Point<int> size;
    } scales[] = {
        { medium, 75, 0.75f, { 1100, 742 } },          // 1080 x 722 within the editor's limits
        { medium, 90, 0.9f, { 1296, 866 } },
        { medium, 100, 1.0f, { 1440, 962 } },
        { medium, 110, 1.1f, { 1584, 1058 } },
        { medium, 125, 1.25f, { 1800, 1175 } },        // 1800 x 1203 cut to the room
        { medium, 150, 1.25f, { 1800, 1175 } },
        { medium, 200, 1.25f, { 1800, 1175 } },
        { { { 1, 20, 1100, 742 }, 1.0f }, 150, 1.25f, { 1375, 928 } },
        { { { 1, 20, 1100, 742 }, 1.0f }, 175, 1.25f, { 1375, 928 } },
        { { { 1, 20, 1584, 1058 }, 1.1f }, 100, 1.0f, { 1440, 962 } },  // down again, by the ratio
        { { { 1, 20, 1918, 1175 }, 0.75f }, 100, 1.0f, { 1918, 1175 } }, // 2557 x 1567 cut to the room
    };
    for (const auto& c : scales)
    {
        const auto next = chooseStandaloneUiScale (c.percent, c.start, wide, true);
        EXPECT_FLOAT_EQ (next.uiScale, c.scale) << c.percent << " from " << c.start.editorOnScreen.toString();
        EXPECT_EQ (juce::Point<int> (next.editorOnScreen.getWidth(), next.editorOnScreen.getHeight()), c.size)
            << c.percent << " from " << c.start.editorOnScreen.toString();
    }
}

TEST (StandaloneWindowFit, ADisplaySmallerThanTheMinimumKeepsTheMinimumWithItsTitleBarInView)
{
    const StandaloneDisplay laptop { { 0, 32, 1024, 736 }, { 24, 0, 0, 0 } };
    const StandaloneWindowState start { { 200, 300, 1100, 742 }, 1.0f };
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ (chooseStandaloneWindowSize (row, start, laptop, true).editorOnScreen, juce::Rectangle<int> (0, 56, 1100, 742)) << row;

    const auto scaled = chooseStandaloneUiScale (200, start, laptop, true);
    EXPECT_FLOAT_EQ (scaled.uiScale, 0.75f);
    EXPECT_EQ (scaled.editorOnScreen, juce::Rectangle<int> (0, 56, 1100, 742));
}
