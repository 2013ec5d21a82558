/*
 * Checks the FIR kernels of the natural- and linear-phase modes against the filters they are
 * derived from. Most tests set up a band array, call designKernel, evaluate one path's impulse
 * with a direct DTFT and compare its magnitude or phase with the SectionCascade designed from the
 * same band. The impulses are centred on sample n / 2, so that delay is removed before each such
 * comparison and an untouched signal reads as 1. Further tests cover phase unwrapping, the tapered
 * inverse transform and the partition spectra.
 */
#include "dsp/FilterDesign.h"
#include "dsp/KernelDesign.h"
#include "engine/PhaseStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace vorant
{
namespace
{

constexpr auto natural = ProcessingMode::naturalPhase;
constexpr auto linear = ProcessingMode::linearPhase;
constexpr auto low = LinearResolution::low, medium = LinearResolution::medium, high = LinearResolution::high;

struct Bands
{
    BandSettings b[numBands];
    Bands() { initDefaultBands (b); }

    // Returns a reference into b, so a caller can go on to set fields that have no parameter here,
    // such as analog, slope or dynamic. Those left alone keep what initDefaultBands gave them. The
    // index is not checked and must be below numBands.
    BandSettings& add (int index, int32_t type, float freq, float gain, float q = 1.0f, int32_t placement = placeStereo)
    {
        auto& band = b[index];
        band.used = true;
        band.type = type;
        band.freq = freq;
        band.gain = gain;
        band.q = q;
        band.placement = placement;
        return band;
    }
};

/** DTFT of an impulse at f Hz, with the delay of half the kernel removed. */
std::complex<double> zeroPhaseResponse (const std::vector<float>& h, double freq, double rate)
{
    const int n = (int) h.size();
    const double w = 2.0 * pi * freq / rate;
    std::complex<double> sum;
    // Counting time from n / 2 makes a unit impulse at that sample give exactly 1 at every
    // frequency. Samples mirrored around it add up to a real value, so an imaginary part shows a
    // departure from linear phase.
    for (int i = 0; i < n; ++i)
        sum += (double) h[(size_t) i] * std::polar (1.0, -w * (double) (i - n / 2));
    return sum;
}

double wrap (double phase)
{
    // std::remainder rounds the quotient to the nearest integer, so the result lies within -pi to
    // pi: 3.5 pi becomes -0.5 pi.
    return std::remainder (phase, 2.0 * pi);
}

/** The continuous phase of a cascade at f Hz, followed in small steps up from near DC. */
double continuousPhase (const SectionCascade& c, double f, double rate)
{
    const double start = 0.01;
    double phase = std::arg (evaluateResponse (c, 2.0 * pi * start / rate));
    double previous = phase;
    const int steps = 20000;
    for (int i = 1; i <= steps; ++i)
    {
        const double fi = start + (f - start) * i / steps;
        const double a = std::arg (evaluateResponse (c, 2.0 * pi * fi / rate));
        // Only the wrapped difference is added, so a jump of the principal value does not count:
        // from 3.1 to -3.1 the raw step is -6.2, but the phase really moved by about +0.083. This
        // holds while the true phase moves by less than pi per step; up to 21600 Hz a step is
        // about 1.08 Hz.
        phase += wrap (a - previous);
        previous = a;
    }
    return phase;
}

SectionCascade cascadeOf (const BandSettings& b, double rate)
{
    return designFilter (filterSpecOf (b), rate);
}

std::vector<double> logFrequencies (double lo, double hi, int count)
{
    std::vector<double> f;
    // The exponent runs from 0 to 1, so both lo and hi are among the points. The count must be at
    // least 2, since 1 would divide zero by zero.
    for (int i = 0; i < count; ++i)
        f.push_back (lo * std::pow (hi / lo, (double) i / (count - 1)));
    return f;
}

//==============================================================================
TEST (KernelDesign, LengthsFollowTheRateClassTable)
{
    struct Case { double rate; int natural, low, medium, high; };
    // Lengths double with each doubling of the rate class: natural phase has 2048 at 48000, 4096
    // at 96000 and 8192 at 192000. A zero, negative or infinite rate must fall back to the
    // shortest row instead of giving a useless length.
    const Case cases[] = {
        { 22050, 2048, 8192, 16384, 32768 },   { 44100, 2048, 8192, 16384, 32768 },
        { 48000, 2048, 8192, 16384, 32768 },   { 88200, 4096, 16384, 32768, 65536 },
        { 96000, 4096, 16384, 32768, 65536 },  { 176400, 8192, 32768, 65536, 131072 },
        { 192000, 8192, 32768, 65536, 131072 }, { 0.0, 2048, 8192, 16384, 32768 },
        { -1.0, 2048, 8192, 16384, 32768 },    { INFINITY, 2048, 8192, 16384, 32768 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        EXPECT_EQ (kernelLength (ProcessingMode::zeroLatency, medium, c.rate), 0);
        EXPECT_EQ (kernelLength (natural, high, c.rate), c.natural);
        EXPECT_EQ (kernelLength (linear, low, c.rate), c.low);
        EXPECT_EQ (kernelLength (linear, medium, c.rate), c.medium);
        EXPECT_EQ (kernelLength (linear, high, c.rate), c.high);
        // Values outside the enumeration are clamped to the nearest end: 7 behaves as high and -3
        // as low.
        EXPECT_EQ (kernelLength (linear, static_cast<LinearResolution> (7), c.rate), c.high);
        EXPECT_EQ (kernelLength (linear, static_cast<LinearResolution> (-3), c.rate), c.low);
    }
}

TEST (KernelDesign, WithoutBandsBothModesGiveADelayOfHalfTheKernel)
{
    const Bands none;

    for (auto mode : { natural, linear })
    {
        const auto k = designKernel (mode, medium, 48000.0, none.b);
        const int n = kernelLength (mode, medium, 48000.0);
        ASSERT_EQ (k.length, n);
        // Without cross terms the two crossing paths stay empty vectors, not vectors of zeros, so
        // code that reads them has to check first.
        EXPECT_FALSE (k.crossTerms);
        EXPECT_TRUE (k.impulses[pathLeftFromRight].empty());
        EXPECT_TRUE (k.impulses[pathRightFromLeft].empty());

        for (int path : { (int) pathLeftFromLeft, (int) pathRightFromRight })
        {
            const auto& h = k.impulses[(size_t) path];
            ASSERT_EQ ((int) h.size(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_NEAR (h[(size_t) i], i == n / 2 ? 1.0f : 0.0f, 1e-6f) << choiceIndex (mode) << " " << i;
        }
    }
}

TEST (KernelDesign, LinearPhaseBellIsSymmetricWithTheBellsMagnitude)
{
    struct Case { double rate; LinearResolution lpres; bool analog; };
    const Case cases[] = { { 48000, low, false }, { 48000, medium, false }, { 48000, high, true }, { 96000, low, true }, { 44100, medium, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " lpres " << choiceIndex (c.lpres));
        Bands bands;
        bands.add (5, bell, 1000.0f, 6.0f, 1.0f).analog = c.analog;
        const auto cascade = cascadeOf (bands.b[5], c.rate);

        const auto k = designKernel (linear, c.lpres, c.rate, bands.b);
        EXPECT_FALSE (k.crossTerms);
        EXPECT_TRUE (k.impulses[pathLeftFromRight].empty());
        const int n = k.length;

        for (int path : { (int) pathLeftFromLeft, (int) pathRightFromRight })
        {
            const auto& h = k.impulses[(size_t) path];
            // The mirror of h[0] would be h[n], past the end, so the pairs stop at m = n / 2 - 1.
            // With n = 8192 they run from 4097 and 4095 to 8191 and 1.
            for (int m = 1; m < n / 2; ++m)
                ASSERT_NEAR (h[(size_t) (n / 2 + m)], h[(size_t) (n / 2 - m)], 1e-6f) << m;

            for (double f : logFrequencies (30.0, 20000.0, 60))
            {
                const auto r = zeroPhaseResponse (h, f, c.rate);
                EXPECT_NEAR (20.0 * std::log10 (std::abs (r)), responseDb (cascade, f, c.rate), 0.05) << f;
                // The magnitude check above would pass with any phase; a vanishing imaginary part
                // is what shows that the phase is flat.
                EXPECT_NEAR (r.imag(), 0.0, 1e-3) << f;
            }
        }
    }
}

TEST (KernelDesign, LinearPhaseMidAndSideBandsFormTheMidSideMatrix)
{
    struct Case { int32_t placement; double leftToLeft; double leftToRight; };
    // With H the band's magnitude: Mid gives (|H| + 1) / 2 and (|H| - 1) / 2, Side the reverse sign.
    const Case cases[] = { { placeMid, 1.0, 1.0 }, { placeSide, 1.0, -1.0 } };
    const double rate = 48000.0;

    for (const auto& c : cases)
    {
        Bands bands;
        bands.add (0, bell, 2000.0f, 9.0f, 0.7f, c.placement);
        const auto cascade = cascadeOf (bands.b[0], rate);
        const auto k = designKernel (linear, low, rate, bands.b);
        ASSERT_TRUE (k.crossTerms);

        for (double f : { 100.0, 1000.0, 2000.0, 5000.0 })
        {
            // With M = (L + R) / 2 and S = (L - R) / 2, filtering only M gives L the factor (H +
            // 1) / 2 from itself and (H - 1) / 2 from R. At the 2000 Hz centre 9 dB is a mag of
            // about 2.818, so same is about 1.909 and other about 0.909, or -0.909 for Side.
            const double mag = std::pow (10.0, responseDb (cascade, f, rate) / 20.0);
            const double same = c.placement == placeMid ? (mag + 1.0) / 2.0 : (1.0 + mag) / 2.0;
            const double other = c.placement == placeMid ? (mag - 1.0) / 2.0 : (1.0 - mag) / 2.0;

            EXPECT_NEAR (zeroPhaseResponse (k.impulses[pathLeftFromLeft], f, rate).real(), same, 2e-3) << f;
            EXPECT_NEAR (zeroPhaseResponse (k.impulses[pathRightFromRight], f, rate).real(), same, 2e-3) << f;
            // The signed real part is compared, because a magnitude would hide the sign, which is
            // all that tells the Side cross terms from the Mid ones.
            EXPECT_NEAR (zeroPhaseResponse (k.impulses[pathRightFromLeft], f, rate).real(), other, 2e-3) << f;
            EXPECT_NEAR (zeroPhaseResponse (k.impulses[pathLeftFromRight], f, rate).real(), other, 2e-3) << f;
        }
    }
}

TEST (KernelDesign, MonoLinearPhaseUsesStereoLeftAndMidBandsAtFullStrength)
{
    struct Case { const char* name; int32_t placement; bool acts; };
    const Case cases[] = {
        { "Stereo", placeStereo, true }, { "Left", placeLeft, true }, { "Mid", placeMid, true },
        { "Right", placeRight, false }, { "Side", placeSide, false },
    };
    const double rate = 48000.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Bands bands;
        bands.add (2, bell, 800.0f, 6.0f, 1.0f, c.placement);
        const auto cascade = cascadeOf (bands.b[2], rate);
        // The last argument asks for the mono design. A single channel is all Mid, so a Mid band
        // must act with its whole gain: weighting it as (H + 1) / 2 would turn 6 dB into about 3.5
        // dB and fail below.
        const auto k = designKernel (linear, low, rate, bands.b, 1);

        EXPECT_FALSE (k.crossTerms);
        EXPECT_TRUE (k.impulses[pathLeftFromRight].empty());
        EXPECT_TRUE (k.impulses[pathRightFromLeft].empty());

        for (double f : { 200.0, 800.0, 3000.0 })
        {
            const double got = 20.0 * std::log10 (std::abs (zeroPhaseResponse (k.impulses[pathLeftFromLeft], f, rate)));
            EXPECT_NEAR (got, c.acts ? responseDb (cascade, f, rate) : 0.0, 0.05) << f;
        }
    }

    // All three acting placements multiply.
    Bands three;
    three.add (0, bell, 500.0f, 4.0f, 1.0f, placeStereo);
    three.add (1, bell, 500.0f, 4.0f, 1.0f, placeLeft);
    three.add (2, bell, 500.0f, 4.0f, 1.0f, placeMid);
    const auto k = designKernel (linear, medium, rate, three.b, 1);
    // One band gives about 4 dB at its centre, so the product of the three has to reach about 12
    // dB there. A placement that was skipped or halved would fall short by far more than the
    // tolerance.
    const double one = responseDb (cascadeOf (three.b[0], rate), 500.0, rate);
    EXPECT_NEAR (20.0 * std::log10 (std::abs (zeroPhaseResponse (k.impulses[0], 500.0, rate))), 3.0 * one, 0.05);
}

TEST (KernelDesign, NaturalPhaseHalvesTheBandPhaseAbove120HzAndKeepsItBelow40Hz)
{
    struct Case { const char* name; int32_t type; float freq; float gain; float q; int32_t slope; };
    const Case cases[] = {
        { "AllPass", allPass, 1500.0f, 0.0f, 0.7f, 12 },
        { "Bell", bell, 3000.0f, 9.0f, 2.0f, 12 },
        { "LowCut", lowCut, 150.0f, 0.0f, 0.7071f, 12 },
        { "BandPass", bandPass, 2000.0f, 0.0f, 1.0f, 12 },
        { "HighShelf", highShelf, 4000.0f, -6.0f, 0.7f, 24 },
    };

    for (double rate : { 48000.0, 96000.0 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.name << " at " << rate);
            Bands bands;
            bands.add (7, c.type, c.freq, c.gain, c.q).slope = c.slope;
            const auto cascade = cascadeOf (bands.b[7], rate);
            const auto k = designKernel (natural, medium, rate, bands.b);
            EXPECT_FALSE (k.crossTerms);

            for (double f : logFrequencies (150.0, 0.45 * rate, 40))
            {
                const auto kernel = zeroPhaseResponse (k.impulses[pathLeftFromLeft], f, rate);
                // The phase has to be continuous because it is halved. A wrapped value that is off
                // by 2 pi would put the half off by pi, turning the expected kernel phase upside
                // down.
                const double bandPhase = continuousPhase (cascade, f, rate);
                // The natural-phase kernel corrects phase only: its magnitude stays 1 even for a 9
                // dB bell, so the band's gain has to come from the band filter itself.
                EXPECT_NEAR (std::abs (kernel), 1.0, 0.01) << f;
                // Band and kernel together: half the band's phase.
                EXPECT_NEAR (wrap (std::arg (kernel) + 0.5 * bandPhase), 0.0, 0.02) << f;
            }

            // The spacing of the kernel's bins is 48000 / 2048 or 96000 / 4096, about 23.4 Hz in
            // both cases.
            const double firstBins = rate / k.length; // below 40 Hz
            EXPECT_NEAR (std::arg (zeroPhaseResponse (k.impulses[pathRightFromRight], firstBins, rate)), 0.0, 0.02);
        }
    }
}

TEST (KernelDesign, OnlyBandsThatSoundAndAreNotTimeDomainDynamicEnter)
{
    struct Case { const char* name; bool used, on, dynamic, spectral; int32_t type; bool enters; };
    const Case cases[] = {
        { "static bell", true, true, false, false, bell, true },
        { "unused", false, true, false, false, bell, false },
        { "off", true, false, false, false, bell, false },
        { "dynamic bell", true, true, true, false, bell, false },
        { "spectral dynamic bell", true, true, true, true, bell, true },
        { "dynamic notch (static)", true, true, true, false, notch, true },
    };

    for (auto mode : { natural, linear })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.name << " mode " << choiceIndex (mode));
            Bands bands;
            auto& band = bands.add (11, c.type, 1000.0f, 8.0f, 2.0f);
            band.used = c.used;
            band.on = c.on;
            band.dynamic = c.dynamic;
            band.spectral = c.spectral;

            const auto h = designKernel (mode, low, 48000.0, bands.b).impulses[pathLeftFromLeft];
            // The probe sits beside the centre because a bell's phase is zero at the centre
            // itself. There the natural-phase kernel would read as a pure delay even with the band
            // in it.
            const auto atCentre = zeroPhaseResponse (h, 1000.0 * 1.2, 48000.0);
            const bool pureDelay = std::abs (atCentre - 1.0) < 1e-4;
            EXPECT_EQ (! pureDelay, c.enters);
        }
    }
}

TEST (KernelDesign, UnwrapStartsAtTheAnchorAndStaysContinuous)
{
    // A phase ramp of -0.9 rad per bin plus an offset, given wrapped.
    const int count = 64;
    std::vector<std::complex<double>> r;
    for (int i = 0; i < count; ++i)
        r.push_back (std::polar (2.0, 0.4 - 0.9 * i));

    // Anchors outside the data are clamped, -5 to bin 0 and 74 to bin 63. Only the anchor bin
    // keeps its principal value; the others follow from it both ways, so another anchor can shift
    // the whole curve by a multiple of 2 pi.
    for (int anchor : { -5, 0, 17, count - 1, count + 10 })
    {
        SCOPED_TRACE (anchor);
        const auto out = unwrapPhase (r.data(), count, anchor);
        const int b = std::clamp (anchor, 0, count - 1);
        EXPECT_NEAR (out[(size_t) b], std::arg (r[(size_t) b]), 1e-12);
        for (int i = 1; i < count; ++i)
            EXPECT_NEAR (out[(size_t) i] - out[(size_t) i - 1], -0.9, 1e-9) << i;
    }
}

TEST (KernelDesign, ImpulseFromSpectrumInvertsAndTapersTheEnds)
{
    const int n = 512;
    // A real signal of 512 samples is given by its 257 bins from DC to Nyquist. A flat spectrum is
    // an impulse at sample 0, just where the taper is zero, so nothing of it remains.
    std::vector<std::complex<double>> flat ((size_t) n / 2 + 1, 1.0 / 8.0);
    const auto h = impulseFromSpectrum (flat.data(), n);
    ASSERT_EQ ((int) h.size(), n);
    EXPECT_EQ (h[0], 0.0f); // the taper zeroes the first sample
    for (int i = 1; i < n; ++i)
        EXPECT_NEAR (h[(size_t) i], 0.0f, 1e-7f);

    // A delayed impulse: bins exp(-j 2 pi k d / n), d inside the untapered middle.
    const int d = 200;
    std::vector<std::complex<double>> delayed;
    for (int k = 0; k <= n / 2; ++k)
        delayed.push_back (std::polar (1.0, -2.0 * pi * k * d / n));
    const auto g = impulseFromSpectrum (delayed.data(), n);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR (g[(size_t) i], i == d ? 1.0f : 0.0f, 1e-5f);

    // The taper: a constant spectrum offset of 1 at DC gives 1 / n everywhere before tapering.
    std::vector<std::complex<double>> dc ((size_t) n / 2 + 1, 0.0);
    dc[0] = (double) n;
    const auto t = impulseFromSpectrum (dc.data(), n);
    // Integer division makes the taper 51 samples long at each end. Its gain rises from 0 at e = 0
    // through about 0.48 at e = 25 to just under 1 at e = 50, and the end mirrors the start.
    const int m = n / 10;
    for (int e = 0; e < m; ++e)
    {
        const double gain = 0.5 - 0.5 * std::cos (e * pi / m);
        EXPECT_NEAR (t[(size_t) e], gain, 1e-6);
        EXPECT_NEAR (t[(size_t) (n - 1 - e)], gain, 1e-6);
    }
    EXPECT_NEAR (t[(size_t) n / 2], 1.0f, 1e-6f);
}

TEST (KernelDesign, PartitionsAreTheSpectraOfConsecutiveBlocks)
{
    KernelImpulses k;
    k.mode = natural;
    k.length = 600; // five partitions of 128, the last one partly filled
    k.impulses[0].resize (600);
    for (int i = 0; i < 600; ++i)
        k.impulses[0][(size_t) i] = (float) std::sin (0.37 * i) * (float) std::exp (-0.004 * i);

    const auto p = partitionKernel (k);
    // Each 256-point transform takes 128 new samples and 128 zeros. The 600 samples therefore need
    // five partitions, the last one holding only 88.
    ASSERT_EQ (p->blockSize, 256);
    ASSERT_EQ (p->numPartitions, 5);
    EXPECT_EQ (p->tag, 0);
    EXPECT_TRUE (p->partitions[1].empty());
    EXPECT_TRUE (p->partitions[3].empty());
    const int stride = kernelSpectrumStride (256);
    ASSERT_EQ (p->partitions[0].size(), 5u * 2u * (size_t) stride);

    for (int j = 0; j < 5; ++j)
    {
        for (int bin : { 0, 1, 77, 127, 128 })
        {
            std::complex<double> dft;
            for (int i = 0; i < 128 && j * 128 + i < 600; ++i)
                dft += (double) k.impulses[0][(size_t) (j * 128 + i)] * std::polar (1.0, -2.0 * pi * bin * i / 256.0);
            const auto got = p->bin (0, j, bin);
            EXPECT_NEAR (got.real(), dft.real(), 1e-4) << j << " " << bin;
            EXPECT_NEAR (got.imag(), dft.imag(), 1e-4) << j << " " << bin;
        }

        // The padding after the last bin stays zero: the convolver runs over it.
        const auto* part = p->partitions[0].data() + (size_t) j * 2 * (size_t) stride;
        // Bins 0 to 128 are in use, and each partition takes two rows of stride floats, one for
        // each part of the complex values.
        for (int pad = 129; pad < stride; ++pad)
        {
            EXPECT_EQ (part[pad], 0.0f) << j;
            EXPECT_EQ (part[stride + pad], 0.0f) << j;
        }
    }
}

TEST (KernelDesign, LongestKernelsAreCutAt163840Samples)
{
    const Bands none;
    struct Case { double rate; ProcessingMode mode; LinearResolution lpres; int partitions; };
    // A partition covers half a block: 128 samples for natural phase and 512 for linear. So 16384
    // samples make 32 partitions, 131072 make 256, and the limit of 163840 makes 320.
    const Case cases[] = {
        { 48000, natural, medium, 16 }, { 48000, linear, medium, 32 }, { 192000, linear, high, 256 }, { 384000, linear, high, 320 },
    };

    for (const auto& c : cases)
    {
        const auto p = partitionKernel (designKernel (c.mode, c.lpres, c.rate, none.b));
        EXPECT_EQ (p->numPartitions, c.partitions) << c.rate;
        EXPECT_EQ (p->blockSize, c.mode == linear ? 1024 : 256);
        EXPECT_EQ (p->partitions[0].size(), (size_t) c.partitions * 2 * (size_t) kernelSpectrumStride (p->blockSize));
    }
}

} // namespace
} // namespace vorant
