/*
 * Takes a request to quit through three stages: whether to ask at all, what the question says and
 * offers, and what the chosen button leads to. The functions keep no state and act on their
 * arguments, apart from the texts, which come out in the current language. The same two modified
 * flags decide whether to ask, which message is used and which buttons appear, so these have to be
 * changed together.
 */
#include "QuitQuestion.h"

#include "settings/Translations.h"

namespace vorant
{
QuitStep quitStep (const QuitSlots& slots, bool presetDialogOpen) noexcept
{
    // Tested first, so an open dialog wins even when neither slot holds changes.
    if (presetDialogOpen)
        return QuitStep::showOpenDialog;
    return slots.inViewModified || slots.otherModified ? QuitStep::ask : QuitStep::quit;
}

juce::String slotLetter (int slot)
{
    return slot <= 0 ? "A" : "B";
}

QuitQuestion quitQuestion (const QuitSlots& slots)
{
    const auto other = slotLetter (slots.otherSlot);
    // A slot without a preset name is called "Init" in the message.
    const auto inView = slots.inViewName.isNotEmpty() ? slots.inViewName : juce::String ("Init");
    const auto stored = slots.otherName.isNotEmpty() ? slots.otherName : juce::String ("Init");

    QuitQuestion q;
    q.title = i18n::translate ("Save your changes?");

    // The placeholder names differ by case: {name} is the preset in view here, but the other
    // slot's preset when only that slot is modified.
    if (slots.inViewModified && slots.otherModified)
        q.message = i18n::translate ("The settings differ from the preset \"{name}\", and slot {slot} holds settings that differ "
                                     "from the preset \"{other}\". Save these, then switch to {slot} to save those, before VORANT quits?",
                                     { { "name", inView }, { "slot", other }, { "other", stored } });
    else if (slots.otherModified)
        q.message = i18n::translate ("Slot {slot} holds settings that differ from the preset \"{name}\". "
                                     "Switch to {slot} to save them before VORANT quits?",
                                     { { "slot", other }, { "name", stored } });
    else
        q.message = i18n::translate ("The settings differ from the preset \"{name}\". Save them before VORANT quits?",
                                     { { "name", inView } });

    q.message << "\n\n" << i18n::translate ("\"Quit without saving\" loses these changes of the sound. The window, its layout "
                                            "and the audio settings are kept either way.");

    // The order matters, as the first button takes the Return key: saving leads when the settings
    // in view are modified, otherwise switching does. With both modified and a user preset in view
    // the row reads Save, Switch to B, Quit without saving, Cancel, for slot B as the other.
    if (slots.inViewModified)
        q.buttons.push_back ({ QuitAnswer::save, i18n::translate (slots.inViewIsUserPreset ? "Save" : "Save as...") });
    if (slots.otherModified)
        q.buttons.push_back ({ QuitAnswer::switchSlot, i18n::translate ("Switch to {slot}", { { "slot", other } }) });
    q.buttons.push_back ({ QuitAnswer::quitWithoutSaving, i18n::translate ("Quit without saving") });
    q.buttons.push_back ({ QuitAnswer::cancel, i18n::translate ("Cancel") });
    return q;
}

QuitOutcome quitOutcome (int result) noexcept
{
    // The enum has int as its fixed underlying type, so casting any int is well defined. A result
    // such as 7 matches no case and falls through to staying.
    switch (static_cast<QuitAnswer> (result))
    {
        case QuitAnswer::save:              return QuitOutcome::saveThenAskAgain;
        case QuitAnswer::switchSlot:        return QuitOutcome::switchSlot;
        case QuitAnswer::quitWithoutSaving: return QuitOutcome::quit;
        case QuitAnswer::cancel:            break;
    }
    return QuitOutcome::stay;
}
} // namespace vorant
