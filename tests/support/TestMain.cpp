#include "support/OfflineUpdates.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test runs with JUCE initialised on the main thread, which then counts
// as the message thread: processors, parameter trees and timers expect one. No editor a
// test makes checks for updates over the network, and an X error fails the test in which it
// came unless it is on a window another client destroyed (support/XErrors.h).
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    vorant::test::failTestsOnUnexpectedXErrors();
    juce::ScopedJuceInitialiser_GUI juce;
    vorant::test::keepUpdateChecksOffline();
    return RUN_ALL_TESTS();
}
