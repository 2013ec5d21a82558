#pragma once

// The audio processor without its shell: parameters, engine, meters, taps, undo, A/B and the
// host state, as every deliverable's host layer drives them.

#include "dsp/BandSettings.h"
#include "engine/EqEngine.h"
#include "events/AsyncTrigger.h"
#include "HostState.h"
#include "meters/InstanceRegistry.h"
#include "meters/InstanceSource.h"
#include "meters/LoudnessMeter.h"
#include "meters/MeterAccumulator.h"
#include "meters/SampleFifo.h"
#include "ParameterLayout.h"
#include "StateManager.h"
#include "UiState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace vorant
{
/** The audio processor without its shell: the parameter tree, the "UI" state tree, the
    engine, the meters and taps, undo and A/B, and the host state. The plug-in shell
    (EqProcessor) derives from it and adds the preset model, the standalone
    application's file players and the editor; the editor's panels work on this class.

    Latency: a change of a parameter the latency depends on (latencyParameterIds), on
    whatever thread it comes, only triggers the processor's asynchronous update (through an
    AsyncTrigger, so that the audio thread takes no lock); handleAsyncUpdate then computes
    the latency on the message thread and reports it when it differs from the reported one.
    prepareToPlay reports it at once, which covers a new sample rate. Nothing polls.

    Host state: getStateInformation and setStateInformation may come on any host thread
    while an editor uses the preset model, the undo history and the "UI" tree, which are
    message-thread objects. The state is written from copies of the "UI" tree and the preset
    identity that the message thread keeps current; a restore sets the parameters at once and
    carries the "UI", preset and undo part over to the message thread (at once when it is
    already there). */
class EqProcessor : public juce::AudioProcessor,
                    private juce::AsyncUpdater,
                    public InstanceSource
{
public:
    EqProcessor();
    ~EqProcessor() override;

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
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter; }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;

    /** The value a host reads of a parameter, by the parameter's identifier; none where it
        reads the parameter's own value. */
    using HostReading = std::function<std::optional<double> (const juce::String& parameterId)>;

    /** The state as getStateInformation writes it, each parameter's value kept as the host
        reads it (a host may read a value it set itself, a float step away from the one the
        range gives back). */
    void writeState (juce::MemoryBlock& destData, const HostReading& hostReading);
    void setStateInformation (const void* data, int sizeInBytes) override;

    void updateTrackProperties (const TrackProperties& properties) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** A band's own settings, as readBand gives them from the parameters, but through the
        processor's bound parameter pointers (no lookup by name): what the editor's polls read.
        Any thread. */
    BandSettings getBand (int band) const noexcept;

    /** A band as the engine receives it: global analog flag, gain scale and gain-Q folded in.
        Any thread: it reads only the parameters' atomics. */
    BandSettings getEffectiveBand (int band) const noexcept;

    /** All 24 bands as getEffectiveBand gives them, in band order. Any thread. */
    void getEffectiveBands (BandSettings (&bands)[numBands]) const noexcept;

    /** Whether any used, dynamic, spectral band of a gain type exists (its on flag aside). Any thread. */
    bool hasSpectralDynamicBand() const noexcept;

    /** The latency for the current parameters and sample rate. Any thread. */
    int computeLatency() const noexcept;

    /** The parameters whose changes can change the latency: "mode", "lpres", then for each
        band its used, type, dyn and spec. */
    static const juce::StringArray& latencyParameterIds();

    /** Message thread: the flag for the audio thread and the "UI" property. */
    void setLevelMatch (bool on);

    /** Hands all 24 bands and the global settings to the engine. The audio thread in
        processBlock, or the host's preparing thread in prepareToPlay (never both at once). */
    void pushParametersToEngine() noexcept;

    /** Tells the audio thread that a setting the engine reads has changed, so its next block
        hands the parameters to the engine again. Every parameter change calls it through
        the value tree's listeners; call it after changing anything else pushParametersToEngine
        reads (the level match flag). Any thread. */
    void noteSettingsChanged() noexcept { settingsChanges.fetch_add (1, std::memory_order_release); }

    /** A count that moves with every parameter change (and every other setting the engine
        reads): a view that shows only parameters skips its poll while it stands still. Any thread. */
    uint32_t settingsChangeCount() const noexcept { return settingsChanges.load (std::memory_order_acquire); }

    /** A count that moves with every block processed: a view that shows what audio brings
        (levels, spectra, automatic gains) polls slowly while it stands still. Any thread. */
    uint32_t audioBlockCount() const noexcept { return audioBlocks.load (std::memory_order_relaxed); }

    /** Every setting back to its default and the starting preset (the user's default preset,
        else Init) loaded again. Any thread: the parameters are reset at once, the preset
        model and the undo history on the message thread. */
    void resetToDefault();

    //==============================================================================
    // What the instance registry reads, on the message thread.
    juce::String getTrackName() const override;
    std::uint32_t getTrackColour() const override;
    SampleFifo& getSpectrumFifo() override { return registryTap; }
    /** The rate of the last prepareToPlay, 48000 before it (hides AudioProcessor's, which
        is 0 until the host sets it). */
    double getSampleRate() const override { return sampleRate.load(); }
    /** The 24 bands as getEffectiveBand gives them. */
    void getBandSnapshots (BandSettings (&bands)[numBands]) const override;

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;
    EqEngine engine;

    MeterAccumulator inputMeter { 2 }, outputMeter { 2 };
    LoudnessMeter loudnessMeter;
    SampleFifo preTap, postTap, sidechainTap, matchInputTap, matchSidechainTap, resonanceTap;

    /** Undo, redo and A/B. Every user-interface edit records a step here first. */
    StateManager stateManager { parameters };

    juce::ValueTree uiState { ui::treeType };

    std::atomic<bool> sidechainActive { false };
    std::atomic<bool> levelMatchEnabled { false };

    bool isStandalone = false;
    std::atomic<bool> startupEnded { false };

    std::atomic<int> maxBlockSize { 512 };
    std::atomic<double> sampleRate { 48000.0 };

    /** The equaliser's own output (before the reference track), for other instances' views. */
    SampleFifo registryTap;

    /** Held for the processor's life, so the registry goes with the last instance. */
    std::shared_ptr<InstanceRegistry> registry { InstanceRegistry::acquire() };
    /** This instance's id in the registry (1 or more once constructed). */
    int instanceId = 0;

protected:
    /** Where the shell's standalone file player may replace the live input, before the input
        taps see it. Audio thread. */
    virtual void replaceInput (float* const* channels, int numChannels, int numSamples) noexcept
    {
        juce::ignoreUnused (channels, numChannels, numSamples);
    }

    /** Where the shell's reference track may replace the output, after the equaliser's own
        output went to the instance registry and before the output taps and meters. Audio thread. */
    virtual void replaceOutput (float* const* channels, int numChannels, int numSamples) noexcept
    {
        juce::ignoreUnused (channels, numChannels, numSamples);
    }

    /** A restored host state names this preset identity: the shell hands it to its preset
        model. Message thread. */
    virtual void restorePresetIdentity (const PresetIdentity& identity) { juce::ignoreUnused (identity); }

    /** After a reset to defaults: the shell loads its starting preset again. Message thread. */
    virtual void reloadStartingPreset() {}

    /** Publishes the preset identity host threads save (after each change of the preset model). */
    void publishPresetIdentity (const PresetIdentity& identity) { hostCopies.publishIdentity (identity); }

private:
    /** Runs job on the message thread: at once when this thread is it (or holds its lock),
        else posted, and dropped when the processor is gone by then. */
    void runOnMessageThread (std::function<void()> job);

    /** Tells the host the latency of the current settings when it differs from the reported
        one. prepareToPlay (the host's preparing thread) and handleAsyncUpdate (the message
        thread); a call that finds the other one reporting leaves its report to it. */
    void reportLatency();
    void handleAsyncUpdate() override;

    std::atomic<float>* invert = nullptr;
    std::atomic<float>* gainScale = nullptr;
    std::atomic<float>* analog = nullptr;
    std::atomic<float>* gainQ = nullptr;
    std::atomic<float>* mode = nullptr;
    std::atomic<float>* lpres = nullptr;
    std::atomic<float>* character = nullptr;

    BandParameterPointers bandValues[numBands];

    std::atomic<float>* bypass = nullptr;
    std::atomic<float>* inputGain = nullptr;
    std::atomic<float>* outputGain = nullptr;
    std::atomic<float>* autoGain = nullptr;
    juce::AudioProcessorParameter* bypassParameter = nullptr;

    // A plug-in's JUCE messages may run on a thread of their own while the host prepares on
    // its main thread; JUCE's reported latency is a plain int, so its two writers take turns.
    // Not with a lock: setLatencySamples calls into the host, which may wait there for its
    // main thread, the one that prepares. The turn is the reporting flag; a writer that finds
    // it taken marks a report due, and the one reporting computes again before it lets go.
    std::atomic<bool> latencyReporting { false }, latencyReportDue { false };

    // Reading the 24 bands costs far more than a sample of audio, and a host that splits its
    // blocks at every automation point calls with single samples: the engine is handed the
    // parameters only when one of them (or another setting it reads) changed. Every path that
    // sets a parameter (host, editor, state, preset, undo) reaches the value tree's listeners,
    // which count the change after the value is stored; the audio thread compares the count
    // with the one it last handed over (audio thread only; prepareToPlay sets it).
    struct ChangeCounter final : juce::AudioProcessorValueTreeState::Listener
    {
        explicit ChangeCounter (EqProcessor& p) : owner (p) {}
        void parameterChanged (const juce::String&, float) override { owner.noteSettingsChanged(); }
        EqProcessor& owner;
    };
    std::atomic<uint32_t> settingsChanges { 0 };
    std::atomic<uint32_t> audioBlocks { 0 };

    // The taps' queues, the level meters and the loudness meter cost more per call than a
    // sample of audio: blocks shorter than tapBatch samples are gathered here and reach them
    // together once tapBatch samples are gathered (under a millisecond, well inside any
    // meter's or analyser's window), or before a longer block or a change of channel count
    // (audio thread only).
    static constexpr int tapBatch = 32;
    struct TapBatch
    {
        float input[2][tapBatch] {}, sidechain[2][tapBatch] {}, engineOut[2][tapBatch] {}, output[2][tapBatch] {};
        int channels = 0, sidechainChannels = 0, count = 0;
    };
    TapBatch tapBatchData;
    void gatherTaps (const float* const* channelData, float (&into)[2][tapBatch], int channels, int numSamples) noexcept;
    void flushTaps() noexcept;
    /** The taps and meters of the input (and sidechain), and of the final output. */
    void feedInputTaps (const float* const* input, const float* const* sidechain, int ch, int scCh, int n) noexcept;
    void feedOutputTaps (const float* const* output, int ch, int n) noexcept;
    uint32_t settingsSeen = 0;
    ChangeCounter changeCounter { *this };

    /** Listens to latencyParameterIds: each change pulls the trigger of the latency report. */
    struct LatencyListener final : juce::AudioProcessorValueTreeState::Listener
    {
        explicit LatencyListener (AsyncTrigger& t) : trigger (t) {}
        void parameterChanged (const juce::String&, float) override { trigger.pull(); }
        AsyncTrigger& trigger;
    };
    AsyncTrigger latencyTrigger { *this };
    LatencyListener latencyListener { latencyTrigger };

    juce::SpinLock trackLock;
    juce::String trackName;
    juce::Colour trackColour { 0x00000000 };

    /** What host threads save from: copies of uiState and of the preset identity. */
    HostStateCopies hostCopies { uiState };
    /** False from the start of destruction: posted host-state work then does nothing. */
    std::shared_ptr<std::atomic<bool>> alive { std::make_shared<std::atomic<bool>> (true) };

    StartupEnd startupEnd;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqProcessor)
};
} // namespace vorant
