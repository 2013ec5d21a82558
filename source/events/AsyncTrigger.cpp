// The trigger's eventfd on JUCE's message loop, and its fallback timer (AsyncTrigger.h).

#include "AsyncTrigger.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#if JUCE_LINUX
 #include <sys/eventfd.h>
 #include <unistd.h>
#endif

namespace vorant
{
namespace
{
    std::atomic<std::uint64_t> triggersMade { 0 };
}

/** One eventfd for the process, watched by JUCE's message loop for as long as a trigger
    exists. Its answer runs wherever JUCE dispatches the loop's descriptors: the message
    thread, which in a plug-in may be a thread of JUCE's own or the host's main thread. The
    list of triggers changes on the threads that create and delete instances, so it has a
    lock of its own; the audio thread never takes it, and nobody holds it while an update
    runs. Each update in progress is noted in the list of runs, so that deleting a trigger
    waits for its own update, and only for that. Where the loop cannot wait on a descriptor
    (none could be made, or the system has no such loop) the message thread looks at the
    flags on a timer instead, so that a pull still takes no lock and posts no message. */
class AsyncTrigger::Bell : private juce::Timer
{
public:
    /** The bell every trigger shares, made when the first one needs it. It starts listening
        after the lock: in a plug-in, JUCE hands a new descriptor to the host's run loop, a call
        into the host. A pull before that rings a descriptor nobody watches yet, which the loop
        answers once it watches it. */
    static std::shared_ptr<Bell> acquire()
    {
        static std::mutex creation;
        static std::weak_ptr<Bell> shared;

        std::shared_ptr<Bell> bell;
        bool made = false;
        {
            const std::lock_guard<std::mutex> held (creation);
            bell = shared.lock();
            if (bell == nullptr)
            {
                bell = std::shared_ptr<Bell> (new Bell());
                shared = bell;
                made = true;
            }
        }
        if (made)
            bell->listen (bell);
        return bell;
    }

    ~Bell() override
    {
        stopTimer();
       #if JUCE_LINUX
        if (fd >= 0)
        {
            juce::LinuxEventLoop::unregisterFdCallback (fd);
            ::close (fd);
        }
       #endif
    }

    int descriptor() const noexcept { return fd; }

    void add (AsyncTrigger& trigger)
    {
        const std::lock_guard<std::mutex> held (lock);
        members.push_back (&trigger);
    }

    /** Takes trigger off the list, then waits until no update of it runs on another thread.
        Its update on this thread, if the caller is inside of it, is left to end by itself:
        the answer that runs it does not touch the trigger again. */
    void remove (AsyncTrigger& trigger)
    {
        std::unique_lock<std::mutex> held (lock);
        members.erase (std::remove (members.begin(), members.end(), &trigger), members.end());

        const auto self = std::this_thread::get_id();
        ended.wait (held, [&]
        {
            return std::none_of (runs.begin(), runs.end(), [&] (const Run* run)
            {
                return run->trigger == &trigger && run->serial == trigger.serial && run->thread != self;
            });
        });
    }

private:
    /** How often the message thread looks at the flags when there is no descriptor to wait on. */
    static constexpr int fallbackPollMs = 20;

    /** One update in progress: whose, and on which thread. */
    struct Run
    {
        const AsyncTrigger* trigger;
        std::uint64_t serial;
        std::thread::id thread;
    };

    Bell()
    {
        // The descriptor is only answered once JUCE's loop watches it, and JUCE keeps the list
        // of watched descriptors (and its timers) with its message manager: a bell made before
        // anything has started JUCE would register with nobody and ring unheard. So it starts
        // the message manager itself then, as any first use of JUCE's messages does.
        juce::MessageManager::getInstance();
       #if JUCE_LINUX
        fd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC); // -1 with no descriptor left: the timer answers
       #endif
    }

    /** The answer holds the bell only while it runs: the loop's copy of the callback must
        not keep the bell alive once the last trigger has gone, and an update that deletes the
        last trigger must not delete the bell under the answer. */
    void listen (const std::shared_ptr<Bell>& self)
    {
        itself = self;
       #if JUCE_LINUX
        if (fd >= 0)
        {
            juce::LinuxEventLoop::registerFdCallback (fd, [weak = itself] (int)
            {
                if (auto bell = weak.lock())
                    bell->answer();
            });
            return;
        }
       #endif
        startTimer (fallbackPollMs);
    }

    void timerCallback() override
    {
        if (auto bell = itself.lock())
            bell->answer();
    }

    /** The descriptor is read before the flags: a pull that raises its flag after the scan
        writes again, so it is answered on a later turn. The raised triggers are collected
        under the lock and their updates run after it, one by one, each through its updater
        (an update it had pending already is the same one, and is cancelled). A trigger
        deleted or disconnected by an update that ran before its own is skipped, and so is a
        trigger made since at a deleted one's address. */
    void answer()
    {
       #if JUCE_LINUX
        if (fd >= 0)
        {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto bytes = ::read (fd, &count, sizeof (count));
        }
       #endif

        std::vector<std::pair<AsyncTrigger*, std::uint64_t>> due;
        {
            const std::lock_guard<std::mutex> held (lock);
            for (auto* trigger : members)
                if (trigger->raised.exchange (false, std::memory_order_acq_rel))
                    due.emplace_back (trigger, trigger->serial);
        }

        for (const auto& [trigger, serial] : due)
        {
            const Run run { trigger, serial, std::this_thread::get_id() };
            juce::AsyncUpdater* updater = nullptr;
            {
                const std::lock_guard<std::mutex> held (lock);
                if (std::find (members.begin(), members.end(), trigger) == members.end() || trigger->serial != serial)
                    continue;
                updater = &trigger->updater;
                runs.push_back (&run);
            }

            // A message the updater had posted itself is dropped, as this is the same update.
            updater->cancelPendingUpdate();
            updater->handleAsyncUpdate();

            {
                const std::lock_guard<std::mutex> held (lock);
                runs.erase (std::find (runs.begin(), runs.end(), &run));
            }
            ended.notify_all();
        }
    }

    int fd = -1;
    std::weak_ptr<Bell> itself;
    std::mutex lock;
    std::condition_variable ended;
    std::vector<AsyncTrigger*> members;
    std::vector<const Run*> runs;

    JUCE_DECLARE_NON_COPYABLE (Bell)
};

AsyncTrigger::AsyncTrigger (juce::AsyncUpdater& updaterToTrigger)
    : updater (updaterToTrigger), bell (Bell::acquire()), bellFd (bell->descriptor()), serial (++triggersMade)
{
    bell->add (*this);
}

AsyncTrigger::~AsyncTrigger()
{
    disconnect();
}

void AsyncTrigger::disconnect()
{
    connected.store (false);
    bell->remove (*this);
}

void AsyncTrigger::pull() noexcept
{
    if (! connected.load (std::memory_order_relaxed))
        return;

    if (raised.exchange (true, std::memory_order_acq_rel) || bellFd < 0)
        return; // rung already and not answered yet, or a bell the message thread looks at on its timer

   #if JUCE_LINUX
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto bytes = ::write (bellFd, &one, sizeof (one));
   #endif
}
} // namespace vorant
