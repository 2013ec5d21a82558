#pragma once

namespace vorant
{
/** What a request to quit the standalone application does (its close button, the desktop's
    quit, the update's hand-off), by what quitting would lose. */
enum class QuitStep
{
    quit,            // nothing would be lost: it quits at once
    ask,             // the settings differ from the preset they came from: the question first
    showOpenDialog   // a preset dialog (or the message on its way back to one) is open: it comes
                     // to the front and nothing closes, so what was typed there stays
};

/** settingsModified: the settings differ from their preset (the sidebar's modified mark);
    presetDialogOpen: a preset dialog is open, or its message that leads back to it. */
QuitStep quitStep (bool settingsModified, bool presetDialogOpen) noexcept;

/** The question's buttons, by the result each gives. */
enum class QuitAnswer : int
{
    cancel = 0,
    saveAs = 1,
    quitWithoutSaving = 2
};

/** What an answer does. */
enum class QuitOutcome
{
    stay,           // nothing closes, the settings stay
    saveThenQuit,   // the "Save preset" dialog; once the preset is saved, quit
    quit
};

/** The outcome of a result of the question; anything unknown (a dialog closed without a
    button) stays. */
QuitOutcome quitOutcome (int result) noexcept;
} // namespace vorant
