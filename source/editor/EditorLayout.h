#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorant
{
/** The editor's window sizes in host-window pixels, without and with the standalone bar
    (which adds 62 px of height everywhere but at the maximum). */
struct EditorSizes
{
    juce::Point<int> defaultSize, minimum, maximum, design;
};

EditorSizes editorSizes (bool hasStandaloneBar);

/** A stored or requested interface scale limited to the "UI" tree's uiScale range (0.75..2);
    what is not a finite number gives 1. */
float limitUiScale (double scale);

/** A window size limited to the editor's minimum and maximum. */
juce::Point<int> limitEditorSize (int width, int height, bool hasStandaloneBar);

/** The scale of the content component in a window of width x height at the interface
    scale uiScale: uiScale, reduced when the window is smaller than the design size at
    that scale, so the interface shrinks uniformly and never grows beyond uiScale. Always
    above 0, also for an empty window. */
float contentScale (int width, int height, float uiScale, bool hasStandaloneBar);

/** The window size after the interface scale changed by ratio (new ÷ old): each side
    multiplied and rounded, then limited as limitEditorSize does. */
juce::Point<int> rescaledEditorSize (int width, int height, float ratio, bool hasStandaloneBar);

/** The plug-in editor's full-screen size on a display whose user area is userArea: its
    width, and its height less 40 px for the host window's title bar, both
    limited as limitEditorSize does. */
juce::Point<int> fullScreenEditorSize (juce::Rectangle<int> userArea, bool hasStandaloneBar);

/** Width of the preset sidebar in content pixels for a window windowWidth pixels wide:
    one fifth of it, at least 240 and at most 300. */
int presetSidebarWidth (int windowWidth);

/** Where the editor's panels go inside the content component. Empty rectangles for the
    parts that are not shown. */
struct EditorContentLayout
{
    juce::Rectangle<int> header, standaloneBar, sidebar, graph, upperRack, lowerRack;
};

/** The panels in area (the content's bounds): a 14 px margin; the header's top 64 px and
    a 12 px gap; the standalone bar's bottom 52 px and a 10 px gap; the sidebar column and
    a 12 px gap; then the two rack rows from the bottom (one fifth of the height left, in
    150..172, and two sevenths, in 200..250) with 12 px gaps, and the graph above them.
    Each part takes at most what is left. */
EditorContentLayout layoutEditorContent (juce::Rectangle<int> area, int windowWidth, bool hasStandaloneBar,
                                         bool sidebarShown);
} // namespace vorant
