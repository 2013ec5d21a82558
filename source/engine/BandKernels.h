#pragma once

// The vector kernels of the band processors, and which of them this machine runs. BandKernels.inl
// is built three times here, each build a GCC target region: for the base instruction set (SSE2,
// kernelsBase), for AVX2 with FMA (kernelsFma) and for AVX2 with FMA where AVX-512's 32 vector
// registers hold wider wavefront tiles (kernelsWideTiles); BandTileKernels.inl adds the AVX-512
// wavefront with the detectors inside it (kernelsWide). useFmaKernels and useWideKernels pick
// among them at run time, by the path of VectorPath.h. Everything here is of internal linkage,
// so each function is built with the target of its region, and gives its bits, in whichever
// file includes it: BandProcessor.cpp (one band's own runs) and BandWavefront.cpp (many bands
// together).

#include "BandProcessor.h"
#include "dsp/VectorPath.h"

#include <algorithm>
#include <emmintrin.h>
#include <immintrin.h>

namespace vorant
{

// Each file takes the kernels it calls; the others are left out of its object unbuilt.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"

namespace
{
using SectionRef = BandSectionRef;

/** A band's detector as the detector pass after a wavefront sees it. */
struct DetectorRef
{
    const double* co; // both sections: b0[2], b1[2], b2[2], a1[2], a2[2] each
    double* st;       // both sections: s1[2], s2[2] each
    double attack, release;
    double* env;      // both channels' envelopes
    double* peak;     // the block peak
    bool two;         // whether the second section runs
    bool bandPass;    // a band-pass first section: its b1 is zero, and x b1 adds nothing
    bool wantsPeak;   // whether the block peak is read (automatic timing)
};

/** The longest run a wavefront takes with detectors: an engine sub-block. */
constexpr int detectorRunSamples = 32;

/** What a wavefront leaves for the detectors: the input of detector q at frame j, both
    channels, in lanes (q % 2) * 2 and the next of x[q / 2][j]. */
struct alignas (32) DetectorInputs
{
    double x[(numBands + 1) / 2][detectorRunSamples][4];
};

#define VORANT_KERNELS_TILE_PAIRS 4
#define VORANT_KERNELS_NAMESPACE kernelsBase
#define VORANT_KERNELS_FMA 0
#include "BandKernels.inl"
#undef VORANT_KERNELS_NAMESPACE
#undef VORANT_KERNELS_FMA

// GCC's target pragma; other compilers (clang builds the fuzz targets) use the base kernels.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__)
#define VORANT_HAS_FMA_KERNELS 1
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#define VORANT_KERNELS_NAMESPACE kernelsFma
#define VORANT_KERNELS_FMA 1
#include "BandKernels.inl"
#undef VORANT_KERNELS_NAMESPACE
#undef VORANT_KERNELS_FMA
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,fma,avx512f,avx512vl")
// The same kernels where AVX-512's 32 vector registers hold the states of a wavefront tile of
// six pairs of sections: fewer tiles, each with more recursions side by side.
#undef VORANT_KERNELS_TILE_PAIRS
#define VORANT_KERNELS_TILE_PAIRS 6
#define VORANT_KERNELS_NAMESPACE kernelsWideTiles
#define VORANT_KERNELS_FMA 1
#include "BandKernels.inl"
#undef VORANT_KERNELS_NAMESPACE
#undef VORANT_KERNELS_FMA

#include "BandTileKernels.inl"
#pragma GCC pop_options
#endif

/** Whether the AVX2 and FMA kernels run (VectorPath.h). */
bool useFmaKernels() noexcept
{
#if VORANT_HAS_FMA_KERNELS
    return vectorPath() >= VectorPath::avx2;
#else
    return false;
#endif
}

#if VORANT_HAS_FMA_KERNELS
/** Whether the kernels that need AVX-512's 32 registers run too. */
bool useWideKernels() noexcept
{
    return vectorPath() >= VectorPath::avx512;
}
#endif
} // namespace

#pragma GCC diagnostic pop

} // namespace vorant
