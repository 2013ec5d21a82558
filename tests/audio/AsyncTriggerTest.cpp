#include "audio/AsyncTrigger.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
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

/** One turn of the message loop: it wakes on the trigger's descriptor and runs the update. */
void oneTurn()
{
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

    oneTurn();
    EXPECT_EQ (updates.count, 1);
    EXPECT_EQ (other.count, 0) << "only the trigger pulled";

    // The next burst, on the message thread this time, is the next update; then nothing more.
    for (int i = 0; i < 100; ++i)
        trigger.pull();
    otherTrigger.pull();
    oneTurn();
    EXPECT_EQ (updates.count, 2);
    EXPECT_EQ (other.count, 1);
    oneTurn();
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
    oneTurn();
    EXPECT_EQ (kept.count, 1);
}

TEST (AsyncTrigger, NoUpdateRunsForATriggerDisconnectedOrDeletedByAnUpdateBeforeIt)
{
    // The second trigger is deleted by the first one's update, on the same turn, after both
    // were pulled; the third is disconnected after its pull, as an owner's destructor does.
    Updates second, third;
    std::unique_ptr<AsyncTrigger> secondTrigger;
    struct Deleting : Updates
    {
        std::unique_ptr<AsyncTrigger>* toDelete = nullptr;
        void handleAsyncUpdate() override
        {
            Updates::handleAsyncUpdate();
            toDelete->reset();
        }
    } first;
    first.toDelete = &secondTrigger;
    AsyncTrigger firstTrigger (first);
    secondTrigger = std::make_unique<AsyncTrigger> (second);
    AsyncTrigger thirdTrigger (third);

    std::thread ([&] { firstTrigger.pull(); secondTrigger->pull(); thirdTrigger.pull(); }).join();
    thirdTrigger.disconnect();
    oneTurn();
    EXPECT_EQ (first.count, 1);
    EXPECT_EQ (secondTrigger, nullptr);
    EXPECT_EQ (second.count, 0) << "deleted before its turn came";
    EXPECT_EQ (third.count, 0) << "disconnected";

    thirdTrigger.pull();
    oneTurn();
    EXPECT_EQ (third.count, 0) << "a pull after the disconnection does nothing";
}
