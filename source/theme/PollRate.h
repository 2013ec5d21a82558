#pragma once

#include <juce_events/juce_events.h>

namespace vorant::theme
{
/**
    The rate of a polling timer whose display can change only while something flows (audio,
    an analyser frame): the full rate while it moves and for quietTicks ticks after its last
    movement, so a decay in progress finishes at full rate; then the slow rate, and the full
    rate again from the first tick that sees a movement. The owner reports each tick with
    tick (moved); a tick only restarts the timer when the rate changes, and never one that was
    stopped (a test that drives the ticks itself keeps the timer stopped). Message thread.
*/
class PollRate
{
public:
    PollRate (juce::Timer& timerToDrive, int fastIntervalMs, int slowIntervalMs, int quietTicksBeforeSlow) noexcept
        : timer (timerToDrive), fastMs (fastIntervalMs), slowMs (slowIntervalMs), quietTicks (quietTicksBeforeSlow)
    {
    }

    /** Starts (or restarts) the timer at the full rate. */
    void start()
    {
        still = 0;
        slow = false;
        timer.startTimer (fastMs);
    }

    /** One tick's verdict: whether what the timer polls moved (or is still settling). */
    void tick (bool moved)
    {
        if (moved)
        {
            still = 0;
            if (slow)
            {
                slow = false;
                restart (fastMs);
            }
            return;
        }

        if (! slow && ++still >= quietTicks)
        {
            slow = true;
            restart (slowMs);
        }
    }

    bool isSlow() const noexcept { return slow; }
    int fastIntervalMs() const noexcept { return fastMs; }
    int slowIntervalMs() const noexcept { return slowMs; }

private:
    void restart (int intervalMs)
    {
        if (timer.isTimerRunning())
            timer.startTimer (intervalMs);
    }

    juce::Timer& timer;
    const int fastMs, slowMs, quietTicks;
    int still = 0;
    bool slow = false;
};
} // namespace vorant::theme
