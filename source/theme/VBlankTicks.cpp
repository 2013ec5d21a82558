#include "VBlankTicks.h"

#include "FramePace.h"

#include <algorithm>
#include <cmath>

namespace vorant::theme
{
void VBlankWatch::watch (VBlankTicks& ticks)
{
    if (std::find (watched.begin(), watched.end(), &ticks) == watched.end())
        watched.push_back (&ticks);
    if (! isTimerRunning())
        startTimer (VBlankTicks::stallMs);
}

void VBlankWatch::forget (VBlankTicks& ticks)
{
    watched.erase (std::remove (watched.begin(), watched.end(), &ticks), watched.end());
    if (watched.empty())
        stopTimer();
}

void VBlankWatch::tickWindow (const juce::Component& window)
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    const auto looked = watched;
    for (auto* ticks : looked)
        if (std::find (watched.begin(), watched.end(), ticks) != watched.end() && ticks->mode == VBlankTicks::Mode::vblank
            && ticks->component.getTopLevelComponent() == &window)
            ticks->tickNow (now);
}

void VBlankTicks::tickWindow (const juce::Component& window)
{
    juce::SharedResourcePointer<VBlankWatch>()->tickWindow (window);
}

void VBlankWatch::timerCallback()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    // A look may hand ticks back to their timers, which takes them off the list.
    const auto looked = watched;
    for (auto* ticks : looked)
        if (std::find (watched.begin(), watched.end(), ticks) != watched.end())
            ticks->checkStall (now);
}

VBlankTicks::VBlankTicks (juce::Component& owner, juce::Timer& ownerTimer, int interval)
    : VBlankTicks (owner, ownerTimer, interval, interval, 0)
{
}

VBlankTicks::VBlankTicks (juce::Component& owner, juce::Timer& ownerTimer, int interval, int slowInterval, int quietTicksBeforeSlow)
    : component (owner), timer (ownerTimer), fastMs (interval), slowMs (slowInterval), quietTicks (quietTicksBeforeSlow),
      attachment (&owner, [this] { onVBlank(); })
{
    component.addComponentListener (this);
}

VBlankTicks::~VBlankTicks()
{
    watch->forget (*this);
    component.removeComponentListener (this);
}

void VBlankTicks::start()
{
    still = 0;
    slow = false;
    toTimer();
}

void VBlankTicks::stop()
{
    mode = Mode::stopped;
    still = 0;
    slow = false;
    watch->forget (*this);
    timer.stopTimer();
}

void VBlankTicks::toTimer()
{
    mode = Mode::timer;
    watch->forget (*this);
    timer.startTimer (getIntervalMs());
}

void VBlankTicks::tick (bool moved)
{
    if (moved)
    {
        wake();
        return;
    }

    // A view of one rate (quietTicks 0) is never slow.
    if (! slow && quietTicks > 0 && ++still >= quietTicks)
    {
        slow = true;
        retime();
    }
}

void VBlankTicks::wake()
{
    still = 0;
    if (! slow)
        return;

    slow = false;
    retime();
}

void VBlankTicks::retime()
{
    switch (mode)
    {
        case Mode::timer:
            if (timer.isTimerRunning())
                timer.startTimer (getIntervalMs());
            break;
        case Mode::vblank:
            dueMs = slow ? beatAfter (lastDueMs, slowMs) : lastDueMs + fastMs;
            break;
        case Mode::stopped:
            break;
    }
}

std::optional<double> VBlankTicks::tickDue (double dueMs, double nowMs, int interval) noexcept
{
    if (nowMs < dueMs)
        return std::nullopt;

    return nowMs - dueMs >= (double) interval ? nowMs + interval : dueMs + interval;
}

double VBlankTicks::beatAfter (double timeMs, int interval) noexcept
{
    return (std::floor (timeMs / interval) + 1.0) * interval;
}

void VBlankTicks::onVBlank()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    lastBlankMs = now;

    // Between its ticks a blank only notes the time: the many blanks of a window at rest cost
    // each view no more than that. A paced view ticks on the pacing's frames, once its own
    // interval has passed (give or take a blank's slack): the paced views tick on one blank,
    // at most once per interval of the rule, and their paint is one frame, which the rule
    // sees whole.
    auto& pace = FramePace::get();
    const bool byPace = paced && ! slow;
    const bool waits = byPace ? ! pace.mayTick (now, paceFrame) || now < dueMs - FramePace::blankSlackMs : now < dueMs;
    if (mode == Mode::stopped || (mode == Mode::vblank && waits))
        return;

    // Nothing runs where no one can see it.
    if (ShownWindows::isHidden (component))
    {
        ++skippedHidden;
        return;
    }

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

        // In a window now: its vertical blank takes over, starting with a tick (a slow one
        // on the next beat, in step with the other slow views).
        timer.stopTimer();
        mode = Mode::vblank;
        lastDueMs = now;
        dueMs = slow ? beatAfter (now, slowMs) : now;
        watch->watch (*this);
    }

    if (byPace || tickDue (dueMs, now, getIntervalMs()))
        tickNow (now);
}

void VBlankTicks::tickNow (double now)
{
    const int interval = getIntervalMs();
    const auto next = tickDue (std::min (dueMs, now), now, interval);
    lastDueMs = *next - interval;
    // Slow ticks keep to the beats, a late one too.
    dueMs = slow ? beatAfter (now, slowMs) : *next;
    ++blankTicks;
    if (! paced)
    {
        timer.timerCallback();
        return;
    }
    auto& pace = FramePace::get();
    paceFrame = pace.ticking (now, paceFrame);
    timer.timerCallback();
    pace.ticked (juce::Time::getMillisecondCounterHiRes() - now);
}

void VBlankTicks::checkStall (double now)
{
    // No blank for a while, or no window: the timer ticks again.
    if (mode == Mode::vblank && (component.getPeer() == nullptr || now - lastBlankMs >= (double) stallMs))
        toTimer();
}

void VBlankTicks::componentParentHierarchyChanged (juce::Component&)
{
    // Out of every window: the timer ticks again.
    if (mode == Mode::vblank && component.getPeer() == nullptr)
        toTimer();
}
} // namespace vorant::theme
