/*
 * Runs tasks on threads that are joined rather than detached. Each start first clears away workers
 * whose task has returned, then launches a thread that sets its finished flag after the task.
 */
#include "WorkerThreads.h"

#include <algorithm>
#include <system_error>

namespace vorant::update
{
WorkerThreads::~WorkerThreads()
{
    // Cancelling everything before the first join lets the tasks wind down side by side.
    cancelAll();
    for (auto& worker : workers)
        if (worker->thread.joinable())
            worker->thread.join();
}

bool WorkerThreads::start (std::function<void()> task, std::shared_ptr<Cancellation> cancellation)
{
    joinFinished();

    auto worker = std::make_unique<Worker>();
    worker->cancellation = std::move (cancellation);
    // The Worker is on the heap, so this pointer stays valid when the vector grows or is
    // reordered.
    auto* w = worker.get();
    try
    {
        worker->thread = std::thread ([w, task = std::move (task)]
        {
            task();
            w->finished = true;
        });
    }
    catch (const std::system_error&)
    {
        return false;
    }
    workers.push_back (std::move (worker));
    return true;
}

void WorkerThreads::cancelAll()
{
    for (auto& worker : workers)
        if (worker->cancellation != nullptr)
            worker->cancellation->cancel();
}

int WorkerThreads::running() const
{
    return (int) std::count_if (workers.begin(), workers.end(), [] (const auto& w) { return ! w->finished.load(); });
}

void WorkerThreads::joinFinished()
{
    // Running workers move to the front, so these joins wait only for threads already past their
    // task.
    const auto done = std::stable_partition (workers.begin(), workers.end(), [] (const auto& w) { return ! w->finished.load(); });
    for (auto it = done; it != workers.end(); ++it)
        (*it)->thread.join();
    workers.erase (done, workers.end());
}
} // namespace vorant::update
