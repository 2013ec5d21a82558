/*
 * Maps one key press to an editor command and a focus-frame flag, without acting on either.
 */
#include "EditorKeys.h"

namespace vorant
{
EditorKeyAction decodeEditorKey (const juce::KeyPress& key, bool hasStandaloneBar, bool overlayShown)
{
    using Command = EditorKeyAction::Command;
    EditorKeyAction action;
    action.showFocusFrames = key.getKeyCode() == juce::KeyPress::tabKey && ! overlayShown;
    // Only replaces the default and does not return, so the shortcuts below can still overwrite it
    // while an overlay shows.
    if (overlayShown)
        action.command = Command::none;

    const int code = key.getKeyCode();
    const auto mods = key.getModifiers();
    // Both cases are accepted, so the letter's case never decides; Shift is read from the
    // modifiers instead.
    const bool letterZ = code == 'z' || code == 'Z', letterY = code == 'y' || code == 'Y';

    if (mods.isCtrlDown() && letterZ)
        action.command = mods.isShiftDown() ? Command::redo : Command::undo;
    else if (mods.isCtrlDown() && letterY)
        action.command = Command::redo;
    else if (code == juce::KeyPress::F11Key)
        action.command = Command::fullScreen;
    else if (code == juce::KeyPress::spaceKey && hasStandaloneBar)
        action.command = Command::togglePlayback;

    return action;
}
} // namespace vorant
