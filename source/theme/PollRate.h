#pragma once

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace vorant::theme
{
class PollRate;

/**
    Keeps the slow ticks of every idle PollRate of one slow interval in step, so that a window
    at rest wakes once per interval for all of them instead of once for each. JUCE calls every
    timer that is due in one pass, and timers of one period restarted in the same pass stay in
    the same passes (a longer period would not: JUCE drops a pass's lateness only for the
    timers it calls). A PollRate that slows down joins: the first one of an interval sets the
    beat, which this object's timer keeps; a later one is restarted on the next beat, after
    which it ticks with the rest. A beat's timer runs only while some PollRate is slow on it,
    and it shares their pass. Message thread.
*/
class SlowTicks
{
public:
    SlowTicks() = default;
    ~SlowTicks();

    /** Ticks at its slow interval in step with the group from now on: at once when it sets
        the beat, else from the next beat. */
    void join (PollRate& member);
    void leave (PollRate& member);

    /** How many PollRates of that slow interval tick on its beat now. */
    int inStep (int intervalMs) const;

private:
    /** The PollRates of one slow interval; its timer keeps the beat. */
    struct Group : juce::Timer
    {
        explicit Group (int interval) : intervalMs (interval) {}
        void timerCallback() override;

        const int intervalMs;
        std::vector<PollRate*> joining, members;
    };

    std::vector<std::unique_ptr<Group>> groups;

    JUCE_DECLARE_NON_COPYABLE (SlowTicks)
};

/**
    The rate of a polling timer whose display can change only while something flows (audio,
    an analyser frame) or something is edited: the full rate while it moves and for quietTicks
    ticks after its last movement, so a decay in progress finishes at full rate; then the slow
    rate, and the full rate again from the first tick that sees a movement. The owner reports
    each tick with tick (moved); a tick only restarts the timer when the rate changes, and
    never one that was stopped (a test that drives the ticks itself keeps the timer stopped).
    While slow, the timer ticks in step with every other slow PollRate of the same slow
    interval (SlowTicks). Message thread.
*/
class PollRate
{
public:
    PollRate (juce::Timer& timerToDrive, int fastIntervalMs, int slowIntervalMs, int quietTicksBeforeSlow)
        : timer (timerToDrive), fastMs (fastIntervalMs), slowMs (slowIntervalMs), quietTicks (quietTicksBeforeSlow)
    {
    }

    ~PollRate() { leaveSlowTicks(); }

    /** Starts (or restarts) the timer at the full rate. */
    void start()
    {
        leaveSlowTicks();
        still = 0;
        slow = false;
        timer.startTimer (fastMs);
    }

    /** Stops the timer (and its place in the slow ticks). */
    void stop()
    {
        leaveSlowTicks();
        still = 0;
        slow = false;
        timer.stopTimer();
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
                leaveSlowTicks();
                restart (fastMs);
            }
            return;
        }

        if (! slow && ++still >= quietTicks)
        {
            slow = true;
            restart (slowMs);
            if (timer.isTimerRunning())
            {
                slowTicks->join (*this);
                joined = true;
            }
        }
    }

    bool isSlow() const noexcept { return slow; }
    int fastIntervalMs() const noexcept { return fastMs; }
    int slowIntervalMs() const noexcept { return slowMs; }

    /** The group's beat: the timer restarts at the slow rate, when it still runs. */
    void restartOnBeat() { restart (slowMs); }

private:
    void restart (int intervalMs)
    {
        if (timer.isTimerRunning())
            timer.startTimer (intervalMs);
    }

    void leaveSlowTicks()
    {
        if (joined)
        {
            slowTicks->leave (*this);
            joined = false;
        }
    }

    juce::Timer& timer;
    const int fastMs, slowMs, quietTicks;
    juce::SharedResourcePointer<SlowTicks> slowTicks;
    int still = 0;
    bool slow = false, joined = false;
};
} // namespace vorant::theme
