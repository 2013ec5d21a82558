#include "ClapTurns.h"
#include "ClapInstance.h"

#include "audio/AsyncTrigger.h"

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

// Cleared before the turn reads anything: a want from here on gets a turn of its own.
void Turns::run()
{
    due = false;
    owner.turn();
}

} // namespace vorant::clap
