#include "ClapMessageLoop.h"
#include "ClapInstance.h"
#include "ClapSupport.h"

#include <juce_events/juce_events.h>
// JUCE's interface for plug-in clients on Linux to its run loop's file descriptors (JUCE's
// own VST3 client serves them from the host's run loop through it). It is the only way to
// run JUCE's messages, timers and X11 events from a host's loop without blocking in JUCE's.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <poll.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace vorant::clap
{

namespace
{

constexpr uint32_t timerPeriodMs = 15;
constexpr int maxDispatchRounds = 64;

/** JUCE's descriptors, registered with a host that offers posix-fd-support. The set is
    process-wide, so it is registered through one instance at a time (the first of the
    instances whose host offers it) and moved on when that instance goes. Main thread. */
class FdBridge final : private juce::LinuxEventLoopInternal::Listener
{
public:
    static void addDriver (MessageLoop& loop);
    static void removeDriver (MessageLoop& loop);
    static void syncIfNeeded();

private:
    void fdCallbacksChanged() override;
    void sync();
    void unregisterAll();

    static std::unique_ptr<FdBridge>& bridge()
    {
        static std::unique_ptr<FdBridge> instance;
        return instance;
    }

    std::vector<MessageLoop*> drivers;
    std::set<int> registeredFds;
    MessageLoop* registeredWith = nullptr;
    std::atomic<bool> needsSync { false };
};

void FdBridge::addDriver (MessageLoop& loop)
{
    auto& b = bridge();

    if (b == nullptr)
    {
        b.reset (new FdBridge());
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*b);
    }

    b->drivers.push_back (&loop);
    b->sync();
}

void FdBridge::removeDriver (MessageLoop& loop)
{
    auto& b = bridge();

    if (b == nullptr)
        return;

    if (b->registeredWith == &loop)
        b->unregisterAll();

    b->drivers.erase (std::remove (b->drivers.begin(), b->drivers.end(), &loop), b->drivers.end());

    if (b->drivers.empty())
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*b);
        b.reset();
        return;
    }

    b->sync();
}

void FdBridge::syncIfNeeded()
{
    if (auto& b = bridge(); b != nullptr && b->needsSync.exchange (false))
        b->sync();
}

// JUCE added or removed a descriptor (an X11 connection opened, say), on whatever thread.
void FdBridge::fdCallbacksChanged()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        sync();
        return;
    }

    needsSync = true;

    if (! drivers.empty())
        drivers.front()->host().request_callback (&drivers.front()->host());
}

void FdBridge::unregisterAll()
{
    if (registeredWith != nullptr)
        for (auto fd : registeredFds)
            registeredWith->hostFds()->unregister_fd (&registeredWith->host(), fd);

    registeredFds.clear();
    registeredWith = nullptr;
}

void FdBridge::sync()
{
    if (drivers.empty())
    {
        unregisterAll();
        return;
    }

    if (registeredWith != drivers.front())
        unregisterAll();

    auto* driver = drivers.front();
    registeredWith = driver;
    const auto& host = driver->host();
    const auto* hostFds = driver->hostFds();

    const auto current = juce::LinuxEventLoopInternal::getRegisteredFds();
    const std::set<int> wanted (current.begin(), current.end());

    for (auto it = registeredFds.begin(); it != registeredFds.end();)
    {
        if (wanted.count (*it) == 0)
        {
            hostFds->unregister_fd (&host, *it);
            it = registeredFds.erase (it);
        }
        else
        {
            ++it;
        }
    }

    for (auto fd : wanted)
        if (registeredFds.count (fd) == 0 && hostFds->register_fd (&host, fd, clapPosixFdRead | clapPosixFdError))
            registeredFds.insert (fd);
}

// Serves JUCE's descriptors that are ready now, without waiting for any, until none is.
void dispatchPending()
{
    for (int round = 0; round < maxDispatchRounds; ++round)
    {
        std::vector<pollfd> polled;

        for (int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            polled.push_back ({ fd, POLLIN, 0 });

        if (polled.empty() || ::poll (polled.data(), (nfds_t) polled.size(), 0) <= 0)
            return;

        for (auto& p : polled)
            if (p.revents != 0)
                juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (p.fd);
    }
}

} // namespace

//==============================================================================
MessageLoop::~MessageLoop()
{
    if (timerId != clapInvalidId)
        timers->unregister_timer (&owner.host, timerId);

    if (drivesFds)
        FdBridge::removeDriver (*this);
}

const clap_host& MessageLoop::host() const noexcept
{
    return owner.host;
}

void MessageLoop::init()
{
    fds = hostExtension<clap_host_posix_fd_support> (owner.host, clapExtPosixFdSupport);
    timers = hostExtension<clap_host_timer_support> (owner.host, clapExtTimerSupport);

    if (fds != nullptr)
    {
        drivesFds = true;
        FdBridge::addDriver (*this);
    }
    else if (timers != nullptr && ! timers->register_timer (&owner.host, timerPeriodMs, &timerId))
    {
        timerId = clapInvalidId;
    }

    pollFromCallbacks = ! drivesFds && timerId == clapInvalidId;
}

void MessageLoop::activated (double sampleRate) noexcept
{
    callbackIntervalFrames = (uint32_t) juce::jmax (1.0, sampleRate * timerPeriodMs / 1000.0);
    framesSinceCallback = 0;
}

void MessageLoop::audioProcessed (uint32_t frames) noexcept
{
    if (! pollFromCallbacks)
        return;

    framesSinceCallback += frames;

    if (framesSinceCallback >= callbackIntervalFrames && ! pollRequested.exchange (true))
    {
        framesSinceCallback = 0;
        owner.requestCallback();
    }
}

void MessageLoop::onMainThread()
{
    FdBridge::syncIfNeeded();

    if (pollFromCallbacks)
    {
        pollRequested = false;
        dispatchPending();
    }
}

bool MessageLoop::onTimer (clap_id id)
{
    if (id != timerId)
        return false;

    dispatchPending();
    return true;
}

void MessageLoop::onFd (int fd)
{
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

//==============================================================================
// Through the instance, whose turns may come in these calls (Turns).
const clap_plugin_timer_support MessageLoop::timerExtension {
    [] (const clap_plugin* p, clap_id id) { Instance::of (p).onTimer (id); }
};

const clap_plugin_posix_fd_support MessageLoop::fdExtension {
    [] (const clap_plugin* p, int fd, uint32_t) { Instance::of (p).onFd (fd); }
};

} // namespace vorant::clap
