#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorant
{
/**
    Gives the editor the keys that reach the window around it without passing through it.
    A key goes to the component with the keyboard focus and up through its parents; JUCE lets
    the focus go to nothing when the focused component goes away (a knob's text entry ends with
    Return or Escape and its text editor is deleted), and a window activated again with nothing
    to go back to keeps the focus itself. A key then goes to the standalone application's or
    the host's window, which knows none of the editor's keys, and Ctrl+Z or Space did nothing
    until something was clicked. Held by the editor, it listens to the keys of its top-level
    window (following the editor into another one) and hands the editor each key that comes
    while the focus is on nothing or on a component around the editor. Keys of a focused
    control, of the editor or of another component of that window stay theirs. Message thread.
*/
class WindowKeys : private juce::KeyListener,
                   private juce::ComponentListener
{
public:
    /** editor: takes the keys (its keyPressed); it must outlive this. */
    explicit WindowKeys (juce::Component& editor);
    ~WindowKeys() override;

private:
    bool keyPressed (const juce::KeyPress& key, juce::Component* window) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void listenToWindow();

    juce::Component& editor;
    juce::Component::SafePointer<juce::Component> window;

    JUCE_DECLARE_NON_COPYABLE (WindowKeys)
};
} // namespace vorant
