/*
 * Checks the frequency grid for matching and the band responses in dB that bandsResponse gives on
 * it. Each test passes bands as a pointer, a count and a sample rate, and the results are compared
 * point by point with responseDb of the filter designed from a single band. As the values are in
 * dB, the response of several bands is the sum of their own.
 */
#include "dsp/MatchGrid.h"

#include "dsp/FilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vorant;

namespace
{
BandSettings band (int type, float freq, float gain, float q, int slope, bool analog = false)
{
    BandSettings b;
    b.type = type;
    b.freq = freq;
    b.gain = gain;
    b.q = q;
    b.slope = slope;
    b.analog = analog;
    return b; // used stays false: bandsResponse counts every band it is given
}

double singleBandDb (const BandSettings& b, double f, double fs)
{
    return responseDb (designFilter (filterSpecOf (b), fs), f, fs);
}
} // namespace

TEST (MatchGrid, GridIsQuarterTonesFrom20Hz)
{
    EXPECT_EQ (matchGridFrequency (0), 20.0);
    // There are 24 points to the octave, so index 24 is exactly one octave above 20 Hz and index
    // 239 lies near 19.9 kHz.
    EXPECT_NEAR (matchGridFrequency (24), 40.0, 1e-12);
    EXPECT_NEAR (matchGridFrequency (239), 20.0 * std::pow (2.0, 239.0 / 24.0), 1e-9);
}

TEST (MatchGrid, EmptyListIsFlat)
{
    for (float v : bandsResponse (nullptr, 0, 48000.0))
        EXPECT_EQ (v, 0.0f);
}

TEST (MatchGrid, ResponsesAddAndFollowTheDesigner)
{
    const std::vector<BandSettings> bands = {
        band (bell, 250.0f, 6.0f, 1.5f, 12), band (lowCut, 40.0f, 0.0f, 0.7f, 24),
        band (highShelf, 6000.0f, -4.0f, 0.8f, 18, true), band (notch, 3000.0f, 0.0f, 8.0f, 12),
    };
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        const auto all = bandsResponse (bands.data(), bands.size(), fs);
        std::vector<double> sum (matchGridSize, 0.0);
        for (const auto& b : bands)
        {
            const auto one = bandsResponse (&b, 1, fs);
            for (int j = 0; j < matchGridSize; ++j)
            {
                const double f = std::min (matchGridFrequency (j), 0.49 * fs);
                EXPECT_NEAR (one[(size_t) j], singleBandDb (b, f, fs), 1e-4);
                sum[(size_t) j] += one[(size_t) j];
            }
        }
        for (int j = 0; j < matchGridSize; ++j)
            EXPECT_NEAR (all[(size_t) j], sum[(size_t) j], 1e-3);
    }
}

TEST (MatchGrid, FrequenciesAreLimitedTo049OfTheRate)
{
    const double fs = 32000.0; // 0.49 fs = 15680 Hz, below the top of the grid
    // A steep cut is still falling at the limit, so points taken at their own frequency would miss
    // atLimit.
    const auto b = band (highCut, 9000.0f, 0.0f, 0.7f, 48);
    const auto r = bandsResponse (&b, 1, fs);
    const float atLimit = (float) singleBandDb (b, 0.49 * fs, fs);
    int limited = 0;
    for (int j = 0; j < matchGridSize; ++j)
        if (matchGridFrequency (j) >= 0.49 * fs)
        {
            EXPECT_NEAR (r[(size_t) j], atLimit, 1e-4);
            ++limited;
        }
    // Without a point above the limit the loop would compare nothing and pass.
    EXPECT_GT (limited, 0);
    for (float v : r)
        EXPECT_TRUE (std::isfinite (v));
}
