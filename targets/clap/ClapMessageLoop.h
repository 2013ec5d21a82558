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
    about every timer period of audio it processes (and the plug-in's own turns when they are
    wanted, Turns): a stopped host then runs none of JUCE's messages, timers or X11 events but
    in those. The plug-in's own turns come in the same host calls, after JUCE's work (Turns).
    Main thread, but for audioProcessed. */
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

    /** The loop runs from a timer of the host's (timer-support, no descriptors). */
    bool runsFromHostTimer() const noexcept { return timerId != clapInvalidId; }

    /** The host's on_timer: whether it was the loop's timer (JUCE's work is done then). */
    bool onTimer (clap_id id);

    /** The host's on_fd for one of JUCE's descriptors. */
    static void onFd (int fd);

    const clap_host& host() const noexcept;
    const clap_host_posix_fd_support* hostFds() const noexcept { return fds; }

    static const clap_plugin_timer_support timerExtension;
    static const clap_plugin_posix_fd_support fdExtension;

private:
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
