#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorant
{
/** What the editor window does with a key before the graph sees it. */
struct EditorKeyAction
{
    /** none: the key is not the editor's and goes nowhere (an overlay covers the graph). */
    enum class Command { passToGraph, none, undo, redo, fullScreen, togglePlayback };
    /** Tab shows the keyboard focus frames, and still goes on to the graph. */
    bool showFocusFrames = false;
    Command command = Command::passToGraph;
};

/** The editor's shortcuts: Ctrl+Z undo, Ctrl+Shift+Z and Ctrl+Y (Shift or not) redo, F11
    full screen, Space play or pause where the standalone bar is; every other key goes on
    to the graph, unless an overlay shows: then the overlay has had Escape and Tab, the
    shortcuts act all the same, and no other key reaches the graph behind it. */
EditorKeyAction decodeEditorKey (const juce::KeyPress& key, bool hasStandaloneBar, bool overlayShown = false);
} // namespace vorant
