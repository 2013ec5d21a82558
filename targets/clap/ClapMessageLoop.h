#pragma once

#include "ClapAbi.h"

#include <atomic>

namespace vorant::clap
{

class Instance;

/** Runs JUCE's message loop (its messages, timers and X11 events) from the host's, with the
    timer-support and posix-fd-support extensions. JUCE on Linux serves them all from file
    descriptors. With a host that offers posix-fd-support, the descriptors are registered with
    it and each is served when the host's loop sees it readable. Failing that, a host timer
    polls them; failing that too, so do main-thread callbacks, which the audio thread asks for
    about every timer period of audio it processes (and the plug-in's own turns whenever they
    are wanted, Turns): a stopped host then runs none of JUCE's messages, timers or X11 events
    but in those. Main thread, but for audioProcessed. */
class MessageLoop
{
public:
    explicit MessageLoop (Instance& instance) noexcept : owner (instance) {}
    ~MessageLoop();

    /** Chooses how the loop runs, from what the host offers. */
    void init();

    void activated (double sampleRate) noexcept;

    /** Audio thread: asks for a main-thread callback when polling from callbacks is due. */
    void audioProcessed (uint32_t frames) noexcept;

    void onMainThread();

    /** The host offers neither descriptors nor timers: the loop runs only when the host calls
        the plug-in on its main thread, so whoever wants a turn asks for that callback. */
    bool runsFromCallbacks() const noexcept { return pollFromCallbacks; }

    const clap_host& host() const noexcept;
    const clap_host_posix_fd_support* hostFds() const noexcept { return fds; }

    static const clap_plugin_timer_support timerExtension;
    static const clap_plugin_posix_fd_support fdExtension;

private:
    void onTimer (clap_id id);

    Instance& owner;
    const clap_host_posix_fd_support* fds = nullptr;
    const clap_host_timer_support* timers = nullptr;
    clap_id timerId = clapInvalidId;
    bool drivesFds = false;
    bool pollFromCallbacks = false;

    // Audio thread, but for the flag.
    std::atomic<bool> pollRequested { false };
    uint32_t callbackIntervalFrames = 1, framesSinceCallback = 0;
};

} // namespace vorant::clap
