#include "ResonanceSignals.h"

#include <gtest/gtest.h>

#include <functional>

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
    EXPECT_EQ (detector.getFrames(), ((int) x.size() - ResonanceDetector::fftSize) / ResonanceDetector::hop + 1);
    return detector.detect (params);
}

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
    detector.reset (44100.0);
    EXPECT_EQ (detector.getFrames(), 0);
    EXPECT_EQ (detector.getTotalSamples(), 0);
    EXPECT_TRUE (detector.detect ({}).empty());
}

TEST (ResonanceDetector, ALonePeakInSilenceCountsDownToMinus120DecibelsFullScale)
{
    // In digital silence any tone stands out without end: only its level keeps it out.
    struct Case { double dbfs; bool reported; };
    for (const auto c : { Case { -20.0, true }, Case { -110.0, true }, Case { -130.0, false }, Case { -150.0, false } })
    {
        auto x = silence();
        addSine (x, 1000.0, std::pow (10.0, c.dbfs / 20.0));
        const auto peaks = detectIn (x);
        ASSERT_EQ (peaks.size(), c.reported ? 1u : 0u) << c.dbfs << " dBFS";
        for (const auto& peak : peaks)
            EXPECT_NEAR (peak.frequency, 1000.0, binHz) << c.dbfs << " dBFS";
    }
}

TEST (ResonanceDetector, AResonanceTakesFourAndAHalfDecibelsOverItsSurroundings)
{
    // Over white noise the prominence of a sine is known: 10 log10 (1 + its power over the
    // noise's in its highest bin).
    struct Case { double frequency, prominenceDb; bool reported; };
    const Case cases[] { { 700.0, 3.5, false }, { 2500.0, 3.5, false }, { 700.0, 5.5, true }, { 2500.0, 5.5, true } };
    for (const auto& c : cases)
    {
        auto x = silence();
        WhiteNoise { 0.2 }.addTo (x, 7);
        const double overDb = 10.0 * std::log10 (std::pow (10.0, c.prominenceDb / 10.0) - 1.0);
        addSine (x, c.frequency, sineAmplitudeOver (overDb, c.frequency, WhiteNoise { 0.2 }.density (c.frequency)));

        // Looked at with a lower bar, the sine is there and stands out by about as much as
        // it should; the default bar decides whether it counts.
        ResonanceDetector::Params lowBar;
        lowBar.minProminenceDb = 2.5;
        const auto seen = detectIn (x, lowBar);
        const auto near = std::find_if (seen.begin(), seen.end(), [&c] (const auto& p) { return std::abs (p.frequency - c.frequency) < binHz; });
        ASSERT_NE (near, seen.end()) << c.frequency << " Hz, " << c.prominenceDb << " dB";
        EXPECT_NEAR (near->prominenceDb, c.prominenceDb, 0.7) << c.frequency;

        const auto peaks = detectIn (x);
        ASSERT_EQ (peaks.size(), c.reported ? 1u : 0u) << c.frequency << " Hz, " << c.prominenceDb << " dB";
    }
}

TEST (ResonanceDetector, APeakBetweenBinsIsPlacedByTheParabolaThroughItsThreeLevels)
{
    const WhiteNoise white { 0.2 };
    for (const int bin : { 400, 1500 })
        for (const double offset : { -0.45, -0.3, 0.2, 0.35, 0.48 })
        {
            const double f = (bin + offset) * binHz;
            auto x = silence();
            white.addTo (x, 9);
            addSine (x, f, sineAmplitudeOver (20.0, f, white.density (f)));
            const auto peaks = detectIn (x);
            ASSERT_EQ (peaks.size(), 1u) << f;
            EXPECT_NEAR ((peaks[0].frequency - f) / binHz, 0.0, 0.05) << "bin " << bin << " + " << offset;
        }
}

TEST (ResonanceDetector, TheSurroundingsReachAQuarterOfAnOctaveEitherSide)
{
    // A much louder tone inside the quarter octave around a resonance lifts the mean level
    // of its surroundings (a few bins 60 dB up among about a hundred) and so lowers its
    // prominence; just outside it changes nothing.
    const auto prominenceAt1k = [] (double neighbourOctaves)
    {
        auto x = silence();
        const WhiteNoise white { 0.2 };
        white.addTo (x, 7);
        addSine (x, 1000.0, sineAmplitudeOver (20.0, 1000.0, white.density (1000.0)));
        if (neighbourOctaves != 0.0)
        {
            const double f = 1000.0 * std::pow (2.0, neighbourOctaves);
            addSine (x, f, sineAmplitudeOver (60.0, f, white.density (f)));
        }
        const auto peaks = detectIn (x);
        const auto it = std::find_if (peaks.begin(), peaks.end(), [] (const auto& p) { return std::abs (p.frequency - 1000.0) < binHz; });
        EXPECT_NE (it, peaks.end()) << neighbourOctaves;
        return it != peaks.end() ? it->prominenceDb : 0.0;
    };

    const double alone = prominenceAt1k (0.0);
    EXPECT_NEAR (alone, 10.0 * std::log10 (1.0 + 100.0), 0.6);
    struct Case { double octaves; bool inside; };
    for (const auto c : { Case { -0.21, true }, Case { 0.21, true }, Case { -0.29, false }, Case { 0.29, false } })
    {
        const double drop = alone - prominenceAt1k (c.octaves);
        if (c.inside)
        {
            EXPECT_GT (drop, 2.0) << c.octaves;
            EXPECT_LT (drop, 6.0) << c.octaves;
        }
        else
            EXPECT_NEAR (drop, 0.0, 0.5) << c.octaves;
    }
}

TEST (ResonanceDetector, TheLimitsAreSixtyHertzAndTwelveKilohertzExactly)
{
    struct Case { double frequency; bool reported; };
    for (const auto c : { Case { 59.0, false }, Case { 62.0, true }, Case { 11950.0, true }, Case { 12050.0, false } })
    {
        auto x = silence();
        const WhiteNoise white { 0.2 };
        white.addTo (x, 7);
        addSine (x, c.frequency, sineAmplitudeOver (25.0, c.frequency, white.density (c.frequency)));
        const auto peaks = detectIn (x);
        ASSERT_EQ (peaks.size(), c.reported ? 1u : 0u) << c.frequency;
        for (const auto& peak : peaks)
            EXPECT_NEAR (peak.frequency, c.frequency, binHz);
    }
}

namespace
{
/** The Q the finder should read from an exact spectrum (smoothed level in dB per bin): each
    bin's level over the mean of the bins from a quarter octave below to a quarter octave
    above it, without the twenty-fourth of an octave around it; the peak's frequency over the
    width where that falls to half the peak's, the edges between bins on straight lines. */
double expectedQ (const std::function<double (int)>& level, int peak)
{
    const auto prominence = [&level] (int k)
    {
        const int lo = (int) std::floor (k * std::pow (2.0, -0.25)), hi = (int) std::ceil (k * std::pow (2.0, 0.25));
        const int nlo = (int) std::floor (k * std::pow (2.0, -1.0 / 24.0)), nhi = (int) std::ceil (k * std::pow (2.0, 1.0 / 24.0));
        double ring = 0.0;
        for (int j = lo; j <= hi; ++j)
            ring += j < nlo || j > nhi ? level (j) : 0.0;
        return level (k) - ring / ((hi - lo) - (nhi - nlo));
    };

    while (prominence (peak + 1) > prominence (peak))
        ++peak;
    while (prominence (peak - 1) > prominence (peak))
        --peak;

    const double half = prominence (peak) / 2.0;
    int j = peak;
    while (prominence (j - 1) > half)
        --j;
    const double low = j - (prominence (j) - half) / (prominence (j) - prominence (j - 1));
    j = peak;
    while (prominence (j + 1) > half)
        ++j;
    const double high = j + (prominence (j) - half) / (prominence (j) - prominence (j + 1));
    return peak / (high - low);
}

/** White noise through the cookbook's peaking filter, and that filter's power response. */
struct BellNoise
{
    double b0, b1, b2, a0, a1, a2;

    BellNoise (double frequency, double gainDb, double q)
    {
        const double a = std::pow (10.0, gainDb / 40.0), w0 = twoPi * frequency / rate, alpha = std::sin (w0) / (2.0 * q);
        b0 = 1.0 + alpha * a;
        b1 = a1 = -2.0 * std::cos (w0);
        b2 = 1.0 - alpha * a;
        a0 = 1.0 + alpha / a;
        a2 = 1.0 - alpha / a;
    }

    double power (double frequency) const
    {
        const auto z = std::polar (1.0, -twoPi * frequency / rate);
        return std::norm ((b0 + b1 * z + b2 * z * z) / (a0 + a1 * z + a2 * z * z));
    }

    void filter (std::vector<float>& x) const
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (auto& sample : x)
        {
            const double y = (b0 * sample + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
            x2 = x1;
            x1 = sample;
            y2 = y1;
            y1 = y;
            sample = (float) y;
        }
    }
};
} // namespace

TEST (ResonanceDetector, TheQComesFromTheWidthAtHalfTheProminenceBelowTheClamp)
{
    // The exact spectra: a Hann window keeps 3/8 of the noise's power per bin, and a sine
    // of amplitude A gives (A N / 4)^2 times the window's transform squared, both smoothed
    // over three bins as the finder does.
    constexpr double n = ResonanceDetector::fftSize;
    const WhiteNoise white { 0.2 };
    const double noisePerBin = white.density (0.0) * 3.0 * n / 8.0;
    const auto kernelPower = [] (double d) { return hannKernel (d) * hannKernel (d); };

    // Low sines span few bins: a Q below the clamp from the window's own peak, which the
    // noise barely moves.
    struct Case { double frequency, overDb; };
    for (const auto c : { Case { 80.0, 30.0 }, Case { 100.0, 20.0 }, Case { 150.0, 30.0 } })
    {
        const double amplitude = sineAmplitudeOver (c.overDb, c.frequency, white.density (c.frequency));
        const double centre = c.frequency / binHz;
        const auto level = [&] (int k)
        {
            const double x = k - centre;
            const double sine = amplitude * amplitude * n * n / 16.0 * (kernelPower (x - 1.0) + 2.0 * kernelPower (x) + kernelPower (x + 1.0)) / 4.0;
            return 10.0 * std::log10 (sine + noisePerBin);
        };
        const double expected = expectedQ (level, (int) std::round (centre));

        auto x = silence();
        white.addTo (x, 7);
        addSine (x, c.frequency, amplitude);
        const auto peaks = detectIn (x);
        ASSERT_EQ (peaks.size(), 1u) << c.frequency;
        EXPECT_LT (expected, 15.0);
        EXPECT_NEAR (peaks[0].q, expected, 0.03 * expected) << c.frequency << " Hz";
    }

    // A broad resonance, white noise through a +24 dB bell of Q 3 at 400 Hz, stays above half
    // its prominence for several bins either side; the noise in each bin moves its edges a
    // little more.
    const BellNoise bell (400.0, 24.0, 3.0);
    const auto level = [&] (int k)
    {
        const double smoothed = (bell.power ((k - 1) * binHz) + 2.0 * bell.power (k * binHz) + bell.power ((k + 1) * binHz)) / 4.0;
        return 10.0 * std::log10 (smoothed * noisePerBin);
    };
    const double expected = expectedQ (level, (int) std::round (400.0 / binHz));

    auto x = silence();
    white.addTo (x, 7);
    bell.filter (x);
    const auto peaks = detectIn (x);
    ASSERT_EQ (peaks.size(), 1u);
    EXPECT_NEAR (peaks[0].frequency, 400.0, 3.0 * binHz);
    EXPECT_LT (expected, 12.0);
    EXPECT_NEAR (peaks[0].q, expected, 0.12 * expected);
}
