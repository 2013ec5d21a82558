#pragma once

#include "BandSettings.h"

#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vorant
{

/** Block sizes of the partitioned convolver: one FFT frame of 2B points per block. */
constexpr int linearPhaseBlockSize = 1024;
constexpr int naturalPhaseBlockSize = 256;

/** Longest kernel the convolver runs, in partitions (163840 samples at B = 1024). */
constexpr int maxKernelPartitions = 160;

/** Path order inside a kernel: output-from-input, left/right. */
enum KernelPath : int
{
    pathLeftFromLeft = 0,
    pathLeftFromRight,
    pathRightFromLeft,
    pathRightFromRight,
    numKernelPaths
};

/** A designed FIR kernel in the time domain, one impulse response per path. */
struct KernelImpulses
{
    ProcessingMode mode = ProcessingMode::zeroLatency; // Zero Latency: no kernel
    LinearResolution lpres = LinearResolution::medium; // as requested
    int32_t length = 0;     // N samples of every non-empty impulse
    bool crossTerms = false;
    std::array<std::vector<float>, numKernelPaths> impulses; // empty path: not computed
};

/** A kernel in the form the convolver uses: per path, numPartitions spectra of
    B + 1 bins (partition j at offset j (B + 1)). Allocated on the builder thread
    and owned by exactly one holder at a time. */
struct PartitionedKernel
{
    int32_t tag = 0;        // generation under which the kernel was requested
    int32_t blockSize = naturalPhaseBlockSize;
    int32_t numPartitions = 0;
    bool crossTerms = false;
    std::array<std::vector<std::complex<float>>, numKernelPaths> partitions;
};

/** Kernel length N for a processing mode and linear-phase resolution: 0 in Zero Latency,
    else a power of two scaled with the rate above 48 kHz. A rate of 0, below 0 or not
    finite counts as 48000 Hz here and in designKernel. */
int kernelLength (ProcessingMode mode, LinearResolution lpres, double sampleRate) noexcept;

/** Convolver block size for a mode: 1024 in Linear Phase, 256 otherwise. */
inline int kernelBlockSize (ProcessingMode mode) noexcept
{
    return mode == ProcessingMode::linearPhase ? linearPhaseBlockSize : naturalPhaseBlockSize;
}

/** Designs the kernel of the 24 bands.

    Natural Phase gives an all-pass that removes half of the bands' phase above 120 Hz
    (none below 40 Hz); Linear Phase gives the bands' magnitude with zero phase, as a
    left/right matrix when Mid or Side bands are present. Both carry a delay of N / 2.

    numChannels 1 designs the single path a mono signal needs (left-from-left only):
    Stereo, Left and Mid bands act on it at full strength, Right and Side bands not at all.

    shouldAbandon, when given, is polled between bands; when it answers true the design
    stops early and the result is not meaningful (the builder thread uses it to stop
    promptly). Runs on the builder thread; allocates. */
KernelImpulses designKernel (ProcessingMode mode, LinearResolution lpres, double sampleRate,
                             const BandSettings bands[numBands], int numChannels = 2,
                             const std::function<bool()>& shouldAbandon = {});

/** Cuts every non-empty path into partitions of B samples and transforms each with a
    2B-point FFT. The tag is 0; the caller sets it. Allocates. */
std::unique_ptr<PartitionedKernel> partitionKernel (const KernelImpulses& impulses);

/** Unwraps the phase of response[0 .. count) outwards from the anchor bin, whose phase is
    taken as atan2 of its value; an anchor outside the range is moved to the nearest end. */
std::vector<double> unwrapPhase (const std::complex<double> response[], int count, int anchor);

/** Real impulse of n samples (n a power of two) from bins 0 .. n/2 of its spectrum,
    with raised-cosine tapers over the first and last n / 10 samples. */
std::vector<float> impulseFromSpectrum (const std::complex<double> bins[], int n);

} // namespace vorant
