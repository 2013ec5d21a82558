#pragma once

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

/** The turns of the plug-in's own loop on the main thread, on which it asks the host to act
    (Instance::turn): the restart a new latency needs, a rescan of values, the session marked
    modified. A request made inside a call the host is making into the plug-in may be acted on
    there and then, inside that call, so it waits for a turn.

    A turn is wanted from any thread. It comes through an AsyncTrigger, answered wherever JUCE's
    loop runs (the client runs it from the host's descriptors, its timer or its callbacks, so it
    comes also in a host that never answers request_callback), and, where the loop runs from the
    host's main-thread callbacks only, through a callback asked for as well. Each of the host's
    on_main_thread calls is a turn too. A turn wanted later (wantIn) comes from a JUCE timer that
    only wants it: nothing calls into the host from a JUCE timer's callback, as the host may
    destroy the instance inside its call, and JUCE walks its timers on after a callback. Where
    the loop runs from callbacks only, JUCE's timers run only while the host processes (the
    audio thread asks for the callbacks), so the callback is also asked for from a thread of the
    turn's own when the time comes: a host may answer a request made on its main thread inside
    the request, and so inside the very call the turn waits to be outside of.

    Threads: want() any thread (the audio thread included: it takes no lock and allocates
    nothing); the rest the main thread. */
class Turns final : private juce::AsyncUpdater, private juce::Timer
{
public:
    explicit Turns (Instance& instance) noexcept;
    ~Turns() override;

    /** Main thread, once the message loop knows how it runs. */
    void init();

    /** No turn runs from now on. Main thread, before the instance takes itself apart. */
    void release();

    /** A turn on the next round of the loop. Any thread; wants made before it comes are one. */
    void want() noexcept;

    /** A turn in `ms` or soon after (the earliest of the times wanted, until a turn comes).
        Main thread. */
    void wantIn (int ms);

    /** The host's callback: a turn, whether one was wanted or not. */
    void onMainThread();

    /** How long a turn that came inside a call of the host waits before it is tried again. */
    static constexpr int putOffMs = 20;

private:
    void run();
    void handleAsyncUpdate() override;
    void timerCallback() override;

    // Asks for a callback every period from its own thread until stopped (on the main thread).
    class CallbackLater final : public juce::HighResolutionTimer
    {
    public:
        explicit CallbackLater (Instance& instance) noexcept : owner (instance) {}
        ~CallbackLater() override { stopTimer(); }

    private:
        void hiResTimerCallback() override;
        Instance& owner;
    };

    Instance& owner;
    std::unique_ptr<AsyncTrigger> trigger;
    std::atomic<bool> due { false };
    juce::uint32 timerEndsMs = 0; // main thread, while the timer runs
    CallbackLater callbackLater { owner };
};

} // namespace vorant::clap
