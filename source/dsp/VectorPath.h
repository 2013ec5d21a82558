#pragma once

#include <atomic>
#include <optional>
#include <string_view>

namespace vorant
{

// Which vector kernels the audio code runs: found once for the process from what this
// processor supports, and capped on request so that a machine with the wider instruction sets
// can run, test and measure the narrower ones too. The band kernels (BandKernels.h) and the
// phase stage's arithmetic on split spectra (SplitSpectrum.cpp) both ask here. Any thread.

/** The instruction sets the kernels are built for; each path needs those before it. */
enum class VectorPath : int
{
    sse2 = 0,   // the base of x86-64, and every other processor
    avx2 = 1,   // AVX2 with FMA
    avx512 = 2  // AVX-512 F and VL on top
};

/** The environment variable that caps the path for a whole process: "sse2", "avx2" or
    "avx512" (see vectorPathNamed). A path this processor lacks stays out of reach; anything
    else leaves the path uncapped. */
inline constexpr const char* vectorPathVariable = "VORANT_VECTOR_PATH";

/** The widest path this processor runs. */
VectorPath supportedVectorPath() noexcept;

/** The path of a name, in any case ("sse2", "avx2", "avx512"); none for anything else. */
std::optional<VectorPath> vectorPathNamed (std::string_view name) noexcept;

/** The name of a path, as vectorPathNamed reads it. */
const char* vectorPathName (VectorPath path) noexcept;

/** The path to run: `supported`, lowered to `cap` when there is one. */
constexpr VectorPath cappedVectorPath (VectorPath supported, std::optional<VectorPath> cap) noexcept
{
    return cap.has_value() && (int) *cap < (int) supported ? *cap : supported;
}

namespace detail
{
    /** The path in use as its int, or -1 before the first question. */
    extern std::atomic<int> activeVectorPath;
    /** Sets activeVectorPath from the processor and the environment, and returns it. */
    int findVectorPath() noexcept;
} // namespace detail

/** The path the kernels run now: the supported one, capped by vectorPathVariable, or by
    capVectorPath since. Cheap enough for every kernel call. */
inline VectorPath vectorPath() noexcept
{
    const int path = detail::activeVectorPath.load (std::memory_order_relaxed);
    return (VectorPath) (path >= 0 ? path : detail::findVectorPath());
}

/** From now on runs `cap`, or the widest supported path below it; returns the path it ran
    before. For tests and benchmarks that compare the paths in one process, between runs: a
    processor whose path changes while it plays changes its output's bits from then on. */
VectorPath capVectorPath (VectorPath cap) noexcept;

} // namespace vorant
