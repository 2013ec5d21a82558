#include "meters/MeterAccumulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace vorant
{
namespace
{

double sumOfSquares (const std::vector<float>& x)
{
    double s = 0.0;
    for (float v : x)
        s += (double) v * v;
    return s;
}

TEST (MeterAccumulator, PushesAccumulateUntilCollected)
{
    std::vector<float> a (480, 0.0f), b (1024, 0.0f);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = 0.5f * (float) std::sin (0.1 * (double) i);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = -0.8f * (float) std::cos (0.03 * (double) i);   // peak reached at a negative sample

    MeterAccumulator meter (2);
    EXPECT_EQ (meter.getNumChannels(), 2);

    const float* chA[] = { a.data(), b.data() };
    const float* chB[] = { b.data(), a.data() };
    meter.push (chA, 2, (int) a.size());
    meter.push (chB, 2, (int) a.size());   // only the first 480 samples of b

    std::vector<float> bHead (b.begin(), b.begin() + 480);
    const auto left = meter.collect (0);
    EXPECT_FLOAT_EQ (left.peak, 0.8f);
    EXPECT_EQ (left.count, 960);
    EXPECT_NEAR (left.sumSquares, sumOfSquares (a) + sumOfSquares (bHead), 1e-4);
    EXPECT_NEAR (left.meanSquare(), (sumOfSquares (a) + sumOfSquares (bHead)) / 960.0, 1e-6);

    const auto right = meter.collect (1);
    EXPECT_EQ (right.count, 960);
    EXPECT_NEAR (right.sumSquares, sumOfSquares (a) + sumOfSquares (bHead), 1e-4);

    // Nothing pushed since: the reader sees silence, and the peak starts over.
    for (int ch : { 0, 1 })
    {
        const auto again = meter.collect (ch);
        EXPECT_EQ (again.count, 0);
        EXPECT_EQ (again.peak, 0.0f);
        EXPECT_EQ (again.sumSquares, 0.0f);
        EXPECT_EQ (again.meanSquare(), 0.0f);
    }

    std::vector<float> quiet (64, 0.1f);
    const float* chQ[] = { quiet.data(), quiet.data() };
    meter.push (chQ, 2, 64);
    EXPECT_FLOAT_EQ (meter.collect (0).peak, 0.1f);
}

TEST (MeterAccumulator, MeasuresAtMostTwoChannels)
{
    std::vector<float> c0 (100, 0.1f), c1 (100, 0.2f), c2 (100, 5.0f), c3 (100, 7.0f);
    const float* four[] = { c0.data(), c1.data(), c2.data(), c3.data() };

    MeterAccumulator meter;
    EXPECT_EQ (meter.getNumChannels(), 0);

    meter.push (four, 1, 100);
    EXPECT_EQ (meter.getNumChannels(), 1);
    EXPECT_EQ (meter.collect (1).count, 0);

    meter.push (four, 4, 100);
    EXPECT_EQ (meter.getNumChannels(), 2);
    EXPECT_FLOAT_EQ (meter.collect (0).peak, 0.1f);
    const auto second = meter.collect (1);
    EXPECT_FLOAT_EQ (second.peak, 0.2f);
    EXPECT_EQ (second.count, 100);
}

// A block's sum is formed in double: one loud sample followed by many quiet
// ones must not swallow the quiet part (in float, 1 + 1e-8 is 1).
TEST (MeterAccumulator, BlockSumKeepsSmallTerms)
{
    std::vector<float> x (100001, 1.0e-4f);
    x[0] = 1.0f;
    const float* ch[] = { x.data() };

    MeterAccumulator meter;
    meter.push (ch, 1, (int) x.size());
    EXPECT_NEAR (meter.collect (0).sumSquares, 1.0 + 100000.0 * 1.0e-8, 2e-6);
}

// A host calling with single samples: each reaches the readers within a millisecond of
// audio, and with a longer push after them nothing is lost and the peak of a single sample
// is kept.
TEST (MeterAccumulator, SingleSamplePushesArePublishedWithinAMillisecond)
{
    MeterAccumulator meter (2);
    constexpr int millisecond = 48; // samples at 48 kHz
    double expectedSum = 0.0, summed = 0.0;
    int64_t counted = 0;
    float peak = 0.0f;

    for (int i = 0; i < 1000; ++i)
    {
        const float left = i == 333 ? -0.9f : 0.01f * (float) (i % 7), right = 0.2f;
        const float* ch[] = { &left, &right };
        meter.push (ch, 2, 1);
        expectedSum += (double) left * left;

        const auto r = meter.collect (0);
        counted += r.count;
        summed += r.sumSquares;
        peak = std::max (peak, r.peak);
        EXPECT_GT (counted, i - millisecond);
        EXPECT_LE (counted, i + 1);
    }

    std::vector<float> block (millisecond, 0.5f);
    const float* ch[] = { block.data(), block.data() };
    meter.push (ch, 2, (int) block.size());
    expectedSum += 0.25 * (double) block.size();

    const auto last = meter.collect (0);
    EXPECT_EQ (counted + last.count, 1000 + (int64_t) block.size());
    EXPECT_NEAR (summed + last.sumSquares, expectedSum, 1.0e-4);
    EXPECT_EQ (std::max (peak, last.peak), 0.9f);
    EXPECT_EQ (meter.collect (1).count, 1000 + (int) block.size());
}

// The audio thread pushes while a reader collects: no increment may be lost to
// a race, and the peak seen over all collections is the true peak. The block sum
// (16.75) and every total up to 2^22 are exact in float, so the sums agree however
// often the reader happens to collect.
TEST (MeterAccumulator, ConcurrentCollectionLosesNoPush)
{
    constexpr int blockSize = 64;
    constexpr int blocks = 200000;
    std::vector<float> x (blockSize, 0.5f);
    x[7] = -1.0f;
    const float* ch[] = { x.data(), x.data() };

    MeterAccumulator meter;
    std::atomic<bool> done { false };
    int64_t counted[2] = {};
    double summed[2] = {};
    float peak[2] = {};

    auto collectAll = [&] {
        for (int c = 0; c < 2; ++c)
        {
            const auto r = meter.collect (c);
            counted[c] += r.count;
            summed[c] += r.sumSquares;
            peak[c] = std::max (peak[c], r.peak);
        }
    };

    std::thread audio ([&] {
        for (int b = 0; b < blocks; ++b)
            meter.push (ch, 2, blockSize);
        done = true;
    });

    while (! done.load())
        collectAll();
    audio.join();
    collectAll();

    const double blockSum = 63 * 0.25 + 1.0;
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (counted[c], (int64_t) blocks * blockSize);
        EXPECT_NEAR (summed[c], blocks * blockSum, blocks * blockSum * 1e-4);
        EXPECT_EQ (peak[c], 1.0f);
    }
}

} // namespace
} // namespace vorant
