#include "AsyncTrigger.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#if JUCE_LINUX
 #include <sys/eventfd.h>
 #include <unistd.h>
#endif

namespace vorant
{
/** One eventfd for the process, watched by JUCE's message loop for as long as a trigger
    exists. Its answer runs wherever JUCE dispatches the loop's descriptors: the message
    thread, which in a plug-in may be a thread of JUCE's own or the host's main thread. The
    list of triggers changes on the threads that create and delete instances, so it has a
    lock of its own; the audio thread never takes it. The answer holds that lock while it
    runs the updates, so a trigger deleted on another thread waits until its update is over;
    the lock is recursive, as an update may tell a host that creates or deletes instances
    (and so triggers) before it returns. */
class AsyncTrigger::Bell
{
public:
    /** The bell every trigger shares, made when the first one needs it. */
    static std::shared_ptr<Bell> acquire()
    {
        static std::mutex creation;
        static std::weak_ptr<Bell> shared;

        const std::lock_guard<std::mutex> held (creation);
        auto bell = shared.lock();
        if (bell == nullptr)
        {
            bell = std::shared_ptr<Bell> (new Bell());
            bell->listen (bell);
            shared = bell;
        }
        return bell;
    }

    ~Bell()
    {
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
        const std::lock_guard<std::recursive_mutex> held (lock);
        members.push_back (&trigger);
    }

    void remove (AsyncTrigger& trigger)
    {
        const std::lock_guard<std::recursive_mutex> held (lock);
        members.erase (std::remove (members.begin(), members.end(), &trigger), members.end());
    }

private:
    Bell()
    {
       #if JUCE_LINUX
        // Without JUCE's message manager there is no loop to wait on the descriptor (and no
        // AsyncUpdater would be delivered either).
        jassert (juce::MessageManager::getInstanceWithoutCreating() != nullptr);
        fd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
        jassert (fd >= 0);
       #endif
    }

    /** The answer holds the bell only while it runs: the loop's copy of the callback must
        not keep the bell alive once the last trigger has gone. */
    void listen (const std::shared_ptr<Bell>& self)
    {
       #if JUCE_LINUX
        if (fd >= 0)
            juce::LinuxEventLoop::registerFdCallback (fd, [weak = std::weak_ptr<Bell> (self)] (int)
            {
                if (auto bell = weak.lock())
                    bell->answer();
            });
       #else
        juce::ignoreUnused (self);
       #endif
    }

    /** The descriptor is read before the flags: a pull that raises its flag after the scan
        writes again, so it is answered on a later turn. Each raised trigger's update runs
        here, on the turn of the loop that woke on the descriptor, through the updater (so an
        update it had pending already is the same one); a trigger deleted by an update that
        ran before its own is skipped. */
    void answer()
    {
       #if JUCE_LINUX
        std::uint64_t count = 0;
        [[maybe_unused]] const auto bytes = ::read (fd, &count, sizeof (count));
       #endif

        const std::lock_guard<std::recursive_mutex> held (lock);
        std::vector<AsyncTrigger*> toRun;
        for (auto* trigger : members)
            if (trigger->raised.exchange (false, std::memory_order_acq_rel))
                toRun.push_back (trigger);

        for (auto* trigger : toRun)
            if (std::find (members.begin(), members.end(), trigger) != members.end())
            {
                trigger->updater.triggerAsyncUpdate();
                trigger->updater.handleUpdateNowIfNeeded();
            }
    }

    int fd = -1;
    std::recursive_mutex lock;
    std::vector<AsyncTrigger*> members;

    JUCE_DECLARE_NON_COPYABLE (Bell)
};

AsyncTrigger::AsyncTrigger (juce::AsyncUpdater& updaterToTrigger)
    : updater (updaterToTrigger), bell (Bell::acquire()), bellFd (bell->descriptor())
{
    bell->add (*this);
}

AsyncTrigger::~AsyncTrigger()
{
    disconnect();
}

void AsyncTrigger::disconnect()
{
    if (connected.exchange (false))
        bell->remove (*this);
}

void AsyncTrigger::pull() noexcept
{
    if (! connected.load (std::memory_order_relaxed))
        return;

    if (bellFd < 0)
    {
        updater.triggerAsyncUpdate();
        return;
    }

    if (raised.exchange (true, std::memory_order_acq_rel))
        return; // rung already; the message thread has not answered yet

   #if JUCE_LINUX
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto bytes = ::write (bellFd, &one, sizeof (one));
   #endif
}
} // namespace vorant
