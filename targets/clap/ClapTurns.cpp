#include "ClapTurns.h"
#include "ClapInstance.h"

#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

namespace vorant::clap
{

namespace
{

void drain (int fd) noexcept
{
    uint64_t count = 0;
    while (::read (fd, &count, sizeof (count)) > 0) {}
}

} // namespace

Turns::~Turns()
{
    release();
}

void Turns::init()
{
    const auto& loop = owner.messageLoop();

    if (loop.hostFds() != nullptr && openDescriptors())
    {
        chosen = Way::descriptors;
    }
    else if (loop.runsFromHostTimer())
    {
        chosen = Way::hostTimer;
    }
    else
    {
        chosen = Way::callbacks;
        asker = std::thread ([this] { askLoop(); });
    }

    ready = true;

    // A turn wanted while the instance was being set up.
    if (due.exchange (false))
        want();
}

bool Turns::openDescriptors()
{
    const auto& host = owner.host;
    const auto* fds = owner.messageLoop().hostFds();
    wakeFd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    laterFd = ::timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);

    const bool wakeRegistered = wakeFd >= 0 && fds->register_fd (&host, wakeFd, clapPosixFdRead);
    const bool laterRegistered = laterFd >= 0 && fds->register_fd (&host, laterFd, clapPosixFdRead);

    if (wakeRegistered && laterRegistered)
        return true;

    if (wakeRegistered)
        fds->unregister_fd (&host, wakeFd);

    if (laterRegistered)
        fds->unregister_fd (&host, laterFd);

    closeDescriptors();
    return false;
}

void Turns::closeDescriptors()
{
    for (auto* fd : { &wakeFd, &laterFd })
    {
        if (*fd >= 0)
            ::close (*fd);

        *fd = -1;
    }
}

void Turns::release()
{
    if (! ready.exchange (false))
        return;

    if (asker.joinable())
    {
        {
            const std::lock_guard<std::mutex> lock (askLock);
            askStop = true;
        }

        askChanged.notify_all();
        asker.join();
    }

    if (chosen == Way::descriptors)
    {
        const auto* fds = owner.messageLoop().hostFds();
        fds->unregister_fd (&owner.host, wakeFd);
        fds->unregister_fd (&owner.host, laterFd);
        closeDescriptors();
    }
}

void Turns::want() noexcept
{
    if (due.exchange (true) || ! ready)
        return;

    switch (chosen)
    {
        case Way::descriptors:
        {
            const uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write (wakeFd, &one, sizeof (one));
            break;
        }

        case Way::hostTimer:
            break; // the host's next on_timer finds it due

        case Way::callbacks:
            if (juce::MessageManager::existsAndIsCurrentThread())
                ask (true, {});
            else
                owner.requestCallback();
            break;
    }
}

void Turns::wantIn (int ms)
{
    if (! ready)
        return;

    const auto wait = std::chrono::milliseconds (juce::jmax (1, ms));
    const auto at = Clock::now() + wait;

    if (laterAt.has_value() && *laterAt <= at)
        return;

    laterAt = at;

    switch (chosen)
    {
        case Way::descriptors:
        {
            itimerspec spec {};
            spec.it_value.tv_sec = (time_t) (wait.count() / 1000);
            spec.it_value.tv_nsec = (long) (wait.count() % 1000) * 1000000L;
            ::timerfd_settime (laterFd, 0, &spec, nullptr);
            break;
        }

        case Way::hostTimer:
            break; // the host's on_timer finds it due once the time has come

        case Way::callbacks:
            ask (false, at);
            break;
    }
}

bool Turns::onFd (int fd)
{
    if (! ready || (fd != wakeFd && fd != laterFd))
        return false;

    run();
    return true;
}

void Turns::onTimer()
{
    if (ready && (due || (laterAt.has_value() && Clock::now() >= *laterAt)))
        run();
}

void Turns::onMainThread()
{
    if (ready && chosen == Way::callbacks)
        run();
}

// Whatever wanted a turn before is served by this one: a want from here on gets a turn of its
// own. What wanted a later turn wants it again from this one if it still needs it (a turn put
// off once more, a restart request to repeat). The turn is the last thing done: the host may
// destroy the instance inside it.
void Turns::run()
{
    laterAt.reset();

    if (chosen == Way::descriptors)
    {
        const itimerspec disarmed {};
        ::timerfd_settime (laterFd, 0, &disarmed, nullptr);
        drain (laterFd);
        drain (wakeFd);
    }
    else if (chosen == Way::callbacks)
    {
        const std::lock_guard<std::mutex> lock (askLock);
        askNow = askLater = false;
    }

    due = false;
    owner.turn();
}

// Main thread.
void Turns::ask (bool now, Clock::time_point at)
{
    {
        const std::lock_guard<std::mutex> lock (askLock);

        if (now)
        {
            askNow = true;
        }
        else if (! askLater || at < askAt)
        {
            askLater = true;
            askAt = at;
        }
    }

    askChanged.notify_all();
}

// The instance's thread: asks for a callback when the main thread wants one now or a time
// wanted has come. The lock is never held across the request, so the main thread never waits
// for the host on it.
void Turns::askLoop()
{
    juce::Thread::setCurrentThreadName ("VORANT CLAP turns");
    std::unique_lock<std::mutex> lock (askLock);

    while (! askStop)
    {
        if (askLater && ! askNow && Clock::now() >= askAt)
        {
            askLater = false;
            askNow = true;
        }

        if (askNow)
        {
            askNow = false;
            lock.unlock();
            owner.requestCallback();
            lock.lock();
            continue;
        }

        if (askLater)
            askChanged.wait_until (lock, askAt);
        else
            askChanged.wait (lock);
    }
}

} // namespace vorant::clap
