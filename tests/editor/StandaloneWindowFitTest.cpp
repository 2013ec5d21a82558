#include "editor/EditorLayout.h"
#include "editor/EditorMenus.h"
#include "editor/MenuItems.h"
#include "editor/StandaloneWindowFit.h"

#include <gtest/gtest.h>

using namespace vorant;

namespace
{
juce::String describe (const StandaloneDisplay& d, const StandaloneWindowState& s)
{
    return "area " + d.userArea.toString() + ", editor " + s.editorOnScreen.toString() + " at " + juce::String (s.uiScale);
}

juce::Point<int> sizeOf (juce::Rectangle<int> r) { return { r.getWidth(), r.getHeight() }; }

// Screens of 1920 x 1200 and 3840 x 2160 with no panel and the title bar of the test
// display's window manager; a 1600 x 1000 display right of another, below a 28 px panel,
// with a thicker frame; a screen smaller than the smallest window.
const StandaloneDisplay wide { { 0, 0, 1920, 1200 }, { 20, 1, 5, 1 } };
const StandaloneDisplay uhd { { 0, 0, 3840, 2160 }, { 20, 1, 5, 1 } };
const StandaloneDisplay second { { 1920, 28, 1600, 972 }, { 30, 2, 2, 2 } };
const StandaloneDisplay laptop { { 0, 32, 1024, 736 }, { 24, 0, 0, 0 } };
// Rooms that a window fits exactly: Medium (1440 x 962) on both sides, and Compact at 125 %
// (1375 x 928) in width only and in height only.
const StandaloneDisplay mediumExactly { { 0, 0, 1442, 987 }, { 20, 1, 5, 1 } };
const StandaloneDisplay scaledWidthExactly { { 0, 0, 1377, 965 }, { 20, 1, 5, 1 } };
const StandaloneDisplay scaledHeightExactly { { 100, 40, 1502, 953 }, { 20, 1, 5, 1 } };
} // namespace

TEST (StandaloneWindowFit, OnlySizesAndScalesThatFitTheDisplayCanBeChosen)
{
    // Worked out by hand: the room is the user area less the frame (1918 x 1175 on the wide
    // screen); a scale fits when Compact (1100 x 742) grown by it fits the room.
    struct Case
    {
        const char* name;
        StandaloneDisplay display;
        std::array<bool, 4> sizes;
        std::array<bool, 8> scales; // 75 90 100 110 125 150 175 200
    } cases[] = {
        // Extra large is 1920 x 1262; 175 % makes Compact 1925 x 1299.
        { "1920 x 1200", wide, { true, true, true, false }, { true, true, true, true, true, true, false, false } },
        { "3840 x 2160", uhd, { true, true, true, true }, { true, true, true, true, true, true, true, true } },
        // Room 1596 x 940: Medium is 962 high; 125 % makes Compact 1375 x 928, 150 % 1650 x 1113.
        { "1600 x 972", second, { true, false, false, false }, { true, true, true, true, true, false, false, false } },
        { "1024 x 736", laptop, { false, false, false, false }, { false, false, false, false, false, false, false, false } },
        // A window as large as the room fits it.
        { "room 1440 x 962", mediumExactly, { true, true, false, false }, { true, true, true, true, true, false, false, false } },
        { "room 1375 x 940", scaledWidthExactly, { true, false, false, false }, { true, true, true, true, true, false, false, false } },
        { "room 1500 x 928", scaledHeightExactly, { true, false, false, false }, { true, true, true, true, true, false, false, false } },
    };
    for (const auto& c : cases)
    {
        const auto fits = standaloneChoicesThatFit (c.display, true);
        for (size_t row = 0; row < 4; ++row)
            EXPECT_EQ (fits.sizes[row], c.sizes[row]) << c.name << ", size row " << row;
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ (fits.scales[i], c.scales[i]) << c.name << ", " << interfaceScalePercents[i] << " %";
    }

    // In a plug-in the host owns the window: every item can be chosen.
    const ViewMenuFits plugin;
    for (const bool fits : plugin.sizes)
        EXPECT_TRUE (fits);
    for (const bool fits : plugin.scales)
        EXPECT_TRUE (fits);
}

TEST (StandaloneWindowFit, EveryItemThatFitsGivesWhatItNamesInsideTheUserAreaAndTheTicksMarkIt)
{
    for (const auto& display : { wide, uhd, second, laptop, mediumExactly, scaledWidthExactly, scaledHeightExactly })
    {
        const auto area = display.userArea;
        const auto fits = standaloneChoicesThatFit (display, true);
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

        const auto ticks = [&] (const StandaloneWindowState& after)
        {
            ViewMenuState state;
            state.windowSize = sizeOf (after.editorOnScreen);
            state.uiScale = after.uiScale;
            state.hasStandaloneBar = true;
            state.fits = fits;
            return test::ticked (test::itemsOf (buildViewMenu (state)));
        };

        for (const auto& start : starts)
        {
            for (int row = 0; row < 4; ++row)
            {
                const auto next = chooseStandaloneWindowSize (row, start, display, true);
                ASSERT_EQ (next.has_value(), fits.sizes[(size_t) row]) << "size row " << row << ", " << describe (display, start);
                if (! next)
                    continue;
                const auto choice = windowSizeChoices (true)[(size_t) row];
                EXPECT_EQ (sizeOf (next->editorOnScreen), juce::Point<int> (choice.width, choice.height)) << describe (display, start);
                EXPECT_TRUE (area.contains (display.frame.addedTo (next->editorOnScreen)))
                    << "size row " << row << ", " << describe (display, start) << " gave " << next->editorOnScreen.toString();
                EXPECT_FLOAT_EQ (next->uiScale, start.uiScale);
                const auto sizeText = juce::String (choice.name) + "  (" + juce::String (choice.width) + " x " + juce::String (choice.height) + ")";
                EXPECT_TRUE (ticks (*next).contains ("Window size/" + sizeText)) << ticks (*next).joinIntoString (", ");
            }
            for (size_t i = 0; i < interfaceScalePercents.size(); ++i)
            {
                const int percent = interfaceScalePercents[i];
                const auto next = chooseStandaloneUiScale (percent, start, display, true);
                ASSERT_EQ (next.has_value(), fits.scales[i]) << percent << " %, " << describe (display, start);
                if (! next)
                    continue;
                EXPECT_FLOAT_EQ (next->uiScale, (float) percent / 100.0f) << describe (display, start);
                EXPECT_TRUE (area.contains (display.frame.addedTo (next->editorOnScreen)))
                    << percent << " %, " << describe (display, start) << " gave " << next->editorOnScreen.toString();
                EXPECT_TRUE (ticks (*next).contains ("Interface scale/" + juce::String (percent) + " %"))
                    << ticks (*next).joinIntoString (", ");
            }
        }
    }
}

TEST (StandaloneWindowFit, AScaleGrowsOrShrinksTheWindowByItsRatioCutToTheRoom)
{
    // The Medium window as it opens on the wide screen, its frame at (240, 99).
    const StandaloneWindowState medium { { 241, 119, 1440, 962 }, 1.0f };
    const StandaloneWindowState compact { { 241, 119, 1100, 742 }, 1.0f };
    struct Case
    {
        StandaloneDisplay display;
        StandaloneWindowState start;
        int percent;
        juce::Rectangle<int> editor;
    } cases[] = {
        { wide, compact, 150, { 241, 82, 1650, 1113 } },      // 1650 x 1113 fits, moved up as far as needed
        { wide, medium, 150, { 1, 20, 1918, 1175 } },         // 2160 x 1443 cut to the room
        { wide, medium, 110, { 241, 119, 1584, 1058 } },      // fits where it is
        { wide, medium, 90, { 241, 119, 1296, 866 } },
        { wide, medium, 75, { 241, 119, 1100, 742 } },        // 1080 x 722 within the editor's limits
        { wide, medium, 100, { 241, 119, 1440, 962 } },       // the same scale: the same window
        { wide, { { 1, 20, 1918, 1175 }, 1.5f }, 100, { 1, 20, 1279, 783 } }, // down again, by the ratio
        { uhd, medium, 200, { 241, 119, 2880, 1924 } },
        { uhd, { { 241, 119, 1680, 1112 }, 1.0f }, 200, { 241, 20, 3360, 2135 } }, // 3360 x 2224 cut to the room
    };
    for (const auto& c : cases)
    {
        const auto next = chooseStandaloneUiScale (c.percent, c.start, c.display, true);
        ASSERT_TRUE (next.has_value()) << c.percent << " %, " << describe (c.display, c.start);
        EXPECT_FLOAT_EQ (next->uiScale, (float) c.percent / 100.0f);
        EXPECT_EQ (next->editorOnScreen, c.editor) << c.percent << " %, " << describe (c.display, c.start);
    }

    // Past the display's room nothing is chosen: the window and its scale stay.
    EXPECT_FALSE (chooseStandaloneUiScale (175, compact, wide, true).has_value());
    EXPECT_FALSE (chooseStandaloneWindowSize (3, medium, wide, true).has_value());
    EXPECT_FALSE (chooseStandaloneWindowSize (4, medium, uhd, true).has_value()) << "a row past the list";
}
