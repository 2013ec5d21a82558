#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorant
{
/** The display the standalone window is on, as a Window size or Interface scale item sees
    it: the display's user area (the screen less the desktop's panels) and the window's frame
    around the editor (the desktop's title bar and edges), both in screen pixels. */
struct StandaloneDisplay
{
    juce::Rectangle<int> userArea;
    juce::BorderSize<int> frame;
};

/** The standalone window as the editor sees it: where the editor is on the screen (the
    window's frame around it) and the interface scale. */
struct StandaloneWindowState
{
    juce::Rectangle<int> editorOnScreen;
    float uiScale = 1.0f;
};

/** What the user area leaves for the editor inside the window's frame. */
juce::Point<int> standaloneEditorRoom (const StandaloneDisplay& display);

/** The window after the Window size item of that row (of windowSizeChoices): the row's size,
    each side cut to the room the display leaves (each on its own, as the editor's limits
    cut them) but never below the editor's minimum; the window moved as little as keeps it,
    frame included, inside the user area. The scale stays. */
StandaloneWindowState chooseStandaloneWindowSize (int row, const StandaloneWindowState& now,
                                                  const StandaloneDisplay& display, bool hasStandaloneBar);

/** The window after the Interface scale item of that percentage: the largest offered scale
    up to it at which the interface (its design size at that scale) fits the room the display
    leaves, or the smallest offered scale when none does; the editor resized by the ratio of
    the scales (as setUiScale does), each side then cut to the room but not below the
    editor's minimum, and the window moved as little as keeps it inside the user area. */
StandaloneWindowState chooseStandaloneUiScale (int percent, const StandaloneWindowState& now,
                                               const StandaloneDisplay& display, bool hasStandaloneBar);
} // namespace vorant
