#include "VorantAudioProcessorEditor.h"

#include "audio/VorantAudioProcessor.h"

VorantAudioProcessorEditor::VorantAudioProcessorEditor (VorantAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setSize (720, 420);
}

VorantAudioProcessorEditor::~VorantAudioProcessorEditor() = default;

void VorantAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff16181d));
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (28.0f, juce::Font::bold));
    g.drawText ("VORANT", getLocalBounds().reduced (24), juce::Justification::centredTop);
}

void VorantAudioProcessorEditor::resized()
{
}
