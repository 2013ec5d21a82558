// The exported entry of VORANT.clap: one plug-in, the VORANT processor.

#include "ClapClient.h"
#include "plugin/VorantAudioProcessor.h"
#include "processor/HostState.h"
#include "VorantIdentity.h"

#include <cstring>


namespace
{

const char* const features[] { "audio-effect", "equalizer", "stereo", nullptr };

const clap_plugin_descriptor descriptor {
    { clapVersionMajor, clapVersionMinor, clapVersionRevision },
    vorant::identity::clapId,
    vorant::identity::productName,
    vorant::identity::companyName,
    "",
    "",
    "",
    vorant::identity::versionString,
    vorant::identity::description,
    features
};

juce::AudioProcessor* createProcessor()
{
    return createPluginFilter();
}

// A chunk the processor would take nothing from (not a state block, cut short, damaged, or
// without parameters and "UI" tree) is refused before anything is applied.
bool loadState (juce::AudioProcessor& processor, const void* data, int sizeInBytes)
{
    if (! vorant::stateChunkApplies (data, sizeInBytes))
        return false;

    processor.setStateInformation (data, sizeInBytes);
    return true;
}

// Each value as the host reads it, kept so that the host finds it the same after a load.
void saveState (juce::AudioProcessor& processor, juce::MemoryBlock& destData, const vorant::clap::HostReading& reading)
{
    static_cast<VorantAudioProcessor&> (processor).writeState (destData, reading);
}

// The latency the settings imply as soon as they change: the processor itself reports it from
// its message thread only. createPluginFilter makes a VorantAudioProcessor.
int latencyFor (const juce::AudioProcessor& processor)
{
    return static_cast<const VorantAudioProcessor&> (processor).computeLatency();
}

// Every edit the user makes through the editor records an undo step first, or is an undo, a
// redo or an A/B switch: the undo history hears of all of them.
void watchEdits (juce::AudioProcessor& processor, std::function<void()> onEdit)
{
    static_cast<VorantAudioProcessor&> (processor).stateManager.onEdit = std::move (onEdit);
}

const vorant::clap::ProcessorHooks hooks { createProcessor, loadState, saveState, latencyFor, watchEdits };

const clap_plugin_factory factory {
    [] (const clap_plugin_factory*) -> uint32_t { return 1; },
    [] (const clap_plugin_factory*, uint32_t index) -> const clap_plugin_descriptor*
    { return index == 0 ? &descriptor : nullptr; },
    [] (const clap_plugin_factory*, const clap_host* host, const char* pluginId) -> const clap_plugin*
    {
        if (pluginId == nullptr || std::strcmp (pluginId, descriptor.id) != 0)
            return nullptr;

        return vorant::clap::createClapPlugin (host, &descriptor, hooks);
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
    [] (const char* factoryId) -> const void*
    { return factoryId != nullptr && std::strcmp (factoryId, clapPluginFactoryId) == 0 ? &factory : nullptr; }
};
}
