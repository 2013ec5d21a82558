#pragma once

#include <functional>

namespace vorant
{
/** Turns the signals that end a program from outside into a call on the message thread:
    SIGTERM (a session manager or a desktop that logs out, `kill`), SIGINT (Ctrl+C in the
    terminal it was started from) and SIGHUP (that terminal closed). Their default action ends
    the process at once, and JUCE's own SIGINT handler quits the application without its
    systemRequestedQuit, so nothing the application saves when it quits would be saved.

    A signal handler may do next to nothing: it writes the signal's number into a pipe that the
    message thread's run loop watches, and onSignal runs there, once per signal. While an object
    lives, these three signals reach it and no other handler; the destructor puts back the
    handlers it found. At most one object at a time. Message thread. */
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void (int signal)> onSignal);
    ~QuitSignals();

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

private:
    std::function<void (int)> onSignal;
    bool installed = false;
};
} // namespace vorant
