#pragma once

#include "ClapAbi.h"

#include <atomic>

namespace vorant::clap
{

class Instance;

/** The latency extension and its protocol. The host reads the latency reported at the last
    activation, and nothing else, until it activates the plug-in again: the latency may change
    only while the plug-in is deactivated. A change while active asks the host once for a restart
    (from whichever thread sees it first: request_restart is thread-safe); activate() then
    reports the new figure, and only there is the host told that it changed.

    A change is seen in two ways: the processor reports it (setLatencySamples, on its message
    thread), or, with the plug-in's latency probe, the settings that imply it are seen to change:
    after every process() or flush() that changed a parameter, after a state load, and on the
    main thread after any other change, so a restart never waits for the processor's own
    report nor for the host's message loop to run it. */
class Latency
{
public:
    explicit Latency (Instance& instance) noexcept : owner (instance) {}

    /** Main thread, once the processor exists. */
    void init();

    /** Inside activate(), on the main thread, after the processor was prepared. */
    void activated();

    /** What the host reads. */
    uint32_t reported() const noexcept { return reportedSamples.load(); }

    /** A parameter changed: the latency is checked at the end of the process() or flush() that
        changed it, or else on the next main-thread callback. Any thread. */
    void parameterChanged() noexcept;

    /** Checks the probe's latency after a parameter changed, asking for a restart when it
        differs from the reported one. Any thread. */
    void checkForChange() noexcept;

    /** The processor reported a new latency. Any thread, the one that set it. */
    void processorReportedChange() noexcept;

    static const clap_plugin_latency extension;

private:
    uint32_t current() const noexcept;
    void requestRestartOnce() noexcept;

    Instance& owner;
    const clap_host_latency* hostLatency = nullptr;
    std::atomic<uint32_t> reportedSamples { 0 };
    std::atomic<bool> checkDue { false };
    std::atomic<bool> restartRequested { false };
};

} // namespace vorant::clap
