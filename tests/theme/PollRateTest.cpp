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
    explicit StillView (int& passesEndedCounter, int slowMs = 250) : passesEnded (passesEndedCounter), rate (*this, 20, slowMs, 2) {}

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
    theme::PollRate rate;
};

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

    const auto firstBefore = first.notes.size(), secondBefore = second.notes.size();
    ASSERT_TRUE (waitFor ([&] { return first.notes.size() >= firstBefore + 3 && second.notes.size() >= secondBefore + 3; }));
    const std::vector<int> firstPasses (first.notes.end() - 3, first.notes.end());
    const std::vector<int> secondPasses (second.notes.end() - 3, second.notes.end());
    EXPECT_EQ (firstPasses, secondPasses) << "each slow tick of one shares its pass with one of the other";

    // A slower interval that is a multiple of the beat ticks on every other beat.
    StillView slower (passesEnded, 500);
    slower.rate.start();
    ASSERT_TRUE (waitFor ([&] { return slowTicks->inStep (500) == 1; }));
    const auto slowerBefore = slower.notes.size();
    ASSERT_TRUE (waitFor ([&] { return slower.notes.size() >= slowerBefore + 2; }));
    for (auto note = slower.notes.end() - 2; note != slower.notes.end(); ++note)
        EXPECT_NE (std::find (first.notes.begin(), first.notes.end(), *note), first.notes.end())
            << "a tick of the slower view in a pass of its own";
    slower.rate.stop();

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
