#pragma once

#include "presets/PresetManager.h"
#include "processor/EqProcessor.h"
#include "standalone/StandalonePlayers.h"

#include <memory>

/** The one object every deliverable creates per instance through createPluginFilter: the
    audio processor with its preset model and, in the standalone application, its two file
    players, and the factory of its editor. Everything it assembles lives below it; the
    editor's panels see the EqProcessor, the preset model and the players they are given. */
class VorantAudioProcessor final : public vorant::EqProcessor
{
public:
    VorantAudioProcessor();
    ~VorantAudioProcessor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    /** Creates the two file players of the standalone application, once. */
    void createFilePlayers();

    /** The preset list, the current preset and its modified state. Message thread. */
    vorant::PresetManager presetManager { parameters };

    /** The standalone application's file players; none in the plug-ins. */
    std::unique_ptr<vorant::StandalonePlayers> players;

private:
    void replaceInput (float* const* channels, int numChannels, int numSamples) noexcept override;
    void replaceOutput (float* const* channels, int numChannels, int numSamples) noexcept override;
    void restorePresetIdentity (const vorant::PresetIdentity& identity) override;
    void reloadStartingPreset() override;

    /** The user's default preset, or Init when there is none or it cannot be loaded; clean.
        Message thread (or the constructor). */
    void loadStartingPreset();

    // Written once on the message thread before the players are used; read by the audio thread.
    std::atomic<vorant::StandalonePlayers*> playersForAudio { nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorantAudioProcessor)
};
