/*
 * Probes the processor for the bus layouts it accepts, keeps them as a list and answers the host's
 * port queries from the entry at `current`. init() builds the list and has to run first: while it
 * is empty, no ports are reported and every lookup fails. After that only select() moves
 * `current`, once the processor has taken the layout, so what the host reads and what the
 * processor runs stay in step. The function tables at the end find the instance from the plug-in
 * pointer and forward to it inside a HostCall.
 */
#include "ClapAudioPorts.h"
#include "ClapInstance.h"
#include "ClapThreadMark.h"
#include "ClapSupport.h"

#include <cstring>

namespace vorant::clap
{

namespace
{
// Null for a set that is neither mono nor stereo; the host then has the channel count alone to go
// by.
const char* portTypeOf (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() ? clapPortMono : set == juce::AudioChannelSet::stereo() ? clapPortStereo : nullptr;
}

// Disabled buses are not ports, so this can be lower than the number of buses, and info() skips
// the same ones.
uint32_t enabledBuses (const juce::Array<juce::AudioChannelSet>& buses)
{
    uint32_t n = 0;

    for (auto& set : buses)
        n += set.isDisabled() ? 0u : 1u;

    return n;
}
} // namespace

void AudioPorts::init()
{
    auto& processor = owner.processor();
    configs.clear();

    struct Candidate { clap_id id; const char* name; juce::AudioChannelSet main; };
    const Candidate candidates[] { { 0, "Stereo", juce::AudioChannelSet::stereo() },
                                   { 1, "Mono", juce::AudioChannelSet::mono() } };

    const int numIns = processor.getBusCount (true);
    const int numOuts = processor.getBusCount (false);

    for (auto& c : candidates)
    {
        // Every bus after the first starts disabled, so the first check asks about the main bus
        // alone.
        juce::AudioProcessor::BusesLayout layout;

        for (int b = 0; b < numIns; ++b)
            layout.inputBuses.add (b == 0 ? c.main : juce::AudioChannelSet::disabled());

        for (int b = 0; b < numOuts; ++b)
            layout.outputBuses.add (b == 0 ? c.main : juce::AudioChannelSet::disabled());

        if (! processor.checkBusesLayoutSupported (layout))
            continue;

        // Each auxiliary input is tried on top of those already accepted. With a stereo main bus
        // and an auxiliary bus that defaults to mono, stereo is tried first, then mono; if both
        // are refused, the bus stays disabled.
        for (int b = 1; b < numIns; ++b)
        {
            for (auto set : { c.main, processor.getBus (true, b)->getDefaultLayout() })
            {
                auto trial = layout;
                trial.inputBuses.getReference (b) = set;

                if (! set.isDisabled() && processor.checkBusesLayoutSupported (trial))
                {
                    layout = trial;
                    break;
                }
            }
        }

        // The name is kept as a pointer, which holds because it points at a string literal and not
        // into `candidates`.
        configs.push_back ({ c.id, c.name, layout });
    }

    // An index into `configs`, not an id: where stereo is refused, entry 0 is the mono one with id
    // 1.
    current = 0;

    if (! configs.empty())
        processor.setBusesLayout (configs.front().layout);
}

uint32_t AudioPorts::count (bool isInput) const
{
    if (configs.empty())
        return 0;

    const auto& layout = configs[current].layout;
    return enabledBuses (isInput ? layout.inputBuses : layout.outputBuses);
}

bool AudioPorts::info (uint32_t index, bool isInput, clap_audio_port_info& info) const
{
    if (configs.empty())
        return false;

    const auto& buses = isInput ? configs[current].layout.inputBuses : configs[current].layout.outputBuses;
    uint32_t n = 0;

    for (int b = 0; b < buses.size(); ++b)
    {
        // The short circuit keeps `n` counting enabled buses only. With bus 1 disabled and bus 2
        // enabled, index 1 passes over bus 1 without counting it and lands on bus 2.
        if (buses[b].isDisabled() || n++ != index)
            continue;

        std::memset (&info, 0, sizeof (info));
        // The id is the bus number and not the port index, so a bus keeps its id whichever others
        // are disabled.
        info.id = (clap_id) b;
        copyString (info.name, sizeof (info.name), owner.processor().getBus (isInput, b)->getName());
        info.flags = b == 0 ? (uint32_t) clapAudioPortIsMain : 0u;
        info.channel_count = (uint32_t) buses[b].size();
        info.port_type = portTypeOf (buses[b]);
        // The main port pairs with id 0 of the other direction, the main bus there, so the host
        // may pass one buffer for both.
        info.in_place_pair = b == 0 ? 0 : clapInvalidId;
        return true;
    }

    return false;
}

bool AudioPorts::configInfo (uint32_t index, clap_audio_ports_config& config) const
{
    if (index >= configs.size())
        return false;

    const auto& c = configs[index];
    // The zeroes stand as the answer where a main bus is absent or disabled: no main port, no
    // channels and a null type.
    std::memset (&config, 0, sizeof (config));
    config.id = c.id;
    copyString (config.name, sizeof (config.name), c.name);
    config.input_port_count = enabledBuses (c.layout.inputBuses);
    config.output_port_count = enabledBuses (c.layout.outputBuses);

    if (! c.layout.inputBuses.isEmpty() && ! c.layout.inputBuses[0].isDisabled())
    {
        config.has_main_input = true;
        config.main_input_channel_count = (uint32_t) c.layout.inputBuses[0].size();
        config.main_input_port_type = portTypeOf (c.layout.inputBuses[0]);
    }

    if (! c.layout.outputBuses.isEmpty() && ! c.layout.outputBuses[0].isDisabled())
    {
        config.has_main_output = true;
        config.main_output_channel_count = (uint32_t) c.layout.outputBuses[0].size();
        config.main_output_port_type = portTypeOf (c.layout.outputBuses[0]);
    }

    return true;
}

bool AudioPorts::select (clap_id configId)
{
    // Activation sizes the channel buffers from the bus layout, so the layout must not change
    // until the instance is inactive.
    if (owner.isActive())
        return false;

    for (size_t i = 0; i < configs.size(); ++i)
    {
        // The layout is applied only for the matching id. If the processor refuses it, `current`
        // keeps the old entry and the result is false, as for an unknown id.
        if (configs[i].id == configId && owner.processor().setBusesLayout (configs[i].layout))
        {
            current = i;
            return true;
        }
    }

    return false;
}

//==============================================================================
const clap_plugin_audio_ports AudioPorts::portsExtension {
    [] (const clap_plugin* p, bool isInput) { const HostCall call; return Instance::of (p).audioPorts().count (isInput); },
    [] (const clap_plugin* p, uint32_t index, bool isInput, clap_audio_port_info* info)
    {
        const HostCall call;
        return info != nullptr && Instance::of (p).audioPorts().info (index, isInput, *info);
    }
};

const clap_plugin_audio_ports_config AudioPorts::configsExtension {
    [] (const clap_plugin* p) { const HostCall call; return Instance::of (p).audioPorts().configCount(); },
    [] (const clap_plugin* p, uint32_t index, clap_audio_ports_config* config)
    {
        const HostCall call;
        return config != nullptr && Instance::of (p).audioPorts().configInfo (index, *config);
    },
    [] (const clap_plugin* p, clap_id id) { const HostCall call; return Instance::of (p).audioPorts().select (id); }
};

} // namespace vorant::clap
