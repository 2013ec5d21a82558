/*
 * Compares the decibel curve computed for a band with the response of the cascade designed from
 * the same settings, evaluated one frequency at a time. Above 0.49 of the sample rate the curve
 * must hold the value it has at that limit. The remaining checks cover the gain passed separately
 * from the band, the -240 dB floor, a zero sample rate, and the sum of two bands over the match
 * grid.
 */
#include "dsp/BandResponse.h"

#include "dsp/MatchGrid.h"
#include "support/BandMaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vorant;
using vorant::test::band;

namespace
{
BandSettings analog (BandSettings b)
{
    b.analog = true;
    return b;
}
} // namespace

TEST (BandResponse, FollowsTheDesignerUpToTheLimitAndHoldsItAbove)
{
    struct Case
    {
        BandSettings band;
        double fs;
    };
    const Case cases[] = {
        { band (highCut, 30000.0f, 0.0f, 0.707f, 24), 44100.0 }, // designed at 0.499 fs, beyond the limit
        { band (bell, 21000.0f, 6.0f, 1.0f), 44100.0 },
        { analog (band (highShelf, 9000.0f, -5.0f, 0.7f, 12)), 32000.0 },
        { band (lowCut, 40.0f, 0.0f, 0.7f, 48), 96000.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fs);
        const auto cascade = designFilter (filterSpecOf (c.band), c.fs);
        const double limit = 0.49 * c.fs;
        // At 44100 Hz the limit is 21609 Hz, so the last three entries all read the value there.
        // At 96000 Hz the limit is 47040 Hz and 40000 Hz is an ordinary point below it.
        const std::vector<double> freqs { 20.0, 1000.0, 0.3 * c.fs, limit, 0.495 * c.fs, 0.5 * c.fs, 40000.0 };
        std::vector<float> out;
        bandResponse (c.band, c.band.gain, freqs, c.fs, out);
        ASSERT_EQ (out.size(), freqs.size());

        for (size_t k = 0; k < freqs.size(); ++k)
        {
            const double evaluatedAt = std::min (freqs[k], limit);
            // The 1e-12 floor keeps the logarithm finite and corresponds to -240 dB.
            const double expected = 20.0 * std::log10 (std::max (1.0e-12, std::abs (evaluateResponse (cascade, 2.0 * pi * evaluatedAt / c.fs))));
            EXPECT_NEAR (out[k], expected, 1e-4) << freqs[k] << " Hz";
            // Exact equality is meant: above the limit both calls must evaluate the same held
            // frequency.
            EXPECT_EQ (bandResponseDb (cascade, freqs[k], c.fs), bandResponseDb (cascade, evaluatedAt, c.fs)) << freqs[k] << " Hz";
        }
    }
}

TEST (BandResponse, GainIsReplacedAndTheFloorHolds)
{
    const auto b = band (bell, 1000.0f, 3.0f, 1.0f);
    std::vector<float> out;
    // The gain argument wins over the band's own 3 dB, and a bell reaches its full gain at its
    // centre.
    bandResponse (b, 9.0, { 1000.0 }, 48000.0, out);
    EXPECT_NEAR (out[0], 9.0f, 1e-4f);

    // The notch's zero sits on the probed frequency, where rounding may leave a tiny residue, so a
    // range is checked rather than one value.
    bandResponse (band (notch, 12000.0f, 0.0f, 1.0f), 0.0, { 12000.0 }, 48000.0, out);
    EXPECT_GE (out[0], -240.0f);
    EXPECT_LT (out[0], -150.0f);

    bandResponse (b, 3.0, { 1000.0 }, 0.0, out); // a rate before the host's first prepare
    EXPECT_NEAR (out[0], 3.0f, 1e-4f);
}

TEST (BandResponse, TheMatchGridSumsTheSameResponses)
{
    const std::vector<BandSettings> bands { band (highCut, 12000.0f, 0.0f, 0.707f, 24), band (bell, 15000.0f, 4.0f, 2.0f) };
    const double fs = 32000.0; // the top of the grid lies above 0.49 fs
    std::vector<double> grid;
    for (int i = 0; i < matchGridSize; ++i)
        grid.push_back (matchGridFrequency (i));

    const auto sum = bandsResponse (bands.data(), bands.size(), fs);
    std::vector<float> a, b;
    bandResponse (bands[0], bands[0].gain, grid, fs, a);
    bandResponse (bands[1], bands[1].gain, grid, fs, b);
    // Cascaded magnitudes multiply, so their decibels add.
    for (size_t i = 0; i < grid.size(); ++i)
        EXPECT_NEAR (sum[i], a[i] + b[i], 1e-3f) << grid[i] << " Hz";
}
