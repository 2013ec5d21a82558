#pragma once

// The FIR kernels of the phase modes: their sizes and partitions, and their design from the
// bands' responses. Pure; the phase stage's builder thread calls it.

#include "BandSettings.h"

#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vorant
{

/** Delay blocks B of the partitioned convolver: the stage delays by B on top of the
    kernel's own delay, and a new kernel fades in over one block of B samples. */
constexpr int linearPhaseBlockSize = 1024;
constexpr int naturalPhaseBlockSize = 256;

/** The convolver cuts kernels into partitions of B / 2 samples, each transformed with a
    B-point FFT: with the delay of B it has one whole partition period to compute each
    output partition, so the work is spread over the host calls of that period. */
inline constexpr int kernelPartitionSize (int blockSize) noexcept { return blockSize / 2; }

/** Floats per spectrum half (real or imaginary parts) of a partition: B / 2 + 1 bins,
    padded with zeros to a multiple of eight. */
inline constexpr int kernelSpectrumStride (int blockSize) noexcept { return blockSize / 2 + 8; }

/** Longest kernel the convolver runs, in partitions (163840 samples in Linear Phase). */
constexpr int maxKernelPartitions = 320;

/** Long Linear Phase kernels run as a head of short partitions and a tail of long ones:
    kernels of more than tailMinPartitions partitions of B / 2 convolve their first
    tailHeadPartitions partitions (2 tailPartitionSize samples) as usual and the rest in
    partitions of tailPartitionSize samples, each transformed with a 2 tailPartitionSize-point
    FFT. A tail partition's sum is spread over the partition periods of tailPartitionSize
    samples, with its result due one such period later than the head's. */
constexpr int tailPartitionSize = 2048;
constexpr int tailHeadPartitions = 2 * tailPartitionSize / kernelPartitionSize (linearPhaseBlockSize);
constexpr int tailMinPartitions = 16;
/** Floats per spectrum half of a tail partition, as kernelSpectrumStride. */
constexpr int tailSpectrumStride = tailPartitionSize + 8;
/** Most tail partitions a kernel has. */
constexpr int maxTailPartitions =
    (maxKernelPartitions * kernelPartitionSize (linearPhaseBlockSize) - 2 * tailPartitionSize + tailPartitionSize - 1)
    / tailPartitionSize;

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

/** A kernel in the form the convolver uses: per path, numPartitions spectra of the
    partitions of B / 2 samples, each as B / 2 + 1 bins in split form: partition j holds
    kernelSpectrumStride (B) real parts from offset 2 j stride, then as many imaginary
    parts (the padding is zero). The spectra are scaled by 1 / B, so the convolver's
    inverse FFT needs no scaling. Allocated on the builder thread and owned by exactly one
    holder at a time. */
struct PartitionedKernel
{
    int32_t tag = 0;        // generation under which the kernel was requested
    int32_t blockSize = naturalPhaseBlockSize;
    int32_t numPartitions = 0;
    bool crossTerms = false;
    // Right-from-right is the same as left-from-left (no Left or Right bands, no cross
    // terms): only the left-from-left path is stored, and both channels run through it.
    bool sharedPaths = false;
    std::array<std::vector<float>, numKernelPaths> partitions;
    // Long Linear Phase kernels: the samples from 2 tailPartitionSize on as numTail spectra
    // per path of tailPartitionSize samples each, tailSpectrumStride bins in split form as
    // above, scaled by 1 / (2 tailPartitionSize). The convolver then runs only the first
    // tailHeadPartitions of the partitions above; all of them are still there.
    int32_t numTail = 0;
    std::array<std::vector<float>, numKernelPaths> tail;

    /** Bin k of partition j of a path, with the 1 / B scaling undone. */
    std::complex<float> bin (int path, int j, int k) const noexcept
    {
        const auto stride = (size_t) kernelSpectrumStride (blockSize);
        const auto& p = partitions[(size_t) (sharedPaths && path == pathRightFromRight ? pathLeftFromLeft : path)];
        const auto at = (size_t) j * 2 * stride + (size_t) k;
        return std::complex<float> (p[at], p[at + stride]) * (float) blockSize;
    }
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

/** Cuts every non-empty path into partitions of B / 2 samples and transforms each with a
    B-point FFT. The tag is 0; the caller sets it. Allocates. */
std::unique_ptr<PartitionedKernel> partitionKernel (const KernelImpulses& impulses);

/** Unwraps the phase of response[0 .. count) outwards from the anchor bin, whose phase is
    taken as atan2 of its value; an anchor outside the range is moved to the nearest end. */
std::vector<double> unwrapPhase (const std::complex<double> response[], int count, int anchor);

/** Real impulse of n samples (n a power of two) from bins 0 .. n/2 of its spectrum,
    with raised-cosine tapers over the first and last n / 10 samples. */
std::vector<float> impulseFromSpectrum (const std::complex<double> bins[], int n);

} // namespace vorant
