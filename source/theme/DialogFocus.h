#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorant::theme
{
/** The dialog window that focused is or lies in: an AlertWindow, or the dialog box of JUCE's
    own file chooser; null for anything else (focused null included). */
juce::Component* dialogAround (juce::Component* focused);

/** The first field of dialog that a user can type into: in the dialog's keyboard focus order,
    the first text editor that is showing, enabled, not read-only and takes the focus; null
    when it has none. */
juce::TextEditor* firstTextField (juce::Component& dialog);

/** Makes dialog's window hand the keyboard focus, whenever it gets it and has no field of its
    own to give it back to, to its first text field. JUCE ranks an AlertWindow's buttons
    before its fields, so the focus would go to the confirming button and Return would confirm
    what the field held before: the fields (text editors and combo boxes) come first now, top
    to bottom, so Tab also goes down the fields to the buttons. JUCE's file chooser keeps the
    focus on its window itself, where keys go nowhere: its file box comes first now, and the
    window passes the focus on. */
void rankFieldsFirst (juce::Component& dialog);

/** Makes Escape close JUCE's file chooser as its Cancel button does, whichever of its text
    fields has the focus: its file box takes Escape for itself, where the fields of the
    editor's own dialogs hand it on to their Cancel button. Nothing for any other dialog. */
void cancelOnEscape (juce::Component& dialog);

/**
    While at least one of these lives (each editor holds one), a dialog that takes the keyboard
    focus for the first time ranks its fields first (rankFieldsFirst) and hands the focus to
    its first text field, with the field's text selected, unless it went into one of its text
    fields already (a click there); Escape closes it from any of its fields (cancelOnEscape). This is for the dialogs JUCE opens by itself (its file
    chooser, and the name box its chooser opens for a new folder); the editor's own dialogs
    rank their fields when they are made. A window gets the focus only once the window manager
    has shown it, so the hand-over follows the window's focus rather than its opening.
    Message thread.
*/
class DialogFocus
{
public:
    DialogFocus();
    ~DialogFocus();

private:
    struct Watcher;
    juce::SharedResourcePointer<Watcher> watcher;

    JUCE_DECLARE_NON_COPYABLE (DialogFocus)
};
} // namespace vorant::theme
