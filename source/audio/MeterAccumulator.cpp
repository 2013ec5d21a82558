/*
 * Gathers peak and energy per channel over successive audio blocks until a reader takes them. push
 * folds each block into per-channel atomics, and collect swaps these back to zero, which starts
 * the next interval. The three values are exchanged one by one with relaxed ordering, so a collect
 * during a push can split one block's values between two readings.
 */
#include "MeterAccumulator.h"

#include <algorithm>
#include <cmath>

namespace vorant
{

void MeterAccumulator::push (const float* const* channelData, int numChannels, int numSamples) noexcept
{
    const int measured = std::min (numChannels, maxChannels);
    // A negative length would otherwise lower count below.
    numSamples = std::max (numSamples, 0);

    for (int i = 0; i < measured; ++i)
    {
        const float* x = channelData[i];
        float blockPeak = 0.0f;

        // Four partial sums break the chain of dependent additions.
        double sums[4] = {};
        int n = 0;
        for (; n + 4 <= numSamples; n += 4)
            for (int k = 0; k < 4; ++k)
            {
                const float v = x[n + k];
                blockPeak = std::max (blockPeak, std::abs (v));
                sums[k] += (double) v * (double) v;
            }
        // Of 10 samples, the loop above takes 8 and this one the last 2.
        for (; n < numSamples; ++n)
        {
            blockPeak = std::max (blockPeak, std::abs (x[n]));
            sums[0] += (double) x[n] * (double) x[n];
        }
        const double blockSum = (sums[0] + sums[1]) + (sums[2] + sums[3]);

        auto& p = peak[(size_t) i];
        float current = p.load (std::memory_order_relaxed);
        // A failed exchange reloads current, so a higher peak stored meanwhile ends the loop and a
        // reset to zero makes it retry.
        while (blockPeak > current && ! p.compare_exchange_weak (current, blockPeak, std::memory_order_relaxed))
        {
        }

        auto& s = sumSquares[(size_t) i];
        const float add = (float) blockSum;
        float sum = s.load (std::memory_order_relaxed);
        while (! s.compare_exchange_weak (sum, sum + add, std::memory_order_relaxed))
        {
        }

        count[(size_t) i].fetch_add (numSamples, std::memory_order_relaxed);
    }

    channels.store (std::max (0, measured), std::memory_order_relaxed);
}

MeterAccumulator::Reading MeterAccumulator::collect (int channel) noexcept
{
    Reading r;
    if (channel < 0 || channel >= maxChannels)
        return r;

    const auto c = (size_t) channel;
    // Reading and clearing in one step loses no peak pushed in between.
    r.peak = peak[c].exchange (0.0f, std::memory_order_relaxed);
    r.sumSquares = sumSquares[c].exchange (0.0f, std::memory_order_relaxed);
    r.count = count[c].exchange (0, std::memory_order_relaxed);
    return r;
}

} // namespace vorant
