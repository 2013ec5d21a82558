#pragma once

#include <chrono>
#include <thread>

namespace vorant::test
{

/** How long a test waits for what another thread or a message loop has to do: far longer
    than it ever takes, so only a hang reaches it. A result never depends on it. */
constexpr std::chrono::milliseconds eventDeadline { 20000 };

/** Calls step() until done() holds or the deadline has passed; returns done(). */
template <typename Done, typename Step>
bool pumpUntil (Done&& done, Step&& step, std::chrono::milliseconds deadline = eventDeadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;

    while (! done())
    {
        if (std::chrono::steady_clock::now() >= end)
            return done();

        step();
    }

    return true;
}

/** Waits a millisecond at a time until done() holds or the deadline has passed; returns done(). */
template <typename Done>
bool waitUntil (Done&& done, std::chrono::milliseconds deadline = eventDeadline)
{
    return pumpUntil (done, [] { std::this_thread::sleep_for (std::chrono::milliseconds (1)); }, deadline);
}

} // namespace vorant::test
