#include "browser/QuitQuestion.h"
#include "settings/Translations.h"

#include <gtest/gtest.h>

using namespace vorant;

namespace
{
QuitSlots slots (bool inView, bool other, bool userPreset = false, int otherSlot = 1)
{
    QuitSlots s;
    s.inViewModified = inView;
    s.otherModified = other;
    s.inViewIsUserPreset = userPreset;
    s.otherSlot = otherSlot;
    s.inViewName = "Vocal Air";
    s.otherName = "Kick Punch";
    return s;
}

std::vector<QuitAnswer> answers (const QuitQuestion& q)
{
    std::vector<QuitAnswer> a;
    for (const auto& [answer, text] : q.buttons)
        a.push_back (answer);
    return a;
}
} // namespace

// Changes in either slot ask, the one not in view as much as the one in view; nothing is asked
// with both slots as their presets left them, and an open preset dialog always comes first.
TEST (QuitQuestion, AsksWhenEitherSlotWouldLoseItsChangesAndNeverQuitsOverAnOpenDialog)
{
    struct Case
    {
        bool inView, other, dialogOpen;
        QuitStep step;
    } cases[] = {
        { false, false, false, QuitStep::quit },
        { true, false, false, QuitStep::ask },
        { false, true, false, QuitStep::ask },
        { true, true, false, QuitStep::ask },
        { false, false, true, QuitStep::showOpenDialog },
        { true, true, true, QuitStep::showOpenDialog },
    };

    for (const auto& c : cases)
        EXPECT_EQ (quitStep (slots (c.inView, c.other), c.dialogOpen), c.step)
            << "in view " << c.inView << ", other " << c.other << ", dialog " << c.dialogOpen;
}

// The question names the slot that holds changes and offers what saves each: "Save" for a user
// preset in view, "Save as..." for any other, and a switch to the other slot when it holds
// changes; it says what quitting without saving loses and what it keeps.
TEST (QuitQuestion, NamesTheSlotsThatHoldChangesAndOffersToSaveEach)
{
    struct Case
    {
        const char* what;
        QuitSlots slots;
        std::vector<QuitAnswer> buttons;
        std::vector<juce::String> texts;
        std::vector<juce::String> said;
    };
    using A = QuitAnswer;
    const Case cases[] = {
        { "a factory preset changed in view", slots (true, false),
          { A::save, A::quitWithoutSaving, A::cancel }, { "Save as...", "Quit without saving", "Cancel" }, { "\"Vocal Air\"" } },
        { "a user preset changed in view", slots (true, false, true),
          { A::save, A::quitWithoutSaving, A::cancel }, { "Save", "Quit without saving", "Cancel" }, { "\"Vocal Air\"" } },
        { "only A changed, B in view", slots (false, true, false, 0),
          { A::switchSlot, A::quitWithoutSaving, A::cancel }, { "Switch to A", "Quit without saving", "Cancel" },
          { "Slot A", "\"Kick Punch\"", "Switch to A" } },
        { "both changed, A in view", slots (true, true, true, 1),
          { A::save, A::switchSlot, A::quitWithoutSaving, A::cancel }, { "Save", "Switch to B", "Quit without saving", "Cancel" },
          { "\"Vocal Air\"", "slot B", "\"Kick Punch\"" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto q = quitQuestion (c.slots);
        EXPECT_EQ (q.title, "Save your changes?");
        EXPECT_EQ (answers (q), c.buttons);
        for (size_t i = 0; i < c.texts.size() && i < q.buttons.size(); ++i)
            EXPECT_EQ (q.buttons[i].second, c.texts[i]);
        for (const auto& text : c.said)
            EXPECT_TRUE (q.message.contains (text)) << q.message << " lacks " << text;
        EXPECT_TRUE (q.message.contains ("\"Quit without saving\" loses these changes of the sound. The window, its layout and "
                                         "the audio settings are kept either way."))
            << q.message;
    }

    // In the other languages too, the slot letter filled in after the translation.
    for (const char* language : { "ru", "es" })
    {
        i18n::chooseLanguage (language, false);
        const auto q = quitQuestion (slots (true, true, false, 0));
        EXPECT_FALSE (q.message.contains ("differ")) << language << ": " << q.message;
        EXPECT_TRUE (q.message.contains ("\"Vocal Air\"") || q.message.contains (juce::String::fromUTF8 ("«Vocal Air»"))) << q.message;
        EXPECT_TRUE (q.buttons[1].second.endsWith (" A")) << q.buttons[1].second;
        EXPECT_NE (q.buttons[1].second, "Switch to A");
    }
    i18n::chooseLanguage ("en", false);
}

TEST (QuitQuestion, EachAnswerDoesWhatItsButtonSaysAndAnythingElseStays)
{
    struct Case
    {
        int result;
        QuitOutcome outcome;
    } cases[] = {
        { (int) QuitAnswer::save, QuitOutcome::saveThenAskAgain },
        { (int) QuitAnswer::switchSlot, QuitOutcome::switchSlot },
        { (int) QuitAnswer::quitWithoutSaving, QuitOutcome::quit },
        { (int) QuitAnswer::cancel, QuitOutcome::stay },
        { 7, QuitOutcome::stay },
        { -1, QuitOutcome::stay },
    };

    for (const auto& c : cases)
        EXPECT_EQ (quitOutcome (c.result), c.outcome) << c.result;
}
