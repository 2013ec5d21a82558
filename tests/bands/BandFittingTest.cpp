/*
 * Feeds fitBands target curves in dB, one value per match grid point, and judges the bells it
 * returns. The helpers flat and withRun build the targets, and bandsResponse turns bells back into
 * a curve that worstError and squaredError compare with the target. The expectations fix where a
 * bell lands, how wide and strong it gets, when the search stops and which points it must leave
 * alone.
 */
#include "bands/BandFitting.h"

#include "dsp/MatchGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vorant;

namespace
{
using Curve = std::vector<float>;

Curve flat (float db = 0.0f) { return Curve ((size_t) matchGridSize, db); }

// Takes the curve by value, so runs can be stacked without changing the caller's curve. Both ends
// are included: 135 to 159 sets 25 points. Neither end is checked, so both must lie on the grid.
Curve withRun (Curve curve, int first, int last, float db)
{
    for (int i = first; i <= last; ++i)
        curve[(size_t) i] = db;
    return curve;
}

/** Largest |target - fitted response| over the points the fit may use at 48 kHz (8..235). */
float worstError (const Curve& target, const std::vector<BandSettings>& bands)
{
    const auto response = bandsResponse (bands.data(), bands.size(), 48000.0);
    float worst = 0.0f;
    // Points 8 and 235 lie at about 25.2 Hz and 17.7 kHz, from 20 Hz x 2^(i / 24).
    for (int i = 8; i <= 235; ++i)
        worst = std::max (worst, std::abs (target[(size_t) i] - response[(size_t) i]));
    return worst;
}

/** Sum of squared |target - fitted response| over the same points. */
double squaredError (const Curve& target, const std::vector<BandSettings>& bands)
{
    const auto response = bandsResponse (bands.data(), bands.size(), 48000.0);
    double sum = 0.0;
    for (int i = 8; i <= 235; ++i)
        sum += std::pow (target[(size_t) i] - response[(size_t) i], 2.0);
    return sum;
}

/** The bell's run Q for a width in grid points, as a listener would compute it by hand. */
double qForPoints (int points)
{
    // Grid points are a 24th of an octave apart, so g is the frequency ratio the run spans. For 25
    // points g is 2.059 and Q is 1.435 / 1.059 = 1.355. Zero points would make the divisor 0.
    const double g = std::pow (2.0, points / 24.0);
    return std::sqrt (g) / (g - 1.0);
}
} // namespace

TEST (BandFitting, GridIndexRoundsToTheNearestQuarterToneWithinTheGrid)
{
    struct Case { double hz; int index; };
    // 1 kHz lies at 24 x log2 (50) = 135.45 steps and rounds down to 135. The pair at 10.4 and
    // 10.6 steps tells rounding from truncation, which would give 10 for both. Values with no
    // usable logarithm must still give a valid index.
    const Case cases[] { { 20.0, 0 }, { 1000.0, 135 }, { 30000.0, 239 }, { 0.0, 0 }, { -5.0, 0 },
                         { 10.0, 0 }, { 40.0, 24 }, { 20.0 * std::pow (2.0, 10.4 / 24.0), 10 },
                         { 20.0 * std::pow (2.0, 10.6 / 24.0), 11 }, { std::nan (""), 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (matchGridIndex (c.hz), c.index) << c.hz << " Hz";

    for (int i = 0; i < matchGridSize; ++i)
        ASSERT_EQ (matchGridIndex (matchGridFrequency (i)), i);
}

TEST (BandFitting, PlateauGetsItsFirstBellOnTheFirstMaximumWithTheRunsWidth)
{
    const auto target = withRun (flat(), 135, 159, 6.0f); // 1 to 2 kHz, 25 points

    const auto one = fitBands (target, 1, 48000.0);
    ASSERT_EQ (one.size(), 1u);
    EXPECT_FLOAT_EQ (one[0].freq, (float) matchGridFrequency (135)) << "the first of equal maxima, not the middle";
    EXPECT_NEAR (one[0].q, qForPoints (25), 1e-4);
    EXPECT_NEAR (one[0].q, 1.355, 0.001);
    EXPECT_NEAR (one[0].gain, 6.0f, 0.2f);

    const auto response = bandsResponse (one.data(), one.size(), 48000.0);
    EXPECT_LT (std::abs (target[135] - response[135]), 0.1f) << "the residual where the bell sits was 6 dB";
    // Against a flat response the plateau leaves 25 x 6 x 6 = 900. The bell sits on the plateau's
    // lower edge and spills below it, so the total only has to drop under 630, although the error
    // at the bell itself nearly vanishes.
    EXPECT_LT (squaredError (target, one), 0.7 * squaredError (target, {}));

    const auto bands = fitBands (target, 6, 48000.0);
    ASSERT_FALSE (bands.empty());
    ASSERT_LE (bands.size(), 6u);
    EXPECT_EQ (bands[0].freq, one[0].freq) << "the bands come in the order they were found";
    for (const auto& b : bands)
    {
        EXPECT_TRUE (b.used && b.on);
        EXPECT_EQ (b.type, (int) BandType::bell);
        EXPECT_EQ (b.slope, 12);
        EXPECT_EQ (b.placement, (int) placeStereo);
        EXPECT_FALSE (b.dynamic || b.spectral);
        EXPECT_GE (b.q, 0.4f);
        EXPECT_LE (b.q, 6.0f);
        EXPECT_LE (std::abs (b.gain), 18.0f);
    }
}

TEST (BandFitting, RecoversATargetMadeOfBells)
{
    // The target is what three known bells sound like, so a correct fit finds them again.
    BandSettings truth[3];
    // The rows are sorted by falling size of gain (5, 4, 3 dB), so row i is also the band expected
    // at position i.
    const float shapes[3][3] { { 300.0f, 5.0f, 0.8f }, { 4000.0f, -4.0f, 1.5f }, { 80.0f, 3.0f, 2.0f } };
    for (int i = 0; i < 3; ++i)
    {
        truth[i].used = true;
        truth[i].freq = shapes[i][0];
        truth[i].gain = shapes[i][1];
        truth[i].q = shapes[i][2];
    }
    const auto response = bandsResponse (truth, 3, 48000.0);
    const Curve target (response.begin(), response.end());

    for (bool analog : { false, true })
    {
        const auto bands = fitBands (target, 8, 48000.0, nullptr, analog);
        ASSERT_EQ (bands.size(), 3u) << "it stops once nothing above 0.5 dB is left";
        for (int i = 0; i < 3; ++i)
        {
            // Compared by grid index because bells sit on grid points: 300 Hz lies at 93.8 steps,
            // so its bell lands on point 94, about 302 Hz.
            EXPECT_EQ (matchGridIndex (bands[(size_t) i].freq), matchGridIndex (shapes[i][0])) << "largest deviation first";
            EXPECT_NEAR (bands[(size_t) i].gain, shapes[i][1], 0.15f);
            EXPECT_FALSE (bands[(size_t) i].analog) << "analog steers only the trial designs";
        }
        EXPECT_LT (worstError (target, bands), 0.3f);
    }
}

TEST (BandFitting, BellsFollowTheSignAndTheGainLimit)
{
    auto spike = flat();
    spike[(size_t) 79] = 30.0f; // a single point at 200 Hz
    const auto narrow = fitBands (spike, 1, 48000.0);
    ASSERT_EQ (narrow.size(), 1u);
    EXPECT_FLOAT_EQ (narrow[0].freq, (float) matchGridFrequency (79));
    // The width formula gives about 34.6 for one point, which the upper Q limit cuts to 6.
    EXPECT_FLOAT_EQ (narrow[0].q, 6.0f) << "a single grid point gives the narrowest bell";
    EXPECT_FLOAT_EQ (narrow[0].gain, 18.0f) << "limited to +18 dB";

    const auto cut = fitBands (withRun (flat(), 183, 207, -8.0f), 1, 48000.0); // an octave from 4 kHz
    ASSERT_EQ (cut.size(), 1u);
    EXPECT_FLOAT_EQ (cut[0].freq, (float) matchGridFrequency (183));
    EXPECT_NEAR (cut[0].gain, -8.0f, 0.2f);
    EXPECT_NEAR (cut[0].q, qForPoints (25), 1e-4);

    auto wide = withRun (flat(), 60, 140, 2.0f); // over three octaves: the widest bell
    // This makes point 100 the only maximum. The 2 dB shoulders must still count towards its
    // width: 81 points give a Q of 0.34, raised to the limit of 0.4, while the point alone would
    // give 6.
    wide[(size_t) 100] = 2.5f;
    const auto broad = fitBands (wide, 1, 48000.0);
    ASSERT_EQ (broad.size(), 1u);
    EXPECT_FLOAT_EQ (broad[0].q, 0.4f);
}

TEST (BandFitting, DeviationsOutsideTheUsableRangeOrWeightAreIgnored)
{
    // 20..23 Hz lie below the 25 Hz floor; 1 kHz has a moderate bump.
    auto target = withRun (flat(), 0, 3, -20.0f);
    target = withRun (target, 130, 140, 3.0f);

    const auto bands = fitBands (target, 3, 48000.0);
    ASSERT_FALSE (bands.empty());
    for (const auto& b : bands)
        EXPECT_GE (b.freq, 25.0f) << "nothing fitted to the deviation at 20 Hz";
    EXPECT_FLOAT_EQ (bands[0].freq, (float) matchGridFrequency (130)) << "the first point of the bump";

    // At 32 kHz the usable range ends at 0.45 x fs = 14.4 kHz.
    const auto high = withRun (flat(), 226, 232, 9.0f); // about 13.5..16 kHz
    for (const auto& b : fitBands (high, 3, 32000.0))
        EXPECT_LE (b.freq, 14400.0f);

    // The zero weights cover the whole bump plus ten points on either side.
    Curve weights ((size_t) matchGridSize, 1.0f);
    for (int i = 120; i <= 150; ++i)
        weights[(size_t) i] = 0.0f;
    for (const auto& b : fitBands (target, 3, 48000.0, &weights))
        EXPECT_TRUE (matchGridIndex (b.freq) < 120 || matchGridIndex (b.freq) > 150) << b.freq;
}

TEST (BandFitting, BadInputGivesNoBandOrFallsBackToEqualWeights)
{
    const auto target = withRun (flat(), 100, 120, 4.0f);

    // One value short of the 240-point grid.
    EXPECT_TRUE (fitBands (Curve (239, 4.0f), 4, 48000.0).empty());
    EXPECT_TRUE (fitBands (Curve(), 4, 48000.0).empty());
    EXPECT_TRUE (fitBands (target, 0, 48000.0).empty());
    EXPECT_TRUE (fitBands (target, -3, 48000.0).empty());
    EXPECT_TRUE (fitBands (flat (0.45f), 4, 48000.0).empty()) << "nothing above 0.5 dB";
    EXPECT_TRUE (fitBands (flat(), 4, 48000.0).empty());

    // Ten weights do not match the grid, so they must be dropped as a whole and the fit must equal
    // the one without weights.
    const Curve shortWeights (10, 0.0f);
    const auto plain = fitBands (target, 3, 48000.0);
    const auto withBadWeights = fitBands (target, 3, 48000.0, &shortWeights);
    ASSERT_EQ (plain.size(), withBadWeights.size());
    ASSERT_FALSE (plain.empty());
    for (size_t i = 0; i < plain.size(); ++i)
    {
        EXPECT_EQ (plain[i].freq, withBadWeights[i].freq);
        EXPECT_EQ (plain[i].gain, withBadWeights[i].gain);
    }
}
