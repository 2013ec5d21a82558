#pragma once

namespace vorant::test
{

/** Counts the heap calls (every allocation and every free: operator new and delete in all
    their forms, aligned ones included, malloc, calloc, realloc, aligned_alloc, posix_memalign
    and free) made on the thread that holds it, for as long as it lives, also inside
    libraries and dlopen'ed plug-ins. AllocationCounter.cpp takes over the C allocation
    functions of the test program, or, in a sanitizer build, where the sanitizer owns them,
    listens to its allocator's hooks. Every test program links that one file. */
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    /** Heap calls counted on the threads that held a counter since this one began. */
    long count() const noexcept;

private:
    long startCount;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;
};

/** Stops counting on this thread while it lives, for a test's own work inside a counted call
    (a host test's event list growing while the plug-in hands it events). */
class NotCounted
{
public:
    NotCounted() noexcept;
    ~NotCounted();

private:
    int previousDepth;

    NotCounted (const NotCounted&) = delete;
    NotCounted& operator= (const NotCounted&) = delete;
};

} // namespace vorant::test
