#include "editor/OverlayTestSupport.h"
#include "support/WaitFor.h"
#include "theme/VBlankTicks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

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

/** A view whose ticks never see anything move, at 20 ms and, after two such ticks, 250 ms.
    Each tick notes how many passes of the message loop ended before it: ticks with the same
    note ran in the same pass. */
struct StillView : juce::Component, juce::Timer
{
    explicit StillView (int& passesEndedCounter) : passesEnded (passesEndedCounter) { setSize (20, 20); }

    void timerCallback() override
    {
        notes.push_back (passesEnded);
        // Runs after everything of this pass: the next pass starts only once this one ended.
        juce::MessageManager::callAsync ([alive = std::weak_ptr<int> (token), &ended = passesEnded]
                                         { if (! alive.expired()) ++ended; });
        rate.tick (false);
    }

    int& passesEnded;
    std::shared_ptr<int> token = std::make_shared<int> (0);
    std::vector<int> notes;
    VBlankTicks rate { *this, *this, 20, 250, 2 };
};

/** How many of the last count ticks of one view ran in a pass in which the other ticked too. */
int passesShared (const StillView& view, size_t count, const StillView& other)
{
    int shared = 0;
    for (auto note = view.notes.end() - (std::ptrdiff_t) count; note != view.notes.end(); ++note)
        shared += std::find (other.notes.begin(), other.notes.end(), *note) != other.notes.end() ? 1 : 0;
    return shared;
}

bool waitFor (const std::function<bool()>& done)
{
    return test::runMessagesUntil (done, (double) test::eventDeadline.count() / 1000.0);
}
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

TEST (VBlankTicks, IdleViewsOfOneSlowIntervalTickInTheSamePass)
{
    int passesEnded = 0;
    StillView first (passesEnded), second (passesEnded);
    juce::Component window;
    window.setSize (100, 100);
    window.addAndMakeVisible (first);
    window.addAndMakeVisible (second);
    window.addToDesktop (0);
    window.setVisible (true);

    first.rate.start();
    ASSERT_TRUE (waitFor ([&] { return first.rate.isSlow() && first.rate.ridesVBlank(); }));
    EXPECT_EQ (first.rate.getIntervalMs(), 250);
    EXPECT_FALSE (first.isTimerRunning());

    // The second slows down at another moment; from the next beat on it ticks with the first.
    second.rate.start();
    ASSERT_TRUE (waitFor ([&] { return second.rate.isSlow() && second.rate.ridesVBlank(); }));
    EXPECT_EQ (second.rate.getIntervalMs(), 250);

    // Out of step, two views of one period would share a pass only by chance; in step they
    // always do, but for a blank the message thread could not reach within a beat on a
    // loaded machine.
    constexpr size_t ticks = 6;
    const auto secondBefore = second.notes.size();
    ASSERT_TRUE (waitFor ([&] { return second.notes.size() >= secondBefore + ticks; }));
    EXPECT_GE (passesShared (second, ticks, first), (int) ticks / 2) << "the second ticks in passes of its own";

    // A movement takes a view out of step at once, back to the full rate.
    second.rate.tick (true);
    EXPECT_FALSE (second.rate.isSlow());
    EXPECT_EQ (second.rate.getIntervalMs(), 20);
    EXPECT_TRUE (first.rate.isSlow());

    second.rate.stop();
    first.rate.stop();
    EXPECT_FALSE (first.isTimerRunning());
    EXPECT_FALSE (first.rate.ridesVBlank());
    window.removeFromDesktop();
}

TEST (VBlankTicks, ATimerTheTestDrivesItselfStaysStoppedAndOutOfStep)
{
    int passesEnded = 0;
    StillView view (passesEnded);

    for (int i = 0; i < 3; ++i)
        view.rate.tick (false);
    EXPECT_TRUE (view.rate.isSlow());
    EXPECT_FALSE (view.isTimerRunning());
    EXPECT_FALSE (view.rate.ridesVBlank());
}
