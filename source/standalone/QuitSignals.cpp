#include "QuitSignals.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace vorant
{
namespace
{
constexpr int handled[] = { SIGTERM, SIGINT, SIGHUP };

// The handler reaches these through plain globals: a signal comes outside any object.
int signalPipe[2] = { -1, -1 };
struct sigaction previous[std::size (handled)] {};

extern "C" void writeSignalToPipe (int signal)
{
    // write is safe in a signal handler; errno is the interrupted code's and is put back.
    const int saved = errno;
    const auto byte = (unsigned char) signal;
    [[maybe_unused]] const auto written = ::write (signalPipe[1], &byte, 1);
    errno = saved;
}
} // namespace

QuitSignals::QuitSignals (std::function<void (int)> callback) : onSignal (std::move (callback))
{
    jassert (signalPipe[0] < 0); // one at a time
    if (signalPipe[0] >= 0 || ::pipe2 (signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    juce::LinuxEventLoop::registerFdCallback (signalPipe[0], [this] (int fd)
    {
        unsigned char received[16];
        for (auto n = ::read (fd, received, sizeof (received)); n > 0; n = ::read (fd, received, sizeof (received)))
            for (ssize_t i = 0; i < n; ++i)
                if (onSignal)
                    onSignal (received[i]);
    });

    struct sigaction action {};
    action.sa_handler = writeSignalToPipe;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size (handled); ++i)
        ::sigaction (handled[i], &action, &previous[i]);
    installed = true;
}

QuitSignals::~QuitSignals()
{
    if (! installed)
        return;

    for (size_t i = 0; i < std::size (handled); ++i)
        ::sigaction (handled[i], &previous[i], nullptr);

    juce::LinuxEventLoop::unregisterFdCallback (signalPipe[0]);
    ::close (signalPipe[0]);
    ::close (signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}
} // namespace vorant
