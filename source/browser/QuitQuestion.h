#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace vorant
{
/** What quitting the standalone application would lose of the preset library: the settings of
    each A/B slot that differ from the preset they came from. The window, its view and the
    audio settings are saved whatever the answer. */
struct QuitSlots
{
    bool inViewModified = false;      // the settings in view differ from their preset
    bool otherModified = false;       // the other slot holds settings that differ from theirs
    bool inViewIsUserPreset = false;  // the settings in view came from a user preset that "Save" writes again
    int otherSlot = 1;                // the other slot: 0 for A, 1 for B
    juce::String inViewName, otherName;
};

/** What a request to quit does (its close button, the desktop's quit, the update's hand-off),
    by what quitting would lose. */
enum class QuitStep
{
    quit,            // nothing would be lost: it quits at once
    ask,             // a slot's settings differ from their preset: the question first
    showOpenDialog   // a preset dialog (or the message on its way back to one) is open: it comes
                     // to the front and nothing closes, so what was typed there stays
};

/** presetDialogOpen: a preset dialog is open, or its message that leads back to it. */
QuitStep quitStep (const QuitSlots& slots, bool presetDialogOpen) noexcept;

/** The question's buttons, by the result each gives. */
enum class QuitAnswer : int
{
    cancel = 0,
    save = 1,               // "Save" (a user preset) or "Save as..." for the settings in view
    quitWithoutSaving = 2,
    switchSlot = 3          // "Switch to A" or "Switch to B", to save the other slot there
};

/** The question, in the current language: its title, its message (which slots hold changes,
    and what quitting without saving loses and keeps), and its buttons in order, the first
    taking the Return key and Cancel, always the last, the Escape key. */
struct QuitQuestion
{
    juce::String title, message;
    std::vector<std::pair<QuitAnswer, juce::String>> buttons;
};

QuitQuestion quitQuestion (const QuitSlots& slots);

/** What an answer does. */
enum class QuitOutcome
{
    stay,              // nothing closes, the settings stay
    saveThenAskAgain,  // the settings in view are saved ("Save preset" for "Save as..."); once
                       // they are, the request is asked again, which quits unless the other slot
                       // still holds changes
    switchSlot,        // the other slot comes into view, to be saved there; nothing quits
    quit
};

/** The outcome of a result of the question; anything unknown (a dialog closed without a
    button) stays. */
QuitOutcome quitOutcome (int result) noexcept;

/** "A" or "B". */
juce::String slotLetter (int slot);
} // namespace vorant
