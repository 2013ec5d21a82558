// The level meters' lock-free accumulation and collection (MeterAccumulator.h).

#include "MeterAccumulator.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

namespace vorant
{

// The audio thread folds blocks into per-channel atomics, and a reader swaps them back to zero, so
// a Reading covers what was pushed since the previous collection. A block is first reduced to a
// local peak and sum, and only then merged into the shared fields, with one successful update per
// field and channel. The accesses are relaxed, so no field tells a reader anything about the state
// of another.
void MeterAccumulator::push (const float* const* channelData, int numChannels, int numSamples) noexcept
{
    const int measured = std::min (numChannels, maxChannels);
    // A negative length counts as 0, so the sample count can never be lowered by a push.
    numSamples = std::max (numSamples, 0);

    for (int i = 0; i < measured; ++i)
    {
        const float* x = channelData[i];

        // Four floats at a time: their absolute values into a running maximum, their
        // squares (in double) into two pairs of partial sums.
        const __m128 signBits = _mm_set1_ps (-0.0f);
        __m128 peaks = _mm_setzero_ps();
        __m128d sumLo = _mm_setzero_pd(), sumHi = _mm_setzero_pd();
        int n = 0;
        for (; n + 4 <= numSamples; n += 4)
        {
            const __m128 v = _mm_loadu_ps (x + n);
            peaks = _mm_max_ps (_mm_andnot_ps (signBits, v), peaks); // a NaN sample keeps the maximum
            const __m128d lo = _mm_cvtps_pd (v), hi = _mm_cvtps_pd (_mm_movehl_ps (v, v));
            sumLo = _mm_add_pd (sumLo, _mm_mul_pd (lo, lo));
            sumHi = _mm_add_pd (sumHi, _mm_mul_pd (hi, hi));
        }
        alignas (16) float peakLanes[4];
        alignas (16) double sums[4];
        _mm_store_ps (peakLanes, peaks);
        _mm_store_pd (sums, sumLo);
        _mm_store_pd (sums + 2, sumHi);
        float blockPeak = std::max (std::max (peakLanes[0], peakLanes[1]), std::max (peakLanes[2], peakLanes[3]));
        // Takes the 0 to 3 samples left over: of 10 samples, the loop above handles 8 and this one
        // handles indices 8 and 9.
        for (; n < numSamples; ++n)
        {
            blockPeak = std::max (blockPeak, std::abs (x[n]));
            sums[0] += (double) x[n] * (double) x[n];
        }
        const double blockSum = (sums[0] + sums[1]) + (sums[2] + sums[3]);

        auto& p = peak[(size_t) i];
        float current = p.load (std::memory_order_relaxed);
        // A failed exchange reloads current, so the loop ends once the stored peak is at least as
        // large. If a collection has just put 0 there, the block's peak goes into the new window.
        while (blockPeak > current && ! p.compare_exchange_weak (current, blockPeak, std::memory_order_relaxed))
        {
        }

        auto& s = sumSquares[(size_t) i];
        const float add = (float) blockSum;
        float sum = s.load (std::memory_order_relaxed);
        // The total is recomputed from the reloaded value after each failure. A plain store could
        // write back energy that a collection has just taken, and it would be counted twice.
        while (! s.compare_exchange_weak (sum, sum + add, std::memory_order_relaxed))
        {
        }

        count[(size_t) i].fetch_add (numSamples, std::memory_order_relaxed);
    }

    channels.store (std::max (0, measured), std::memory_order_relaxed);
}

MeterAccumulator::Reading MeterAccumulator::collect (int channel) noexcept
{
    // A channel out of range yields the default Reading, whose count of 0 reads as silence.
    Reading r;
    if (channel < 0 || channel >= maxChannels)
        return r;

    const auto c = (size_t) channel;
    r.peak = peak[c].exchange (0.0f, std::memory_order_relaxed);
    r.sumSquares = sumSquares[c].exchange (0.0f, std::memory_order_relaxed);
    r.count = count[c].exchange (0, std::memory_order_relaxed);
    return r;
}

} // namespace vorant
