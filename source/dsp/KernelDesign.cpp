// The FIR kernels' design (KernelDesign.h): the bands' responses sampled, turned into
// linear- or natural-phase impulses, windowed and partitioned.

#include "KernelDesign.h"

#include "FilterDesign.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace vorant
{

namespace
{
    int smallestPowerOfTwoAtLeast (double x) noexcept
    {
        int n = 1;
        while ((double) n < x)
            n *= 2;
        return n;
    }

    int log2OfPowerOfTwo (int n) noexcept
    {
        int order = 0;
        while ((1 << order) < n)
            ++order;
        return order;
    }

    /** Placement index used for the per-placement products: anything outside 1..4 is Stereo. */
    int placementIndex (int32_t placement) noexcept
    {
        return (placement >= placeLeft && placement <= placeSide) ? (int) placement : (int) placeStereo;
    }

    /** A band enters the kernel when it sounds and is not a dynamic gain band that the
        time-domain band processor handles itself; a spectral band brings its static curve. */
    bool bandEntersKernel (const BandSettings& b) noexcept
    {
        return b.used && b.on && ! isTimeDomainDynamicBand (b);
    }

    /** The bin where a band's unwrapped phase is pinned to its true value: Nyquist for a
        high pass, the centre for a band pass, DC for the rest. */
    int unwrapAnchor (const BandSettings& b, int n, double sampleRate) noexcept
    {
        if (b.type == lowCut)
            return n / 2;

        if (b.type == bandPass)
        {
            const double bin = std::nearbyint ((double) n * (double) b.freq / sampleRate); // ties to even
            return std::isfinite (bin) ? (int) std::clamp (bin, -1.0, (double) n) : 0;
        }

        return 0;
    }

    /** The bands' phase is removed by half above 120 Hz and not at all below 40 Hz,
        with a smoothstep over log frequency in between. */
    double naturalPhaseWeight (double freqHz) noexcept
    {
        const double x = std::clamp (std::log2 (std::max (1.0, freqHz) / 40.0) / std::log2 (3.0), 0.0, 1.0);
        return (3.0 - 2.0 * x) * x * x;
    }

    /** exp(-j 2 pi k (N/2) / N): the delay of half the kernel is (-1)^k exactly. */
    double halfLengthDelay (int k) noexcept { return (k & 1) != 0 ? -1.0 : 1.0; }
    /** |H|^2 of one section at every bin, multiplied into m. The squared magnitudes of
        numerator and denominator are written as polynomials in s = sin^2(w/2), which stay
        accurate for poles and zeros close to DC:
        |c0 + c1 z^-1 + c2 z^-2|^2 = (c0 + c1 + c2)^2 - 4 (c0 c1 + c1 c2 + 4 c0 c2) s + 16 c0 c2 s^2. */
    void multiplySectionMagnitudeSquared (const BiquadSection& sec, const std::vector<double>& sinHalfSquared,
                                          std::vector<double>& m) noexcept
    {
        const double n0 = (sec.b0 + sec.b1 + sec.b2) * (sec.b0 + sec.b1 + sec.b2);
        const double n1 = -4.0 * (sec.b0 * sec.b1 + sec.b1 * sec.b2 + 4.0 * sec.b0 * sec.b2);
        const double n2 = 16.0 * sec.b0 * sec.b2;
        const double d0 = (1.0 + sec.a1 + sec.a2) * (1.0 + sec.a1 + sec.a2);
        const double d1 = -4.0 * (sec.a1 + sec.a1 * sec.a2 + 4.0 * sec.a2);
        const double d2 = 16.0 * sec.a2;

        for (size_t k = 0; k < m.size(); ++k)
        {
            const double s = sinHalfSquared[k];
            const double num = std::max (0.0, n0 + s * (n1 + s * n2));
            const double den = d0 + s * (d1 + s * d2);
            m[k] *= num / den;
        }
    }

    /** The complex response of a cascade at every bin, from the bins' precomputed delays. */
    void cascadeResponse (const SectionCascade& cascade, const std::vector<UnitDelays>& delays,
                          std::vector<std::complex<double>>& out) noexcept
    {
        const int count = std::clamp ((int) cascade.count, 0, maxSections);
        for (size_t k = 0; k < out.size(); ++k)
            out[k] = cascadeResponseAt (cascade.sections.data(), count, delays[k]);
    }
} // namespace

int kernelLength (ProcessingMode mode, LinearResolution lpres, double sampleRate) noexcept
{
    mode = choiceAt<ProcessingMode> (choiceIndex (mode));

    if (mode == ProcessingMode::zeroLatency)
        return 0;

    const double ratio = std::max (1.0, sanitiseSampleRate (sampleRate) / 48000.0);
    const int resolution = choiceIndex (choiceAt<LinearResolution> (choiceIndex (lpres)));
    const double base = mode == ProcessingMode::naturalPhase ? 2048.0 : 8192.0 * (double) (1 << resolution);

    return smallestPowerOfTwoAtLeast (std::ceil (base * ratio));
}

std::vector<double> unwrapPhase (const std::complex<double> response[], int count, int anchor)
{
    std::vector<double> out ((size_t) std::max (count, 0));

    if (count <= 0)
        return out;

    const int b = std::clamp (anchor, 0, count - 1);
    auto wrapped = [] (double d)
    {
        while (d > pi)
            d -= 2.0 * pi;
        while (d < -pi)
            d += 2.0 * pi;
        return d;
    };

    std::vector<double> args ((size_t) count);
    for (int i = 0; i < count; ++i)
        args[(size_t) i] = std::arg (response[i]);

    out[(size_t) b] = args[(size_t) b];

    for (int i = b - 1; i >= 0; --i)
        out[(size_t) i] = out[(size_t) i + 1] + wrapped (args[(size_t) i] - args[(size_t) i + 1]);

    for (int i = b + 1; i < count; ++i)
        out[(size_t) i] = out[(size_t) i - 1] + wrapped (args[(size_t) i] - args[(size_t) i - 1]);

    return out;
}

std::vector<float> impulseFromSpectrum (const std::complex<double> bins[], int n)
{
    juce::dsp::FFT fft (log2OfPowerOfTwo (n));
    std::vector<float> buffer ((size_t) n * 2, 0.0f);

    for (int k = 0; k <= n / 2; ++k)
    {
        buffer[(size_t) k * 2] = (float) bins[k].real();
        buffer[(size_t) k * 2 + 1] = (float) bins[k].imag();
    }

    fft.performRealOnlyInverseTransform (buffer.data());
    buffer.resize ((size_t) n);

    const int taper = n / 10;
    for (int e = 0; e < taper; ++e)
    {
        const auto g = (float) (0.5 - 0.5 * std::cos ((double) e * pi / (double) taper));
        buffer[(size_t) e] *= g;
        buffer[(size_t) (n - 1 - e)] *= g;
    }

    return buffer;
}

KernelImpulses designKernel (ProcessingMode mode, LinearResolution lpres, double sampleRate,
                             const BandSettings bands[numBands], int numChannels,
                             const std::function<bool()>& shouldAbandon)
{
    KernelImpulses result;
    mode = choiceAt<ProcessingMode> (choiceIndex (mode));
    sampleRate = sanitiseSampleRate (sampleRate);
    result.mode = mode;
    result.lpres = lpres;

    const int n = kernelLength (mode, lpres, sampleRate);
    result.length = n;

    if (n == 0)
        return result;

    const bool mono = numChannels == 1;
    const int half = n / 2;
    const int numBins = half + 1;

    // Linear Phase needs only the squared-magnitude product per placement, Natural Phase
    // only the unwrapped phase sum per placement.
    std::array<std::vector<double>, numPlacements> magnitudeSquared;
    std::array<std::vector<double>, numPlacements> phase;
    std::array<bool, numPlacements> placementUsed {};

    // A placement without bands keeps an empty array: magnitude 1, phase 0.
    auto ensure = [numBins] (std::vector<double>& v, double value)
    {
        if (v.empty())
            v.assign ((size_t) numBins, value);
        return std::ref (v);
    };

    // Per-bin terms shared by every band: sin^2(w/2) for the magnitudes, e^-jw for the
    // complex responses, with w = 2 pi k / N.
    std::vector<double> sinHalfSquared;
    std::vector<UnitDelays> delays;
    std::vector<std::complex<double>> bandResponse;
    const bool linear = mode == ProcessingMode::linearPhase;

    if (linear)
    {
        sinHalfSquared.resize ((size_t) numBins);
        for (int k = 0; k < numBins; ++k)
        {
            const double sh = std::sin (pi * (double) k / (double) n);
            sinHalfSquared[(size_t) k] = sh * sh;
        }
    }
    else
    {
        delays.resize ((size_t) numBins);
        bandResponse.resize ((size_t) numBins);
        for (int k = 0; k < numBins; ++k)
            delays[(size_t) k] = unitDelaysAt (twoPi * (double) k / (double) n);
    }

    for (int i = 0; i < numBands; ++i)
    {
        if (shouldAbandon && shouldAbandon())
            return result;

        const auto& band = bands[i];

        if (! bandEntersKernel (band))
            continue;

        const int p = placementIndex (band.placement);
        placementUsed[(size_t) p] = true;

        const auto cascade = designFilter (filterSpecOf (band), sampleRate);

        if (linear)
        {
            auto& m = ensure (magnitudeSquared[(size_t) p], 1.0).get();
            for (int sec = 0; sec < cascade.count; ++sec)
                multiplySectionMagnitudeSquared (cascade.sections[(size_t) sec], sinHalfSquared, m);
        }
        else
        {
            cascadeResponse (cascade, delays, bandResponse);
            const auto unwrapped = unwrapPhase (bandResponse.data(), numBins, unwrapAnchor (band, n, sampleRate));
            auto& s = ensure (phase[(size_t) p], 0.0).get();
            for (int k = 0; k < numBins; ++k)
                s[(size_t) k] += unwrapped[(size_t) k];
        }
    }

    // Squared magnitudes become magnitudes in place.
    auto& magnitude = magnitudeSquared;
    for (auto& m : magnitude)
        for (auto& v : m)
            v = std::sqrt (v);

    auto at = [] (const std::vector<double>& v, size_t k, double empty) { return v.empty() ? empty : v[k]; };

    std::array<std::vector<std::complex<double>>, numKernelPaths> spectra;
    const bool computeCross = linear && ! mono && (placementUsed[placeMid] || placementUsed[placeSide]);
    result.crossTerms = computeCross;

    spectra[pathLeftFromLeft].resize ((size_t) numBins);
    if (! mono)
        spectra[pathRightFromRight].resize ((size_t) numBins);
    if (computeCross)
    {
        spectra[pathLeftFromRight].resize ((size_t) numBins);
        spectra[pathRightFromLeft].resize ((size_t) numBins);
    }

    if (linear)
    {
        const auto& mStereo = magnitude[placeStereo];
        const auto& mLeft = magnitude[placeLeft];
        const auto& mRight = magnitude[placeRight];
        const auto& mMid = magnitude[placeMid];
        const auto& mSide = magnitude[placeSide];

        for (int k = 0; k < numBins; ++k)
        {
            const double d = halfLengthDelay (k);
            const auto kk = (size_t) k;

            const double stereo = at (mStereo, kk, 1.0), left = at (mLeft, kk, 1.0), mid = at (mMid, kk, 1.0);

            if (mono)
            {
                // A mono signal is its own mid signal and has no side.
                spectra[pathLeftFromLeft][kk] = stereo * left * mid * d;
                continue;
            }

            // mid = (L + R) / 2, side = (L - R) / 2, each filtered and decoded back to L/R.
            const double side = at (mSide, kk, 1.0);
            const double mL = left * stereo;
            const double mR = at (mRight, kk, 1.0) * stereo;
            const double sum = (mid + side) * 0.5;
            const double diff = (mid - side) * 0.5;

            spectra[pathLeftFromLeft][kk] = mL * sum * d;
            spectra[pathRightFromRight][kk] = mR * sum * d;

            if (computeCross)
            {
                spectra[pathLeftFromRight][kk] = mL * diff * d;
                spectra[pathRightFromLeft][kk] = mR * diff * d;
            }
        }
    }
    else
    {
        // Side bands do not change the phase of either channel in Natural Phase; on mono
        // the single channel takes the left sum (Stereo, Left and Mid).
        const auto& sStereo = phase[placeStereo];
        const auto& sLeft = phase[placeLeft];
        const auto& sRight = phase[placeRight];
        const auto& sMid = phase[placeMid];

        for (int k = 0; k < numBins; ++k)
        {
            const auto kk = (size_t) k;
            const double w = naturalPhaseWeight (sampleRate * (double) k / (double) n);
            const double d = halfLengthDelay (k);
            const double common = at (sStereo, kk, 0.0) + at (sMid, kk, 0.0);
            const double phiL = common + at (sLeft, kk, 0.0);

            spectra[pathLeftFromLeft][kk] = std::polar (1.0, -0.5 * w * phiL) * d;

            if (! mono)
            {
                const double phiR = common + at (sRight, kk, 0.0);
                spectra[pathRightFromRight][kk] = std::polar (1.0, -0.5 * w * phiR) * d;
            }
        }
    }

    for (int path = 0; path < numKernelPaths; ++path)
    {
        if (shouldAbandon && shouldAbandon())
            return result;

        if (! spectra[(size_t) path].empty())
            result.impulses[(size_t) path] = impulseFromSpectrum (spectra[(size_t) path].data(), n);
    }

    return result;
}

namespace
{
    /** out = count spectra of the partitions of size samples of impulse[0 .. available) from
        sample start on, each zero-padded to fft's size (2 size), scaled, in split form of
        2 stride floats. */
    void partitionSpectra (const std::vector<float>& impulse, int available, int start, int size, int count,
                           size_t stride, juce::dsp::FFT& fft, std::vector<float>& buffer, std::vector<float>& out)
    {
        const float scale = 1.0f / (float) (2 * size);
        out.assign ((size_t) count * 2 * stride, 0.0f);

        for (int j = 0; j < count; ++j)
        {
            std::fill (buffer.begin(), buffer.end(), 0.0f);
            const int from = start + j * size;
            const int n = std::clamp (available - from, 0, size);
            if (n > 0)
                std::copy_n (impulse.data() + from, n, buffer.data());

            fft.performRealOnlyForwardTransform (buffer.data(), true);

            auto* re = out.data() + (size_t) j * 2 * stride;
            auto* im = re + stride;
            for (int k = 0; k <= size; ++k)
            {
                re[k] = buffer[(size_t) k * 2] * scale;
                im[k] = buffer[(size_t) k * 2 + 1] * scale;
            }
        }
    }
} // namespace

std::unique_ptr<PartitionedKernel> partitionKernel (const KernelImpulses& impulses)
{
    auto kernel = std::make_unique<PartitionedKernel>();
    const int blockSize = kernelBlockSize (impulses.mode);
    const int partSize = kernelPartitionSize (blockSize);
    const int numPartitions = std::clamp ((impulses.length + partSize - 1) / partSize, 1, maxKernelPartitions);

    kernel->tag = 0;
    kernel->blockSize = blockSize;
    kernel->numPartitions = numPartitions;
    kernel->crossTerms = impulses.crossTerms;
    kernel->sharedPaths = ! impulses.crossTerms && ! impulses.impulses[pathLeftFromLeft].empty()
                       && impulses.impulses[pathRightFromRight] == impulses.impulses[pathLeftFromLeft];

    // Long Linear Phase kernels also as their tail partitions.
    const int tailStart = 2 * tailPartitionSize;
    if (blockSize == linearPhaseBlockSize && numPartitions > tailMinPartitions)
        kernel->numTail = std::clamp ((numPartitions * partSize - tailStart + tailPartitionSize - 1) / tailPartitionSize,
                                      1, maxTailPartitions);

    juce::dsp::FFT fft (log2OfPowerOfTwo (blockSize));
    std::vector<float> buffer ((size_t) blockSize * 2);
    std::unique_ptr<juce::dsp::FFT> tailFft;
    std::vector<float> tailBuffer;
    if (kernel->numTail > 0)
    {
        tailFft = std::make_unique<juce::dsp::FFT> (log2OfPowerOfTwo (2 * tailPartitionSize));
        tailBuffer.resize ((size_t) tailPartitionSize * 4);
    }

    for (int path = 0; path < numKernelPaths; ++path)
    {
        const auto& impulse = impulses.impulses[(size_t) path];

        if (impulse.empty() || (kernel->sharedPaths && path == pathRightFromRight))
            continue;

        partitionSpectra (impulse, (int) impulse.size(), 0, partSize, numPartitions,
                          (size_t) kernelSpectrumStride (blockSize), fft, buffer, kernel->partitions[(size_t) path]);

        if (kernel->numTail > 0)
            partitionSpectra (impulse, std::min ((int) impulse.size(), numPartitions * partSize), tailStart,
                              tailPartitionSize, kernel->numTail, (size_t) tailSpectrumStride, *tailFft, tailBuffer,
                              kernel->tail[(size_t) path]);
    }

    return kernel;
}

} // namespace vorant
