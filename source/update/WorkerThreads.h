#pragma once

#include "UpdateNetwork.h"

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace vorant::update
{
/** The short-lived worker threads of one owner (a list fetch, a download), owned and
    joinable: each runs one task with a Cancellation that the owner can trigger, and the
    destructor cancels every task and joins every thread, so no thread outlives its owner
    (a plug-in unloaded mid-fetch leaves no code of its own running). A cancelled task's
    transfer ends at once, whatever it is doing (a name lookup too: curlGet), so joining
    waits neither for the server nor for its name.

    Message thread (start, cancelAll, running and the destructor); the tasks run on their
    own threads and reach the owner only through messages they post. */
class WorkerThreads
{
public:
    WorkerThreads() = default;
    ~WorkerThreads();

    /** Runs task on a new thread with cancellation, which the owner may also hold to cancel
        this one task. Joins the threads that have finished first. False, with nothing
        started, when the system has no thread to give. */
    bool start (std::function<void()> task, std::shared_ptr<Cancellation> cancellation);

    /** Cancels every task still running (they end soon; their threads are joined later). */
    void cancelAll();

    /** The number of tasks that have not returned yet. */
    int running() const;

private:
    struct Worker
    {
        std::shared_ptr<Cancellation> cancellation;
        std::atomic<bool> finished { false };
        std::thread thread;
    };

    void joinFinished();

    std::vector<std::unique_ptr<Worker>> workers;

    JUCE_DECLARE_NON_COPYABLE (WorkerThreads)
};
} // namespace vorant::update
