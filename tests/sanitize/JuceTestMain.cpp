// The main of a sanitized test program whose tests expect JUCE started on the main thread,
// which then counts as the message thread, as the unit tests' main does.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
