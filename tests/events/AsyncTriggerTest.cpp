#include "events/AsyncTrigger.h"
#include "support/AllocationCounter.h"
#include "support/WaitFor.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include <poll.h>
#include <unistd.h>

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

/** An update that does more, as an owner's may. */
struct Acting : Updates
{
    void handleAsyncUpdate() override
    {
        Updates::handleAsyncUpdate();
        if (act)
            act();
    }
    std::function<void()> act;
};

/** One turn of the message loop: it wakes on the trigger's descriptor and runs the update. */
void oneTurn()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
}

/** The descriptor the triggers ring: the one eventfd that JUCE's message loop watches. */
int bellDescriptor()
{
    for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
    {
        char target[64] {};
        const auto path = "/proc/self/fd/" + std::to_string (fd);
        if (::readlink (path.c_str(), target, sizeof (target) - 1) > 0 && std::strcmp (target, "anon_inode:[eventfd]") == 0)
            return fd;
    }
    return -1;
}

/** Whether the bell has been rung since the loop last answered it. */
bool ringing (int fd)
{
    pollfd polled { fd, POLLIN, 0 };
    return ::poll (&polled, 1, 0) == 1;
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

    // A pull after the disconnection does nothing at all: it does not even ring the bell.
    Updates fourth;
    AsyncTrigger fourthTrigger (fourth);
    fourthTrigger.disconnect();
    const int bell = bellDescriptor();
    ASSERT_GE (bell, 0);
    ASSERT_FALSE (ringing (bell)) << "answered on the turn above";
    std::thread ([&] { fourthTrigger.pull(); thirdTrigger.pull(); }).join();
    EXPECT_FALSE (ringing (bell)) << "a pull after the disconnection does nothing";
    oneTurn();
    EXPECT_EQ (third.count, 0);
    EXPECT_EQ (fourth.count, 0);
}

TEST (AsyncTrigger, ATriggerMadeWhereARaisedOneWasDeletedGetsNoUpdateItDidNotAskFor)
{
    // The first update deletes the second trigger, raised too, and makes a new one in its
    // place, at the same address, as an owner that rebuilds a part of itself may: the turn
    // goes on to what it collected, and finds that address on the list again. The third
    // trigger's update shows that the turn went past it.
    alignas (AsyncTrigger) unsigned char storage[sizeof (AsyncTrigger)];
    Updates second, replacement, third;
    AsyncTrigger* secondTrigger = nullptr;

    Acting first;
    first.act = [&]
    {
        secondTrigger->~AsyncTrigger();
        secondTrigger = new (storage) AsyncTrigger (replacement);
    };
    AsyncTrigger firstTrigger (first);
    secondTrigger = new (storage) AsyncTrigger (second);
    AsyncTrigger thirdTrigger (third);

    std::thread ([&] { firstTrigger.pull(); secondTrigger->pull(); thirdTrigger.pull(); }).join();
    oneTurn();
    EXPECT_EQ (first.count, 1);
    EXPECT_EQ (third.count, 1);
    EXPECT_EQ (second.count, 0) << "deleted before its turn came";
    EXPECT_EQ (replacement.count, 0) << "the new trigger was never pulled";

    // It answers its own pulls as any other.
    secondTrigger->pull();
    oneTurn();
    EXPECT_EQ (replacement.count, 1);
    EXPECT_EQ (first.count, 1);
    secondTrigger->~AsyncTrigger();
}

TEST (AsyncTrigger, AnUpdateIsNotHeldUpByAnotherThreadDeletingADifferentTrigger)
{
    // As in a VST3 host: the update reports a latency, the host's restartComponent waits for
    // its main thread, and that thread meanwhile deletes another instance. Then it deletes
    // this one too, which waits until this update is over.
    Updates otherUpdates;
    auto other = std::make_unique<AsyncTrigger> (otherUpdates);
    std::atomic<bool> deleted { false }, updateOver { false };
    bool deletedWhileWaiting = false, disconnectedAfterTheUpdate = false;
    std::thread host;

    Acting waiting;
    AsyncTrigger trigger (waiting);
    waiting.act = [&]
    {
        host = std::thread ([&]
        {
            other.reset();
            deleted = true;
            trigger.disconnect();
            disconnectedAfterTheUpdate = updateOver.load();
        });
        deletedWhileWaiting = test::waitUntil ([&] { return deleted.load(); });
        updateOver = true;
    };
    std::thread ([&] { trigger.pull(); }).join();
    oneTurn();
    host.join();

    EXPECT_EQ (waiting.count, 1);
    EXPECT_TRUE (deletedWhileWaiting) << "the other trigger's deletion waited for this update";
    EXPECT_TRUE (disconnectedAfterTheUpdate) << "this trigger's disconnection did not wait for its update";

    // The bell still answers afterwards.
    Updates later;
    AsyncTrigger laterTrigger (later);
    laterTrigger.pull();
    oneTurn();
    EXPECT_EQ (later.count, 1);
}

TEST (AsyncTrigger, ATriggerDeletedByItsOwnUpdateIsNotTouchedAfterIt)
{
    // The trigger lives in storage of the test's own, overwritten as soon as it is gone: a
    // write to it by the answer after the update would show there. A trigger raised after it
    // still gets its update on the same turn.
    alignas (AsyncTrigger) unsigned char storage[sizeof (AsyncTrigger)];
    constexpr unsigned char gone = 0x5a;
    AsyncTrigger* trigger = nullptr;

    Acting deleting;
    deleting.act = [&]
    {
        trigger->~AsyncTrigger();
        std::memset (storage, gone, sizeof (storage));
    };
    trigger = new (storage) AsyncTrigger (deleting);
    Updates later;
    AsyncTrigger laterTrigger (later);

    std::thread ([&] { trigger->pull(); laterTrigger.pull(); }).join();
    oneTurn();

    EXPECT_EQ (deleting.count, 1);
    EXPECT_EQ (later.count, 1);
    for (const auto byte : storage)
        ASSERT_EQ (byte, gone) << "the deleted trigger was written to after its update";
}
