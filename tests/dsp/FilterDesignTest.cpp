/*
 * Designs filters from a type, frequency, gain, Q and slope, then checks the resulting section
 * cascade against closed-form responses or against a second design that must match or mirror it.
 * Cuts, bells, shelves and tilts are covered first, mostly by probing the cascade at log-spaced
 * frequencies. Broad sweeps then check that coefficients stay finite, poles stay inside the unit
 * circle, and broken inputs fall back to defaults. The last two tests cover the Hann window and
 * the paired bell design, whose results must equal single designs bit for bit.
 */
#include "dsp/FilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace vorant;

namespace
{
// This is 1/sqrt(2), the Q at which a cut is a plain Butterworth filter; the cut tests express
// other Q values relative to it.
constexpr double butterworthQ = 0.70710678118654757;

FilterSpec spec (int type, double freq, double gain, double q, int slope, bool analog = false)
{
    FilterSpec s;
    s.type = type;
    s.freq = freq;
    s.gain = gain;
    s.q = q;
    s.slope = slope;
    s.analog = analog;
    return s;
}

// Returns linear power rather than decibels, so deep stopband values are compared absolutely and
// without the -240 dB floor that responseDb applies. The frequency is turned into radians per
// sample, as evaluateResponse expects.
double magSquared (const SectionCascade& c, double f, double fs)
{
    return std::norm (evaluateResponse (c, 2.0 * pi * f / fs));
}

double db (const SectionCascade& c, double f, double fs) { return responseDb (c, f, fs); }

/** Log-spaced probe frequencies from 10 Hz up to just below Nyquist. */
std::vector<double> probes (double fs, int count = 200)
{
    std::vector<double> out;
    // Stops short of half the rate because the expected curves use tan (pi p / fs), which blows up
    // there.
    const double top = 0.4999 * fs;
    // The step divides by count - 1 so that both ends are hit exactly, which needs a count of at
    // least 2.
    for (int i = 0; i < count; ++i)
        out.push_back (10.0 * std::pow (top / 10.0, i / (count - 1.0)));
    return out;
}

bool allFinite (const BiquadSection& s)
{
    return std::isfinite (s.b0) && std::isfinite (s.b1) && std::isfinite (s.b2) && std::isfinite (s.a1) && std::isfinite (s.a2);
}

/** Roots of 1 + a1 z^-1 + a2 z^-2 strictly inside the unit circle (Jury's conditions). */
bool polesInside (const BiquadSection& s)
{
    // With a2 at zero the section is first order and its single pole lies at -a1.
    if (s.a2 == 0.0)
        return std::abs (s.a1) < 1.0;
    // For example a1 = -1.8 with a2 = 0.9 passes, since 1.8 < 1.9, while a1 = -1.95 fails. A NaN
    // coefficient fails too, because its comparisons are false.
    return std::abs (s.a2) < 1.0 && std::abs (s.a1) < 1.0 + s.a2;
}

const double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
} // namespace

//==============================================================================
TEST (FilterDesign, CutsAreBilinearButterworthAtEverySlope)
{
    const int slopes[] = { 6, 12, 18, 24, 30, 36, 48, 72, 96 };
    // Corner frequencies as fractions of the rate: much below 0.001 fs the double-precision
    // direct-form coefficients themselves no longer hold 1e-9.
    const double fractions[] = { 0.001, 0.02, 0.25, 0.45 };

    for (double fs : rates)
        for (int slope : slopes)
            for (double fraction : fractions)
                for (int type : { lowCut, highCut })
                {
                    const double f = fraction * fs;
                    // Each pole contributes 6 dB per octave. A slope of 18 gives N = 3, which
                    // takes one second-order and one first-order section, so the count is 2; a
                    // slope of 96 gives 16 poles in 8 sections.
                    const int N = slope / 6;
                    const auto c = designFilter (spec (type, f, 0.0, butterworthQ, slope), fs);
                    ASSERT_EQ (c.count, N / 2 + N % 2);

                    // The bilinear transform maps a digital frequency to tan (pi f / fs), so the
                    // analogue Butterworth formula holds exactly once both the probe and the
                    // corner are warped this way.
                    const double tf = std::tan (pi * f / fs);
                    for (double p : probes (fs))
                    {
                        const double ratio = std::tan (pi * p / fs) / tf;
                        // The sign of the exponent mirrors the curve for low cuts. For a high cut
                        // with N = 2 and a ratio of 2 this gives 1 / (1 + 16), about 0.059; at the
                        // corner the ratio is 1 and the power is one half.
                        const double expected = 1.0 / (1.0 + std::pow (ratio, type == lowCut ? -2.0 * N : 2.0 * N));
                        ASSERT_NEAR (magSquared (c, p, fs), expected, 1e-9)
                            << "type " << type << " slope " << slope << " f " << f << " fs " << fs << " at " << p;
                    }
                    EXPECT_NEAR (db (c, f, fs), -3.0102999566, 1e-6);
                }
}

TEST (FilterDesign, CutQScalesOnlyTheLastStage)
{
    const double fs = 48000.0, f = 1000.0;
    for (int slope : { 12, 24, 36, 48, 96 })
        for (double q : { 0.3, 2.0, 10.0 })
        {
            // The reference uses the Butterworth Q, so any difference from it comes from Q alone.
            const auto ref = designFilter (spec (lowCut, f, 0.0, butterworthQ, slope), fs);
            const auto c = designFilter (spec (lowCut, f, 0.0, q, slope), fs);
            ASSERT_EQ (ref.count, c.count);
            for (int k = 0; k < c.count - 1; ++k)
            {
                // Every stage but the last must keep its denominator to the bit, which shows that
                // Q did not leak into the earlier ones.
                EXPECT_EQ (c.sections[(size_t) k].a1, ref.sections[(size_t) k].a1);
                EXPECT_EQ (c.sections[(size_t) k].a2, ref.sections[(size_t) k].a2);
            }
            // Each cookbook stage has |H| = Qk at its own frequency, so scaling the last Qk
            // lifts the level at f by exactly 20 log10 (q / 0.7071).
            EXPECT_NEAR (db (c, f, fs), -3.0102999566 + 20.0 * std::log10 (q / butterworthQ), 1e-6)
                << "slope " << slope << " q " << q;
        }

    // A slope of 12 has a single stage, so the magnitude at the corner is Q itself, and 20 log10
    // (2) is 6.0206 dB.
    EXPECT_NEAR (db (designFilter (spec (lowCut, 1000.0, 0.0, 2.0, 12), 48000.0), 1000.0, 48000.0), 6.0206, 1e-3);
}

TEST (FilterDesign, BrickwallIsChebyshevWithRippleBelowZero)
{
    // This is the ripple factor for 0.1 dB: 10^0.01 - 1 is about 0.0233, so eps is about 0.153.
    const double eps = std::sqrt (std::pow (10.0, 0.01) - 1.0);
    // The 16th-order Chebyshev polynomial in its two forms: acos is defined only up to 1, so
    // beyond the corner the hyperbolic form takes over. It swings between -1 and 1 in the passband
    // and grows steeply outside it.
    auto cheb16 = [] (double x) { return x <= 1.0 ? std::cos (16.0 * std::acos (x)) : std::cosh (16.0 * std::acosh (x)); };

    for (double fs : rates)
        for (double fraction : { 0.001, 0.02, 0.3 })
            for (int type : { lowCut, highCut })
            {
                const double f = fraction * fs;
                const auto c = designFilter (spec (type, f, 0.0, butterworthQ, brickwallSlope), fs);
                ASSERT_EQ (c.count, 8);
                // A very different Q must leave the brickwall's coefficients unchanged to the bit.
                const auto other = designFilter (spec (type, f, 0.0, 7.0, brickwallSlope), fs);
                for (int k = 0; k < 8; ++k)
                {
                    EXPECT_EQ (c.sections[(size_t) k].b0, other.sections[(size_t) k].b0);
                    EXPECT_EQ (c.sections[(size_t) k].a1, other.sections[(size_t) k].a1);
                }

                const double tf = std::tan (pi * f / fs);
                for (double p : probes (fs))
                {
                    const double tp = std::tan (pi * p / fs);
                    // The ratio is inverted for low cuts so that x is at most 1 in the passband of
                    // either type.
                    const double x = type == highCut ? tp / tf : tf / tp;
                    const double expected = 1.0 / (1.0 + eps * eps * cheb16 (x) * cheb16 (x));
                    ASSERT_NEAR (magSquared (c, p, fs), expected, 1e-9 * std::max (1.0, expected))
                        << "type " << type << " f " << f << " fs " << fs << " at " << p;

                    const bool inPassband = type == highCut ? p <= f : p >= f;
                    if (inPassband)
                    {
                        const double d = db (c, p, fs);
                        // The level is lowest where the polynomial is 1 or -1, giving 1 / (1 +
                        // eps^2) = 10^-0.01, or -0.1 dB, and it peaks at 0 dB where the polynomial
                        // is zero. The corner itself therefore sits at -0.1 dB, not at -3 dB.
                        ASSERT_GE (d, -0.1 - 1e-9);
                        ASSERT_LE (d, 1e-9);
                    }
                }
            }
}

TEST (FilterDesign, MatchedBellHasItsGainAtItsFrequencyUpToNearNyquist)
{
    for (double fs : rates)
        for (double ratio : { 0.001, 0.05, 0.2, 0.4, 0.45, 0.49 })
            for (double g : { -24.0, -6.0, 3.0, 18.0 })
                for (double q : { 0.2, 1.0, 8.0 })
                {
                    const double f = ratio * fs;
                    const auto c = designFilter (spec (bell, f, g, q, 12, true), fs);
                    EXPECT_NEAR (db (c, f, fs), g, 1e-6) << "fs " << fs << " f " << f << " g " << g << " q " << q;
                }

    // Near Nyquist the matched bell keeps its width where the bilinear one is squeezed.
    const double fs = 48000.0, f = 18000.0;
    // Both designs are compared at 12 kHz, on the lower flank of the bell, where the matched one
    // must still be more than 0.5 dB higher.
    const auto matched = designFilter (spec (bell, f, 12.0, 1.0, 12, true), fs);
    const auto bilinear = designFilter (spec (bell, f, 12.0, 1.0, 12, false), fs);
    EXPECT_GT (db (matched, f / 1.5, fs), db (bilinear, f / 1.5, fs) + 0.5);
}

TEST (FilterDesign, BoostAndCutOfEqualSizeAreMirrorImages)
{
    // The slope matters for the shelves and the tilt shelf, so the table mixes odd and even
    // orders: 6, 18 and 30 need a first-order stage, the others do not.
    struct Case { int type; int slope; bool analog; };
    const Case cases[] = {
        { bell, 12, true },
        { lowShelf, 6, false }, { lowShelf, 12, false }, { lowShelf, 18, false }, { lowShelf, 96, false },
        { highShelf, 6, false }, { highShelf, 24, false }, { highShelf, 30, false },
        { lowShelf, 6, true }, { lowShelf, 12, true }, { lowShelf, 18, true }, { lowShelf, 96, true },
        { highShelf, 6, true }, { highShelf, 12, true }, { highShelf, 30, true },
        { tiltShelf, 12, false }, { tiltShelf, 18, true }, { flatTilt, 12, false },
    };
    const double fs = 48000.0;
    for (const auto& k : cases)
        for (double f : { 60.0, 2000.0, 17000.0 })
            for (double g : { 3.0, 12.0, 30.0 })
            {
                const auto up = designFilter (spec (k.type, f, g, 1.3, k.slope, k.analog), fs);
                const auto down = designFilter (spec (k.type, f, -g, 1.3, k.slope, k.analog), fs);
                // Levels that sum to 0 dB mean the two magnitudes are reciprocal, so a boost
                // followed by the equal cut restores the original level at each probed frequency.
                for (double p : probes (fs, 60))
                    ASSERT_NEAR (db (up, p, fs) + db (down, p, fs), 0.0, 1e-7)
                        << "type " << k.type << " slope " << k.slope << " analog " << k.analog << " f " << f << " g " << g << " at " << p;
            }
}

TEST (FilterDesign, GainTypesAtZeroDbAreFlat)
{
    // Slopes 3 and 1000 lie outside the range shelves support, so the slope quantising is
    // exercised along with the flatness.
    for (int type : { bell, lowShelf, highShelf, tiltShelf, flatTilt })
        for (bool analog : { false, true })
            for (int slope : { 3, 12, 18, 96, 1000 })
            {
                const auto c = designFilter (spec (type, 900.0, 0.0, 3.0, slope, analog), 44100.0);
                for (double p : probes (44100.0, 50))
                    ASSERT_NEAR (db (c, p, 44100.0), 0.0, 1e-9) << "type " << type << " analog " << analog;
            }
}

TEST (FilterDesign, ShelvesAreHalfwayAtTheirFrequency)
{
    // The tolerance is in decibels and applies only to the level at the shelf frequency; the
    // plateau check below picks its own.
    struct Case { int type; int slope; bool analog; double tolerance; };
    const Case cases[] = {
        { lowShelf, 6, false, 1e-9 }, { lowShelf, 12, false, 1e-9 }, { lowShelf, 18, false, 1e-9 }, { lowShelf, 96, false, 1e-9 },
        { highShelf, 6, false, 1e-9 }, { highShelf, 24, false, 1e-9 }, { highShelf, 30, false, 1e-9 },
        // Matched second-order stages are exact at f; a matched first-order stage is matched
        // only at DC and Nyquist, so it is close there but not exact.
        { lowShelf, 12, true, 1e-9 }, { lowShelf, 48, true, 1e-9 }, { highShelf, 24, true, 1e-9 },
        { lowShelf, 6, true, 0.3 }, { highShelf, 18, true, 0.3 },
    };
    const double fs = 48000.0;
    for (const auto& k : cases)
        for (double f : { 100.0, 3000.0 })
            for (double g : { -15.0, 9.0 })
            {
                const auto c = designFilter (spec (k.type, f, g, 0.9, k.slope, k.analog), fs);
                // A gain of -15 dB must read -7.5 dB here, whatever the Q, which is 0.9
                // throughout.
                EXPECT_NEAR (db (c, f, fs), g / 2.0, k.tolerance) << "type " << k.type << " slope " << k.slope << " analog " << k.analog;
                // The shelf's far side reaches the full gain: exactly at DC, and at Nyquist for the
                // bilinear shelf (the matched one follows the analogue curve, still short of it there).
                const bool exact = k.type == lowShelf || ! k.analog;
                // The full gain is reached at zero frequency for a low shelf and at pi, half the
                // sample rate, for a high shelf.
                const double plateau = std::abs (evaluateResponse (c, k.type == lowShelf ? 0.0 : pi));
                EXPECT_NEAR (20.0 * std::log10 (plateau), g, exact ? 1e-9 : 0.1)
                    << "type " << k.type << " slope " << k.slope << " analog " << k.analog << " f " << f;
            }
}

TEST (FilterDesign, TiltAnchors)
{
    const double fs = 48000.0;
    const auto tilt = designFilter (spec (tiltShelf, 1000.0, 6.0, 0.7071, 12, false), fs);
    // A tilt splits its gain evenly around the pivot: 6 dB gives -3 dB at zero frequency and +3 dB
    // at Nyquist.
    EXPECT_NEAR (std::abs (evaluateResponse (tilt, 0.0)), std::pow (10.0, -3.0 / 20.0), 1e-12);
    EXPECT_NEAR (std::abs (evaluateResponse (tilt, pi)), std::pow (10.0, 3.0 / 20.0), 1e-12);

    const auto tiltAnalog = designFilter (spec (tiltShelf, 1000.0, 6.0, 0.7071, 12, true), fs);
    EXPECT_NEAR (std::abs (evaluateResponse (tiltAnalog, 0.0)), std::pow (10.0, -3.0 / 20.0), 1e-12);

    for (double fsr : rates)
        for (double f : { 20.0, 700.0, 9000.0, 0.495 * fsr })
            for (double g : { -9.0, 4.0 })
                for (bool analog : { false, true })
                {
                    const auto c = designFilter (spec (flatTilt, f, g, 5.0, 12, analog), fsr);
                    // The flat tilt holds its pivot to 0.49 of the rate, lower than the 0.499 that
                    // clampDesignFrequency allows. At 44100 Hz the requested 21829.5 Hz therefore
                    // pivots at 21609 Hz.
                    const double pivot = std::min (f, 0.49 * fsr);
                    EXPECT_NEAR (db (c, pivot, fsr), 0.0, 1e-9);
                    // G dB over ten octaves: the top of the audible range sits above the bottom.
                    EXPECT_GT ((db (c, 16000.0, fsr) - db (c, 25.0, fsr)) * g, 0.0);
                    // Q, slope and the analog flag all change at once, and the flat tilt must
                    // ignore all three.
                    const auto noQ = designFilter (spec (flatTilt, f, g, 0.3, 24, ! analog), fsr);
                    EXPECT_NEAR (db (noQ, 5000.0, fsr), db (c, 5000.0, fsr), 1e-12);
                }
}

TEST (FilterDesign, HalfSlopeCuts)
{
    const double fs = 48000.0;
    const auto lc = designFilter (spec (lowCut, 1000.0, 0.0, 1.0, 3), fs);
    EXPECT_EQ (lc.count, 3);
    EXPECT_NEAR (db (lc, fs / 2.0, fs), 0.0, 1e-12);
    // Eight octaves below the corner a steady 3 dB per octave would give -24 dB. The expected -18
    // dB shows that the slope holds over a limited span and then levels out.
    EXPECT_NEAR (db (lc, 1000.0 / 256.0, fs), -18.0, 0.5);
    // Roughly 3 dB per octave between f/16 and f/2.
    EXPECT_NEAR (db (lc, 1000.0 / 4.0, fs) - db (lc, 1000.0 / 8.0, fs), 3.0, 0.5);

    const auto hc = designFilter (spec (highCut, 1000.0, 0.0, 1.0, 3), fs);
    ASSERT_EQ (hc.count, 3);
    // The half-slope part ends in a first-order section, recognisable by its zero b2 and a2, after
    // a second-order one.
    EXPECT_EQ (hc.sections[2].b2, 0.0);
    EXPECT_EQ (hc.sections[2].a2, 0.0);
    EXPECT_NE (hc.sections[1].a2, 0.0);
    EXPECT_NEAR (std::abs (evaluateResponse (hc, 0.0)), 1.0, 1e-12);

    // With the corner this close to Nyquist the half-slope high cut becomes one section of
    // magnitude exactly 1, not an empty cascade.
    const auto none = designFilter (spec (highCut, 0.495 * fs, 0.0, 1.0, 3), fs);
    ASSERT_EQ (none.count, 1);
    EXPECT_EQ (std::abs (evaluateResponse (none, 1.0)), 1.0);

    // 9 and 15 dB/oct: a Butterworth part plus the half-slope part, still within 8 sections.
    EXPECT_EQ (designFilter (spec (lowCut, 1000.0, 0.0, 1.0, 9), fs).count, 4);
    // A slope of 9 adds one first-order section to the three half-slope ones, and 15 adds one
    // second-order section, so both come to 4.
    EXPECT_EQ (designFilter (spec (lowCut, 1000.0, 0.0, 1.0, 15), fs).count, 4);
}

TEST (FilterDesign, QMattersExactlyWhenBandUsesQSaysSo)
{
    const double fs = 48000.0;
    for (int type = 0; type < numBandTypes; ++type)
        for (int slope : slopeList)
        {
            // The two designs differ only in Q. The gain is 6 dB because gain types would be flat
            // at 0 dB and would hide the effect of Q.
            const auto a = designFilter (spec (type, 1000.0, 6.0, 0.5, slope), fs);
            const auto b = designFilter (spec (type, 1000.0, 6.0, 3.0, slope), fs);
            // Complex difference, so that the all-pass (whose Q moves only the phase) counts.
            double largest = 0.0;
            for (double p : probes (fs, 80))
            {
                const double w = 2.0 * pi * p / fs;
                largest = std::max (largest, std::abs (evaluateResponse (a, w) - evaluateResponse (b, w)));
            }
            // The comparison works both ways: it fails if Q changes a response without bandUsesQ
            // reporting it, and also if bandUsesQ reports an effect that does not exist.
            EXPECT_EQ (largest > 1e-6, bandUsesQ (type, slope)) << "type " << type << " slope " << slope;
        }
    // Types -1 and 10 design to an empty cascade, yet the answer for them is true.
    EXPECT_TRUE (bandUsesQ (-1, 12));
    EXPECT_TRUE (bandUsesQ (10, 12));
}

TEST (FilterDesign, ShelfSlopesShareQuantisedDesigns)
{
    const double fs = 48000.0;
    struct Case { int a, b; };
    // The first slope of each pair is not a shelf slope and must be replaced by the second.
    // Responses are compared exactly because both should come from the same design.
    for (const auto& k : { Case { 3, 6 }, Case { 9, 6 }, Case { 15, 12 }, Case { 1000, 96 } })
        for (int type : { lowShelf, highShelf, tiltShelf })
        {
            const auto x = designFilter (spec (type, 500.0, 7.0, 2.0, k.a), fs);
            const auto y = designFilter (spec (type, 500.0, 7.0, 2.0, k.b), fs);
            ASSERT_EQ (x.count, y.count);
            for (double p : probes (fs, 40))
                ASSERT_EQ (db (x, p, fs), db (y, p, fs));
        }
}

TEST (FilterDesign, EveryDesignIsFiniteStableAndFitsEightSections)
{
    // The lists deliberately run past the usable range at both ends, such as 0 Hz, 1e9 Hz, a Q of
    // zero and gains of 100 dB either way, so limiting is tested together with the design
    // formulas.
    const double freqs[] = { 0.0, 1.0, 10.0, 100.0, 1000.0, 10000.0, 20000.0, 40000.0, 1e9 };
    const double qs[] = { 0.0, 0.025, 0.1, 0.7071, 4.0, 40.0, 1000.0 };
    const double gains[] = { -100.0, -60.0, -30.0, -6.0, 0.0, 0.5, 6.0, 30.0, 60.0, 100.0 };
    const double sweepRates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };

    for (double fs : sweepRates)
        for (int type = 0; type < numBandTypes; ++type)
            for (int slope : slopeList)
                for (double f : freqs)
                    for (double q : qs)
                        for (double g : gains)
                            for (bool analog : { false, true })
                            {
                                const auto c = designFilter (spec (type, f, g, q, slope, analog), fs);
                                ASSERT_GE (c.count, 1);
                                ASSERT_LE (c.count, maxSections);
                                for (int k = 0; k < c.count; ++k)
                                {
                                    const auto& s = c.sections[(size_t) k];
                                    // ASSERT stops at the first bad section, which keeps a
                                    // systematic failure from printing a message for each
                                    // combination of this large sweep.
                                    ASSERT_TRUE (allFinite (s) && polesInside (s))
                                        << "type " << type << " slope " << slope << " f " << f << " q " << q
                                        << " g " << g << " analog " << analog << " fs " << fs << " section " << k
                                        << ": " << s.b0 << " " << s.b1 << " " << s.b2 << " " << s.a1 << " " << s.a2;
                                }
                            }
}

TEST (FilterDesign, NonFiniteInputsFallBackToDefaults)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // A broken sample rate is designed as 48 kHz.
    for (double badRate : { 0.0, -44100.0, nan, inf, -inf })
        for (int type = 0; type < numBandTypes; ++type)
        {
            const auto c = designFilter (spec (type, 3000.0, 5.0, 2.0, 24), badRate);
            const auto ref = designFilter (spec (type, 3000.0, 5.0, 2.0, 24), 48000.0);
            ASSERT_EQ (c.count, ref.count);
            for (int k = 0; k < c.count; ++k)
                ASSERT_EQ (c.sections[(size_t) k].a1, ref.sections[(size_t) k].a1) << "type " << type;
            // The response must apply the same fallback for the rate, or the conversion to radians
            // would divide by zero or carry the NaN along.
            EXPECT_TRUE (std::isfinite (responseDb (c, 1000.0, badRate)));
        }

    // A non-finite field takes its band default (1000 Hz, 0 dB, Q 1), not a clamp edge.
    for (double bad : { nan, inf, -inf })
    {
        const auto byFreq = designFilter (spec (bell, bad, 6.0, 2.0, 12), 48000.0);
        // Reading 6 dB at 1000 Hz proves where the centre went; clamped to 1 Hz or to 0.499 of the
        // rate, the bell would leave this frequency almost untouched.
        EXPECT_NEAR (db (byFreq, 1000.0, 48000.0), 6.0, 1e-9);
        const auto byGain = designFilter (spec (bell, 1000.0, bad, 2.0, 12), 48000.0);
        EXPECT_NEAR (db (byGain, 1000.0, 48000.0), 0.0, 1e-12);
        const auto byQ = designFilter (spec (bell, 1000.0, 6.0, bad, 12), 48000.0);
        const auto qOne = designFilter (spec (bell, 1000.0, 6.0, 1.0, 12), 48000.0);
        EXPECT_EQ (byQ.sections[0].b0, qOne.sections[0].b0);
    }
}

TEST (FilterDesign, EdgeCases)
{
    for (int type : { -1, 10, 1000 })
    {
        // An unknown type yields no sections, and the product over none is exactly 1, so such a
        // band passes the signal unchanged.
        const auto c = designFilter (spec (type, 1000.0, 6.0, 1.0, 12), 48000.0);
        EXPECT_EQ (c.count, 0);
        for (double w : { 0.0, 0.3, pi })
            EXPECT_EQ (evaluateResponse (c, w), std::complex<double> (1.0, 0.0));
    }

    EXPECT_EQ (clampDesignFrequency (0.0, 44100.0), 1.0);
    // The upper edge is 0.499 of the rate, and 0.499 * 44100 is 22005.9; the lower edge is 1 Hz.
    EXPECT_NEAR (clampDesignFrequency (30000.0, 44100.0), 22005.9, 1e-9);
    EXPECT_EQ (clampDesignFrequency (1000.0, 44100.0), 1000.0);

    const auto lc = designFilter (spec (lowCut, 200.0, 0.0, 0.7, 24), 44100.0);
    // A frequency above half the rate is read as half the rate instead of folding back into the
    // response.
    EXPECT_EQ (responseDb (lc, 30000.0, 44100.0), responseDb (lc, 22050.0, 44100.0));

    const auto notchCascade = designFilter (spec (notch, 12000.0, 0.0, 1.0, 12), 48000.0);
    // The notch's response falls below the floor at its centre, so exactly -240 dB is reported
    // rather than minus infinity.
    EXPECT_EQ (responseDb (notchCascade, 12000.0, 48000.0), -240.0);

    // A zero denominator is reported as NaN, not as a silent infinity.
    SectionCascade pole;
    // This section is 1 / (1 - z^-1), whose pole lies on the unit circle at zero frequency, so the
    // denominator there is exactly zero.
    pole.append ({ 1.0, 0.0, 0.0, -1.0, 0.0 });
    const auto h = evaluateResponse (pole, 0.0);
    EXPECT_TRUE (std::isnan (h.real()) && std::isnan (h.imag()));
}

TEST (FilterDesign, HannWindowIsSymmetricAndZeroAtTheEnds)
{
    for (size_t n : { (size_t) 2, (size_t) 7, (size_t) 1024, (size_t) 4097 })
    {
        // Filling with -1, a value the window cannot take, exposes any sample left unwritten.
        std::vector<float> w (n, -1.0f);
        fillHannWindow (w.data(), n);
        EXPECT_NEAR (w.front(), 0.0f, 1e-7f);
        EXPECT_NEAR (w.back(), 0.0f, 1e-7f);
        for (size_t i = 0; i < n; ++i)
        {
            EXPECT_NEAR (w[i], w[n - 1 - i], 1e-6f); // single-precision cosine
            // Dividing by n - 1 puts a zero at both ends. For n = 7 the middle index 3 gives 0.5 -
            // 0.5 cos (pi) = 1.
            EXPECT_NEAR (w[i], 0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) (n - 1)), 1e-6);
        }
        // Only an odd length has a sample exactly at the peak.
        if (n % 2 == 1)
        {
            EXPECT_NEAR (w[n / 2], 1.0f, 1e-7f);
        }
    }
    float untouched = 3.0f;
    // With a length of zero the pointer must not be written through.
    fillHannWindow (&untouched, 0);
    EXPECT_EQ (untouched, 3.0f);
}

//==============================================================================
TEST (FilterDesign, BellsDesignedTogetherGiveTheBitsOfEachOnItsOwn)
{
    // Analog-matched Bells are designed two at a time and digital ones one by one, in any
    // mix and count: each section must be designPeakSection's to the bit, for boosts and
    // cuts, gains beyond the limits or not finite, and Q low enough that the poles are real.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double gains[] = { 6.0, -6.0, 0.0, -0.0, 0.37, -29.9, 75.0, -75.0, nan, 12.5, -3.25 };
    const double freqs[] = { 20.0, 440.0, 3000.0, 19000.0, 23900.0 };
    const double qs[] = { 0.025, 0.3, 1.4, 40.0 };
    for (int count : { 1, 2, 5, 6 })
        for (int start = 0; start < 11; ++start)
        {
            std::vector<PeakTerms> terms;
            std::vector<double> g;
            for (int i = 0; i < count; ++i)
            {
                // The list lengths 11, 5 and 4 share no common factor, so stepping through them
                // together keeps changing the combinations. With count 2 and start 0, k is 0 and
                // 3: a 20 Hz bell at 6 dB, then a 19000 Hz one at -0.0 dB.
                const int k = start + i * 3;
                // The flag depends on the count as well, so matched and digital bells fall in
                // different places. For count 2 and start 0 the first bell is matched and the
                // second digital.
                terms.push_back (peakTerms (freqs[k % 5], qs[k % 4], (k + count) % 4 != 1, 48000.0));
                g.push_back (gains[k % 11]);
            }
            std::vector<const PeakTerms*> termPtrs;
            std::vector<BiquadSection> out ((size_t) count);
            std::vector<BiquadSection*> outPtrs;
            for (size_t i = 0; i < (size_t) count; ++i)
            {
                // Addresses are taken only once terms has stopped growing, since push_back may
                // move its elements and leave earlier pointers dangling.
                termPtrs.push_back (&terms[i]);
                outPtrs.push_back (&out[i]);
            }
            designPeakSections (termPtrs.data(), g.data(), outPtrs.data(), count);
            for (size_t i = 0; i < (size_t) count; ++i)
            {
                const auto alone = designPeakSection (terms[i], g[i]);
                const double got[] = { out[i].b0, out[i].b1, out[i].b2, out[i].a1, out[i].a2 };
                const double want[] = { alone.b0, alone.b1, alone.b2, alone.a1, alone.a2 };
                // Bytes are compared because == would treat 0.0 and -0.0 as equal and would reject
                // two identical NaNs.
                for (int c = 0; c < 5; ++c)
                    ASSERT_EQ (std::memcmp (got + c, want + c, sizeof (double)), 0)
                        << "count " << count << " start " << start << " Bell " << i << " coefficient " << c;
            }
        }
}
