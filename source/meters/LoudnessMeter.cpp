// The loudness meter's K-weighting, blocks and gating (LoudnessMeter.h).

#include "LoudnessMeter.h"

#include "dsp/DspCommon.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <limits>

namespace vorant
{

namespace
{
    constexpr double minPower = 1.0e-20;
    constexpr double absoluteGateLufs = -70.0;
    constexpr double relativeGateLu = -10.0;
    constexpr double binsPerLu = 10.0;

    // BS.1770's loudness of a mean square: the -0.691 dB offset makes a 997 Hz
    // sine read its RMS level after K-weighting.
    double loudnessOf (double power) noexcept
    {
        return power > minPower ? 10.0 * std::log10 (power) - 0.691 : (double) LoudnessMeter::noValue;
    }

    /** K-weighting after ITU-R BS.1770-4 Annex 1, re-derived for any rate with
        the bilinear transform of the analogue prototypes (the constants are the
        prototypes' centre frequencies, Q and shelf gain that reproduce the
        recommendation's 48 kHz coefficients). */
    BiquadSection shelfStage (double fs) noexcept
    {
        const double K = std::tan (5284.078578647628 / fs);   // pi * 1681.974450955533 Hz / fs
        const double Q = 0.7071752369554196;
        const double Vh = std::pow (10.0, 0.19999219269866736);  // +3.999843853973347 dB
        const double Vb = std::pow (Vh, 0.4996667741545416);
        const double a0 = 1.0 + K / Q + K * K;

        BiquadSection b;
        b.b0 = (Vh + Vb * K / Q + K * K) / a0;
        b.b1 = 2.0 * (K * K - Vh) / a0;
        b.b2 = (Vh - Vb * K / Q + K * K) / a0;
        b.a1 = 2.0 * (K * K - 1.0) / a0;
        b.a2 = (1.0 - K / Q + K * K) / a0;
        return b;
    }

    BiquadSection highPassStage (double fs) noexcept
    {
        const double K = std::tan (119.8061151453059 / fs);   // pi * 38.13547087602444 Hz / fs
        const double Q = 0.5003270373238773;
        const double a0 = 1.0 + K / Q + K * K;

        // The numerator stays un-normalised, as in the recommendation's table:
        // the stage's passband gain is then 1 within 0.01 dB.
        BiquadSection b;
        b.b0 = 1.0;
        b.b1 = -2.0;
        b.b2 = 1.0;
        b.a1 = 2.0 * (K * K - 1.0) / a0;
        b.a2 = (1.0 - K / Q + K * K) / a0;
        return b;
    }
}

LoudnessMeter::LoudnessMeter() noexcept = default;

void LoudnessMeter::prepare (double newSampleRate) noexcept
{
    // NaN and infinity would make the block length meaningless; treat them like 0.
    sampleRate = sanitiseSampleRate (newSampleRate);

    stage1 = shelfStage (sampleRate);
    stage2 = highPassStage (sampleRate);

    const double samplesPer100ms = std::nearbyint (0.1 * sampleRate);   // ties to even
    blockSize = (int32_t) std::clamp (samplesPer100ms, 1.0, (double) std::numeric_limits<int32_t>::max());

    reset();
}

void LoudnessMeter::reset() noexcept
{
    s1a.fill (0.0);
    s1b.fill (0.0);
    s2a.fill (0.0);
    s2b.fill (0.0);
    inBlock = 0;
    blockSum = 0.0;
    blockPower.fill (0.0);
    blockCount = 0;
    ringIndex = 0;
    histogramPower.fill (0.0);
    histogramCount.fill (0);

    momentary.exchange (noValue);
    shortTerm.exchange (noValue);
    integrated.exchange (noValue);
}

namespace
{
    /** A K-weighting section step with the terms that do not wait for y added first, so
        the recursion from one sample to the next is one add, one multiply and one
        subtract long: the meter's filters run at the speed of that chain. */
    inline double kStep (const BiquadSection& s, double& s1, double& s2, double x) noexcept
    {
        const double y = s.b0 * x + s1;
        s1 = (s.b1 * x + s2) - s.a1 * y;
        s2 = s.b2 * x - s.a2 * y;
        return y;
    }
} // namespace

namespace
{
    /** A K-weighting stage advanced two samples at a time, both channels in the lanes of one
        register. The state (s1, s2) of the transposed direct form steps by
        s' = A s + B x with A = [-a1 1; -a2 0] and B = (b1 - a1 b0, b2 - a2 b0); two steps
        at once are s'' = A^2 s + A B x0 + B x1, so the recursion from one pair to the next
        is one multiply and two adds long: half the chain of a sample at a time. */
    struct PairStage
    {
        __m128d b0, mA1, bB1, bB2, mA2;              // one step: b0, -a1, B, -a2
        __m128d p11, p12, p21, p22;                   // A^2
        __m128d u10, u11, u20, u21;                   // A B (for x0) and B (for x1)

        explicit PairStage (const BiquadSection& s) noexcept
        {
            const double B1 = s.b1 - s.a1 * s.b0, B2 = s.b2 - s.a2 * s.b0;
            b0 = _mm_set1_pd (s.b0);
            mA1 = _mm_set1_pd (-s.a1);
            mA2 = _mm_set1_pd (-s.a2);
            bB1 = _mm_set1_pd (B1);
            bB2 = _mm_set1_pd (B2);
            p11 = _mm_set1_pd (s.a1 * s.a1 - s.a2);
            p12 = _mm_set1_pd (-s.a1);
            p21 = _mm_set1_pd (s.a1 * s.a2);
            p22 = _mm_set1_pd (-s.a2);
            u10 = _mm_set1_pd (B2 - s.a1 * B1);
            u11 = bB1;
            u20 = _mm_set1_pd (-s.a2 * B1);
            u21 = bB2;
        }

        /** Two samples x0, x1 in, their outputs y0, y1 out. */
        inline void step (__m128d& s1, __m128d& s2, __m128d x0, __m128d x1, __m128d& y0, __m128d& y1) const noexcept
        {
            y0 = _mm_add_pd (_mm_mul_pd (b0, x0), s1);
            const __m128d s1a = _mm_add_pd (_mm_add_pd (_mm_mul_pd (mA1, s1), s2), _mm_mul_pd (bB1, x0));
            y1 = _mm_add_pd (_mm_mul_pd (b0, x1), s1a);
            const __m128d in1 = _mm_add_pd (_mm_mul_pd (u10, x0), _mm_mul_pd (u11, x1));
            const __m128d in2 = _mm_add_pd (_mm_mul_pd (u20, x0), _mm_mul_pd (u21, x1));
            const __m128d n1 = _mm_add_pd (_mm_add_pd (_mm_mul_pd (p11, s1), in1), _mm_mul_pd (p12, s2));
            const __m128d n2 = _mm_add_pd (_mm_add_pd (_mm_mul_pd (p21, s1), in2), _mm_mul_pd (p22, s2));
            s1 = n1;
            s2 = n2;
        }

        /** One sample, for an odd count. */
        inline __m128d step (__m128d& s1, __m128d& s2, __m128d x) const noexcept
        {
            const __m128d y = _mm_add_pd (_mm_mul_pd (b0, x), s1);
            const __m128d n1 = _mm_add_pd (_mm_add_pd (_mm_mul_pd (mA1, s1), s2), _mm_mul_pd (bB1, x));
            s2 = _mm_add_pd (_mm_mul_pd (mA2, s1), _mm_mul_pd (bB2, x));
            s1 = n1;
            return y;
        }
    };
} // namespace

void LoudnessMeter::process (const float* const* channels, int numChannels, int numSamples) noexcept
{
    if (resetRequested.exchange (0) != 0)
        reset();

    const int measured = std::clamp (numChannels, 0, maxChannels);
    const BiquadSection f1 = stage1, f2 = stage2;
    const PairStage pair1 (stage1), pair2 (stage2);

    for (int pos = 0; pos < numSamples;)
    {
        const int n = std::min (blockSize - inBlock, numSamples - pos);

        int c = 0;

        // Two channels per pass, side by side in one register, two samples per step.
        for (; c + 2 <= measured; c += 2)
        {
            const auto l = (size_t) c, r = (size_t) c + 1;
            const float* xl = channels[c] + pos;
            const float* xr = channels[c + 1] + pos;
            __m128d st1a = _mm_set_pd (s1a[r], s1a[l]), st1b = _mm_set_pd (s1b[r], s1b[l]);
            __m128d st2a = _mm_set_pd (s2a[r], s2a[l]), st2b = _mm_set_pd (s2b[r], s2b[l]);
            __m128d sum = _mm_setzero_pd();

            int i = 0;
            for (; i + 2 <= n; i += 2)
            {
                __m128d y0, y1, z0, z1;
                pair1.step (st1a, st1b, _mm_set_pd (xr[i], xl[i]), _mm_set_pd (xr[i + 1], xl[i + 1]), y0, y1);
                pair2.step (st2a, st2b, y0, y1, z0, z1);
                sum = _mm_add_pd (sum, _mm_add_pd (_mm_mul_pd (z0, z0), _mm_mul_pd (z1, z1)));
            }
            if (i < n)
            {
                const __m128d z = pair2.step (st2a, st2b, pair1.step (st1a, st1b, _mm_set_pd (xr[i], xl[i])));
                sum = _mm_add_pd (sum, _mm_mul_pd (z, z));
            }

            alignas (16) double lanes[2];
            _mm_store_pd (lanes, st1a); s1a[l] = lanes[0]; s1a[r] = lanes[1];
            _mm_store_pd (lanes, st1b); s1b[l] = lanes[0]; s1b[r] = lanes[1];
            _mm_store_pd (lanes, st2a); s2a[l] = lanes[0]; s2a[r] = lanes[1];
            _mm_store_pd (lanes, st2b); s2b[l] = lanes[0]; s2b[r] = lanes[1];
            _mm_store_pd (lanes, sum);
            blockSum += lanes[0];
            blockSum += lanes[1];
        }

        for (; c < measured; ++c)
        {
            const float* x = channels[c] + pos;
            double z1a = s1a[(size_t) c], z1b = s1b[(size_t) c];
            double z2a = s2a[(size_t) c], z2b = s2b[(size_t) c];
            double sum = 0.0;

            for (int i = 0; i < n; ++i)
            {
                const double y2 = kStep (f2, z2a, z2b, kStep (f1, z1a, z1b, x[i]));
                sum += y2 * y2;
            }

            s1a[(size_t) c] = z1a;
            s1b[(size_t) c] = z1b;
            s2a[(size_t) c] = z2a;
            s2b[(size_t) c] = z2b;
            blockSum += sum;
        }

        pos += n;
        inBlock += n;

        if (inBlock >= blockSize)
            completeBlock();
    }
}

double LoudnessMeter::meanOfNewest (int n) const noexcept
{
    double sum = 0.0;
    for (int k = 1; k <= n; ++k)
        sum += blockPower[(size_t) ((ringIndex - k + ringBlocks) % ringBlocks)];
    return sum / n;
}

void LoudnessMeter::completeBlock() noexcept
{
    // One NaN or infinite sample would otherwise poison the filter states and
    // leave the meter reading nothing until the next reset: count such a block
    // as silence and start the filters afresh.
    if (! std::isfinite (blockSum))
    {
        s1a.fill (0.0);
        s1b.fill (0.0);
        s2a.fill (0.0);
        s2b.fill (0.0);
        blockSum = 0.0;
    }

    blockPower[(size_t) ringIndex] = blockSum / blockSize;
    ringIndex = (ringIndex + 1) % ringBlocks;
    blockCount = std::min (blockCount + 1, maxBlockCount);
    blockSum = 0.0;
    inBlock = 0;

    if (blockCount <= 3)
        return;

    const double gatingPower = meanOfNewest (4);
    momentary.exchange ((float) loudnessOf (gatingPower));
    shortTerm.exchange ((float) loudnessOf (meanOfNewest (std::min<int> (blockCount, ringBlocks))));

    // Gating blocks are 400 ms long and start every 100 ms. The histogram keeps
    // their powers in 0.1 LU bins so the gates cost a fixed amount per block.
    const double l = 10.0 * std::log10 (std::max (minPower, gatingPower)) - 0.691;
    if (l > absoluteGateLufs)
    {
        const int bin = std::clamp ((int) ((l - absoluteGateLufs) * binsPerLu), 0, histogramBins - 1);
        histogramPower[(size_t) bin] += gatingPower;
        histogramCount[(size_t) bin] += 1;
    }

    double totalPower = 0.0;
    int64_t totalCount = 0;
    for (int i = 0; i < histogramBins; ++i)
    {
        totalPower += histogramPower[(size_t) i];
        totalCount += histogramCount[(size_t) i];
    }

    if (totalCount == 0)
        return;

    const double gate = 10.0 * std::log10 (totalPower / (double) totalCount) - 0.691 + relativeGateLu;
    const double firstBinExact = std::ceil ((gate - absoluteGateLufs) * binsPerLu);
    const int firstBin = (int) std::clamp (firstBinExact, 0.0, (double) histogramBins);

    if (firstBin >= histogramBins)
        return;

    double gatedPower = 0.0;
    int64_t gatedCount = 0;
    for (int i = firstBin; i < histogramBins; ++i)
    {
        gatedPower += histogramPower[(size_t) i];
        gatedCount += histogramCount[(size_t) i];
    }

    if (gatedCount > 0)
        integrated.exchange ((float) loudnessOf (gatedPower / (double) gatedCount));
}

} // namespace vorant
