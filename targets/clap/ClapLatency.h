#pragma once

#include "ClapAbi.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace vorant
{
class AsyncTrigger;
}

namespace vorant::clap
{

class Instance;

/** The latency extension and its protocol. The host reads the latency reported at the last
    activation, and nothing else, until it activates the plug-in again: the latency may change
    only while the plug-in is deactivated, and only inside activate() is the host told that it
    changed.

    A change while active asks the host for a restart. The request is made on the main thread,
    on a turn of the plug-in's own loop (JUCE's message loop, which the client runs from the
    host's descriptors, its timer or its callbacks, so the turn comes also in a host that never
    answers request_callback), and never inside a call the host is making into the plug-in
    (HostCall): a host may restart there and then, inside the request. A request on the audio
    thread is one a host may drop, and a host may lose one otherwise too: for as long as the
    latency differs from the reported one and the host has not restarted, the request is made
    again every repeatMs.

    A change is seen in two ways: the processor reports it (setLatencySamples, on its message
    thread), or, with the plug-in's latency probe, the settings that imply it are seen to change:
    after every process() or flush() that changed a parameter, after a state load, and on the
    next turn after any other change, so a restart never waits for the processor's own report.

    Threads: main thread, but for parameterChanged, checkForChange and processorReportedChange,
    which may come on any (the audio thread included) and there take no lock and allocate
    nothing. */
class Latency final : private juce::AsyncUpdater, private juce::Timer
{
public:
    explicit Latency (Instance& instance) noexcept;
    ~Latency() override;

    /** Main thread, once the processor exists. */
    void init();

    /** Inside activate(), on the main thread, once the instance counts as active: tells the host
        of a changed latency, the last thing it does, as the host may restart inside. */
    void activated();

    /** What the host reads. */
    uint32_t reported() const noexcept { return reportedSamples.load(); }

    /** A parameter changed: the latency is checked at the end of the process() or flush() that
        changed it, or else on the next turn of the loop. Any thread. */
    void parameterChanged() noexcept;

    /** Checks the probe's latency after a parameter changed; a turn asks for a restart when it
        differs from the reported one. Any thread. */
    void checkForChange() noexcept;

    /** The processor reported a new latency. Any thread, the one that set it. */
    void processorReportedChange() noexcept;

    /** A main-thread callback from the host: a turn of the loop. */
    void onMainThread();

    /** No turn runs from now on. Main thread, before the instance takes itself apart. */
    void release();

    /** How long a request waits before it is made again while the host has not restarted. */
    static constexpr int repeatMs = 500;

    static const clap_plugin_latency extension;

private:
    uint32_t current() const noexcept;
    void turnWanted() noexcept;
    void turn();
    void askIfDue();

    void handleAsyncUpdate() override;
    void timerCallback() override;

    Instance& owner;
    const clap_host_latency* hostLatency = nullptr;
    std::unique_ptr<AsyncTrigger> trigger;
    std::atomic<uint32_t> reportedSamples { 0 };
    std::atomic<bool> checkDue { false };
    std::atomic<bool> turnDue { false };

    // Main thread: a restart has been asked for since the last activation, and when.
    bool asked = false;
    juce::uint32 lastAskMs = 0;
};

} // namespace vorant::clap
