#include "ClapLatency.h"
#include "ClapInstance.h"
#include "ClapSupport.h"

namespace vorant::clap
{

void Latency::init()
{
    hostLatency = hostExtension<clap_host_latency> (owner.host, clapExtLatency);
    reportedSamples = current();
}

uint32_t Latency::current() const noexcept
{
    const auto& processor = owner.processor();
    const auto probe = owner.hooks.latency;
    return (uint32_t) juce::jmax (0, probe != nullptr ? probe (processor) : processor.getLatencySamples());
}

void Latency::activated()
{
    checkDue = false;
    restartRequested = false;

    const auto latency = current();

    if (reportedSamples.exchange (latency) != latency && hostLatency != nullptr)
        hostLatency->changed (&owner.host);
}

void Latency::parameterChanged() noexcept
{
    if (owner.hooks.latency == nullptr || checkDue.exchange (true))
        return;

    // process() and flush() check when they end; for a change elsewhere (the editor, the
    // processor itself, a state load) the check comes on the main thread.
    if (! Parameters::isInsideProcessCall())
        owner.requestCallback();
}

void Latency::checkForChange() noexcept
{
    if (checkDue.exchange (false) && owner.isActive() && current() != reported())
        requestRestartOnce();
}

void Latency::processorReportedChange() noexcept
{
    const auto latency = (uint32_t) juce::jmax (0, owner.processor().getLatencySamples());

    if (owner.isActive() && latency != reported())
        requestRestartOnce();
}

void Latency::requestRestartOnce() noexcept
{
    if (! restartRequested.exchange (true))
        owner.host.request_restart (&owner.host);
}

//==============================================================================
const clap_plugin_latency Latency::extension {
    [] (const clap_plugin* p) { return Instance::of (p).latency().reported(); }
};

} // namespace vorant::clap
