/*
 * Checks how ResponseCurves turns band settings into curves and when it redoes them. A test
 * changes the fields of FakeSource and calls update, which reads them through CurveSource,
 * compares them with what it drew last and returns whether something changed; here the first
 * update of a test passes true and later ones pass false. Sums are compared with bandsResponse, a
 * separate summation, and the designs counter shows how much work an update did. The grid must be
 * set before the first update, which the fixture does.
 */
#include "graph/ResponseCurves.h"

#include "dsp/BandResponse.h"
#include "dsp/FilterDesign.h"
#include "dsp/MatchGrid.h"
#include "graph/GraphCoordinates.h"
#include "support/BandMaker.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorant;
using vorant::test::band;

namespace
{
/** Bands, rate, range and published gains set by the test. */
struct FakeSource final : CurveSource
{
    // Slots that a test leaves alone hold default settings and are expected to add nothing to the
    // sums.
    std::array<BandSettings, numBands> bands {};
    double fs = 48000.0;
    double range = 12.0;
    // An offset on the band's own gain and not the gain itself: a dynamic band at 2 dB with a live
    // value of 0 is expected at 2 dB.
    std::array<float, numBands> live {};
    std::array<std::array<float, matchGridSize>, numBands> spectral {};

    BandSettings effectiveBand (int i) const override { return bands[(size_t) i]; }
    double sampleRate() const override { return fs; }
    double displayRangeDb() const override { return range; }
    float liveGainDb (int i) const override { return live[(size_t) i]; }
    float spectralGainDb (int i, int p) const override { return spectral[(size_t) i][(size_t) p]; }
};

// The curves are put on the match grid because bandsResponse answers on that grid, which allows a
// comparison point by point.
std::vector<double> matchGrid()
{
    std::vector<double> grid;
    for (int i = 0; i < matchGridSize; ++i)
        grid.push_back (matchGridFrequency (i));
    return grid;
}

BandSettings placed (BandSettings b, int placement)
{
    b.placement = placement;
    return b;
}

BandSettings dynamicBell (float freq, float gain, float range, bool spectral = false)
{
    auto b = band (bell, freq, gain, 2.0f);
    b.dynamic = true;
    b.range = range;
    b.spectral = spectral;
    return b;
}

struct ResponseCurvesTest : ::testing::Test
{
    FakeSource source;
    ResponseCurves curves;

    void SetUp() override { curves.setGrid (matchGrid()); }

    /** The summed response of these bands, independently: the match grid's own summation. */
    std::vector<float> expectedSum (std::initializer_list<BandSettings> list) const
    {
        // Uses the rate that source holds at the time of the call, so a test must change fs before
        // asking for the sum at the new rate.
        std::vector<BandSettings> bands (list);
        const auto r = bandsResponse (bands.data(), bands.size(), source.fs);
        return { r.begin(), r.end() };
    }

    // A failed ASSERT leaves only this helper, at the first differing point; the calling test goes
    // on with its next check.
    static void expectCurve (const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
    {
        ASSERT_EQ (actual.size(), expected.size()) << what;
        for (size_t k = 0; k < actual.size(); ++k)
            ASSERT_NEAR (actual[k], expected[k], 1e-3f) << what << " at point " << k;
    }
};
} // namespace

TEST_F (ResponseCurvesTest, HighCutAboveNyquistRepeatsTheNyquistValue)
{
    source.fs = 44100.0;
    source.bands[0] = band (highCut, 30000.0f, 0.0f, 0.707f, 24);
    curves.setGrid (frequencyGridFor (632.0f, { 10.0, 40000.0 }));
    ASSERT_TRUE (curves.update (source, true));

    const auto& grid = curves.grid;
    const auto& curve = curves.bandCurves[0];
    ASSERT_EQ (curve.size(), grid.size());

    std::vector<double> one { 22050.0 };
    std::vector<float> atNyquist;
    bandResponse (source.bands[0], 0.0, one, 44100.0, atNyquist);

    int above = 0;
    for (size_t k = 0; k < grid.size(); ++k)
        if (grid[k] >= 22050.0)
        {
            // Compared exactly, as the value has to be repeated. Evaluated directly, a digital
            // response mirrors at Nyquist: 30 kHz would show the value of 44.1 - 30 = 14.1 kHz.
            EXPECT_EQ (curve[k], atNyquist[0]) << grid[k] << " Hz";
            ++above;
        }
    // Guards against a grid that ends too low, with which the loop would check nothing.
    EXPECT_GT (above, 10);
    EXPECT_TRUE (std::isfinite (atNyquist[0]));
}

TEST_F (ResponseCurvesTest, NotchOnAGridPointReachesTheFloor)
{
    std::vector<double> grid { 500.0, 1000.0, 2000.0 };
    std::vector<float> out;
    bandResponse (band (notch, 1000.0f, 0.0f, 4.0f), 0.0, grid, 48000.0, out);
    // The grid hits the centre, where the ideal magnitude is zero and its logarithm has no finite
    // value, so the level needs a lower bound.
    EXPECT_LT (out[1], -150.0f);
    EXPECT_GE (out[1], -240.0f);
    EXPECT_GT (out[0], -3.0f);
}

TEST_F (ResponseCurvesTest, PlacementSumsHoldTheirOwnBandsAndTheStereoOnes)
{
    const auto stereo = band (bell, 200.0f, 6.0f);
    const auto mid = placed (band (highShelf, 4000.0f, -4.0f), placeMid);
    const auto side = placed (band (lowCut, 150.0f, 0.0f, 0.707f, 18), placeSide);
    const auto left = placed (band (bell, 1000.0f, 3.0f), placeLeft);
    source.bands[0] = stereo;
    source.bands[5] = mid;
    source.bands[9] = side;
    ASSERT_TRUE (curves.update (source, true));

    expectCurve (curves.placementCurves[ResponseCurves::mainSum], expectedSum ({ stereo, mid }), "main");
    expectCurve (curves.placementCurves[ResponseCurves::sideSum], expectedSum ({ stereo, side }), "side");
    expectCurve (curves.placementCurves[ResponseCurves::leftSum], expectedSum ({ stereo }), "left");
    expectCurve (curves.placementCurves[ResponseCurves::rightSum], expectedSum ({ stereo }), "right");
    // The second flag goes with the side band and the third with the left one. The flags tell
    // whether a band is placed there, not whether the sum has content: the left sum already holds
    // the stereo band here while its flag is false.
    EXPECT_EQ (curves.placementShown, (std::array<bool, 5> { true, true, false, false, true }));

    source.bands[9] = left;
    ASSERT_TRUE (curves.update (source, false));
    expectCurve (curves.placementCurves[ResponseCurves::sideSum], expectedSum ({ stereo }), "side after the move");
    expectCurve (curves.placementCurves[ResponseCurves::leftSum], expectedSum ({ stereo, left }), "left after the move");
    EXPECT_EQ (curves.placementShown, (std::array<bool, 5> { true, false, true, false, true }));
}

TEST_F (ResponseCurvesTest, BandSwitchedOffKeepsItsCurveButLeavesEverySum)
{
    const auto a = band (bell, 300.0f, 5.0f);
    auto b = placed (band (bell, 3000.0f, -7.0f), placeSide);
    source.bands[2] = a;
    source.bands[3] = b;
    ASSERT_TRUE (curves.update (source, true));
    const auto staticCurve = curves.bandCurves[3];

    b.on = false;
    source.bands[3] = b;
    EXPECT_TRUE (curves.update (source, false)) << "the change repaints once";
    EXPECT_FALSE (curves.update (source, false)) << "and then nothing more";

    expectCurve (curves.bandCurves[3], staticCurve, "the off band's own curve");
    for (const auto& sum : curves.placementCurves)
        expectCurve (sum, expectedSum ({ a }), "sum without the off band");
    EXPECT_FALSE (curves.placementShown[ResponseCurves::shownSide]);

    // The band is turned on again below, so that only the cleared used flag can keep it out.
    source.bands[3].used = false;
    source.bands[3].on = true;
    EXPECT_TRUE (curves.update (source, false));
    for (const auto& sum : curves.placementCurves)
        expectCurve (sum, expectedSum ({ a }), "sum without the free band");
}

TEST_F (ResponseCurvesTest, LiveCurveIsRedoneOnlyAfterItsGainMovedMoreThanTwoHundredthsOfADecibel)
{
    source.bands[4] = dynamicBell (1000.0f, 0.0f, -12.0f);
    source.live[4] = -3.0f;
    ASSERT_TRUE (curves.update (source, true));
    expectCurve (curves.liveCurves[4], expectedSum ({ band (bell, 1000.0f, -3.0f, 2.0f) }), "live at -3 dB");
    expectCurve (curves.rangeCurves[4], expectedSum ({ band (bell, 1000.0f, -12.0f, 2.0f) }), "range end");
    expectCurve (curves.placementCurves[0], curves.liveCurves[4], "a dynamic band sums its live curve");

    // 0.01 dB a tick: nothing until the distance from the drawn gain exceeds 0.02 dB.
    const auto designsBefore = curves.designs;
    source.live[4] = -3.01f;
    EXPECT_FALSE (curves.update (source, false));
    source.live[4] = -3.02f;
    EXPECT_FALSE (curves.update (source, false));
    EXPECT_EQ (curves.designs, designsBefore);
    // This is 0.03 dB from the drawn -3 dB but only 0.01 dB from the previous tick. Measured from
    // tick to tick, a slow drift would never be redrawn.
    source.live[4] = -3.03f;
    EXPECT_TRUE (curves.update (source, false));
    EXPECT_EQ (curves.designs, designsBefore + 1) << "only the live curve is designed";
    EXPECT_FLOAT_EQ (curves.lastLiveGainDb[4], -3.03f);
    expectCurve (curves.liveCurves[4], expectedSum ({ band (bell, 1000.0f, -3.03f, 2.0f) }), "live at -3.03 dB");

    source.live[4] = -3.0f;
    EXPECT_TRUE (curves.update (source, false)) << "the way back counts from the drawn gain too";
}

TEST_F (ResponseCurvesTest, SpectralLiveCurveFollowsTheMatchGridGains)
{
    source.bands[6] = dynamicBell (2000.0f, 4.0f, -6.0f, true);
    // Each point gets its own gain, 0 dB at the first and -1 dB at point 100, so a curve read at
    // the wrong point shows.
    for (int p = 0; p < matchGridSize; ++p)
        source.spectral[6][(size_t) p] = -0.01f * (float) p;
    ASSERT_TRUE (curves.update (source, true));

    const auto designs = curves.designs;
    ASSERT_EQ (curves.liveCurves[6].size(), curves.grid.size());
    // The position stops just short of index 239, which leaves interpolation a right-hand
    // neighbour; there the gain is -2.38999 instead of -2.39 dB, within the tolerance.
    for (size_t k = 0; k < curves.grid.size(); ++k)
        ASSERT_NEAR (curves.liveCurves[6][k], curves.bandCurves[6][k] - 0.01f * std::min ((float) k, 238.999f), 1e-4f) << k;

    EXPECT_FALSE (curves.update (source, false)) << "steady spectral gains change nothing";
    // Only one point moves, from -1 to -3 dB, so comparing just a few points or the ends would
    // miss it.
    source.spectral[6][100] = -3.0f;
    EXPECT_TRUE (curves.update (source, false));
    EXPECT_NEAR (curves.liveCurves[6][100], curves.bandCurves[6][100] - 3.0f, 1e-4f);
    EXPECT_EQ (curves.designs, designs) << "a spectral band designs no filter per tick";
}

TEST_F (ResponseCurvesTest, RangeOrRateChangeRedesignsEveryBand)
{
    source.bands[0] = band (bell, 15000.0f, 6.0f);
    source.bands[1] = dynamicBell (500.0f, 2.0f, -6.0f);
    source.bands[7] = band (lowCut, 80.0f, 0.0f, 0.707f, 48);
    ASSERT_TRUE (curves.update (source, true));
    EXPECT_FALSE (curves.update (source, false));

    // Bands 0 and 7 one design each, the dynamic band its static, range and live curve.
    const uint64_t perFullUpdate = 5;
    auto designs = curves.designs;
    source.range = 30.0;
    EXPECT_TRUE (curves.update (source, false));
    EXPECT_EQ (curves.designs - designs, perFullUpdate);
    EXPECT_FALSE (curves.update (source, false));

    const auto at48k = curves.bandCurves[0];
    designs = curves.designs;
    source.fs = 96000.0;
    EXPECT_TRUE (curves.update (source, false));
    EXPECT_EQ (curves.designs - designs, perFullUpdate);
    EXPECT_NE (curves.bandCurves[0].back(), at48k.back()) << "a high bell warps differently at 96 kHz";
    // The dynamic band enters as a plain bell at its own 2 dB because its live gain is 0.
    expectCurve (curves.placementCurves[0],
                 expectedSum ({ source.bands[0], band (bell, 500.0f, 2.0f, 2.0f), source.bands[7] }), "sum at 96 kHz");
}

TEST_F (ResponseCurvesTest, NotANumberBandCountsAsChangedWithoutBreakingTheSums)
{
    source.bands[0] = band (bell, 1000.0f, 3.0f);
    source.bands[1] = band (bell, NAN, NAN, NAN);
    ASSERT_TRUE (curves.update (source, true));
    EXPECT_TRUE (curves.update (source, false)) << "NaN never equals the cache";
    // One NaN added to a sum makes the sum NaN, so the broken band must not pass its values on.
    for (float v : curves.placementCurves[0])
        ASSERT_TRUE (std::isfinite (v));
}
