#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

namespace vorant::theme
{
class VBlankTicks;

/**
    The watch over the vertical blanks that carry ticks: one timer for every VBlankTicks of
    the process that rides a blank, so that a window at rest wakes once per look for all of
    them. Message thread.
*/
class VBlankWatch : private juce::Timer
{
public:
    ~VBlankWatch() override { stopTimer(); }

    void watch (VBlankTicks& ticks);
    void forget (VBlankTicks& ticks);
    /** Ticks at once every view in window whose ticks ride its vertical blank. */
    void tickWindow (const juce::Component& window);
    /** How many ticks it watches now. */
    int watching() const noexcept { return (int) watched.size(); }

private:
    void timerCallback() override;

    std::vector<VBlankTicks*> watched;
};

/**
    The ticks of a polling timer, carried by the vertical blank of the window its component
    is in. JUCE wakes the message thread for every window's vertical blank whether anything
    moves or not (on Linux a timer of each window's own, at the display's rate or 100 times a
    second), so ticks that ride on it cost no wakeup of their own: a view at rest pays for a
    look at what it polls, not for waking the machine. A timer of its own would add a pass of
    the message loop per tick, which costs far more than the look.

    While the component is in a window, the timer stays stopped and its callback runs on the
    first vertical blank at which a tick is due, and at none while no one can see the window
    (ShownWindows): there the first blank after it shows again ticks at once. Each tick is due
    one interval after the last
    one was due, so the ticks keep the interval on average whatever the display's rate; after a
    stall of more than an interval the next tick is due an interval after the late one (no
    burst). While the component is in no window (before it is shown, or in a test without
    one) the timer itself ticks at the interval; a window that goes takes the ticks along
    until the component is in a window again, as there is nothing to show meanwhile.

    A view whose display can change only while something flows or is edited also gives a slow
    interval: it reports each tick's verdict with tick (moved), and after quietTicks ticks
    without a movement its ticks come at the slow interval, from the first tick that sees a
    movement at the full one again (a decay in progress finishes at the full rate). Slow ticks
    fall on the beats of their interval (its multiples on the millisecond counter), so all the
    idle views of one slow interval in a window look in one pass. A verdict never starts a
    timer that was stopped (a test that drives the ticks itself keeps it stopped).

    A window whose vertical blank never comes (no display to time it) leaves the ticks with
    the timer, which hands them over only at a first blank. Should the blanks stop once they
    carry the ticks, a watch that looks every stallMs (VBlankWatch, one for all of them) gives
    the ticks back to the timer when no blank came for that long, and the next blank takes
    them again: the ticks pause for at most about twice stallMs, never for good.

    start and stop take the place of the timer's own; a timer stopped by hand while no window
    carries its ticks stays stopped. The owner's timer callback is its tick either way.
    Message thread.
*/
class VBlankTicks : private juce::ComponentListener
{
public:
    /** How long the vertical blank may stay away before the timer takes the ticks back. */
    static constexpr int stallMs = 500;

    /** Ticks at intervalMs for good. */
    VBlankTicks (juce::Component& component, juce::Timer& timer, int intervalMs);
    /** Ticks at intervalMs while what it polls moves and for quietTicksBeforeSlow ticks after
        that, then at slowIntervalMs until a tick sees a movement. */
    VBlankTicks (juce::Component& component, juce::Timer& timer, int intervalMs, int slowIntervalMs, int quietTicksBeforeSlow);
    ~VBlankTicks() override;

    /** Starts (or restarts) the ticks at the full rate. */
    void start();
    void stop();

    /** One tick's verdict: whether what the ticks poll moved (or is still settling). */
    void tick (bool moved);
    /** Back to the full rate at once while slow (and not stopped): the user works in the view. */
    void wake();

    /** The ticks of a view that moves while audio plays (the analyser, the meters): in a
        window they keep to the frame pacing's interval (FramePace) where that is longer than
        their own, on its beats, and what each tick takes counts in the frame. */
    void setPaced (bool on) noexcept { paced = on; }
    bool isPaced() const noexcept { return paced; }
    /** The ticks the vertical blank skipped because no one could see the window. */
    int hiddenBlanks() const noexcept { return skippedHidden; }

    /** Ticks every view of window whose ticks ride its vertical blank, now: the window shows
        again after no one could see it, and what it shows is brought up to date before its
        first paint. */
    static void tickWindow (const juce::Component& window);

    bool isSlow() const noexcept { return slow; }
    /** The interval the ticks come at now: the slow one while slow. */
    int getIntervalMs() const noexcept { return slow ? slowMs : fastMs; }
    int fastIntervalMs() const noexcept { return fastMs; }
    int slowIntervalMs() const noexcept { return slowMs; }
    /** Whether the window's vertical blank carries the ticks now (else the timer, if running). */
    bool ridesVBlank() const noexcept { return mode == Mode::vblank; }
    /** The owner's ticks that the vertical blank ran so far. */
    int vblankTicksRun() const noexcept { return blankTicks; }

    /** At a vertical blank at nowMs with the next tick due at dueMs: the due time of the tick
        after it when a tick is due now, else nothing. */
    static std::optional<double> tickDue (double dueMs, double nowMs, int intervalMs) noexcept;
    /** The first beat of an interval after timeMs: its next multiple on the millisecond counter. */
    static double beatAfter (double timeMs, int intervalMs) noexcept;

    /** What listens to the window's vertical blank; a test removes it from the window's peer
        to stand for a display that stops timing the window. */
    juce::ComponentPeer::VBlankListener& getVBlankListener() noexcept { return attachment; }

private:
    enum class Mode { stopped, timer, vblank };

    friend class VBlankWatch;

    void onVBlank();
    /** The tick the next blank would give, given now at nowMs. */
    void tickNow (double nowMs);
    /** The ticks go back to the timer. */
    void toTimer();
    /** The current interval from now on, however the ticks are carried. */
    void retime();
    /** The watch's look, at nowMs: the timer takes the ticks back when the blanks stopped. */
    void checkStall (double nowMs);
    void componentParentHierarchyChanged (juce::Component&) override;

    juce::Component& component;
    juce::Timer& timer;
    const int fastMs, slowMs, quietTicks;
    Mode mode = Mode::stopped;
    bool slow = false, paced = false;
    int still = 0, blankTicks = 0, skippedHidden = 0;
    /** When the last tick carried by the vertical blank was due, and the next one is. */
    double lastDueMs = 0.0, dueMs = 0.0, lastBlankMs = 0.0;
    /** The pacing's frame this view last ticked in (FramePace::ticking); -1 for none. */
    int paceFrame = -1;
    juce::SharedResourcePointer<VBlankWatch> watch;
    juce::VBlankAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE (VBlankTicks)
};
} // namespace vorant::theme
