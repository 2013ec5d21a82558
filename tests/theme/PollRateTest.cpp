#include "editor/OverlayTestSupport.h"
#include "support/WaitFor.h"
#include "theme/PollRate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace vorant;

namespace
{
/** A view's timer that never sees anything move. Each tick notes how many passes of the
    message loop ended before it: ticks with the same note ran in the same pass. */
struct StillView : juce::Timer
{
    explicit StillView (int& passesEndedCounter) : passesEnded (passesEndedCounter) {}

    void timerCallback() override
    {
        notes.push_back (passesEnded);
        // Runs after every timer due in this pass: the timer thread posts the next pass only
        // once this one has ended.
        juce::MessageManager::callAsync ([alive = std::weak_ptr<int> (token), &ended = passesEnded]
                                         { if (! alive.expired()) ++ended; });
        rate.tick (false);
    }

    int& passesEnded;
    std::shared_ptr<int> token = std::make_shared<int> (0);
    std::vector<int> notes;
    theme::PollRate rate { *this, 20, 250, 2 };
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

TEST (PollRate, IdleViewsOfOneSlowIntervalTickInTheSamePass)
{
    juce::SharedResourcePointer<theme::SlowTicks> slowTicks;
    int passesEnded = 0;

    StillView first (passesEnded);
    first.rate.start();
    ASSERT_TRUE (waitFor ([&] { return first.rate.isSlow(); }));
    EXPECT_EQ (first.getTimerInterval(), 250);
    EXPECT_EQ (slowTicks->inStep (250), 1);

    // The second slows down at another moment; from the next beat on it ticks with the first.
    StillView second (passesEnded);
    second.rate.start();
    ASSERT_TRUE (waitFor ([&] { return second.rate.isSlow(); }));
    EXPECT_EQ (second.getTimerInterval(), 250);
    ASSERT_TRUE (waitFor ([&] { return slowTicks->inStep (250) == 2; }));

    // Out of step, two timers of one period almost never share a pass; in step they always
    // do, but for a pass the message thread could not finish in 100 ms on a loaded machine,
    // which JUCE splits in two.
    constexpr size_t ticks = 6;
    const auto secondBefore = second.notes.size();
    ASSERT_TRUE (waitFor ([&] { return second.notes.size() >= secondBefore + ticks; }));
    EXPECT_GE (passesShared (second, ticks, first), (int) ticks / 2) << "the second ticks in passes of its own";


    // A movement takes a view out of step at once, back to the full rate.
    second.rate.tick (true);
    EXPECT_FALSE (second.rate.isSlow());
    EXPECT_EQ (second.getTimerInterval(), 20);
    EXPECT_EQ (slowTicks->inStep (250), 1);

    second.rate.stop();
    first.rate.stop();
    EXPECT_FALSE (first.isTimerRunning());
    EXPECT_EQ (slowTicks->inStep (250), 0);
}

TEST (PollRate, ATimerTheTestDrivesItselfStaysStoppedAndOutOfStep)
{
    juce::SharedResourcePointer<theme::SlowTicks> slowTicks;
    int passesEnded = 0;
    StillView view (passesEnded);

    for (int i = 0; i < 3; ++i)
        view.rate.tick (false);
    EXPECT_TRUE (view.rate.isSlow());
    EXPECT_FALSE (view.isTimerRunning());
    EXPECT_EQ (slowTicks->inStep (250), 0);
}
