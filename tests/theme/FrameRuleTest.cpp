#include "theme/FrameRule.h"

#include <gtest/gtest.h>

#include <vector>

using vorant::theme::FrameRule;

TEST (FrameRule, KeepsTheViewsIntervalWhereFramesFitAndStretchesItAtOnceWhereTheyDoNot)
{
    // Each case: the frames' costs in ms, and the interval after each frame. The moving parts
    // may take 40 % of the message thread; the interval stays 33 ms while a frame takes at
    // most 13.2 ms, grows at once to cost / 0.4 (so the next frame leaves room for the input
    // that queued meanwhile), at most 500 ms, and shortens again by at most a tenth a frame,
    // while the cost it goes by falls by a quarter of the way to the frame's.
    struct Case
    {
        const char* name;
        std::vector<double> costs, intervals;
    };
    const Case cases[] {
        { "cheap frames", { 1.0, 5.0, 13.0, 13.2 }, { 33.0, 33.0, 33.0, 33.0 } },
        { "one costly frame", { 20.0 }, { 50.0 } },
        { "a frame of 100 ms", { 100.0 }, { 250.0 } },
        { "longer than the slowest rate allows", { 300.0 }, { 500.0 } },
        { "back after a costly frame, smoothly", { 20.0, 5.0, 5.0, 5.0, 5.0 }, { 50.0, 45.0, 40.5, 36.45, 33.0 } },
        { "one cheap frame among costly ones", { 30.0, 2.0, 30.0 }, { 75.0, 67.5, 75.0 } },
        { "costlier and costlier", { 10.0, 20.0, 40.0 }, { 33.0, 50.0, 100.0 } },
        { "a cost below zero counts as none", { -5.0 }, { 33.0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FrameRule rule;
        ASSERT_EQ (c.costs.size(), c.intervals.size());
        for (size_t i = 0; i < c.costs.size(); ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_NEAR (rule.frame (c.costs[i]), c.intervals[i], 1.0e-9);
            EXPECT_EQ (rule.slowed(), c.intervals[i] > FrameRule::baseMs);
        }
    }
}

TEST (FrameRule, SettlesWhereTheFramesTakeItsShare)
{
    // Frames of a steady cost settle at the interval where they take the rule's share.
    for (const double cost : { 2.0, 13.2, 20.0, 60.0, 150.0 })
    {
        SCOPED_TRACE (cost);
        FrameRule rule;
        for (int i = 0; i < 200; ++i)
            rule.frame (cost);
        EXPECT_NEAR (rule.intervalMs(), std::max (FrameRule::baseMs, std::min (cost / FrameRule::share, FrameRule::longestMs)), 1.0e-6);
    }
}
