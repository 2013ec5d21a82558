/*
 * Gives tests an audio processor whose processing, program and state methods do nothing, so that a
 * parameter can be written by id and read back with no audio running.
 */
#pragma once

#include "processor/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorant::test
{
/** The processor's parameter tree without its engine: enough to apply presets to and read
    them back, cheap enough to make many of (tests and the preset fuzz target). */
struct ParameterHost final : juce::AudioProcessor
{
    // The tree adds its parameters to this processor, so it needs the base class, which C++
    // constructs first. The nullptr means that no undo manager records the changes.
    ParameterHost() : parameters (*this, nullptr, "PARAMETERS", createParameterLayout()) {}

    const juce::String getName() const override { return "ParameterHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // The id has to come from the layout: getRawParameterValue gives null for an unknown one, and
    // the result is dereferenced at once. Values are in the parameter's own units, such as 5.5 for
    // a gain, not 0 to 1.
    float raw (const juce::String& id) const { return parameters.getRawParameterValue (id)->load(); }
    void set (const juce::String& id, float value) { setParameterValue (parameters, id, value); }

    juce::AudioProcessorValueTreeState parameters;
};
} // namespace vorant::test
