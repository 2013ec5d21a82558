#include "audio/AsyncTrigger.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vorant;

namespace
{
struct Updates : juce::AsyncUpdater
{
    ~Updates() override { cancelPendingUpdate(); }
    void handleAsyncUpdate() override
    {
        ++count;
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    }
    int count = 0;
    bool onMessageThread = true;
};

/** Two turns of the message loop: one wakes on the trigger's descriptor, one runs the update. */
void twoTurns()
{
    for (int turn = 0; turn < 2; ++turn)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
}
} // namespace

TEST (AsyncTrigger, ABurstOfPullsOnAnyThreadIsOneUpdateOnTheMessageThreadAndAllocatesNothing)
{
    Updates updates, other;
    AsyncTrigger trigger (updates), otherTrigger (other);

    long heapCalls = -1;
    std::thread audio ([&]
    {
        const test::AllocationCounter counter;
        for (int i = 0; i < 100; ++i)
            trigger.pull();
        heapCalls = counter.count();
    });
    audio.join();
    EXPECT_EQ (heapCalls, 0);
    EXPECT_EQ (updates.count, 0) << "nothing runs on the pulling thread";

    twoTurns();
    EXPECT_EQ (updates.count, 1);
    EXPECT_EQ (other.count, 0) << "only the trigger pulled";

    // The next burst, on the message thread this time, is the next update; then nothing more.
    for (int i = 0; i < 100; ++i)
        trigger.pull();
    otherTrigger.pull();
    twoTurns();
    EXPECT_EQ (updates.count, 2);
    EXPECT_EQ (other.count, 1);
    twoTurns();
    EXPECT_EQ (updates.count, 2);
    EXPECT_TRUE (updates.onMessageThread);
}

TEST (AsyncTrigger, ATriggerGoneBeforeTheMessageThreadAnswersLeavesTheOthersTheirUpdate)
{
    Updates kept;
    AsyncTrigger keptTrigger (kept);
    {
        Updates gone;
        AsyncTrigger goneTrigger (gone);
        std::thread ([&] { goneTrigger.pull(); keptTrigger.pull(); }).join();
    }
    twoTurns();
    EXPECT_EQ (kept.count, 1);
}
