/*
 * Plants sines at a chosen level over noise of known density and checks which of them
 * ResonanceDetector reports, how far they stand out and how deep a cut follows. A signal starts as
 * silence, gets noise and sines added, and usually goes through detectIn, which resets a fresh
 * detector, adds the samples piece by piece and then asks for peaks. Because the noise density is
 * known, the expected prominence can be calculated rather than recorded.
 */
#include "ResonanceSignals.h"

#include <gtest/gtest.h>

using namespace vorant;
using namespace vorant::test::resonance;

namespace
{
constexpr int seconds = 8;

std::vector<ResonanceDetector::Peak> detectIn (const std::vector<float>& x, ResonanceDetector::Params params = {})
{
    ResonanceDetector detector;
    detector.reset (rate);
    // In pieces of uneven length, as the tool drains its tap.
    for (size_t at = 0; at < x.size();)
    {
        const int n = (int) std::min<size_t> (3001, x.size() - at);
        detector.add (x.data() + at, n);
        at += (size_t) n;
    }
    EXPECT_EQ (detector.getTotalSamples(), (int64_t) x.size());
    // The first frame needs fftSize samples and each further one a whole hop more, whatever the
    // pieces were; a signal of fftSize plus one and a half hops has two. The formula needs x to
    // hold at least one frame.
    EXPECT_EQ (detector.getFrames(), ((int) x.size() - ResonanceDetector::fftSize) / ResonanceDetector::hop + 1);
    return detector.detect (params);
}

// The qualified name is needed: inside this namespace a bare silence finds this function first and
// hides the one that takes a length.
std::vector<float> silence() { return test::resonance::silence (seconds); }

const PinkNoise pink { 0.05 };

} // namespace

/** A sine 14 dB over the noise stands out by 14.2 dB (the noise adds its power), give or take
    the 0.3 dB by which the noise in its bin moves it: by 13 dB or more, the depth's limit. */
TEST (ResonanceDetector, ASineStandingOutOfPinkNoiseByThirteenDecibelsOrMoreIsOneNarrowNineDecibelCut)
{
    auto x = silence();
    pink.addTo (x, 1);
    addSine (x, 1000.0, sineAmplitudeOver (14.0, 1000.0, pink.density (1000.0)));

    const ResonanceDetector::Params params;
    const auto peaks = detectIn (x, params);
    ASSERT_EQ (peaks.size(), 1u);
    EXPECT_NEAR (peaks[0].frequency, 1000.0, binHz);
    EXPECT_NEAR (peaks[0].prominenceDb, 10.0 * std::log10 (1.0 + std::pow (10.0, 1.4)), 0.6);
    EXPECT_GE (peaks[0].prominenceDb, 13.0);
    EXPECT_DOUBLE_EQ (peaks[0].q, 16.0);
    // The cut is 0.7 times the prominence, up to a depth of 9 dB. The limit is reached at 12.86
    // dB; at 14.2 dB the product would be 9.9.
    EXPECT_DOUBLE_EQ (ResonanceDetector::cutGainDb (peaks[0], params), -9.0);
}

TEST (ResonanceDetector, TheCutFollowsTheProminenceBelowTheMaximumDepth)
{
    // White noise has a known level in every bin, so the prominence is known too.
    struct Case { double frequency, overDb; };
    for (const auto c : { Case { 431.0, 6.0 }, Case { 2500.0, 9.0 }, Case { 7000.0, 11.0 } })
    {
        const WhiteNoise white { 0.2 };
        auto x = silence();
        white.addTo (x, 7);
        addSine (x, c.frequency, sineAmplitudeOver (c.overDb, c.frequency, white.density (c.frequency)));

        const ResonanceDetector::Params params;
        const auto peaks = detectIn (x, params);
        ASSERT_EQ (peaks.size(), 1u) << c.frequency;
        EXPECT_NEAR (peaks[0].frequency, c.frequency, binHz);
        // Powers add, not levels: 6 dB over the noise is 3.98 times its power, the sum is 4.98
        // times and stands out by 6.97 dB, which asks for a cut of 4.88 dB.
        const double expected = 10.0 * std::log10 (1.0 + std::pow (10.0, c.overDb / 10.0));
        EXPECT_NEAR (peaks[0].prominenceDb, expected, 0.6) << c.frequency;
        EXPECT_NEAR (ResonanceDetector::cutGainDb (peaks[0], params), -0.7 * peaks[0].prominenceDb, 1.0e-9);
    }
}

TEST (ResonanceDetector, NoiseAloneHasNoResonance)
{
    auto x = silence();
    pink.addTo (x, 2);
    EXPECT_TRUE (detectIn (x).empty());

    auto y = silence();
    WhiteNoise { 0.3 }.addTo (y, 3);
    EXPECT_TRUE (detectIn (y).empty());
}

TEST (ResonanceDetector, OfTwoResonancesAnEighthOfAnOctaveApartOnlyTheStrongerIsCut)
{
    // An eighth of an octave above 1000 Hz is 1090.5 Hz. The weaker sine is 9 dB over the noise,
    // enough to be reported by itself, as the 7 dB one at 900 Hz is in another test.
    const double low = 1000.0, high = 1000.0 * std::pow (2.0, 1.0 / 8.0);
    for (const bool lowerIsStronger : { true, false })
    {
        auto x = silence();
        pink.addTo (x, 4);
        addSine (x, low, sineAmplitudeOver (lowerIsStronger ? 16.0 : 9.0, low, pink.density (low)));
        addSine (x, high, sineAmplitudeOver (lowerIsStronger ? 9.0 : 16.0, high, pink.density (high)));

        const auto peaks = detectIn (x);
        ASSERT_EQ (peaks.size(), 1u);
        EXPECT_NEAR (peaks[0].frequency, lowerIsStronger ? low : high, binHz);
    }
}

TEST (ResonanceDetector, SinesOutsideSixtyHertzToTwelveKilohertzAreNeverReported)
{
    auto x = silence();
    pink.addTo (x, 5);
    // At 20 dB these stand higher over the noise than the sines planted in the other noise tests,
    // so only their frequency can keep them out.
    for (const double f : { 40.0, 14000.0 })
        addSine (x, f, sineAmplitudeOver (20.0, f, pink.density (f)));
    EXPECT_TRUE (detectIn (x).empty());
}

TEST (ResonanceDetector, AtMostTheAskedNumberOfTheMostProminentPeaksInRisingFrequency)
{
    struct Resonance { double frequency, overDb; };
    const Resonance resonances[] { { 150.0, 8.0 }, { 400.0, 16.0 }, { 900.0, 7.0 }, { 2000.0, 14.0 }, { 5000.0, 12.0 } };
    auto x = silence();
    pink.addTo (x, 6);
    for (const auto& r : resonances)
        addSine (x, r.frequency, sineAmplitudeOver (r.overDb, r.frequency, pink.density (r.frequency)));

    ResonanceDetector::Params params;
    ASSERT_EQ (detectIn (x, params).size(), 5u);

    // Three places go to the sines at 16, 14 and 12 dB, which drops 150 Hz and 900 Hz. Zero, tried
    // below, means no peaks at all, not no limit.
    params.maxPeaks = 3;
    const auto peaks = detectIn (x, params);
    ASSERT_EQ (peaks.size(), 3u);
    EXPECT_NEAR (peaks[0].frequency, 400.0, binHz);
    EXPECT_NEAR (peaks[1].frequency, 2000.0, binHz);
    EXPECT_NEAR (peaks[2].frequency, 5000.0, binHz);

    params.maxPeaks = 0;
    EXPECT_TRUE (detectIn (x, params).empty());
}

TEST (ResonanceDetector, NothingFedOrAResetFindsNothingAndABadRateCountsAsTheBaseRate)
{
    ResonanceDetector detector;
    EXPECT_TRUE (detector.detect ({}).empty());

    detector.reset (0.0);
    EXPECT_DOUBLE_EQ (detector.getSampleRate(), 48000.0);
    detector.reset (std::nan (""));
    EXPECT_DOUBLE_EQ (detector.getSampleRate(), 48000.0);

    // A synthetic tone alone: its float rounding leaves harmonics near -150 dBFS that stand
    // out from the residue around them, and that no cut should follow.
    auto x = silence();
    addSine (x, 1000.0, 0.5);
    detector.reset (rate);
    detector.add (x.data(), (int) x.size());
    const auto peaks = detector.detect ({});
    ASSERT_EQ (peaks.size(), 1u);
    EXPECT_NEAR (peaks[0].frequency, 1000.0, binHz);
    // The tone was just found, so an empty result now shows that reset discards the samples and
    // frames taken so far.
    detector.reset (44100.0);
    EXPECT_EQ (detector.getFrames(), 0);
    EXPECT_EQ (detector.getTotalSamples(), 0);
    EXPECT_TRUE (detector.detect ({}).empty());
}
