#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace vorant::clap
{

class Instance;

/** The turns of the plug-in's own loop on the main thread, on which it asks the host to act
    (Instance::turn): a flush, a rescan of values, the session marked modified, the restart a
    new latency needs. A host may act on such a request there and then, inside it, and may even
    destroy the plug-in there. So a turn runs only from one of the host's own calls that run the
    plug-in's loop, and its requests come last in that call: never inside a JUCE message or
    timer callback (JUCE would walk on through a destroyed instance), and never inside another
    call the host is making into the plug-in (such a turn is put off, Instance::turn).

    One way per kind of host loop, chosen once in init():

    - descriptors (the host offers posix-fd-support): an eventfd that want() writes, and a
      timerfd set for a turn later, both registered with the host. The host's on_fd for either
      of them is the turn.
    - hostTimer (timer-support only): the host's on_timer, every period of the loop's timer,
      is the turn when one is due.
    - callbacks (neither): the host's on_main_thread is the turn. A turn is asked for with
      request_callback: at once from the audio thread and any other thread but the main one,
      where the host answers on its loop; from the main thread, where a host may answer inside
      the request (and so inside a JUCE callback or a call of its own), and for a turn later,
      by the instance's one thread of its own, which sleeps on a condition variable until a
      request is due.

    Threads: want() any thread (the audio thread included: it takes no lock and allocates
    nothing); the rest the main thread. */
class Turns final
{
public:
    enum class Way
    {
        descriptors,
        hostTimer,
        callbacks
    };

    explicit Turns (Instance& instance) noexcept : owner (instance) {}
    ~Turns();

    Turns (const Turns&) = delete;
    Turns& operator= (const Turns&) = delete;

    /** Chooses the way, once the message loop knows how it runs. */
    void init();

    /** No turn runs from now on. Ends the instance's thread, where there is one: this waits for
        the one request_callback it may be making at that moment, and for nothing else. */
    void release();

    Way way() const noexcept { return chosen; }

    /** A turn soon. Any thread; wants made before it comes are one. */
    void want() noexcept;

    /** A turn in `ms` or soon after (the earliest of the times wanted, until a turn comes). */
    void wantIn (int ms);

    /** The host's on_fd: whether `fd` is one of the turns' own. When it is, the turn has run
        and the instance may be gone. */
    bool onFd (int fd);

    /** The host's on_timer, the loop's own work done: the turn, when one is due. The instance
        may be gone afterwards. */
    void onTimer();

    /** The host's on_main_thread: the turn, where callbacks bring it (whether or not one was
        wanted). The instance may be gone afterwards. */
    void onMainThread();

    /** How long a turn that came inside a call of the host waits before it is tried again. */
    static constexpr int putOffMs = 20;

private:
    using Clock = std::chrono::steady_clock;

    bool openDescriptors();
    void closeDescriptors();
    void ask (bool now, Clock::time_point at);
    void askLoop();
    void run();

    Instance& owner;
    Way chosen = Way::callbacks;
    std::atomic<bool> ready { false };
    std::atomic<bool> due { false };

    std::optional<Clock::time_point> laterAt; // main thread: the turn wanted later

    // descriptors
    int wakeFd = -1, laterFd = -1;

    // callbacks: the thread that asks from the main thread's wants, and what it is to ask
    std::thread asker;
    std::mutex askLock;
    std::condition_variable askChanged;
    bool askNow = false, askLater = false, askStop = false;
    Clock::time_point askAt;
};

} // namespace vorant::clap
