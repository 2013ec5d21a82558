// A trigger made before anything has started JUCE's message loop, in a program of its own:
// the unit tests' main starts JUCE before any test runs. A host may create an instance
// before it starts JUCE, and a pull made then must still reach its update.

#include "events/AsyncTrigger.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace
{
struct Updates : juce::AsyncUpdater
{
    ~Updates() override { cancelPendingUpdate(); }
    void handleAsyncUpdate() override { ++count; }
    int count = 0;
};

/** How many eventfds the process holds. */
int eventDescriptors()
{
    int found = 0;
    for (const auto& entry : juce::File ("/proc/self/fd").findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false))
    {
        char target[64] {};
        if (::readlink (entry.getFullPathName().toRawUTF8(), target, sizeof (target) - 1) > 0
            && std::strcmp (target, "anon_inode:[eventfd]") == 0)
            ++found;
    }
    return found;
}

/** Takes every descriptor the process may still open, until it goes out of scope. */
struct NoDescriptorLeft
{
    NoDescriptorLeft()
    {
        ::getrlimit (RLIMIT_NOFILE, &kept);
        rlimit low = kept;
        low.rlim_cur = 64;
        ::setrlimit (RLIMIT_NOFILE, &low);
        for (int fd; (fd = ::dup (STDERR_FILENO)) >= 0;)
            taken.push_back (fd);
        exhausted = errno == EMFILE;
    }
    ~NoDescriptorLeft()
    {
        for (const int fd : taken)
            ::close (fd);
        ::setrlimit (RLIMIT_NOFILE, &kept);
    }

    rlimit kept {};
    std::vector<int> taken;
    bool exhausted = false;
};
} // namespace

TEST (AsyncTriggerStartup, ATriggerMadeBeforeTheMessageLoopExistsIsAnsweredOnceTheLoopRuns)
{
    ASSERT_EQ (juce::MessageManager::getInstanceWithoutCreating(), nullptr) << "JUCE was started before the trigger";

    Updates updates;
    std::optional<vorant::AsyncTrigger> trigger;
    trigger.emplace (updates);
    std::thread ([&] { trigger->pull(); }).join();

    {
        // The host starts JUCE now, as its first instance would, and runs the loop.
        const juce::ScopedJuceInitialiser_GUI host;
        EXPECT_TRUE (vorant::test::pumpUntil ([&] { return updates.count == 1; },
                                              [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); }));

        // Later pulls are answered too, once each.
        std::thread ([&] { trigger->pull(); trigger->pull(); }).join();
        EXPECT_TRUE (vorant::test::pumpUntil ([&] { return updates.count == 2; },
                                              [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); }));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
        EXPECT_EQ (updates.count, 2);

        trigger.reset();
    }
}

TEST (AsyncTriggerStartup, WithNoDescriptorLeftForTheBellAPullStillPostsNothingAndIsAnswered)
{
    const juce::ScopedJuceInitialiser_GUI host;
    Updates updates;
    std::optional<vorant::AsyncTrigger> trigger;
    {
        const NoDescriptorLeft none;
        ASSERT_TRUE (none.exhausted);
        trigger.emplace (updates);
    }
    ASSERT_EQ (eventDescriptors(), 0) << "the bell found a descriptor to make";

    // A pull on another thread posts no message of JUCE's (which takes a lock and may
    // allocate): the updater has no update pending until the message thread answers.
    std::thread ([&] { trigger->pull(); trigger->pull(); }).join();
    EXPECT_FALSE (updates.isUpdatePending());
    EXPECT_TRUE (vorant::test::pumpUntil ([&] { return updates.count == 1; },
                                          [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); }));

    std::thread ([&] { trigger->pull(); }).join();
    EXPECT_FALSE (updates.isUpdatePending());
    EXPECT_TRUE (vorant::test::pumpUntil ([&] { return updates.count == 2; },
                                          [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); }));
    trigger.reset();
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
