// The processor without its editor, for the builds that never open one and compile nothing
// of the interface, the theme included (tests/sanitize, tests/asan): in place of
// source/plugin/EditorFactory.cpp.

#include "plugin/VorantAudioProcessor.h"

juce::AudioProcessorEditor* VorantAudioProcessor::createEditor()
{
    return nullptr;
}
