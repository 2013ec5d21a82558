#include "VBlankTicks.h"

namespace vorant::theme
{
VBlankTicks::VBlankTicks (juce::Component& owner, juce::Timer& ownerTimer, int interval)
    : component (owner), timer (ownerTimer), intervalMs (interval), attachment (&owner, [this] { onVBlank(); })
{
    component.addComponentListener (this);
}

VBlankTicks::~VBlankTicks()
{
    stopTimer();
    component.removeComponentListener (this);
}

void VBlankTicks::start()
{
    toTimer();
}

void VBlankTicks::stop()
{
    mode = Mode::stopped;
    stopTimer();
    timer.stopTimer();
}

void VBlankTicks::toTimer()
{
    mode = Mode::timer;
    stopTimer();
    timer.startTimer (intervalMs);
}

std::optional<double> VBlankTicks::tickDue (double dueMs, double nowMs, int interval) noexcept
{
    if (nowMs < dueMs)
        return std::nullopt;

    return nowMs - dueMs >= (double) interval ? nowMs + interval : dueMs + interval;
}

void VBlankTicks::onVBlank()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    lastBlankMs = now;

    if (mode == Mode::stopped)
        return;

    // A component taken out of its window may still hear that window's blanks.
    if (component.getPeer() == nullptr)
    {
        componentParentHierarchyChanged (component);
        return;
    }

    if (mode == Mode::timer)
    {
        if (! timer.isTimerRunning())
            return; // stopped by hand

        // In a window now: its vertical blank takes over, starting with a tick.
        timer.stopTimer();
        mode = Mode::vblank;
        dueMs = now;
        startTimer (stallMs);
    }

    if (const auto next = tickDue (dueMs, now, intervalMs))
    {
        dueMs = *next;
        timer.timerCallback();
    }
}

void VBlankTicks::timerCallback()
{
    // No blank for a while, or no window: the timer ticks again.
    if (mode == Mode::vblank
        && (component.getPeer() == nullptr || juce::Time::getMillisecondCounterHiRes() - lastBlankMs >= (double) stallMs))
        toTimer();
}

void VBlankTicks::componentParentHierarchyChanged (juce::Component&)
{
    // Out of every window: the timer ticks again.
    if (mode == Mode::vblank && component.getPeer() == nullptr)
        toTimer();
}
} // namespace vorant::theme
