#include "ClapTurns.h"
#include "ClapInstance.h"

#include "events/AsyncTrigger.h"

namespace vorant::clap
{

Turns::Turns (Instance& instance) noexcept : owner (instance) {}

Turns::~Turns()
{
    release();
}

void Turns::init()
{
    trigger = std::make_unique<AsyncTrigger> (static_cast<juce::AsyncUpdater&> (*this));
}

void Turns::release()
{
    if (trigger != nullptr)
        trigger->disconnect();

    stopTimer();
    callbackLater.stopTimer();
    cancelPendingUpdate();
}

void Turns::want() noexcept
{
    if (trigger == nullptr || due.exchange (true))
        return;

    trigger->pull();

    if (owner.messageLoop().runsFromCallbacks())
        owner.requestCallback();
}

void Turns::wantIn (int ms)
{
    const auto endsMs = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (1, ms);

    if (isTimerRunning() && (juce::int32) (timerEndsMs - endsMs) <= 0)
        return;

    timerEndsMs = endsMs;
    startTimer (juce::jmax (1, ms));

    if (owner.messageLoop().runsFromCallbacks())
        callbackLater.startTimer (juce::jmax (1, ms));
}

void Turns::onMainThread()
{
    run();
}

void Turns::handleAsyncUpdate()
{
    run();
}

void Turns::timerCallback()
{
    stopTimer();
    want();
}

// Cleared before the turn reads anything: a want from here on gets a turn of its own. What
// wanted a later turn wants it again from this one if it still needs it (a turn put off once
// more, a restart request to repeat).
void Turns::run()
{
    stopTimer();

    if (callbackLater.isTimerRunning())
        callbackLater.stopTimer();

    due = false;
    owner.turn();
}

// The host's request_callback is thread-safe.
void Turns::CallbackLater::hiResTimerCallback()
{
    owner.requestCallback();
}

} // namespace vorant::clap
