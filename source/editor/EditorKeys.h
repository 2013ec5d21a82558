#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorant
{
/** What the editor window does with a key before the graph sees it. */
struct EditorKeyAction
{
    enum class Command { passToGraph, undo, redo, fullScreen, togglePlayback };
    /** Tab shows the keyboard focus frames, and still goes on to the graph. */
    bool showFocusFrames = false;
    Command command = Command::passToGraph;
};

/** The editor's shortcuts: Ctrl+Z undo, Ctrl+Shift+Z and Ctrl+Y (Shift or not) redo, F11
    full screen, Space play or pause where the standalone bar is; every other key goes on
    to the graph. */
EditorKeyAction decodeEditorKey (const juce::KeyPress& key, bool hasStandaloneBar);
} // namespace vorant
