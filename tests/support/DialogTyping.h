#pragma once

#include "editor/DesktopWindows.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vorant::test
{
/** The modal component on top once it is a T (within seconds); null when none came. */
template <typename T>
T* waitForModal (double seconds = 10.0)
{
    T* found = nullptr;
    runMessagesUntil ([&] { return (found = dynamic_cast<T*> (juce::Component::getCurrentlyModalComponent())) != nullptr; },
                      seconds);
    return found;
}

/** Until the window of dialog has the windowing system's focus and the keyboard focus is
    somewhere in it. A new window is given the focus by the window manager once it has mapped
    it; under load that can come late or go to a window that left a moment ago, so this asks
    again each second, as a user's click on the window would (the window comes to the front
    and asks for the focus; JUCE then puts the keyboard focus where the window sends it). */
inline bool focusDialogWindow (juce::Component& dialog)
{
    const auto focused = [&] { return dialog.getPeer() != nullptr && dialog.getPeer()->isFocused() && dialog.hasKeyboardFocus (true); };
    for (int attempt = 0; attempt < 10 && ! focused(); ++attempt)
    {
        if (auto* peer = dialog.getPeer())
            peer->toFront (true);
        runMessagesUntil (focused, 1.0);
    }
    return focused();
}

/** Whether field holds the keyboard focus with all of its text selected, so that what is
    typed next replaces it (waiting a few seconds for the focus to settle there). */
inline ::testing::AssertionResult focusedWithTextSelected (juce::TextEditor& field)
{
    runMessagesUntil ([&] { return field.hasKeyboardFocus (false); }, 5.0);
    if (! field.hasKeyboardFocus (false))
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return ::testing::AssertionFailure() << "the focus is on "
                                             << (focused != nullptr ? typeid (*focused).name() : "nothing") << " \""
                                             << (focused != nullptr ? focused->getName() : juce::String()) << "\"";
    }
    const juce::Range<int> all (0, field.getTotalNumChars());
    if (field.getHighlightedRegion() != all)
        return ::testing::AssertionFailure() << "selected " << field.getHighlightedRegion().getStart() << ".."
                                             << field.getHighlightedRegion().getEnd() << " of \"" << field.getText() << "\"";
    return ::testing::AssertionSuccess();
}

/** One key into field as a user's key arrives: through the peer of the field's window, which
    hands it to whatever has the keyboard focus (and up through its parents). The field must
    hold the focus first. Should the window manager have taken the window's focus away
    meanwhile (a window that went a moment ago may still be activated after this one), the
    window is asked for it again, as a user's click on its title bar would; JUCE gives it back
    to the field, which then selects all its text, so End goes first to keep what was typed.
    False when the field does not get the focus back. */
inline bool keyInto (juce::TextEditor& field, const juce::KeyPress& key)
{
    auto& window = *field.getTopLevelComponent();
    const auto focused = [&] { return field.hasKeyboardFocus (false) && field.getPeer() != nullptr && field.getPeer()->isFocused(); };
    if (! focused())
    {
        focusDialogWindow (window);
        if (! focused())
            return false;
        pressThroughWindow (window, juce::KeyPress (juce::KeyPress::endKey));
    }
    pressThroughWindow (window, key);
    return true;
}

/** Types text into field, one key press per character as keyInto gives it, then Return.
    False when a key could not be given to the field. */
inline bool typeThenReturn (juce::TextEditor& field, const juce::String& text)
{
    // A user's first key comes turns of the message loop after the window showed. Before it,
    // what the window posted meanwhile arrives: a text editor given its text posts a message
    // that gives it that text again, which would undo keys typed before it came.
    deliverPostedMessages();

    for (auto c : text)
        if (! keyInto (field, juce::KeyPress ((int) c, juce::ModifierKeys(), c)))
            return false;
    return keyInto (field, juce::KeyPress (juce::KeyPress::returnKey));
}
} // namespace vorant::test
