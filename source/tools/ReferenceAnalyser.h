#pragma once

#include "MatchEngine.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace vorant
{

/**
    Analyses one reference file at a time on its own worker thread ("VORANT reference
    analysis"), so a long file does not hold up the interface, and hands the result to the
    message thread.

    start and cancel come from the message thread, which is also where the result is
    delivered: the worker posts it as a message that runs only while this object lives (a
    shared alive flag it holds weakly) and only for the newest analysis, so the result of a
    replaced or cancelled one is dropped. Starting a new analysis cancels the one running.
    The destructor cancels and joins. Nothing here touches the audio thread.
*/
class ReferenceAnalyser
{
public:
    using Done = std::function<void (const ReferenceAnalysis&)>;

    ReferenceAnalyser();
    ~ReferenceAnalyser();

    /** Starts analysing file; onDone gets the result on the message thread, unless the
        analysis is cancelled or replaced first. formats must outlive this object and not
        change meanwhile: the worker reads it. */
    void start (const juce::File& file, juce::AudioFormatManager& formats, double maxSeconds, Done onDone);

    /** Stops the running analysis (it ends after its current block) and waits for the worker;
        its result is never delivered. */
    void cancel();

    /** Whether an analysis was started whose result is not delivered yet. */
    bool isBusy() const noexcept { return busy; }

private:
    void deliver (unsigned int generation, const ReferenceAnalysis& result);
    void join();

    std::thread worker;
    std::shared_ptr<std::atomic<bool>> stopFlag;
    std::shared_ptr<bool> alive { std::make_shared<bool> (true) };
    unsigned int generation = 0;
    bool busy = false;
    Done onDone;

    JUCE_DECLARE_NON_COPYABLE (ReferenceAnalyser)
};

} // namespace vorant
