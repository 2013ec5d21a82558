#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VorantAudioProcessor;

/** The editor window of an instance. */
class VorantAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit VorantAudioProcessorEditor (VorantAudioProcessor& processor);
    ~VorantAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    [[maybe_unused]] VorantAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorantAudioProcessorEditor)
};
