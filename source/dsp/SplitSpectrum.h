#pragma once

namespace vorant
{

// The arithmetic of the phase stage's partitioned convolution on split spectra: the real parts
// of a spectrum's bins, followed `stride` floats later by their imaginary ones. Each function
// runs with AVX-512, with AVX2 and FMA, or in plain code, by the path of VectorPath.h (GCC
// target attributes, picked at run time); the AVX-512 paths give the bits of the AVX2 ones.
// Pure, on any thread.

/** The most partitions one multiplyAccumulate call takes on the vector paths (more run plain):
    the accumulator is loaded and stored once for all of them. */
constexpr int maxAccumulateGroup = 4;

/** acc += sum over g < count of x[g] h[g], over n bins (a multiple of eight) of split spectra. */
void multiplyAccumulate (float* acc, const float* const* x, const float* const* h, int count, int n, int stride) noexcept;

/** acc0 += x0 h0 and acc1 += x1 h1, where either x1 is x0 or h1 is h0 (sharedInput says which). */
void multiplyAccumulatePair (bool sharedInput, float* acc0, float* acc1, const float* const* x0, const float* const* x1,
                             const float* const* h0, const float* const* h1, int count, int n, int stride) noexcept;

/** numBins interleaved bins (real, imaginary) to split form. */
void splitBins (const float* bins, float* re, float* im, int numBins) noexcept;

/** numBins split bins to interleaved form. */
void joinBins (const float* re, const float* im, float* bins, int numBins) noexcept;

/** The spectra of two real signals from the n-point transform of the first in the real
    parts and the second in the imaginary ones: with z = Z[k] and w = Z[n - k],
    first = (z + conj w) / 2 and second = (z - conj w) / 2i, bins 0 .. l = n / 2. */
void separateSpectra (const float* z, int n, float* re0, float* im0, float* re1, float* im1) noexcept;

/** The two spectra (bins 0 .. n / 2) as one n-point spectrum: Z[k] = A0[k] + i A1[k] and
    Z[n - k] = conj A0[k] + i conj A1[k], so that the inverse transform's real parts are
    the first signal and its imaginary ones the second. */
void joinSpectra (const float* re0, const float* im0, const float* re1, const float* im1, float* z, int n) noexcept;

} // namespace vorant
