#include "browser/QuitQuestion.h"

#include <gtest/gtest.h>

using namespace vorant;

TEST (QuitQuestion, AsksOnlyWhenTheSettingsWouldBeLostAndNeverQuitsOverAnOpenDialog)
{
    struct Case
    {
        bool modified, dialogOpen;
        QuitStep step;
    } cases[] = {
        { false, false, QuitStep::quit },
        { true, false, QuitStep::ask },
        { false, true, QuitStep::showOpenDialog },
        { true, true, QuitStep::showOpenDialog },
    };

    for (const auto& c : cases)
        EXPECT_EQ (quitStep (c.modified, c.dialogOpen), c.step) << "modified " << c.modified << ", dialog " << c.dialogOpen;
}

TEST (QuitQuestion, EachAnswerDoesWhatItsButtonSaysAndAnythingElseStays)
{
    struct Case
    {
        int result;
        QuitOutcome outcome;
    } cases[] = {
        { (int) QuitAnswer::saveAs, QuitOutcome::saveThenQuit },
        { (int) QuitAnswer::quitWithoutSaving, QuitOutcome::quit },
        { (int) QuitAnswer::cancel, QuitOutcome::stay },
        { 7, QuitOutcome::stay },
        { -1, QuitOutcome::stay },
    };

    for (const auto& c : cases)
        EXPECT_EQ (quitOutcome (c.result), c.outcome) << c.result;
}
