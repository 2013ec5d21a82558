#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace vorant::theme
{
/**
    The ticks of a polling timer, carried by the vertical blank of the window its component
    is in. JUCE wakes the message thread for every window's vertical blank whether anything
    moves or not (on Linux a timer of each window's own, at the display's rate or 100 times a
    second), so ticks that ride on it cost no wakeup of their own: a view at rest pays for a
    look at what it polls, not for waking the machine. A timer of its own would add a pass of
    the message loop per tick, which costs far more than the look.

    While the component is in a window, the timer stays stopped and its callback runs on the
    first vertical blank at which a tick is due. Each tick is due one interval after the last
    one was due, so the ticks keep the interval on average whatever the display's rate; after a
    stall of more than an interval the next tick is due an interval after the late one (no
    burst). While the component is in no window (before it is shown, or in a test without
    one) the timer itself ticks at the interval; a window that goes takes the ticks along
    until the component is in a window again, as there is nothing to show meanwhile.

    A window whose vertical blank never comes (no display to time it) leaves the ticks with
    the timer, which hands them over only at a first blank. Should the blanks stop once they
    carry the ticks, a watch that looks every stallMs gives the ticks back to the timer when
    no blank came for that long, and the next blank takes them again: the ticks pause for
    at most about twice stallMs, never for good.

    start and stop take the place of the timer's own; a timer stopped by hand while no window
    carries its ticks stays stopped. The owner's timer callback is its tick either way.
    Message thread.
*/
class VBlankTicks : private juce::ComponentListener, private juce::Timer
{
public:
    /** How long the vertical blank may stay away before the timer takes the ticks back. */
    static constexpr int stallMs = 500;

    VBlankTicks (juce::Component& component, juce::Timer& timer, int intervalMs);
    ~VBlankTicks() override;

    void start();
    void stop();

    int getIntervalMs() const noexcept { return intervalMs; }
    /** Whether the window's vertical blank carries the ticks now (else the timer, if running). */
    bool ridesVBlank() const noexcept { return mode == Mode::vblank; }

    /** At a vertical blank at nowMs with the next tick due at dueMs: the due time of the tick
        after it when a tick is due now, else nothing. */
    static std::optional<double> tickDue (double dueMs, double nowMs, int intervalMs) noexcept;

    /** What listens to the window's vertical blank; a test removes it from the window's peer
        to stand for a display that stops timing the window. */
    juce::ComponentPeer::VBlankListener& getVBlankListener() noexcept { return attachment; }

private:
    enum class Mode { stopped, timer, vblank };

    void onVBlank();
    /** The ticks go back to the timer. */
    void toTimer();
    /** The watch over the vertical blank while it carries the ticks. */
    void timerCallback() override;
    void componentParentHierarchyChanged (juce::Component&) override;

    juce::Component& component;
    juce::Timer& timer;
    const int intervalMs;
    Mode mode = Mode::stopped;
    double dueMs = 0.0, lastBlankMs = 0.0;
    juce::VBlankAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE (VBlankTicks)
};
} // namespace vorant::theme
