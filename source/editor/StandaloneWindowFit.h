#pragma once

#include "EditorMenus.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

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

/** The smallest window at an interface scale: the editor's minimum (Compact) grown by the
    scale as setUiScale grows a window, never below the minimum. */
juce::Point<int> smallestEditorAtScale (int percent, bool hasStandaloneBar);

/** The Window size rows and Interface scales the display has room for: a row whose size
    fits the room, a scale whose smallest window fits it. */
ViewMenuFits standaloneChoicesThatFit (const StandaloneDisplay& display, bool hasStandaloneBar);

/** The window after the Window size item of that row (of windowSizeChoices): exactly the
    row's size, the window moved as little as keeps it, frame included, inside the user area;
    the scale stays. Nothing when the row does not fit the room. */
std::optional<StandaloneWindowState> chooseStandaloneWindowSize (int row, const StandaloneWindowState& now,
                                                                 const StandaloneDisplay& display, bool hasStandaloneBar);

/** The window after the Interface scale item of that percentage: exactly that scale, the
    editor resized by the ratio of the scales (as setUiScale does), each side then cut to
    the room where it is larger (the room holds the smallest window at that scale), and the
    window moved as little as keeps it inside the user area. Nothing when the smallest
    window at that scale does not fit the room. */
std::optional<StandaloneWindowState> chooseStandaloneUiScale (int percent, const StandaloneWindowState& now,
                                                              const StandaloneDisplay& display, bool hasStandaloneBar);
} // namespace vorant
