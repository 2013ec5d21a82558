// A tiny plug-in built from the same CLAP client as VORANT.clap, for what the real processor
// cannot show from a host: edits the plug-in makes itself. Setting "poke" makes the processor
// edit "gain" as a complete gesture on the message thread; setting "restore" makes it put
// "gain" back to +6 dB there as an undo does, without a gesture, and tell its edit hook; while
// "follow" is on, every block writes the block's peak into "peak" from the audio thread. It
// adds 64 samples of latency once "poke" has been set, reported from the message thread;
// "lat" sets a latency of 32 samples while on (none while off), reported there and then on
// whichever thread set it, the audio thread included. Its tail is half a second for each time
// it was prepared since it was last released, so a host sees a processor prepared twice over.

#include "ClapClient.h"
#include "VorantIdentity.h"

#include <atomic>
#include <cstring>
#include <functional>

namespace
{

class AdapterTestProcessor final : public juce::AudioProcessor,
                                   private juce::AudioProcessorValueTreeState::Listener,
                                   private juce::AsyncUpdater
{
public:
    AdapterTestProcessor()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          tree (*this, nullptr, "PARAMETERS", layout())
    {
        tree.addParameterListener ("poke", this);
        tree.addParameterListener ("restore", this);
        tree.addParameterListener ("lat", this);
        gain = tree.getParameter ("gain");
        peak = tree.getParameter ("peak");
        follow = tree.getRawParameterValue ("follow");
    }

    ~AdapterTestProcessor() override
    {
        cancelPendingUpdate();
        tree.removeParameterListener ("lat", this);
        tree.removeParameterListener ("restore", this);
        tree.removeParameterListener ("poke", this);
    }

    // The client's edit hook, called on the message thread.
    std::function<void()> onEdit;

    const juce::String getName() const override { return "Adapter test"; }
    void prepareToPlay (double, int) override { ++preparedUnreleased; }
    void releaseResources() override { preparedUnreleased = 0; }
    bool isBusesLayoutSupported (const BusesLayout& l) const override
    {
        return l.getMainOutputChannelSet() == l.getMainInputChannelSet() && ! l.getMainOutputChannelSet().isDisabled()
               && l.getMainOutputChannelSet().size() <= 2;
    }

    using juce::AudioProcessor::processBlock;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        const float g = juce::Decibels::decibelsToGain (tree.getRawParameterValue ("gain")->load());
        buffer.applyGain (g);

        if (follow->load() >= 0.5f)
            peak->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, buffer.getMagnitude (0, buffer.getNumSamples())));
    }

    double getTailLengthSeconds() const override { return 0.5 * preparedUnreleased; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& data) override
    {
        if (auto xml = tree.copyState().createXml())
            copyXmlToBinary (*xml, data);
    }

    void setStateInformation (const void* data, int size) override
    {
        if (auto xml = getXmlFromBinary (data, size))
            tree.replaceState (juce::ValueTree::fromXml (*xml));
    }

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain",
                                                            juce::NormalisableRange<float> (-24.0f, 24.0f), 0.0f));
        l.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "poke", 1 }, "Poke", false));
        l.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "restore", 1 }, "Restore", false));
        l.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "follow", 1 }, "Follow", false));
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "peak", 1 }, "Peak",
                                                            juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));
        l.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "lat", 1 }, "Latency", false));
        return l;
    }

    void parameterChanged (const juce::String& id, float value) override
    {
        if (id == "lat")
        {
            setLatencySamples (value >= 0.5f ? 32 : 0);
            return;
        }

        if (value < 0.5f)
            return;

        (id == "poke" ? pokeDue : restoreDue) = true;
        triggerAsyncUpdate();
    }

    void handleAsyncUpdate() override
    {
        if (pokeDue.exchange (false))
        {
            gain->beginChangeGesture();
            gain->setValueNotifyingHost (gain->convertTo0to1 (-12.0f));
            gain->endChangeGesture();
            setLatencySamples (64);
        }

        if (restoreDue.exchange (false))
        {
            gain->setValueNotifyingHost (gain->convertTo0to1 (6.0f));

            if (onEdit)
                onEdit();
        }
    }

    juce::AudioProcessorValueTreeState tree;
    juce::RangedAudioParameter* gain = nullptr;
    juce::RangedAudioParameter* peak = nullptr;
    std::atomic<float>* follow = nullptr;
    std::atomic<bool> pokeDue { false }, restoreDue { false };
    int preparedUnreleased = 0;
};

const char* const features[] { "audio-effect", nullptr };

const clap_plugin_descriptor descriptor {
    { clapVersionMajor, clapVersionMinor, clapVersionRevision },
    VORANT_CLAP_TEST_PLUGIN_ID, "Adapter test", vorant::identity::companyName, "", "", "", "1.0.0", "", features
};

juce::AudioProcessor* createProcessor() { return new AdapterTestProcessor(); }

void watchEdits (juce::AudioProcessor& processor, std::function<void()> onEdit)
{
    static_cast<AdapterTestProcessor&> (processor).onEdit = std::move (onEdit);
}

// No latency probe: the client sees the latency change when the processor reports it.
const vorant::clap::ProcessorHooks hooks { createProcessor, nullptr, nullptr, nullptr, watchEdits };

const clap_plugin_factory factory {
    [] (const clap_plugin_factory*) -> uint32_t { return 1; },
    [] (const clap_plugin_factory*, uint32_t index) -> const clap_plugin_descriptor*
    { return index == 0 ? &descriptor : nullptr; },
    [] (const clap_plugin_factory*, const clap_host* host, const char* id) -> const clap_plugin*
    {
        return id != nullptr && std::strcmp (id, descriptor.id) == 0
                   ? vorant::clap::createClapPlugin (host, &descriptor, hooks) : nullptr;
    }
};

} // namespace

extern "C"
{
__attribute__ ((visibility ("default"))) extern const clap_plugin_entry clap_entry;

const clap_plugin_entry clap_entry {
    { clapVersionMajor, clapVersionMinor, clapVersionRevision },
    [] (const char*) { return true; },
    [] () {},
    [] (const char* id) -> const void* { return id != nullptr && std::strcmp (id, clapPluginFactoryId) == 0 ? &factory : nullptr; }
};
}
