#include "editor/OverlayTestSupport.h"
#include "theme/VBlankTicks.h"

#include <gtest/gtest.h>

using namespace vorant;
using theme::VBlankTicks;

namespace
{
/** The ticks over one second of vertical blanks every frameMs from 0, the first due at 0. */
int ticksInASecond (double frameMs, int intervalMs)
{
    int ticks = 0;
    double due = 0.0;
    for (double now = 0.0; now < 1000.0; now += frameMs)
        if (const auto next = VBlankTicks::tickDue (due, now, intervalMs))
        {
            due = *next;
            ++ticks;
        }
    return ticks;
}

/** A component whose timer counts its ticks. */
struct Poller : juce::Component, juce::Timer
{
    Poller() { setSize (40, 40); }
    void timerCallback() override { ++ticks; }

    int ticks = 0;
    VBlankTicks vblank { *this, *this, 33 };
};
} // namespace

TEST (VBlankTicks, KeepTheIntervalOnAverageAtEveryDisplayRate)
{
    // A tick waits for the first vertical blank at which it is due, but the one after it is
    // due an interval after this one was due, not after the blank it came on: at 100 Hz a
    // 33 ms interval gives 30 ticks a second, not the 25 of "an interval after the last tick".
    struct Case { double frameMs; int intervalMs, ticks; };
    const Case cases[] = { { 10.0, 33, 31 },      { 1000.0 / 60.0, 33, 31 }, { 1000.0 / 144.0, 33, 31 },
                           { 1000.0 / 30.0, 33, 30 }, { 10.0, 66, 16 },       { 1000.0 / 60.0, 66, 16 },
                           { 10.0, 100, 10 },     { 1000.0 / 60.0, 100, 10 }, { 1000.0 / 75.0, 100, 10 } };
    for (const auto& c : cases)
        EXPECT_NEAR (ticksInASecond (c.frameMs, c.intervalMs), c.ticks, 1) << c.frameMs << " ms frames, " << c.intervalMs << " ms";
}

TEST (VBlankTicks, ATickIsDueOnlyFromItsTimeAndAStallBringsOneTickNotABurst)
{
    struct Case { double due, now; int interval; std::optional<double> next; };
    const Case cases[] = {
        { 100.0, 99.9, 33, std::nullopt },  // not yet
        { 100.0, 100.0, 33, 133.0 },        // on time
        { 100.0, 108.0, 33, 133.0 },        // on the first blank after it: the next keeps its time
        { 100.0, 132.9, 33, 133.0 },        // late, but less than an interval
        { 100.0, 133.0, 33, 166.0 },        // an interval late: the next is an interval after now
        { 100.0, 600.0, 33, 633.0 },        // after a stall: one tick, the next an interval later
    };
    for (const auto& c : cases)
        EXPECT_EQ (VBlankTicks::tickDue (c.due, c.now, c.interval), c.next) << c.due << " " << c.now;
}

TEST (VBlankTicks, InAWindowTheVerticalBlankCarriesTheTicksAndOutOfItTheTimer)
{
    Poller poller;
    poller.vblank.start();
    EXPECT_TRUE (poller.isTimerRunning());
    EXPECT_EQ (poller.getTimerInterval(), 33);
    EXPECT_FALSE (poller.vblank.ridesVBlank()) << "no window yet";

    juce::Component window;
    window.setSize (100, 100);
    window.addAndMakeVisible (poller);
    window.addToDesktop (0);
    window.setVisible (true);

    // The window's vertical blank takes over: the timer stops, and the ticks go on.
    ASSERT_TRUE (test::runMessagesUntil ([&] { return poller.vblank.ridesVBlank(); }));
    EXPECT_FALSE (poller.isTimerRunning());
    const int before = poller.ticks;
    EXPECT_TRUE (test::runMessagesUntil ([&] { return poller.ticks >= before + 3; }));
    EXPECT_FALSE (poller.isTimerRunning());

    // Out of the window, the timer ticks again.
    window.removeChildComponent (&poller);
    EXPECT_FALSE (poller.vblank.ridesVBlank());
    EXPECT_TRUE (poller.isTimerRunning());
    EXPECT_EQ (poller.getTimerInterval(), 33);
    const int out = poller.ticks;
    EXPECT_TRUE (test::runMessagesUntil ([&] { return poller.ticks > out; }));

    // Stopped, it ticks neither way, while the window's blanks go on.
    window.addAndMakeVisible (poller);
    poller.vblank.stop();
    EXPECT_FALSE (poller.isTimerRunning());
    const int stopped = poller.ticks;
    int blanks = 0;
    juce::VBlankAttachment counter (&window, [&blanks] { ++blanks; });
    EXPECT_TRUE (test::runMessagesUntil ([&] { return blanks >= 10; }));
    EXPECT_EQ (poller.ticks, stopped);
    EXPECT_FALSE (poller.vblank.ridesVBlank());
    window.removeFromDesktop();
}

TEST (VBlankTicks, WhenTheVerticalBlankStopsTheTimerTakesTheTicksBackUntilItComesAgain)
{
    Poller poller;
    poller.vblank.start();
    juce::Component window;
    window.setSize (100, 100);
    window.addAndMakeVisible (poller);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (test::runMessagesUntil ([&] { return poller.vblank.ridesVBlank(); }));
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    // The window's blanks stop reaching the ticks, as with a display that stops timing it:
    // the timer ticks again at the interval.
    peer->removeVBlankListener (&poller.vblank.getVBlankListener());
    ASSERT_TRUE (test::runMessagesUntil ([&] { return ! poller.vblank.ridesVBlank(); }));
    EXPECT_TRUE (poller.isTimerRunning());
    EXPECT_EQ (poller.getTimerInterval(), 33);
    const int before = poller.ticks;
    EXPECT_TRUE (test::runMessagesUntil ([&] { return poller.ticks >= before + 3; }));

    // The blanks come again and carry the ticks again.
    peer->addVBlankListener (&poller.vblank.getVBlankListener());
    ASSERT_TRUE (test::runMessagesUntil ([&] { return poller.vblank.ridesVBlank(); }));
    EXPECT_FALSE (poller.isTimerRunning());
    const int back = poller.ticks;
    EXPECT_TRUE (test::runMessagesUntil ([&] { return poller.ticks >= back + 3; }));
    window.removeFromDesktop();
}
