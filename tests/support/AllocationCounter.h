#pragma once

namespace vorant::test
{

/** Counts the heap allocations made on the thread that holds it, for as long as it lives.
    The test programs replace the global operator new (AllocationCounter.cpp) because that
    is the only way to see allocations made inside library code. */
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    /** Allocations counted on every thread while any counter was alive since this one began. */
    long count() const noexcept;

private:
    long startCount;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;
};

} // namespace vorant::test
