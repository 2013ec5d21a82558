#pragma once

#include "BandSettings.h"
#include "EqEngine.h"
#include "InstanceRegistry.h"
#include "InstanceSource.h"
#include "LoudnessMeter.h"
#include "MeterAccumulator.h"
#include "ParameterLayout.h"
#include "SampleFifo.h"
#include "StateManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

namespace vorant
{
class FilePlayer;
}

/** The one object every deliverable creates per instance through createPluginFilter.
    It owns the parameter tree, the "UI" state tree and (in the standalone application)
    the file players, and wires them to the audio road. */
class VorantAudioProcessor : public juce::AudioProcessor,
                             private juce::AudioProcessorValueTreeState::Listener,
                             private juce::Timer,
                             public vorant::InstanceSource
{
public:
    VorantAudioProcessor();
    ~VorantAudioProcessor() override;

    /** Ends the standalone start-up phase on the message thread, once. */
    struct StartupEnd : juce::AsyncUpdater
    {
        ~StartupEnd() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override
        {
            if (callback)
                callback();
        }
        std::function<void()> callback;
    };

    //==============================================================================
    const juce::String getName() const override { return "VORANT"; }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void updateTrackProperties (const TrackProperties& properties) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** A band as the engine receives it: global analog flag, gain scale and gain-Q folded in. */
    vorant::BandSettings getEffectiveBand (int band) const noexcept;

    /** Whether any used, dynamic, spectral band of a gain type exists (its on flag aside). */
    bool hasSpectralDynamicBand() const noexcept;

    /** The latency for the current parameters and sample rate. */
    int computeLatency() const noexcept;

    /** Reports computeLatency to the host when it differs from the reported figure. Message thread. */
    void updateReportedLatency();

    void setLevelMatch (bool on);

    /** Hands all 24 bands and the global settings to the engine. Audio thread. */
    void pushParametersToEngine() noexcept;

    /** Every setting back to its default. */
    void resetToDefault();

    //==============================================================================
    // What the instance registry reads, on the message thread.
    juce::String getTrackName() const override;
    juce::Colour getTrackColour() const override;
    vorant::SampleFifo& getSpectrumFifo() override { return registryTap; }
    /** The rate of the last prepareToPlay, 48000 before it (hides AudioProcessor's, which
        is 0 until the host sets it). */
    double getSampleRate() const override { return sampleRate.load(); }
    /** The 24 bands as getEffectiveBand gives them. */
    void getBandSnapshots (vorant::BandSettings (&bands)[vorant::numBands]) const override;

    /** Creates the two file players of the standalone application, once. */
    void createFilePlayers();

    /** The parameters whose changes can change the latency. */
    static const juce::StringArray& listenedParameterIds();

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;
    vorant::EqEngine engine;

    vorant::MeterAccumulator inputMeter { 2 }, outputMeter { 2 };
    vorant::LoudnessMeter loudnessMeter;
    vorant::SampleFifo preTap, postTap, sidechainTap, matchInputTap, matchSidechainTap, resonanceTap;

    /** Undo, redo and A/B. Every user-interface edit records a step here first. */
    vorant::StateManager stateManager { parameters };

    juce::ValueTree uiState { "UI" };

    std::unique_ptr<vorant::FilePlayer> filePlayer, referencePlayer;
    juce::AudioBuffer<float> referenceBuffer;
    std::atomic<bool> referenceActive { false };
    std::atomic<float> referenceGain { 1.0f };
    std::atomic<int> inputSource { 0 };
    std::atomic<bool> sidechainActive { false };
    std::atomic<bool> levelMatchEnabled { false };

    bool isStandalone = false;
    bool startupEnded = false;

    std::atomic<int> maxBlockSize { 512 };
    std::atomic<double> sampleRate { 48000.0 };

    /** The equaliser's own output (before the reference track), for other instances' views. */
    vorant::SampleFifo registryTap;

    /** Held for the processor's life, so the registry goes with the last instance. */
    std::shared_ptr<vorant::InstanceRegistry> registry { vorant::InstanceRegistry::acquire() };
    /** This instance's id in the registry (1 or more once constructed). */
    int instanceId = 0;

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback() override;

    std::atomic<float>* invert = nullptr;
    std::atomic<float>* gainScale = nullptr;
    std::atomic<float>* analog = nullptr;
    std::atomic<float>* gainQ = nullptr;
    std::atomic<float>* mode = nullptr;
    std::atomic<float>* lpres = nullptr;
    std::atomic<float>* character = nullptr;

    vorant::BandParameterPointers bandValues[vorant::numBands];

    std::atomic<float>* bypass = nullptr;
    std::atomic<float>* inputGain = nullptr;
    std::atomic<float>* outputGain = nullptr;
    std::atomic<float>* autoGain = nullptr;
    juce::AudioProcessorParameter* bypassParameter = nullptr;

    // Set on any thread (automation may arrive on the audio thread) and read by the
    // message-thread timer: posting a message from the audio thread would take a lock.
    std::atomic<bool> latencyDirty { false };

    juce::SpinLock trackLock;
    juce::String trackName;
    juce::Colour trackColour { 0x00000000 };

    StartupEnd startupEnd;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorantAudioProcessor)
};
