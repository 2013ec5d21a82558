#include "support/OfflineUpdates.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test runs with JUCE initialised on the main thread, which then counts
// as the message thread: processors, parameter trees and timers expect one. No editor a
// test makes checks for updates over the network.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    vorant::test::keepUpdateChecksOffline();
    return RUN_ALL_TESTS();
}
