#pragma once

#include "ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace vorant::clap
{

class Instance;

/** The audio-ports and audio-ports-config extensions: the layouts the processor supports,
    offered as configurations (the main bus stereo, then mono, each with every auxiliary input
    bus enabled as wide as the main bus when the processor allows it, else at its default width,
    else disabled), and the ports of the one selected. Main thread. */
class AudioPorts
{
public:
    explicit AudioPorts (Instance& instance) noexcept : owner (instance) {}

    /** Finds the configurations and gives the processor the first. */
    void init();

    uint32_t count (bool isInput) const;
    bool info (uint32_t index, bool isInput, clap_audio_port_info& info) const;
    uint32_t configCount() const noexcept { return (uint32_t) configs.size(); }
    bool configInfo (uint32_t index, clap_audio_ports_config& config) const;

    /** Refused while the plug-in is active. */
    bool select (clap_id configId);

    static const clap_plugin_audio_ports portsExtension;
    static const clap_plugin_audio_ports_config configsExtension;

private:
    struct Config
    {
        clap_id id;
        const char* name;
        juce::AudioProcessor::BusesLayout layout;
    };

    Instance& owner;
    std::vector<Config> configs;
    size_t current = 0;
};

} // namespace vorant::clap
