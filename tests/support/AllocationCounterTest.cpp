/*
 * Checks the counter from both sides: a table of heap actions, each run under a fresh counter and
 * compared with the number of calls it should make, then a second thread whose heap calls must
 * leave this thread's counter at zero, as must calls made during a pause.
 */
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <thread>

namespace
{
    // Pointers pass through here, so the compiler cannot drop an allocation paired with its free.
    void* volatile sink = nullptr;

    // 64 exceeds the alignment that plain new promises on common platforms, so new and delete of
    // this type go to the align_val_t forms.
    struct alignas (64) OverAligned
    {
        char bytes[64];
    };
} // namespace

// A real-time test is only as strong as its counter: every way of taking or giving back
// heap memory must show up in it.
TEST (AllocationCounter, CountsEveryKindOfHeapCall)
{
    struct Case
    {
        const char* name;
        std::function<void()> call;
        // Allocations and frees together: malloc, realloc and free make 3.
        long heapCalls;
    };
    const Case cases[] = {
        { "new and delete", [] { sink = new int (3); delete static_cast<int*> (sink); }, 2 },
        { "new[] and delete[]", [] { sink = new int[5]; delete[] static_cast<int*> (sink); }, 2 },
        { "nothrow new", [] { sink = new (std::nothrow) int (1); delete static_cast<int*> (sink); }, 2 },
        { "aligned new", [] { sink = new OverAligned; delete static_cast<OverAligned*> (sink); }, 2 },
        { "aligned new[]", [] { sink = new OverAligned[3]; delete[] static_cast<OverAligned*> (sink); }, 2 },
        { "malloc and free", [] { sink = std::malloc (24); std::free (sink); }, 2 },
        { "calloc", [] { sink = std::calloc (4, 8); std::free (sink); }, 2 },
        { "realloc", [] { sink = std::malloc (8); sink = std::realloc (sink, 4096); std::free (sink); }, 3 },
        { "aligned_alloc", [] { sink = std::aligned_alloc (64, 128); std::free (sink); }, 2 },
        { "posix_memalign", [] { void* p = nullptr; if (posix_memalign (&p, 64, 100) == 0) sink = p; std::free (sink); }, 2 },
        { "free of null", [] { std::free (nullptr); }, 0 },
    };

    for (const auto& c : cases)
    {
        // Made after the table, whose std::function objects may allocate, and anew for each case,
        // so each count starts at 0.
        const vorant::test::AllocationCounter counter;
        c.call();
        EXPECT_EQ (counter.count(), c.heapCalls) << c.name;
    }
}

TEST (AllocationCounter, CountsOnlyTheThreadThatHoldsIt)
{
    std::atomic<int> step { 0 };
    // Starting a thread may allocate, so it happens before the counter exists. Setting step to 1
    // lets this thread's heap calls begin, and 2 says they are over, which also leaves sink free
    // for the main thread.
    std::thread other ([&step]
    {
        while (step.load() == 0)
            std::this_thread::yield();
        sink = std::malloc (16);
        std::free (sink);
        step.store (2);
    });

    {
        const vorant::test::AllocationCounter counter;
        step.store (1);
        while (step.load() != 2)
            std::this_thread::yield();
        EXPECT_EQ (counter.count(), 0) << "another thread's heap calls were counted";

        {
            const vorant::test::NotCounted hostWork;
            sink = std::malloc (16);
            std::free (sink);
        }
        EXPECT_EQ (counter.count(), 0) << "counted while paused";

        // Counting resumes after the pause: the malloc makes 1, and the free comes only after the
        // check.
        sink = std::malloc (16);
        EXPECT_EQ (counter.count(), 1);
        std::free (sink);
    }

    other.join();
}
