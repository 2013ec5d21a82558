// The audio processor's buses, blocks, latency, parameters and state (EqProcessor.h).

#include "EqProcessor.h"

#include "dsp/FilterDesign.h"
#include "engine/Latency.h"
#include "HostState.h"
#include "UiState.h"
#include "VorantIdentity.h"

#if JUCE_USE_SSE_INTRINSICS
 #include <xmmintrin.h>
#endif

namespace vorant
{
namespace
{
    // Carries audio, parameters and saved state between the host and the engine. A parameter
    // change raises settingsChanges through the value tree's listeners; processBlock compares that
    // count with settingsSeen, hands the parameters over again when they differ, then lets the
    // engine work in place on the host's buffer. Meters and taps see the signal at fixed points
    // around that call, short blocks by way of tapBatchData. Latency changes travel apart from
    // this, through an asynchronous trigger to reportLatency. Saving reads from hostCopies, while
    // restoring sets parameters on the calling thread and leaves the tree, preset and undo work to
    // runOnMessageThread.
    std::atomic<float>* raw (juce::AudioProcessorValueTreeState& tree, const char* id)
    {
        auto* p = tree.getRawParameterValue (id);
        jassert (p != nullptr);
        return p;
    }

   #if JUCE_USE_SSE_INTRINSICS
    /** Denormals flushed to zero for the scope, as juce::ScopedNoDenormals, but the control
        register is written only when the host's thread does not flush them already: each
        write stalls the CPU for longer than a sample of audio takes. */
    class DenormalsOff
    {
    public:
        // The register is read when saved is initialised, before this body runs. Both bits must be
        // set already for the write to be skipped: a thread at the usual 0x1F80 gets 0x9FC0, and
        // one with a single bit set is written too.
        DenormalsOff() noexcept
        {
            if ((saved & mask) != mask)
                _mm_setcsr (saved | mask);
        }
        // Repeats the constructor's test on the same constant value, so the register is restored
        // exactly when it was changed.
        ~DenormalsOff()
        {
            if ((saved & mask) != mask)
                _mm_setcsr (saved);
        }

    private:
        static constexpr unsigned int mask = 0x8040; // flush to zero, denormals are zero
        const unsigned int saved = _mm_getcsr();
        JUCE_DECLARE_NON_COPYABLE (DenormalsOff)
    };
   #else
    using DenormalsOff = juce::ScopedNoDenormals;
   #endif

    /** A choice parameter's value as its choice: rounded, limited to the list, the first for NaN. */
    template <typename Choice>
    Choice choiceOf (const std::atomic<float>* p) noexcept
    {
        // The finite test comes first because rounding a NaN to an integer has no defined result.
        // A stored 1.6 becomes choice 2; an infinity gives the first choice, as NaN does.
        const float v = p->load (std::memory_order_relaxed);
        return choiceAt<Choice> (std::isfinite (v) ? juce::roundToInt (v) : 0);
    }
} // namespace

// The sidechain is input bus 1 and is off by default. processBlock and isBusesLayoutSupported look
// it up by that index, so the order of the buses matters.
EqProcessor::EqProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)),
      parameters (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    // The pointers are looked up by name once, here, so that the audio thread only loads atomics
    // later.
    for (int band = 0; band < numBands; ++band)
        bindBandParameters (bandValues[band], parameters, band);

    bypass = raw (parameters, "bypass");
    inputGain = raw (parameters, "inputGain");
    outputGain = raw (parameters, "outputGain");
    autoGain = raw (parameters, "autoGain");
    invert = raw (parameters, "invert");
    gainScale = raw (parameters, "gainScale");
    analog = raw (parameters, "analog");
    gainQ = raw (parameters, "gainQ");
    mode = raw (parameters, "mode");
    lpres = raw (parameters, "lpres");
    character = raw (parameters, "character");

    // The parameter the host is given as its bypass is the same one pushParametersToEngine reads,
    // so a host bypass goes through the engine and not around it.
    bypassParameter = parameters.getParameter ("bypass");

    for (auto* p : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            parameters.addParameterListener (withId->paramID, &changeCounter);
    // With 24 bands this is 2 + 24 * 4 = 98 parameters; these have two listeners, the change
    // counter and this one.
    for (const auto& id : latencyParameterIds())
        parameters.addParameterListener (id, &latencyListener);

    matchInputTap.enabled.store (false);
    matchSidechainTap.enabled.store (false);
    resonanceTap.enabled.store (false);

    if (wrapperType == juce::AudioProcessor::wrapperType_Standalone)
    {
        // While startupEnded is false, an incoming state counts as the application's last session,
        // and setStateInformation takes only its window and view from it. The asynchronous update
        // ends that phase once the message loop runs. In a plug-in isStandalone stays false and
        // neither flag has an effect.
        isStandalone = true;
        startupEnded = false;
        startupEnd.callback = [this] { startupEnded = true; };
        startupEnd.triggerAsyncUpdate();
    }

    ui::writeDefaults (uiState);

    // Registration comes last: from here on other instances may ask for bands and track details,
    // which needs the parameter pointers bound above.
    instanceId = registry->registerInstance (*this);
}

EqProcessor::~EqProcessor()
{
    // First of all, so that no latency report runs while the rest is taken apart.
    latencyTrigger.disconnect();
    // Jobs still waiting in the message queue hold their own reference to this flag, so they can
    // read it after the processor is gone and then do nothing.
    alive->store (false);
    registry->unregisterInstance (instanceId);

    // The listeners are members declared after the parameter tree, so they are destroyed before
    // it; left registered, the tree would keep pointers to dead objects.
    for (auto* p : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            parameters.removeParameterListener (withId->paramID, &changeCounter);
    for (const auto& id : latencyParameterIds())
        parameters.removeParameterListener (id, &latencyListener);
    // Done after the listeners are removed, so no parameter change can start another update behind
    // it.
    cancelPendingUpdate();
}

const juce::String EqProcessor::getName() const
{
    return identity::productName;
}

//==============================================================================
void EqProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // Stored ahead of reportLatency below, which computes the latency from this value.
    sampleRate.store (newSampleRate);
    maxBlockSize.store (juce::jmax (1, maximumExpectedSamplesPerBlock));

    // Read before the parameters, so a change while they are read is handed over again.
    settingsSeen = settingsChanges.load (std::memory_order_acquire);
    pushParametersToEngine();
    // Samples gathered before this call are dropped, so the taps never get a batch that mixes two
    // sample rates.
    tapBatchData.count = 0;
    auto* outputBus = getBusCount (false) > 0 ? getBus (false, 0) : nullptr;
    const int outputChannels = outputBus != nullptr ? outputBus->getNumberOfChannels() : 0;
    // The engine is prepared for one or two channels: a missing or empty output bus counts as one,
    // a wider bus as two.
    engine.prepare (newSampleRate, outputChannels > 0 ? juce::jmin (outputChannels, 2) : 1);

    loudnessMeter.prepare (newSampleRate);

    // The host hears of the latency at the new rate before prepareToPlay returns, unless the
    // message thread is reporting just then: that report then ends with the new rate's.
    reportLatency();
}

void EqProcessor::releaseResources()
{
    engine.reset();
}

void EqProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const DenormalsOff noDenormals;
    // Set for each block, since a host may switch between playback and offline rendering.
    engine.setNonRealtime (isNonRealtime());

    const int numSamples = buffer.getNumSamples();
    auto* outputBus = getBus (false, 0);
    const int outputChannels = outputBus != nullptr ? outputBus->getNumberOfChannels() : 0;
    // The smallest of the three limits wins, so no channel is touched that the buffer lacks. An
    // empty block leaves below without moving audioBlocks or the tap batch.
    const int ch = juce::jmin (buffer.getNumChannels(), outputChannels, 2);

    if (ch <= 0 || numSamples <= 0)
        return;

    audioBlocks.fetch_add (1, std::memory_order_relaxed);

    float* mainChannels[2] = { buffer.getWritePointer (0), ch > 1 ? buffer.getWritePointer (1) : nullptr };
    // Runs before the input taps and the engine, so both work on whatever the override put in the
    // buffer.
    replaceInput (mainChannels, ch, numSamples);

    auto* sidechainBus = getBusCount (true) > 1 ? getBus (true, 1) : nullptr;
    const int mainInputChannels = getMainBusNumInputChannels();
    const int scBusChannels = sidechainBus != nullptr && sidechainBus->isEnabled() ? sidechainBus->getNumberOfChannels() : 0;
    // Sidechain channels follow the main inputs in the buffer: with stereo for both, they are
    // channels 2 and 3 and the buffer needs at least 4. With fewer, the block is processed as if
    // no sidechain were connected.
    const bool usableSidechain = scBusChannels > 0 && buffer.getNumChannels() >= mainInputChannels + scBusChannels;
    const int scCh = usableSidechain ? juce::jmin (scBusChannels, 2) : 0;
    sidechainActive.store (scCh > 0, std::memory_order_relaxed);

    float* scChannels[2] = { nullptr, nullptr };
    // The main input and output have the same channel count, so the engine's in-place output does
    // not overwrite these channels.
    for (int c = 0; c < scCh; ++c)
        scChannels[c] = buffer.getWritePointer (mainInputChannels + c);

    // The count is read before the parameters: a change that lands while they are read is
    // counted after its value was stored, so the next block reads it again.
    if (const auto changes = settingsChanges.load (std::memory_order_acquire); changes != settingsSeen)
    {
        settingsSeen = changes;
        pushParametersToEngine();
    }

    // Blocks shorter than a tap batch reach the taps together; what was gathered goes first.
    auto& batch = tapBatchData;
    const bool batched = numSamples < tapBatch;
    // The samples must reach the taps in order and fit the batch. With 20 gathered, a block of 16
    // would make 36, over 32, so the 20 go out first; with 31 gathered, a single sample makes 32,
    // which fits and is flushed at the end of the block. A long block flushes first because it
    // bypasses the batch.
    if (batch.count > 0
        && (! batched || batch.channels != ch || batch.sidechainChannels != scCh || batch.count + numSamples > tapBatch))
        flushTaps();

    // This is a read-only view of the host's buffer, not a copy. It shows the input until
    // engine.process, then the equalised signal, then whatever replaceOutput leaves, so moving any
    // tap call changes which signal it receives.
    const float* const mainRead[2] = { mainChannels[0], mainChannels[1] };

    if (batched)
    {
        batch.channels = ch;
        batch.sidechainChannels = scCh;
        // The input has to be copied now, because the engine overwrites it in place.
        gatherTaps (mainRead, batch.input, ch, numSamples);
        gatherTaps (scChannels, batch.sidechain, scCh, numSamples);
    }
    else
    {
        feedInputTaps (mainRead, scChannels, ch, scCh, numSamples);
    }

    engine.process (mainChannels, ch, numSamples, scCh > 0 ? scChannels : nullptr, scCh);

    if (batched)
        gatherTaps (mainRead, batch.engineOut, ch, numSamples);
    else
        registryTap.push (mainRead, ch, numSamples);

    replaceOutput (mainChannels, ch, numSamples);

    if (! batched)
    {
        feedOutputTaps (mainRead, ch, numSamples);
        return;
    }

    gatherTaps (mainRead, batch.output, ch, numSamples);
    // The count moves only after all four signals are gathered: gatherTaps writes at the current
    // count, so raising it earlier would shift the later ones against the input.
    batch.count += numSamples;
    if (batch.count >= tapBatch)
        flushTaps();
}

void EqProcessor::gatherTaps (const float* const* channelData, float (&into)[2][tapBatch], int channels,
                                       int numSamples) noexcept
{
    // Does no range check of its own: count plus numSamples must be at most tapBatch, which the
    // flush before gathering in processBlock ensures.
    for (int c = 0; c < channels; ++c)
    {
        float* to = into[c] + tapBatchData.count;
        if (numSamples == 1)
            *to = channelData[c][0]; // no library call for the single sample
        else
            std::copy_n (channelData[c], numSamples, to);
    }
}

void EqProcessor::flushTaps() noexcept
{
    auto& batch = tapBatchData;
    const int n = batch.count, ch = batch.channels, scCh = batch.sidechainChannels;
    // Cleared before the early return and the feeding, so the next gather starts at the front. The
    // samples stay in the arrays and are read through the pointers below.
    batch.count = 0;
    if (n <= 0)
        return;

    const float* input[2] = { batch.input[0], batch.input[1] };
    const float* sidechain[2] = { batch.sidechain[0], batch.sidechain[1] };
    const float* engineOut[2] = { batch.engineOut[0], batch.engineOut[1] };
    const float* output[2] = { batch.output[0], batch.output[1] };

    feedInputTaps (input, sidechain, ch, scCh, n);
    registryTap.push (engineOut, ch, n);
    feedOutputTaps (output, ch, n);
}

void EqProcessor::feedInputTaps (const float* const* input, const float* const* sidechain, int ch, int scCh,
                                          int n) noexcept
{
    inputMeter.push (input, ch, n);
    preTap.push (input, ch, n);
    matchInputTap.push (input, ch, n);
    resonanceTap.push (input, ch, n);

    // Without a sidechain these two taps get nothing, not silence, so their streams stand still
    // while the input's goes on.
    if (scCh > 0)
    {
        sidechainTap.push (sidechain, scCh, n);
        matchSidechainTap.push (sidechain, scCh, n);
    }
}

void EqProcessor::feedOutputTaps (const float* const* output, int ch, int n) noexcept
{
    postTap.push (output, ch, n);
    outputMeter.push (output, ch, n);
    loudnessMeter.process (output, ch, n);
}

//==============================================================================
void EqProcessor::pushParametersToEngine() noexcept
{
    BandSettings bands[numBands];
    getEffectiveBands (bands);

    for (int band = 0; band < numBands; ++band)
        engine.setBand (band, bands[band]);

    // A NaN fails the comparison and reads as off; a gain that is not finite reads as 0 dB below.
    // Neither can reach the engine from here.
    const auto flagOf = [] (const std::atomic<float>* p) { return p->load (std::memory_order_relaxed) >= 0.5f; };
    const auto gainOf = [] (const std::atomic<float>* p)
    {
        const float v = p->load (std::memory_order_relaxed);
        return std::isfinite (v) ? v : 0.0f;
    };

    EngineGlobals g;
    g.inputGainDb = gainOf (inputGain);
    g.outputGainDb = gainOf (outputGain);
    g.bypass = flagOf (bypass);
    g.autoGain = flagOf (autoGain);
    g.invert = flagOf (invert);
    // Level match is not a parameter, so no listener counts its changes; whoever sets it must call
    // noteSettingsChanged afterwards.
    g.levelMatch = levelMatchEnabled.load (std::memory_order_relaxed);
    g.mode = choiceOf<ProcessingMode> (mode);
    g.lpres = choiceOf<LinearResolution> (lpres);
    g.character = choiceOf<Character> (character);
    engine.setGlobals (g);
}

bool EqProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    // processBlock works in place and finds the sidechain behind the main inputs, and both rely on
    // equal main input and output. The sidechain may differ: a mono track with a stereo sidechain
    // is accepted.
    if (layouts.getMainInputChannelSet() != out)
        return false;

    if (layouts.inputBuses.size() < 2)
        return true;

    const auto sc = layouts.getChannelSet (true, 1);
    return sc.isDisabled() || sc == juce::AudioChannelSet::mono() || sc == juce::AudioChannelSet::stereo();
}

BandSettings EqProcessor::getBand (int band) const noexcept
{
    // An index outside the range is limited, not refused: -1 reads the first band and 24 the last.
    return readBand (bandValues[juce::jlimit (0, numBands - 1, band)]);
}

BandSettings EqProcessor::getEffectiveBand (int band) const noexcept
{
    auto b = readBand (bandValues[juce::jlimit (0, numBands - 1, band)]);
    b.analog = analog->load (std::memory_order_relaxed) >= 0.5f;

    if (isGainType (b.type))
    {
        // The scale is a percentage: a gain of 12 dB at 50 becomes 6 dB. A scale that is not
        // finite counts as 100 and leaves the gain as it is.
        const float scale = gainScale->load (std::memory_order_relaxed);
        b.gain = ((std::isfinite (scale) ? scale : 100.0f) * 0.01f) * b.gain;
    }

    // Must follow the scaling, since Q grows with the gain in effect. At 6 dB a Q of 1 becomes
    // 2^(6/24), about 1.19; the unscaled 12 dB would give 1.41. Cuts widen the number as boosts
    // do, because the sign is dropped.
    if (b.type == bell && gainQ->load (std::memory_order_relaxed) >= 0.5f)
        b.q = juce::jlimit (0.025f, 40.0f, b.q * std::pow (2.0f, std::abs (b.gain) / 24.0f));

    return b;
}

void EqProcessor::getEffectiveBands (BandSettings (&bands)[numBands]) const noexcept
{
    for (int band = 0; band < numBands; ++band)
        bands[band] = getEffectiveBand (band);
}

bool EqProcessor::hasSpectralDynamicBand() const noexcept
{
    for (const auto& values : bandValues)
    {
        // Reads the band's own settings, so the global gain scale has no influence on the answer
        // and does not need to be among the latency parameters.
        const auto b = readBand (values);
        if (b.used && isSpectralDynamicBand (b))
            return true;
    }
    return false;
}

int EqProcessor::computeLatency() const noexcept
{
    // A parameter that comes to matter here must also be added to latencyParameterIds, or its
    // changes will not trigger a report.
    return latencySamplesFor (choiceOf<ProcessingMode> (mode), choiceOf<LinearResolution> (lpres), hasSpectralDynamicBand(),
                              sampleRate.load());
}

const juce::StringArray& EqProcessor::latencyParameterIds()
{
    static const juce::StringArray ids = []
    {
        juce::StringArray list { "mode", "lpres" };
        for (int band = 0; band < numBands; ++band)
            for (const char* suffix : { "used", "type", "dyn", "spec" })
                list.add (bandParameterId (band, suffix));
        return list;
    }();
    return ids;
}

void EqProcessor::reportLatency()
{
    // The request is marked before the flag is tried. A caller that finds the flag taken returns
    // at once, and the thread holding it sees the mark, either in the inner loop or in the last
    // check after letting go. Trying the flag first could lose the request between those two
    // steps.
    latencyReportDue.store (true);

    while (! latencyReporting.exchange (true))
    {
        while (latencyReportDue.exchange (false))
        {
            const int latency = computeLatency();

            // Only the thread holding the flag gets here, so this read does not race with the
            // other writer; an unchanged value does not disturb the host.
            if (latency != getLatencySamples())
                setLatencySamples (latency);
        }

        latencyReporting.store (false);

        // A report marked due after the last look and before the flag was let go.
        if (! latencyReportDue.load())
            return;
    }
}

void EqProcessor::handleAsyncUpdate()
{
    reportLatency();
}

void EqProcessor::setLevelMatch (bool on)
{
    // The flag is stored before the change is counted. The other way round, the audio thread could
    // take note of the count and still read the old flag, and nothing would make it look again.
    levelMatchEnabled.store (on);
    noteSettingsChanged();
    ui::write (uiState, ui::levelMatch, on);
}

//==============================================================================
void EqProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    writeState (destData, nullptr);
}

void EqProcessor::writeState (juce::MemoryBlock& destData, const HostReading& hostReading)
{
    juce::XmlElement root ("VORANTState");
    root.setAttribute ("version", "1");

    // The tree keeps the identity of the last save, which a restore without one falls back to.
    const auto identity = hostCopies.identity();
    // On a host thread this is only posted and may run after the chunk is finished, so the
    // identity is also passed straight to uiStateXml below.
    runOnMessageThread ([this, identity]
    {
        ui::write (uiState, ui::presetName, identity.name);
        ui::write (uiState, ui::presetId, identity.id);
        ui::write (uiState, ui::presetClean, identity.clean);
    });

    if (auto p = parameters.copyState().createXml())
    {
        sanitiseParameterValues (*p, parameters);

        for (auto* param : p->getChildIterator())
        {
            if (! param->hasAttribute ("value"))
                continue;

            // Starts from the tree's own value and takes the host's reading only when there is one
            // and it is finite. getStateInformation passes no reading function.
            auto v = param->getDoubleAttribute ("value");
            if (hostReading != nullptr)
                if (const auto read = hostReading (param->getStringAttribute ("id")); read && std::isfinite (*read))
                    v = *read;
            if (v != 0.0 && std::isfinite (v))
                param->setAttribute ("value", stateValue (v));
        }

        p->setAttribute ("slopeTable", "2");
        // The root element takes ownership of the released child.
        root.addChildElement (p.release());
    }

    if (auto ui = uiStateXml (hostCopies.ui(), identity))
        root.addChildElement (ui.release());

    copyXmlToBinary (root, destData);
}

void EqProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The exchange lets one call at most take this path, and only before the start-up phase has
    // ended; a state loaded later is restored in full.
    if (isStandalone && ! startupEnded.exchange (true))
    {
        // The standalone application starts from defaults; only the window (its size, scale and
        // card layout) and the view the user chose survive: the preset sidebar shown or hidden
        // and its tab, and the graph toolbar's range, analyser source and piano strip.
        resetToDefault();

        juce::NamedValueSet window;
        if (auto xml = readStateChunk (data, sizeInBytes); xml != nullptr && xml->hasTagName ("VORANTState"))
            if (auto* saved = xml->getChildByName (ui::treeType.toString()))
                for (const auto* id : { &ui::editorWidth.id, &ui::editorHeight.id, &ui::uiScale.id, &ui::modules.id,
                                        &ui::sidebar.id, &ui::presetTab.id, &ui::displayRange.id, &ui::analyzerMode.id,
                                        &ui::piano.id })
                    if (saved->hasAttribute (id->toString()))
                        window.set (*id, saved->getStringAttribute (id->toString()));

        // Handed over after resetToDefault has handed over its own job, so the saved window and
        // view are written on top of whatever loading the starting preset did. The values were
        // read out first because the host's data is only good during this call.
        runOnMessageThread ([this, window]
        {
            for (const auto& property : window)
                uiState.setProperty (property.name, property.value, nullptr);
        });
        return;
    }

    // Read and checked whole before anything is applied: a chunk that fails leaves all as it was.
    auto xml = readStateChunk (data, sizeInBytes);
    if (xml == nullptr)
        return;

    // Two shapes are accepted: a VORANTState root with the parameters and the UI tree as children,
    // or the bare parameter tree as the root, which brings no UI properties.
    const juce::XmlElement* params = nullptr;
    juce::ValueTree savedUi;

    if (xml->hasTagName ("VORANTState"))
    {
        params = xml->getChildByName (parameters.state.getType());

        if (auto* saved = xml->getChildByName (ui::treeType.toString()))
            savedUi = juce::ValueTree::fromXml (*saved);
    }
    else if (xml->hasTagName (parameters.state.getType().toString()))
    {
        params = xml.get();
    }

    if (params != nullptr)
    {
        // Migration and checking edit the element in place, so they work on a copy; the check
        // comes second and sees the migrated values.
        juce::XmlElement copy (*params);
        migrateParameterState (copy);
        sanitiseParameterValues (copy, parameters);
        parameters.replaceState (juce::ValueTree::fromXml (copy));

        for (auto* p : getParameters())
            if (auto* b = dynamic_cast<juce::AudioParameterBool*> (p))
                b->setValueNotifyingHost (p->getValue() >= 0.5f ? 1.0f : 0.0f);

    }

    // The "UI" tree as it is about to become: the message thread's copy with the chunk's
    // properties over it. Published now, so a save on this thread right after sees it.
    const auto copyInto = [] (const juce::ValueTree& from, juce::ValueTree& to)
    {
        for (int i = 0; i < from.getNumProperties(); ++i)
            to.setProperty (from.getPropertyName (i), from.getProperty (from.getPropertyName (i)), nullptr);
    };
    // Properties the chunk lacks keep their present value. createCopy is needed because a
    // ValueTree is a shared reference, and writing through it would change the published copy
    // itself.
    auto restoredUi = hostCopies.ui().createCopy();
    copyInto (savedUi, restoredUi);
    hostCopies.publishUi (restoredUi);

    const PresetIdentity identity { ui::read (restoredUi, ui::presetId), ui::read (restoredUi, ui::presetName),
                                    ui::read (restoredUi, ui::presetClean) };
    hostCopies.publishIdentity (identity);

    levelMatchEnabled.store (ui::read (restoredUi, ui::levelMatch));
    noteSettingsChanged();

    engine.setSoloLevelDb ((float) ui::read (restoredUi, ui::soloLevel));

    runOnMessageThread ([this, savedUi, identity, copyInto]
    {
        // Only the chunk's own properties are written, not the merged tree, so a UI edit made
        // while this job was waiting survives unless the chunk names that property.
        copyInto (savedUi, uiState);
        restorePresetIdentity (identity);
        stateManager.clearAll();
    });
}

void EqProcessor::resetToDefault()
{
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());

    // Cleared here as well as in the job below, so the audio thread need not wait for the message
    // thread; the job's call also updates the UI property.
    levelMatchEnabled.store (false);
    noteSettingsChanged();
    engine.setSoloLevelDb (0.0f);

    runOnMessageThread ([this]
    {
        setLevelMatch (false);
        ui::write (uiState, ui::soloLevel, ui::soloLevel.fallback);
        reloadStartingPreset();
        // Comes after the preset is loaded, so no undo step recorded by the load remains.
        stateManager.clearAll();
    });
}

void EqProcessor::runOnMessageThread (std::function<void()> job)
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();

    // Without a message manager there is no queue to post to, so the job runs here. It also runs
    // here when this thread is the message thread or holds its lock, and the caller then finds the
    // work done on return.
    if (messages == nullptr || messages->currentThreadHasLockedMessageManager())
    {
        job();
        return;
    }

    // The job uses the processor through a plain pointer, so the flag, captured as a shared copy,
    // is tested before it runs.
    juce::MessageManager::callAsync ([isAlive = alive, job = std::move (job)]
    {
        if (isAlive->load())
            job();
    });
}

//==============================================================================
void EqProcessor::updateTrackProperties (const TrackProperties& properties)
{
    // The host may call this on a thread other than the one that reads the track details, and a
    // String cannot be swapped atomically; the lock also keeps name and colour from being written
    // during a read.
    const juce::SpinLock::ScopedLockType lock (trackLock);
    // JUCE reports an unknown name as empty and an unknown colour as transparent black.
    trackName = properties.name;
    trackColour = properties.colour;
}

juce::String EqProcessor::getTrackName() const
{
    const juce::SpinLock::ScopedLockType lock (trackLock);
    // The returned String is made while the lock is held, so a later rename does not affect the
    // caller's copy.
    return trackName;
}

std::uint32_t EqProcessor::getTrackColour() const
{
    const juce::SpinLock::ScopedLockType lock (trackLock);
    // An unknown colour comes out as 0, because transparent black has all four components at zero.
    return trackColour.getARGB();
}

void EqProcessor::getBandSnapshots (BandSettings (&bands)[numBands]) const
{
    getEffectiveBands (bands);
}
} // namespace vorant
