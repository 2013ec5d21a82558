/*
 * Works out which window sizes and interface scales a display has room for, and the window that
 * results from choosing one, as calculations that move no window themselves. Sizes are compared
 * with standaloneEditorRoom through fitsRoom, and movedInside gives an accepted size its position.
 * The choose functions repeat the test behind the menu's fits, so a choice that does not fit the
 * display passed in gives no state.
 */
#include "StandaloneWindowFit.h"

#include "EditorLayout.h"
#include "standalone/WindowPlacement.h"

namespace vorant
{
namespace
{
    bool fitsRoom (juce::Point<int> size, const StandaloneDisplay& display)
    {
        const auto room = standaloneEditorRoom (display);
        return size.x <= room.x && size.y <= room.y;
    }

    /** The editor of that size, where it is now, moved as little as keeps the window with
        its frame inside the user area. */
    juce::Rectangle<int> movedInside (juce::Rectangle<int> editor, juce::Point<int> size, const StandaloneDisplay& display)
    {
        // The frame is added so that keptInside judges the whole window, then taken off again to
        // return the editor. With 30 px on top, an editor at y 100 is checked as a window at y 70.
        const auto window = display.frame.addedTo (editor.withSize (size.x, size.y));
        return display.frame.subtractedFrom (keptInside (window, display.userArea));
    }
} // namespace

juce::Point<int> standaloneEditorRoom (const StandaloneDisplay& display)
{
    // A user area of 1920 x 1040 with a frame of 30 on top and 4 on the other sides leaves 1912 x
    // 1006.
    const auto room = display.frame.subtractedFrom (display.userArea);
    return { room.getWidth(), room.getHeight() };
}

juce::Point<int> smallestEditorAtScale (int percent, bool hasStandaloneBar)
{
    const auto minimum = editorSizes (hasStandaloneBar).minimum;
    return rescaledEditorSize (minimum.x, minimum.y, (float) percent / 100.0f, hasStandaloneBar);
}

ViewMenuFits standaloneChoicesThatFit (const StandaloneDisplay& display, bool hasStandaloneBar)
{
    ViewMenuFits fits;
    const auto sizes = windowSizeChoices (hasStandaloneBar);
    for (size_t row = 0; row < sizes.size(); ++row)
        fits.sizes[row] = fitsRoom ({ sizes[row].width, sizes[row].height }, display);
    for (size_t i = 0; i < interfaceScalePercents.size(); ++i)
        fits.scales[i] = fitsRoom (smallestEditorAtScale (interfaceScalePercents[i], hasStandaloneBar), display);
    return fits;
}

std::optional<StandaloneWindowState> chooseStandaloneWindowSize (int row, const StandaloneWindowState& now,
                                                                 const StandaloneDisplay& display, bool hasStandaloneBar)
{
    const auto choices = windowSizeChoices (hasStandaloneBar);
    if (row < 0 || row >= (int) choices.size())
        return std::nullopt;

    const auto& choice = choices[(size_t) row];
    const juce::Point<int> size (choice.width, choice.height);
    if (! fitsRoom (size, display))
        return std::nullopt;
    return StandaloneWindowState { movedInside (now.editorOnScreen, size, display), now.uiScale };
}

std::optional<StandaloneWindowState> chooseStandaloneUiScale (int percent, const StandaloneWindowState& now,
                                                              const StandaloneDisplay& display, bool hasStandaloneBar)
{
    if (! fitsRoom (smallestEditorAtScale (percent, hasStandaloneBar), display))
        return std::nullopt;

    const float chosen = limitUiScale ((float) percent / 100.0f);
    const float current = limitUiScale (now.uiScale);

    // As setUiScale resizes: by the ratio of the scales, or not at all for the same scale;
    // then no larger than the room, which holds the smallest window at that scale.
    auto size = juce::Point<int> (now.editorOnScreen.getWidth(), now.editorOnScreen.getHeight());
    // Going from 125 to 150 percent passes a ratio of 1.2, not 1.5, because the present size
    // already contains the old scale.
    if (std::abs (chosen - current) >= 0.001f)
        size = rescaledEditorSize (size.x, size.y, chosen / current, hasStandaloneBar);
    const auto room = standaloneEditorRoom (display);
    // Each side is cut on its own, so the proportions may change. limitEditorSize comes last and
    // has the final word on the size.
    size = limitEditorSize (juce::jmin (size.x, room.x), juce::jmin (size.y, room.y), hasStandaloneBar);
    return StandaloneWindowState { movedInside (now.editorOnScreen, size, display), chosen };
}
} // namespace vorant
