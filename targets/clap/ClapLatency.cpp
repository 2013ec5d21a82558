#include "ClapLatency.h"
#include "ClapHostCall.h"
#include "ClapInstance.h"
#include "ClapSupport.h"

#include "audio/AsyncTrigger.h"

namespace vorant::clap
{

namespace
{
// A request put off because the turn came inside a call of the host is looked at again after this.
constexpr int putOffMs = 20;
} // namespace

Latency::Latency (Instance& instance) noexcept : owner (instance) {}

Latency::~Latency()
{
    release();
}

void Latency::init()
{
    hostLatency = hostExtension<clap_host_latency> (owner.host, clapExtLatency);
    reportedSamples = current();
    trigger = std::make_unique<AsyncTrigger> (static_cast<juce::AsyncUpdater&> (*this));
}

void Latency::release()
{
    if (trigger != nullptr)
        trigger->disconnect();

    stopTimer();
    cancelPendingUpdate();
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
    turnDue = false;
    asked = false;
    stopTimer();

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
    if (! Parameters::isInsideProcessCall())
        turnWanted();
}

void Latency::checkForChange() noexcept
{
    if (checkDue.exchange (false) && owner.isActive() && current() != reported())
        turnWanted();
}

void Latency::processorReportedChange() noexcept
{
    const auto latency = (uint32_t) juce::jmax (0, owner.processor().getLatencySamples());

    if (owner.isActive() && latency != reported())
        turnWanted();
}

// Any thread: the trigger takes no lock and allocates nothing. Where the loop runs only from
// main-thread callbacks, one is asked for as well (a thread-safe request).
void Latency::turnWanted() noexcept
{
    if (turnDue.exchange (true) || trigger == nullptr)
        return;

    trigger->pull();

    if (owner.messageLoop().runsFromCallbacks())
        owner.requestCallback();
}

void Latency::onMainThread()
{
    turn();
}

void Latency::handleAsyncUpdate()
{
    turn();
}

void Latency::timerCallback()
{
    askIfDue();
}

// The latency is looked at whatever brought the turn. The flags are cleared before it is read:
// a change after this point wants a turn of its own (or is checked where process() ends).
void Latency::turn()
{
    turnDue = false;
    checkDue = false;
    askIfDue();
}

void Latency::askIfDue()
{
    if (! owner.isActive() || current() == reported())
    {
        asked = false;
        stopTimer();
        return;
    }

    if (HostCall::isInside())
    {
        startTimer (putOffMs);
        return;
    }

    const auto now = juce::Time::getMillisecondCounter();

    if (asked && now - lastAskMs < (juce::uint32) repeatMs)
    {
        startTimer (repeatMs - (int) (now - lastAskMs));
        return;
    }

    asked = true;
    lastAskMs = now;
    startTimer (repeatMs);

    // The last thing this turn does: a host may deactivate and activate the plug-in inside.
    owner.host.request_restart (&owner.host);
}

//==============================================================================
const clap_plugin_latency Latency::extension {
    [] (const clap_plugin* p) { return Instance::of (p).latency().reported(); }
};

} // namespace vorant::clap
