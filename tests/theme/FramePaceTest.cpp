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

// The graph, the two meters and the loudness view hear a blank each on its own, one after the
// other's tick (a view of another window later still): their ticks and the paint they ask for
// are one frame, whose whole cost the rule goes by. Counted as a frame each, the rule saw a
// fraction of the cost and let the frames take far more of the message thread than its share;
// a view that heard the blank after the first view's costly tick must not be left out of it.
TEST (FramePace, TheTicksOfOneBlankAndTheirPaintAreOneFrame)
{
    auto& pace = FramePace::get();
    pace.reset();
    int views[4] { -1, -1, -1, -1 };
    const double heard[4] { 1000.0, 1000.02, 1009.0, 1014.5 };
    for (int v = 0; v < 4; ++v)
    {
        ASSERT_TRUE (pace.mayTick (heard[v], views[v])) << "view " << v;
        views[v] = pace.ticking (heard[v], views[v]);
        pace.ticked (4.0);
    }
    EXPECT_EQ (views[1], views[0]);
    EXPECT_EQ (views[3], views[0]);
    pace.painted (14.0);
    EXPECT_EQ (pace.framesClosed(), 1);
    EXPECT_GE (pace.getRule().costMs(), 30.0);
    EXPECT_GE (pace.intervalMs(), 30.0 / vorant::theme::FrameRule::share - 1.0e-9);
    pace.reset();
}

// After a frame that took 30 ms the next may come 75 ms after it: the blanks between (every
// 16.7 ms at 60 Hz) tick no paced view that ticked in it, whatever the views' own intervals,
// and the first blank at the interval's end (give or take its slack) ticks them all. A view
// that ticks again while its frame asked for no paint begins the next frame.
TEST (FramePace, NoPacedViewTicksBeforeTheRulesIntervalHasPassed)
{
    auto& pace = FramePace::get();
    pace.reset();
    const int frame = pace.ticking (2000.0, -1);
    pace.painted (30.0);
    ASSERT_DOUBLE_EQ (pace.intervalMs(), 75.0);

    struct Case
    {
        double at;
        bool ticks;
    };
    const Case cases[] {
        { 2016.7, false },
        { 2033.4, false },
        { 2066.8, false },
        { 2074.0, true }, // within the slack of a blank
        { 2083.5, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (pace.mayTick (c.at, frame), c.ticks) << "at " << c.at - 2000.0 << " ms";

    const int next = pace.ticking (2083.5, frame);
    EXPECT_NE (next, frame);
    EXPECT_EQ (pace.ticking (2166.9, next), next + 1) << "ticked again with no paint between";
    EXPECT_EQ (pace.framesClosed(), 2);
    pace.reset();
}

// The window system's part of a paint (JUCE clears the window's image before it makes the
// renderer) comes before the paint's own timing: the thread's processor time from the frame's
// first tick to the paint's end is the frame's cost where it is more.
TEST (FramePace, AFramesCostHoldsWhatTheThreadSpentBetweenItsTicksAndThePaintsEnd)
{
    auto& pace = FramePace::get();
    pace.reset();
    pace.ticking (3000.0, -1);
    pace.ticked (1.0);
    const double start = threadCpuMs();
    volatile double sink = 0.0;
    while (threadCpuMs() - start < 25.0)
        sink = sink + 1.0;
    pace.painted (1.0);
    EXPECT_GE (pace.getRule().costMs(), 25.0);
    pace.reset();
}
