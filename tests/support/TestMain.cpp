#include "support/OfflineUpdates.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test runs with JUCE initialised on the main thread, which then counts
// as the message thread: processors, parameter trees and timers expect one. No editor a
// test makes checks for updates over the network, and an X error ends no test program.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    vorant::test::keepXErrorsFromEndingTheProcess();
    juce::ScopedJuceInitialiser_GUI juce;
    vorant::test::keepUpdateChecksOffline();
    return RUN_ALL_TESTS();
}
