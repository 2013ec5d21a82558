#pragma once

#include "ClapAbi.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace vorant::clap
{

class Instance;

/** The latency extension and its protocol. The host reads the latency reported at the last
    activation, and nothing else, until it activates the plug-in again: the latency may change
    only while the plug-in is deactivated, and only inside activate() is the host told that it
    changed.

    A change while active asks the host for a restart, on a turn of the plug-in's own loop
    (Turns): on the main thread, outside every call the host is making into the plug-in, and
    inside the calls through which the host runs that loop (on_main_thread, on_fd, on_timer),
    where the host may restart there and then, inside the request. A request on the audio
    thread is one a host may drop, and a host may lose one otherwise too: for as long as the
    latency differs from the reported one and the host has not restarted, the request is made
    again every repeatMs. No request is made while the plug-in is deactivated (a flush or a
    state load may change the latency then): nobody needs the restart, and a host that acts at
    once would activate a plug-in it meant to keep off.

    A change is seen in two ways: the processor reports it (setLatencySamples, on its message
    thread), or, with the plug-in's latency probe, the settings that imply it are seen to change:
    after every process() or flush() that changed a parameter, and on the next turn after any
    other change (a state load, the editor), so a restart never waits for the processor's own
    report.

    Threads: main thread, but for parameterChanged, checkForChange and processorReportedChange,
    which may come on any (the audio thread included) and there take no lock and allocate
    nothing. */
class Latency final
{
public:
    explicit Latency (Instance& instance) noexcept : owner (instance) {}

    /** Main thread, once the processor exists. */
    void init();

    /** Inside activate(), on the main thread, once the instance counts as active: tells the host
        of a changed latency, the last thing it does, as the host may restart inside. */
    void activated();

    /** What the host reads. */
    uint32_t reported() const noexcept { return reportedSamples.load(); }

    /** A parameter changed: the latency is checked at the end of the process() or flush() that
        changed it, or else on the next turn. Any thread. */
    void parameterChanged() noexcept;

    /** Checks the probe's latency after a parameter changed; a turn asks for a restart when it
        differs from the reported one. Any thread. */
    void checkForChange() noexcept;

    /** The processor reported a new latency. Any thread, the one that set it. */
    void processorReportedChange() noexcept;

    /** On a turn: whether the host is to be asked for a restart now. The latency is read
        whatever brought the turn; a request to repeat wants the turn it is due on. */
    bool takeRestart();

    /** How long a request waits before it is made again while the host has not restarted. */
    static constexpr int repeatMs = 500;

    static const clap_plugin_latency extension;

private:
    uint32_t current() const noexcept;

    Instance& owner;
    const clap_host_latency* hostLatency = nullptr;
    std::atomic<uint32_t> reportedSamples { 0 };
    std::atomic<bool> checkDue { false };

    // Main thread: a restart has been asked for since the last activation, and when.
    bool asked = false;
    juce::uint32 lastAskMs = 0;
};

} // namespace vorant::clap
