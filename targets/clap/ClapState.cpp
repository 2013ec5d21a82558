#include "ClapState.h"
#include "ClapInstance.h"
#include "ClapSupport.h"
#include "ClapThreadMark.h"

#include <limits>
#include <vector>

namespace vorant::clap
{

namespace
{
constexpr uint32_t streamChunkBytes = 64 * 1024;
} // namespace

void State::init()
{
    hostState = hostExtension<clap_host_state> (owner.host, clapExtState);
}

bool State::save (const clap_ostream* stream)
{
    if (stream == nullptr)
        return false;

    juce::MemoryBlock data;

    if (const auto saver = owner.hooks.saveState)
        saver (owner.processor(), data, [this] (const juce::String& id) { return owner.parameters().readingFor (id); });
    else
        owner.processor().getStateInformation (data);

    auto* bytes = static_cast<const char*> (data.getData());
    uint64_t written = 0;

    while (written < data.getSize())
    {
        const auto n = stream->write (stream, bytes + written, data.getSize() - written);

        if (n <= 0)
            return false;

        written += (uint64_t) n;
    }

    return true;
}

bool State::load (const clap_istream* stream)
{
    if (stream == nullptr)
        return false;

    juce::MemoryOutputStream data;
    std::vector<char> chunk (streamChunkBytes);

    for (;;)
    {
        const auto n = stream->read (stream, chunk.data(), chunk.size());

        if (n < 0)
            return false;

        if (n == 0)
            break;

        data.write (chunk.data(), (size_t) n);
    }

    // The whole chunk is in hand before anything of it is applied; the processor takes all
    // of it or nothing.
    if (data.getDataSize() == 0 || data.getDataSize() > (size_t) std::numeric_limits<int>::max())
        return false;

    auto& params = owner.parameters();
    const auto before = params.currentValues();
    bool taken = true;

    {
        const HostChange fromHost;
        auto& processor = owner.processor();

        if (const auto loader = owner.hooks.loadState)
            taken = loader (processor, data.getData(), (int) data.getDataSize());
        else
            processor.setStateInformation (data.getData(), (int) data.getDataSize());
    }

    // The values the load changed are announced on the next turn, after the load has returned;
    // a load that changed none announces nothing. A latency the state changes asks for a restart
    // on a turn too, and the rescan goes first: a host that rebuilds its list of values on a
    // restart (Qtractor) has compared the values it keeps by then.
    if (params.currentValues() != before)
        params.rescanValuesLater();

    if (taken)
        owner.latency().checkForChange();

    return taken;
}

void State::markDirty() noexcept
{
    if (! dirty.exchange (true))
        owner.wantTurn();
}

//==============================================================================
const clap_plugin_state State::extension {
    [] (const clap_plugin* p, const clap_ostream* stream) { const HostCall call; return Instance::of (p).state().save (stream); },
    [] (const clap_plugin* p, const clap_istream* stream) { const HostCall call; return Instance::of (p).state().load (stream); }
};

} // namespace vorant::clap
