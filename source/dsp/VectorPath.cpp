// Which vector path this process runs (VectorPath.h): the processor's features, capped
// by VORANT_VECTOR_PATH.

#include "VectorPath.h"

#include <cctype>
#include <cstdlib>

namespace vorant
{

namespace detail
{
    // Starts at -1, outside the enum's 0 to 2, so that vectorPath() can tell "not yet asked" from
    // a found path. The int carries no other data with it, so relaxed order is enough.
    std::atomic<int> activeVectorPath { -1 };

    int findVectorPath() noexcept
    {
        const char* cap = std::getenv (vectorPathVariable);
        const auto path = cappedVectorPath (supportedVectorPath(), cap != nullptr ? vectorPathNamed (cap) : std::nullopt);
        // Every thread that asks first finds the same path.
        int unset = -1;
        // Stores only over -1: if capVectorPath has set a path on another thread meanwhile, the
        // exchange fails, that path stays, and the load below returns it.
        activeVectorPath.compare_exchange_strong (unset, (int) path, std::memory_order_relaxed);
        return activeVectorPath.load (std::memory_order_relaxed);
    }
} // namespace detail

VectorPath supportedVectorPath() noexcept
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const VectorPath supported = []
    {
        if (! (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma")))
            return VectorPath::sse2;
        // Reached only with AVX2 and FMA present, which keeps the paths nested, so
        // cappedVectorPath can compare them as ints.
        if (! (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl")))
            return VectorPath::avx2;
        return VectorPath::avx512;
    }();
    return supported;
#else
    return VectorPath::sse2;
#endif
}

std::optional<VectorPath> vectorPathNamed (std::string_view name) noexcept
{
    for (const auto path : { VectorPath::sse2, VectorPath::avx2, VectorPath::avx512 })
    {
        const std::string_view wanted = vectorPathName (path);
        bool same = name.size() == wanted.size();
        // The sizes are compared first, which keeps wanted[i] in range. The cast matters because
        // std::tolower is undefined for negative char values.
        for (size_t i = 0; same && i < name.size(); ++i)
            same = std::tolower ((unsigned char) name[i]) == wanted[i];
        if (same)
            return path;
    }
    return std::nullopt;
}

const char* vectorPathName (VectorPath path) noexcept
{
    switch (path)
    {
        case VectorPath::avx2: return "avx2";
        case VectorPath::avx512: return "avx512";
        case VectorPath::sse2: break;
    }
    return "sse2";
}

VectorPath capVectorPath (VectorPath cap) noexcept
{
    // Asked before the store, so a first call here still returns the path the environment chose.
    // The new cap is measured against the supported path, not the current one, so a later call can
    // also raise the path again.
    const auto before = vectorPath();
    detail::activeVectorPath.store ((int) cappedVectorPath (supportedVectorPath(), cap), std::memory_order_relaxed);
    return before;
}

} // namespace vorant
