/*
 * Keeps one process-wide tally of heap calls and lets scoped objects read how far it moved during
 * their lives. The replaced C functions, or the sanitizer's hooks, hand their pointers to note,
 * which adds to the tally only while the calling thread's depth is above zero. AllocationCounter
 * raises that depth and remembers the tally it began from; NotCounted sets the depth to zero and
 * puts it back. The depth belongs to a thread, so both must end on the thread that made them, in
 * reverse order of their making.
 */
#include "AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <unistd.h>

namespace
{
    std::atomic<long> counted { 0 };
    thread_local int countingDepth = 0;

    // Runs inside malloc and free, so it must not allocate, or it could recurse without end. A
    // null pointer is a failed allocation or a free of nothing and adds nothing. Relaxed order is
    // enough, since the tally guards no other data.
    void note (const volatile void* p) noexcept
    {
        if (p != nullptr && countingDepth > 0)
            counted.fetch_add (1, std::memory_order_relaxed);
    }
} // namespace

// g++ says that a sanitizer is on by a macro, clang by __has_feature.
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define VORANT_SANITIZED_ALLOCATOR 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer)
  // Tested in a nested #if, since a compiler without __has_feature could not parse the call even
  // behind a defined check joined by &&.
  #define VORANT_SANITIZED_ALLOCATOR 1
 #endif
#endif

#if defined (VORANT_SANITIZED_ALLOCATOR)

// The sanitizer owns malloc and operator new; its allocator reports every allocation and
// free through these hooks, whoever made it.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));

namespace
{
    void onAllocate (const volatile void* p, std::size_t) { note (p); }
    void onFree (const volatile void* p) { note (p); }

    [[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onAllocate, onFree);
} // namespace

#else

// glibc's own allocator under its exported names. The functions below replace the C
// allocation functions for the whole program, libraries included, and count each call;
// the allocator underneath stays glibc's.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size) noexcept
{
    void* p = __libc_malloc (size);
    note (p);
    return p;
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    void* p = __libc_calloc (count, size);
    note (p);
    return p;
}

void* realloc (void* old, std::size_t size) noexcept
{
    void* p = __libc_realloc (old, size);
    // With size 0 glibc's realloc frees old and returns null, so old stands in and the call still
    // counts once. When both are null, nothing is counted.
    note (p != nullptr ? p : old);
    return p;
}

void free (void* p) noexcept
{
    note (p);
    __libc_free (p);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    void* p = __libc_memalign (alignment, size);
    note (p);
    return p;
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    // Counted inside memalign; a note here would count it twice.
    return memalign (alignment, size);
}

int posix_memalign (void** out, std::size_t alignment, std::size_t size) noexcept
{
    // A power of two has a single bit set: 24 is a multiple of 8, but 24 & 23 is 16, so it is
    // refused and out stays untouched.
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    void* p = memalign (alignment, size);

    if (p == nullptr)
        return ENOMEM;

    *out = p;
    return 0;
}

void* valloc (std::size_t size) noexcept
{
    return memalign ((std::size_t) sysconf (_SC_PAGESIZE), size);
}

void* pvalloc (std::size_t size) noexcept
{
    const auto page = (std::size_t) sysconf (_SC_PAGESIZE);
    // Rounds up to whole pages: with 4096-byte pages, 5000 gives 9095 / 4096 = 2 pages, so 8192
    // bytes.
    return memalign (page, (size + page - 1) / page * page);
}
} // extern "C"

namespace
{
    void* allocate (std::size_t size)
    {
        // malloc may return null for zero bytes, which would pass for exhausted memory here, so at
        // least one byte is requested.
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        const auto a = std::max ((std::size_t) alignment, sizeof (void*));

        if (void* p = memalign (a, size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }
} // namespace

// Every form of operator new and delete, so that none of them can bypass the count.
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return memalign (std::max ((std::size_t) a, sizeof (void*)), size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return memalign (std::max ((std::size_t) a, sizeof (void*)), size == 0 ? 1 : size);
}

// Plain free serves the aligned forms too, since glibc's free takes back what memalign gave. A
// delete thus counts once, and a delete of null not at all.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

#endif

namespace vorant::test
{

AllocationCounter::AllocationCounter() noexcept : startCount (counted.load())
{
    // Nested counters on one thread bring the depth to 2, yet a heap call still adds one to the
    // tally, and both counters see it.
    ++countingDepth;
}

AllocationCounter::~AllocationCounter()
{
    --countingDepth;
}

long AllocationCounter::count() const noexcept
{
    return counted.load() - startCount;
}

NotCounted::NotCounted() noexcept : previousDepth (countingDepth)
{
    // Zero rather than one less, so the pause also holds under nested counters: depth 2 goes to 0
    // and back to 2. A counter made during the pause lifts the depth to 1 and counts again.
    countingDepth = 0;
}

NotCounted::~NotCounted()
{
    countingDepth = previousDepth;
}

} // namespace vorant::test
