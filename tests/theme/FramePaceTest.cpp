#include "theme/FramePace.h"

#include <gtest/gtest.h>

#include <ctime>

using vorant::theme::FramePace;

namespace
{
double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}
} // namespace

// The graph, the two meters and the loudness view hear a blank each on its own, a few
// microseconds apart: their ticks and the paint they ask for are one frame, whose whole cost
// the rule goes by. Counted as a frame each, the rule saw a third of the cost and let the
// frames take far more of the message thread than its share.
TEST (FramePace, TheTicksOfOneBlankAndTheirPaintAreOneFrame)
{
    auto& pace = FramePace::get();
    pace.reset();
    for (const double at : { 1000.0, 1000.02, 1000.05, 1000.09 })
    {
        ASSERT_TRUE (pace.mayTick (at));
        pace.ticking (at);
        pace.ticked (4.0);
    }
    pace.painted (14.0);
    EXPECT_EQ (pace.framesClosed(), 1);
    EXPECT_GE (pace.getRule().costMs(), 30.0);
    EXPECT_GE (pace.intervalMs(), 30.0 / vorant::theme::FrameRule::share - 1.0e-9);
    pace.reset();
}

// After a frame that took 30 ms the next may come 75 ms after it: the blanks between (every
// 16.7 ms at 60 Hz) tick no paced view, whatever the views' own intervals, and the first blank
// at the interval's end (give or take its slack) ticks them all.
TEST (FramePace, NoPacedViewTicksBeforeTheRulesIntervalHasPassed)
{
    auto& pace = FramePace::get();
    pace.reset();
    pace.ticking (2000.0);
    pace.painted (30.0);
    const double interval = pace.intervalMs();
    ASSERT_DOUBLE_EQ (interval, 75.0);

    struct Case
    {
        double at;
        bool ticks;
    };
    const Case cases[] {
        { 2000.5, true },  // the frame's own blank: a view that heard it later
        { 2016.7, false },
        { 2033.4, false },
        { 2066.8, false },
        { 2074.0, true },  // within the slack of a blank
        { 2083.5, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (pace.mayTick (c.at), c.ticks) << "at " << c.at - 2000.0 << " ms";
    pace.reset();
}

// The window system's part of a paint (JUCE clears the window's image before it makes the
// renderer) comes before the paint's own timing: the thread's processor time from the frame's
// first tick to the paint's end is the frame's cost where it is more.
TEST (FramePace, AFramesCostHoldsWhatTheThreadSpentBetweenItsTicksAndThePaintsEnd)
{
    auto& pace = FramePace::get();
    pace.reset();
    pace.ticking (3000.0);
    pace.ticked (1.0);
    const double start = threadCpuMs();
    volatile double sink = 0.0;
    while (threadCpuMs() - start < 25.0)
        sink = sink + 1.0;
    pace.painted (1.0);
    EXPECT_GE (pace.getRule().costMs(), 25.0);
    pace.reset();
}
