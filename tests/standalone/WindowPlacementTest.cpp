/*
 * Checks where a window opens, given a stored position, its size and the usable areas of the
 * screens. Both tests walk a table of plain integer rectangles. The first goes through
 * openingWindowBounds; the second calls keptInside directly for windows too large for their area,
 * then openingWindowBounds once for the same rule. Each expectation wants the size back unchanged:
 * only the position may move.
 */
#include "standalone/WindowPlacement.h"

#include <gtest/gtest.h>

using namespace vorant;

namespace
{
// A 1920 x 1200 primary screen below a 28 px panel, and a 1280 x 1024 screen right of it.
const juce::Rectangle<int> primary (0, 28, 1920, 1172), right (1920, 0, 1280, 1024);
// The areas meet at x = 1920, so one window can overlap both.
const UserAreas twoScreens { primary, right };
} // namespace

TEST (WindowPlacement, AStoredPlaceIsKeptOrMovedInsideItsScreen_ElseTheWindowIsCentred)
{
    // The window with its frame: a 1440 x 962 editor under a 20 px title bar, 1 px edges.
    const juce::Point<int> size (1442, 988);
    // Centred: x = (1920 - 1442) / 2 = 239, y = 28 + (1172 - 988) / 2 = 120. The lowest fitting y
    // is 28 + 1172 - 988 = 212. From x = 1000, 920 px lie on the first screen and 522 on the
    // second, hence 1920 - 1442 = 478.
    struct Case
    {
        const char* what;
        std::optional<juce::Point<int>> stored;
        UserAreas areas;
        juce::Point<int> opensAt;
    } cases[] = {
        { "none stored: centred on the primary screen", std::nullopt, twoScreens, { 239, 120 } },
        { "inside: exactly there", juce::Point<int> (300, 140), twoScreens, { 300, 140 } },
        { "at the user area's corner", juce::Point<int> (0, 28), twoScreens, { 0, 28 } },
        { "the bottom off the screen: up as far as needed", juce::Point<int> (300, 900), twoScreens, { 300, 212 } },
        { "under the panel", juce::Point<int> (300, 0), twoScreens, { 300, 28 } },
        { "off the left edge", juce::Point<int> (-200, 140), twoScreens, { 0, 140 } },
        { "mostly on the narrower second screen: at its left edge", juce::Point<int> (2100, 500), twoScreens, { 1920, 36 } },
        { "across both, mostly on the first", juce::Point<int> (1000, 100), twoScreens, { 478, 100 } },
        { "on a screen that is gone: centred on the primary", juce::Point<int> (4000, 300), twoScreens, { 239, 120 } },
        { "no screen at all: as stored", juce::Point<int> (4000, 300), {}, { 4000, 300 } },
    };
    for (const auto& c : cases)
    {
        const auto bounds = openingWindowBounds (c.stored, size, c.areas);
        EXPECT_EQ (bounds, juce::Rectangle<int> (c.opensAt.x, c.opensAt.y, size.x, size.y)) << c.what << ": " << bounds.toString();
    }
}

TEST (WindowPlacement, AWindowLargerThanTheUserAreaKeepsItsTitleBarInView)
{
    // The bottom edge is at 32 + 736 = 768: a 400 px high window at y = 300 ends at 700 and stays.
    const juce::Rectangle<int> laptop (0, 32, 1024, 736);
    struct Case
    {
        juce::Rectangle<int> window;
        juce::Point<int> movedTo;
    } cases[] = {
        { { 200, 300, 1102, 768 }, { 0, 32 } },     // wider and higher
        { { 500, 300, 1102, 400 }, { 0, 300 } },    // only wider: its height fits where it is
        { { 50, 500, 900, 768 }, { 50, 32 } },      // only higher
        { { -300, -100, 1102, 768 }, { 0, 32 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (keptInside (c.window, laptop), c.window.withPosition (c.movedTo)) << c.window.toString() << " in " << laptop.toString();

    EXPECT_EQ (openingWindowBounds (juce::Point<int> (300, 400), { 1102, 768 }, { laptop }), juce::Rectangle<int> (0, 32, 1102, 768));
}
