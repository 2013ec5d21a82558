#include "ClapLatency.h"
#include "ClapInstance.h"
#include "ClapSupport.h"
#include "ClapThreadMark.h"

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
    asked = false;

    const auto latency = current();

    if (reportedSamples.exchange (latency) != latency && hostLatency != nullptr)
        hostLatency->changed (&owner.host);
}

void Latency::parameterChanged() noexcept
{
    if (owner.hooks.latency == nullptr || checkDue.exchange (true))
        return;

    // process() and flush() check when they end; a change elsewhere (the editor, the processor
    // itself, a state load) is checked on the next turn.
    if (! ProcessCall::isInside())
        owner.wantTurn();
}

void Latency::checkForChange() noexcept
{
    if (checkDue.exchange (false) && owner.isActive() && current() != reported())
        owner.wantTurn();
}

void Latency::processorReportedChange() noexcept
{
    const auto latency = (uint32_t) juce::jmax (0, owner.processor().getLatencySamples());

    if (owner.isActive() && latency != reported())
        owner.wantTurn();
}

bool Latency::takeRestart()
{
    // Cleared before the latency is read: a change after this point wants a turn of its own
    // (or is checked where process() ends).
    checkDue = false;

    if (! owner.isActive() || current() == reported())
    {
        asked = false;
        return false;
    }

    const auto now = juce::Time::getMillisecondCounter();

    if (asked && now - lastAskMs < (juce::uint32) repeatMs)
    {
        owner.wantTurnIn (repeatMs - (int) (now - lastAskMs));
        return false;
    }

    asked = true;
    lastAskMs = now;
    owner.wantTurnIn (repeatMs);
    return true;
}

//==============================================================================
const clap_plugin_latency Latency::extension {
    [] (const clap_plugin* p) { const HostCall call; return Instance::of (p).latency().reported(); }
};

} // namespace vorant::clap
