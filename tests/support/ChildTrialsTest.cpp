/*
 * One test plays both parts: started normally, it runs itself five times in child processes and
 * checks what became of each; started with the variable set, it acts out the one trial named there
 * and returns.
 */
#include "support/ChildTrials.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <map>

TEST (ChildTrials, EachTrialsOutcomeIsItsOwnAndACrashEndsOnlyItsChild)
{
    // As a child: trial 1 passes and writes a figure, trial 2 crashes, trial 3 fails a check,
    // trial 4 passes after the crash, trial 5 skips itself, which is no pass.
    if (const auto trial = vorant::test::childTrial ("VORANT_CHILD_TRIALS_TEST"); trial >= 0)
    {
        // std::endl flushes, so the line is in the pipe before trial 2 crashes.
        std::cout << "figure=" << trial * 1.5 << std::endl;
        if (trial == 2)
            std::raise (SIGSEGV);
        if (trial == 5)
            GTEST_SKIP();
        EXPECT_NE (trial, 3) << "trial 3 fails";
        // A child must stop here, or it would go on to start children of its own.
        return;
    }

    std::map<unsigned, vorant::test::ChildOutcome> outcomes;
    std::vector<unsigned> order;
    vorant::test::runTrialsInChildren ("VORANT_CHILD_TRIALS_TEST", 1, 5, 2, [&] (unsigned trial, const vorant::test::ChildOutcome& o)
    {
        order.push_back (trial);
        outcomes[trial] = o;
    });

    EXPECT_EQ (order, (std::vector<unsigned> { 1, 2, 3, 4, 5 }));

    for (unsigned trial : { 1u, 4u })
    {
        EXPECT_TRUE (outcomes[trial].passed()) << trial << ": " << outcomes[trial].output;
        // Trial 4 wrote figure=6, which number reads back as 4 * 1.5.
        EXPECT_EQ (outcomes[trial].number ("figure"), trial * 1.5);
    }

    EXPECT_FALSE (outcomes[2].passed());
    EXPECT_EQ (outcomes[2].signal, SIGSEGV);
    EXPECT_NE (outcomes[2].describe().find ("crashed"), std::string::npos);

    EXPECT_FALSE (outcomes[3].passed());
    EXPECT_EQ (outcomes[3].signal, 0);
    EXPECT_EQ (outcomes[3].exitCode, 1);
    EXPECT_NE (outcomes[3].output.find ("trial 3 fails"), std::string::npos);

    EXPECT_FALSE (outcomes[5].passed());
    // A skipped test exits with 0, so only the absent OK line tells it from a pass.
    EXPECT_EQ (outcomes[5].exitCode, 0);
    EXPECT_EQ (outcomes[5].describe(), "ended without running the trial");
}
