// A trigger made before anything has started JUCE's message loop, in a program of its own:
// the unit tests' main starts JUCE before any test runs. A host may create an instance
// before it starts JUCE, and a pull made then must still reach its update.

#include "audio/AsyncTrigger.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace
{
struct Updates : juce::AsyncUpdater
{
    ~Updates() override { cancelPendingUpdate(); }
    void handleAsyncUpdate() override { ++count; }
    int count = 0;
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

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
