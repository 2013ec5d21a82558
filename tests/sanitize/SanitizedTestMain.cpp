// The main of the sanitizer builds' test programs (tests/sanitize, tests/asan): JUCE
// initialised on the main thread, which then counts as the message thread, as in the unit
// test program.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
