/*
 * Runs one file analysis on a worker thread and brings its outcome back through the message queue.
 * Each start takes a new generation number, which a queued result must still match when it
 * arrives. Cancelling raises the stop flag, joins the worker and then moves the generation on.
 */
#include "ReferenceAnalyser.h"

#include <juce_events/juce_events.h>

namespace vorant
{

ReferenceAnalyser::ReferenceAnalyser() = default;

ReferenceAnalyser::~ReferenceAnalyser()
{
    cancel();
    alive.reset();
}

void ReferenceAnalyser::start (const juce::File& file, juce::AudioFormatManager& formats, double maxSeconds, Done done)
{
    cancel();

    onDone = std::move (done);
    busy = true;
    stopFlag = std::make_shared<std::atomic<bool>> (false);
    const unsigned int thisGeneration = ++generation;
    std::weak_ptr<bool> weakAlive = alive;

    worker = std::thread ([this, file, &formats, maxSeconds, stop = stopFlag, thisGeneration, weakAlive]
    {
        juce::Thread::setCurrentThreadName ("VORANT reference analysis");
        auto result = analyseReferenceFile (file, formats, maxSeconds, stop.get());
        if (result.outcome == ReferenceAnalysis::Outcome::cancelled)
            return;

        // The message runs on the message thread, where this object is destroyed: once the
        // alive flag has gone, so has the object.
        juce::MessageManager::callAsync ([this, weakAlive, thisGeneration, result = std::move (result)]
        {
            if (weakAlive.lock() != nullptr)
                deliver (thisGeneration, result);
        });
    });
}

void ReferenceAnalyser::deliver (unsigned int resultGeneration, const ReferenceAnalysis& result)
{
    if (resultGeneration != generation || ! busy)
        return;

    join();
    busy = false;
    // Called through a copy and after busy is cleared, so the callback may itself call start,
    // which replaces onDone.
    if (auto done = onDone)
        done (result);
}

void ReferenceAnalyser::cancel()
{
    if (stopFlag != nullptr)
        stopFlag->store (true);
    join();
    // A worker that finished in time may already have queued its result, which the stop flag
    // cannot hold back; the new number makes deliver drop it.
    ++generation;
    busy = false;
}

void ReferenceAnalyser::join()
{
    if (worker.joinable())
        worker.join();
}

} // namespace vorant
