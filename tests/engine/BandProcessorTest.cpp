#include "engine/BandProcessor.h"

#include "support/BandMaker.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace vorant;

namespace
{
constexpr double fs = 48000.0;
constexpr int block = 32;

using Signal = std::vector<double>;

Signal noise (size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> d (-0.5, 0.5);
    Signal s (n);
    for (auto& v : s)
        v = d (rng);
    return s;
}

Signal sine (size_t n, double freq, double amplitude)
{
    Signal s (n);
    for (size_t i = 0; i < n; ++i)
        s[i] = amplitude * std::sin (2.0 * pi * freq * (double) i / fs);
    return s;
}

/** Independent transposed direct form II run of a designed cascade. */
Signal filtered (const SectionCascade& c, Signal x)
{
    for (int k = 0; k < c.count; ++k)
    {
        const auto& s = c.sections[(size_t) k];
        double s1 = 0.0, s2 = 0.0;
        for (auto& v : x)
        {
            const double y = s.b0 * v + s1;
            s1 = s.b1 * v - s.a1 * y + s2;
            s2 = s.b2 * v - s.a2 * y;
            v = y;
        }
    }
    return x;
}

SectionCascade designOf (const BandSettings& b, double rate = fs)
{
    return designFilter (filterSpecOf (b), rate);
}

using vorant::test::band;

/** The types that can be dynamic; all but Flat Tilt are of one section at slopes of 6 and
    12 dB/oct, as a detecting chunk takes them. Their detectors differ: a band pass (Bell,
    Flat Tilt), a high cut (Low Shelf), a low cut (High and Tilt Shelf). */
constexpr int dynamicTypes[] { bell, lowShelf, highShelf, tiltShelf, flatTilt };
constexpr int oneSectionDynamicTypes[] { bell, lowShelf, highShelf, tiltShelf };

/** One band driven the way the engine drives it: 32-sample sub-blocks. */
struct Rig
{
    std::unique_ptr<BandProcessor> p = std::make_unique<BandProcessor>();

    explicit Rig (const BandSettings& b, double rate = fs)
    {
        p->setBand (b);
        p->prepare (rate);
    }

    void run (Signal& L, Signal* R = nullptr, size_t from = 0, size_t count = std::numeric_limits<size_t>::max())
    {
        const size_t end = count >= L.size() - from ? L.size() : from + count;
        for (size_t i = from; i < end; i += block)
        {
            const int n = (int) std::min ((size_t) block, end - i);
            double* ch[2] = { L.data() + i, R != nullptr ? R->data() + i : nullptr };
            applyBandProcessors (p.get(), 1, ch, R != nullptr ? 2 : 1, n, nullptr, 0, false);
        }
    }
};
} // namespace

//==============================================================================
TEST (BandProcessor, SoftKneeTable)
{
    struct Case { double level, threshold, range, expected; };
    const Case cases[] = {
        { -40.0, -30.0, -6.0, 0.0 },   { -33.0, -30.0, -6.0, 0.0 },  { -30.0, -30.0, -6.0, -0.75 },
        { -27.0, -30.0, -6.0, -3.0 },  { -20.0, -30.0, -6.0, -6.0 }, { -30.0, -30.0, 6.0, 0.75 },
        { -27.0, -30.0, 6.0, 3.0 },    { -20.0, -30.0, 6.0, 6.0 },   { -10.0, -30.0, 0.0, 0.0 },
        { -28.0, -30.0, -30.0, -25.0 / 12.0 }, { 0.0, -80.0, -30.0, -30.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (softKneeGain (c.level, c.threshold, c.range), c.expected, 1e-12) << c.level << " " << c.range;
}

TEST (BandProcessor, SwitchingFadesLinearlyOver20ms)
{
    const auto b = band (bell, 1000.0f, 12.0f);
    Rig rig (BandSettings {}); // prepared silent, then switched on
    rig.p->setBand (b);
    const size_t n = 4096;
    const Signal x = noise (n, 1);
    const Signal ref = filtered (designOf (b), x);
    const double fade = 0.02 * fs; // 960 samples

    Signal y = x;
    rig.run (y, nullptr, 0, 2048);
    for (size_t j = 0; j < 2048; ++j)
    {
        const double mix = std::min (1.0, (double) (j + 1) / fade);
        ASSERT_NEAR (y[j], x[j] + mix * (ref[j] - x[j]), 1e-12) << j;
    }

    auto off = b;
    off.on = false;
    rig.p->setBand (off);
    rig.run (y, nullptr, 2048);
    for (size_t j = 2048; j < n; ++j)
    {
        const double mix = std::max (0.0, 1.0 - (double) (j - 2048 + 1) / fade);
        ASSERT_NEAR (y[j], x[j] + mix * (ref[j] - x[j]), 1e-12) << j;
    }
    EXPECT_FALSE (rig.p->isActive());
}

TEST (BandProcessor, GlidesOver30ms)
{
    auto b = band (bell, 100.0f, 0.0f, 2.0f);
    Rig rig (b);
    Signal x = noise (4096, 2);
    rig.run (x, nullptr, 0, 1024);

    b.freq = 1000.0f;
    b.gain = 12.0f;
    rig.p->setBand (b);
    const int ramp = (int) (0.03 * fs); // 1440 samples
    for (int done = block; done <= ramp + block; done += block)
    {
        rig.run (x, nullptr, (size_t) (1024 + done - block), block);
        const double t = std::min (1.0, (double) done / ramp);
        FilterSpec s;
        s.type = bell;
        s.freq = 100.0 * std::pow (10.0, t);
        s.gain = 12.0 * t;
        s.q = 2.0;
        const auto want = designFilter (s, fs);
        const auto& got = rig.p->getCurrentCascade();
        EXPECT_NEAR (got.sections[0].a1, want.sections[0].a1, 1e-9) << done;
        EXPECT_NEAR (got.sections[0].b0, want.sections[0].b0, 1e-9) << done;
        EXPECT_FALSE (rig.p->isCrossfading());
    }
    EXPECT_NEAR (responseDb (rig.p->getCurrentCascade(), 1000.0, fs), 12.0, 1e-9);
}

TEST (BandProcessor, CrossfadesOnlyOnStructuralChanges)
{
    struct Case { const char* what; BandSettings from, to; bool crossfade; };
    auto with = [] (BandSettings b, auto f) { f (b); return b; };
    const auto bellBand = band (bell, 800.0f, 6.0f);
    const auto shelf = band (lowShelf, 800.0f, 6.0f, 1.0f, 12);
    const auto cut = band (lowCut, 800.0f, 0.0f, 0.7f, 12);
    const Case cases[] = {
        { "bell to low shelf", bellBand, shelf, true },
        { "shelf 12 to 15 (same quantised slope)", shelf, with (shelf, [] (auto& b) { b.slope = 15; }), false },
        { "shelf 12 to 18", shelf, with (shelf, [] (auto& b) { b.slope = 18; }), true },
        { "bell slope", bellBand, with (bellBand, [] (auto& b) { b.slope = 48; }), false },
        { "cut 12 to 15", cut, with (cut, [] (auto& b) { b.slope = 15; }), true },
        { "analog on", bellBand, with (bellBand, [] (auto& b) { b.analog = true; }), true },
        { "frequency", bellBand, with (bellBand, [] (auto& b) { b.freq = 3000.0f; }), false },
        { "gain and q", bellBand, with (bellBand, [] (auto& b) { b.gain = -9.0f; b.q = 4.0f; }), false },
    };

    for (const auto& c : cases)
    {
        Rig rig (c.from);
        Signal x = noise (8192, 3);
        rig.run (x, nullptr, 0, 2048);
        rig.p->setBand (c.to);
        rig.run (x, nullptr, 2048, block);
        EXPECT_EQ (rig.p->isCrossfading(), c.crossfade) << c.what;

        // The crossfade takes 30 ms and ends on the new design.
        rig.run (x, nullptr, 2048 + block, 1440 - block);
        EXPECT_FALSE (rig.p->isCrossfading()) << c.what;
        rig.run (x, nullptr, 2048 + 1440, 1024);
        const auto want = designOf (c.to);
        EXPECT_NEAR (responseDb (rig.p->getCurrentCascade(), 2000.0, fs), responseDb (want, 2000.0, fs), 1e-9) << c.what;
        for (double v : x)
            ASSERT_TRUE (std::isfinite (v));
    }
}

TEST (BandProcessor, PlacementOnMonoAndStereo)
{
    struct Case { int placement; bool stereo; bool left, right; bool midSide; };
    // left/right: whether that channel is filtered; midSide: the band acts on mid (left flag) or side (right flag).
    const Case cases[] = {
        { placeStereo, true, true, true, false }, { placeLeft, true, true, false, false },
        { placeRight, true, false, true, false }, { placeMid, true, true, false, true },
        { placeSide, true, false, true, true },
        { placeStereo, false, true, false, false }, { placeLeft, false, true, false, false },
        { placeRight, false, false, false, false }, { placeMid, false, true, false, false },
        { placeSide, false, false, false, false },
    };
    const size_t n = 4096, settled = 960; // after the 20 ms fade-in the band is at full mix
    const Signal inL = noise (n, 4), inR = noise (n, 5);

    for (const auto& c : cases)
    {
        auto b = band (bell, 1500.0f, 9.0f, 0.8f);
        b.placement = c.placement;
        Rig rig (b);
        Signal L = inL, R = inR;
        rig.run (L, c.stereo ? &R : nullptr);

        Signal wantL = inL, wantR = inR;
        const auto cascade = designOf (b);
        if (c.midSide)
        {
            Signal mid (n), side (n);
            for (size_t i = 0; i < n; ++i)
            {
                mid[i] = (inL[i] + inR[i]) * 0.5;
                side[i] = (inL[i] - inR[i]) * 0.5;
            }
            if (c.left)
                mid = filtered (cascade, mid);
            if (c.right)
                side = filtered (cascade, side);
            for (size_t i = 0; i < n; ++i)
            {
                wantL[i] = mid[i] + side[i];
                wantR[i] = mid[i] - side[i];
            }
        }
        else
        {
            if (c.left)
                wantL = filtered (cascade, inL);
            if (c.right)
                wantR = filtered (cascade, inR);
        }

        for (size_t i = settled; i < n; ++i)
        {
            ASSERT_NEAR (L[i], wantL[i], 1e-12) << "placement " << c.placement << " stereo " << c.stereo << " at " << i;
            if (c.stereo)
            {
                ASSERT_NEAR (R[i], wantR[i], 1e-12) << "placement " << c.placement << " at " << i;
            }
        }
        if (! c.left && ! c.right)
        {
            EXPECT_EQ (L, inL) << "placement " << c.placement << " must be inert on mono";
        }
    }
}

TEST (BandProcessor, ManyBandsInSeriesEqualTheirCascadesOneAfterAnother)
{
    // 24 bands of mixed types, section counts and placements on stereo: each channel must
    // be the input run through the bands' own designs in band order.
    const size_t n = 4096, settled = 960;
    const Signal inL = noise (n, 12), inR = noise (n, 13);
    std::vector<BandSettings> set;
    const int types[] = { bell, lowShelf, highCut, bell, notch, lowCut, tiltShelf, allPass, bandPass, flatTilt, highShelf, bell };
    for (int b = 0; b < numBands; ++b)
    {
        auto s = band (types[b % 12], (float) (30.0 * std::pow (2.0, b * 0.4)), (b % 2 == 0) ? 3.0f : -5.0f, 0.9f,
                       slopeList[(size_t) (b % 12)]);
        s.placement = b == 7 ? placeLeft : (b == 15 ? placeRight : placeStereo);
        s.analog = b % 3 == 0;
        set.push_back (s);
    }

    auto bands = std::make_unique<std::array<BandProcessor, numBands>>();
    for (int b = 0; b < numBands; ++b)
    {
        (*bands)[(size_t) b].setBand (set[(size_t) b]);
        (*bands)[(size_t) b].prepare (fs);
    }
    Signal L = inL, R = inR;
    const int sizes[] = { 32, 24, 1, 7, 32, 3, 16 }; // sub-blocks shorter than the run of sections too
    for (size_t i = 0, k = 0; i < n; ++k)
    {
        const int m = (int) std::min ((size_t) sizes[k % 7], n - i);
        double* ch[2] = { L.data() + i, R.data() + i };
        applyBandProcessors (bands->data(), numBands, ch, 2, m, nullptr, 0, false);
        i += (size_t) m;
    }

    Signal wantL = inL, wantR = inR;
    for (const auto& s : set)
    {
        if (s.placement != placeRight)
            wantL = filtered (designOf (s), wantL);
        if (s.placement != placeLeft)
            wantR = filtered (designOf (s), wantR);
    }
    for (size_t i = settled; i < n; ++i)
    {
        ASSERT_NEAR (L[i], wantL[i], 1e-9) << i;
        ASSERT_NEAR (R[i], wantR[i], 1e-9) << i;
    }
}

TEST (BandProcessor, WavefrontOfPlainBandsIsBitIdenticalToEachBandOnItsOwn)
{
    // The wavefront (four lanes and two, whichever kernels this processor runs) and a band
    // run on its own through its cascade make the same operations in the same order: the
    // same bits, for cascades of one to many sections, on stereo and on mono. Dynamic bands
    // (one and two detector sections, on either lane of a register, next to static bands)
    // and a static band that learns run their detectors inside the wavefront: the same bits
    // and the same dynamic gains as on their own.
    const int types[] = { bell, lowCut, highShelf, highCut, notch, bell, tiltShelf, bandPass };
    for (bool dynamic : { false, true })
    for (int channels : { 2, 1 })
        for (int count : { 1, 2, 5, numBands })
        {
            SCOPED_TRACE (juce::String (count) + " bands, channels " + juce::String (channels)
                          + (dynamic ? ", dynamic" : ""));
            auto together = std::make_unique<std::array<BandProcessor, numBands>>();
            auto alone = std::make_unique<std::array<BandProcessor, numBands>>();
            for (int b = 0; b < count; ++b)
            {
                auto s = band (types[b % 8], (float) (40.0 * std::pow (2.0, b * 0.4)), (b % 2 == 0) ? 4.0f : -6.0f,
                               1.3f, slopeList[(size_t) (b * 5 % 12)]);
                if (dynamic && b % 3 != 1)
                {
                    s.type = dynamicTypes[b % 5];
                    s.dynamic = true;
                    s.threshold = -36.0f;
                    s.range = b % 2 == 0 ? -9.0f : 7.0f;
                    s.autoTiming = b % 5 == 2;
                    s.freeTrigger = b % 6 == 3; // a second detector section
                }
                for (auto* set : { together.get(), alone.get() })
                {
                    (*set)[(size_t) b].setBand (s);
                    (*set)[(size_t) b].prepare (fs);
                    if (dynamic && b == 1)
                        (*set)[(size_t) b].startLearn();
                }
            }

            // Blocks longer than a sub-block too: the detectors then run in pieces.
            const size_t n = 2048;
            const int step = dynamic ? 48 : 32;
            Signal L1 = noise (n, 21), R1 = noise (n, 22), L2 = L1, R2 = R1;
            for (size_t i = 0; i < n; i += (size_t) step)
            {
                const int m = (int) std::min ((size_t) step, n - i);
                double* a[2] = { L1.data() + i, R1.data() + i };
                applyBandProcessors (together->data(), count, a, channels, m, nullptr, 0, false);

                double* b[2] = { L2.data() + i, R2.data() + i };
                for (int k = 0; k < count; ++k)
                {
                    auto& p = (*alone)[(size_t) k];
                    p.beginBlock (m);
                    p.process (b, channels, m, nullptr, 0);
                    p.endBlock();
                }
            }

            for (size_t i = 0; i < n; ++i)
            {
                ASSERT_EQ (L1[i], L2[i]) << i;
                ASSERT_EQ (R1[i], R2[i]) << i; // mono leaves the right channel alone in both
            }
            int acted = 0;
            for (int b = 0; b < count; ++b)
            {
                const auto& p = (*together)[(size_t) b];
                EXPECT_EQ (p.getDynamicGainDb(), (*alone)[(size_t) b].getDynamicGainDb()) << b;
                EXPECT_EQ (p.learnHistogram().total, (*alone)[(size_t) b].learnHistogram().total) << b;
                EXPECT_EQ (p.learnHistogram().total > 0, dynamic && b == 1) << b;
                acted += p.getDynamicGainDb() != 0.0 ? 1 : 0;
            }
            EXPECT_EQ (acted > 0, dynamic); // the detectors did act (later bands hear little)
        }
}

TEST (BandProcessor, DynamicBandsOfOneDetectorSectionGiveTheirOwnBitsInOneRun)
{
    // Every band dynamic or learning, each detector of one section: where the processor can,
    // the detectors run inside the wavefront, beside the filters. Bands of every type that can
    // be dynamic, shelves of several sections and Flat Tilts of eight among them, put the
    // detectors' first sections on either lane of a register and across tiles; the bits and
    // the gains must be those of each band run on its own.
    for (int channels : { 2, 1 })
        for (int count : { 3, numBands })
        {
            SCOPED_TRACE (juce::String (count) + " bands, channels " + juce::String (channels));
            auto together = std::make_unique<std::array<BandProcessor, numBands>>();
            auto alone = std::make_unique<std::array<BandProcessor, numBands>>();
            for (int b = 0; b < count; ++b)
            {
                auto s = band (dynamicTypes[(b / 2) % 5], (float) (30.0 * std::pow (2.0, b * 0.42)),
                               (b % 2 == 0) ? 4.0f : -3.0f, 1.4f, slopeList[(size_t) (b * 7 % 12)]);
                s.dynamic = b != 4;
                s.analog = b % 3 == 0;
                s.threshold = -40.0f;
                s.range = b % 2 == 0 ? -6.0f : 6.0f;
                s.autoTiming = b % 7 == 2;
                for (auto* set : { together.get(), alone.get() })
                {
                    (*set)[(size_t) b].setBand (s);
                    (*set)[(size_t) b].prepare (fs);
                    if (b == 4)
                        (*set)[(size_t) b].startLearn(); // a static band whose detector runs
                }
            }

            const size_t n = 4096;
            Signal L1 = noise (n, 31), R1 = noise (n, 32), L2 = L1, R2 = R1;
            for (size_t i = 0; i < n; i += 32)
            {
                double* a[2] = { L1.data() + i, R1.data() + i };
                applyBandProcessors (together->data(), count, a, channels, 32, nullptr, 0, false);
                double* b[2] = { L2.data() + i, R2.data() + i };
                for (int k = 0; k < count; ++k)
                {
                    auto& p = (*alone)[(size_t) k];
                    p.beginBlock (32);
                    p.process (b, channels, 32, nullptr, 0);
                    p.endBlock();
                }
            }

            for (size_t i = 0; i < n; ++i)
            {
                ASSERT_EQ (L1[i], L2[i]) << i;
                ASSERT_EQ (R1[i], R2[i]) << i;
            }
            int acted = 0;
            for (int b = 0; b < count; ++b)
            {
                const auto& p = (*together)[(size_t) b];
                EXPECT_EQ (p.getDynamicGainDb(), (*alone)[(size_t) b].getDynamicGainDb()) << b;
                EXPECT_EQ (p.learnHistogram().total, (*alone)[(size_t) b].learnHistogram().total) << b;
                acted += p.getDynamicGainDb() != 0.0 ? 1 : 0;
            }
            EXPECT_GT (acted, count / 2);
        }
}

namespace
{
/** One time-domain dynamic band in plain scalar code, from the band processor's rules: the
    detector hears the band's input through the region its type shapes (below a Low Shelf,
    above a High or Tilt Shelf, around a Bell or Flat Tilt) or through the trigger range, the
    envelope follows every sample, the gain computed at the end of a sub-block enters the
    filter designed for the next one. Prepared while on, the band runs at full mix at once. */
struct DynamicBandModel
{
    BandSettings band;
    BiquadSection detector[2];
    BiquadState detectorState[2][2], filterState[8][2];
    double envelope[2] {}, gainDb = 0.0, attack, release;

    explicit DynamicBandModel (const BandSettings& b) : band (b)
    {
        FilterSpec d;
        d.slope = 12;
        if (b.freeTrigger)
        {
            d.type = lowCut;
            d.freq = std::min (b.triggerLow, b.triggerHigh);
            d.q = 0.7071;
            detector[0] = designFilter (d, fs).sections[0];
            d.type = highCut;
            d.freq = std::max (b.triggerLow, b.triggerHigh);
            detector[1] = designFilter (d, fs).sections[0];
        }
        else
        {
            const bool below = b.type == lowShelf, above = b.type == highShelf || b.type == tiltShelf;
            d.type = below ? highCut : (above ? lowCut : bandPass);
            d.freq = b.freq;
            d.q = below || above ? 0.7071 : std::max (0.3, (double) b.q);
            detector[0] = designFilter (d, fs).sections[0];
        }
        attack = envelopeCoefficient (b.attack, fs);
        release = envelopeCoefficient (b.release, fs);
    }

    void run (Signal* io[2], int channels, size_t from, int n)
    {
        auto spec = filterSpecOf (band);
        spec.gain += gainDb;
        const auto cascade = designFilter (spec, fs);
        for (int c = 0; c < channels; ++c)
            for (int j = 0; j < n; ++j)
            {
                double& v = (*io[c])[from + (size_t) j];
                const double d = std::abs (biquadStep (detector[1], detectorState[1][c], biquadStep (detector[0], detectorState[0][c], v)));
                envelope[c] += (d - envelope[c]) * (d > envelope[c] ? attack : release);
                for (int k = 0; k < cascade.count; ++k)
                    v = biquadStep (cascade.sections[(size_t) k], filterState[k][c], v);
            }
        const double peak = channels == 2 ? std::max (envelope[0], envelope[1]) : envelope[0];
        gainDb = softKneeGain (20.0 * std::log10 (peak + 1e-9), band.threshold, band.range);
    }
};
} // namespace

TEST (BandProcessor, DynamicBandsFollowAnIndependentModel)
{
    // Dynamic bands of every type that can be dynamic, in series (a cut and a boost on Bells,
    // one with a trigger range on a High Shelf, cuts on a Low Shelf, a Tilt Shelf and a Flat
    // Tilt hearing their own regions) on music-like audio: tones under the threshold, noise
    // bursts and clicks above it, different on the two channels. The processor (its detectors
    // riding in the wavefront) must match the scalar model within 1e-9 (below -180 dB of the
    // signal), and the dynamic gains must have moved through their whole range.
    struct Dynamic
    {
        int type;
        float freq, gain, range;
        bool freeTrigger;
    };
    const Dynamic dynamics[] { { bell, 300.0f, 3.0f, -8.0f, false },     { bell, 2500.0f, -2.0f, 6.0f, false },
                               { highShelf, 6000.0f, 3.0f, -8.0f, true }, { lowShelf, 200.0f, 3.0f, -8.0f, false },
                               { tiltShelf, 3000.0f, 3.0f, -8.0f, false }, { flatTilt, 1000.0f, 3.0f, -8.0f, false } };
    constexpr int count = (int) std::size (dynamics);
    std::vector<BandSettings> set;
    for (const auto& d : dynamics)
    {
        auto s = band (d.type, d.freq, d.gain, 1.4f);
        s.dynamic = true;
        s.threshold = -28.0f;
        s.range = d.range;
        s.attack = 3.0f;
        s.release = 80.0f;
        s.freeTrigger = d.freeTrigger;
        s.triggerLow = 4000.0f;
        s.triggerHigh = 12000.0f;
        set.push_back (s);
    }

    for (int channels : { 2, 1 })
    {
        SCOPED_TRACE (channels);
        const size_t n = 24000;
        Signal L = sine (n, 300.0, 0.02), R = sine (n, 2500.0, 0.03), tone = L;
        const Signal nl = noise (n, 41), nr = noise (n, 42);
        for (size_t i = 0; i < n; ++i)
        {
            const bool burst = (i / 2400) % 3 == 1;
            L[i] += nl[i] * (burst ? 0.8 : 0.002) + (i % 3000 == 17 ? 0.9 : 0.0) + (burst ? 20.0 * tone[i] : 0.0);
            R[i] += nr[i] * (burst ? 0.003 : 0.6) - (i % 2100 == 5 ? 0.95 : 0.0);
        }
        Signal wantL = L, wantR = R;

        auto bands = std::make_unique<std::array<BandProcessor, numBands>>();
        std::vector<DynamicBandModel> model;
        for (int b = 0; b < count; ++b)
        {
            (*bands)[(size_t) b].setBand (set[(size_t) b]);
            (*bands)[(size_t) b].prepare (fs);
            model.emplace_back (set[(size_t) b]);
        }

        double lowest[count] {}, highest[count] {};
        for (size_t i = 0; i < n; i += block)
        {
            double* ch[2] = { L.data() + i, R.data() + i };
            applyBandProcessors (bands->data(), count, ch, channels, block, nullptr, 0, false);
            Signal* io[2] = { &wantL, &wantR };
            for (int b = 0; b < count; ++b)
            {
                model[(size_t) b].run (io, channels, i, block);
                ASSERT_NEAR ((*bands)[(size_t) b].getDynamicGainDb(), model[(size_t) b].gainDb, 1e-9) << i << " band " << b;
                lowest[b] = std::min (lowest[b], model[(size_t) b].gainDb);
                highest[b] = std::max (highest[b], model[(size_t) b].gainDb);
            }
        }
        for (size_t i = 0; i < n; ++i)
        {
            ASSERT_NEAR (L[i], wantL[i], 1e-9) << i;
            ASSERT_NEAR (R[i], wantR[i], 1e-9) << i; // mono: untouched in both
        }
        for (int b = 0; b < count; ++b)
        {
            const bool boost = dynamics[b].range > 0.0f;
            EXPECT_NEAR (boost ? highest[b] : lowest[b], dynamics[b].range, 1e-9) << b;
            EXPECT_NEAR (boost ? lowest[b] : highest[b], 0.0, 1e-9) << b;
        }
    }
}

TEST (BandProcessor, SteadyBandsGiveTheSameBitsOverOneLongBlockAsOverSubBlocks)
{
    // The engine runs steady bands over whole chunks without their per-block steps: one block
    // of 1024, then blocks of one to three frames, must give the bits of sub-blocks of 32 and
    // leave the same state (the audio after them matches too), for every placement, with
    // unused bands among them.
    auto makeSet = []
    {
        auto set = std::make_unique<std::array<BandProcessor, numBands>>();
        const int types[] = { bell, lowShelf, highCut, notch, lowCut, tiltShelf, allPass, highShelf };
        const int places[] = { placeStereo, placeMid, placeSide, placeLeft, placeRight, placeStereo };
        for (int b = 0; b < numBands; ++b)
        {
            auto s = band (types[b % 8], (float) (35.0 * std::pow (2.0, b * 0.4)), (b % 2 == 0) ? 3.0f : -4.0f, 1.1f,
                           slopeList[(size_t) (b * 5 % 12)]);
            s.placement = places[b % 6];
            s.used = b % 7 != 3;
            (*set)[(size_t) b].setBand (s);
            (*set)[(size_t) b].prepare (fs);
        }
        return set;
    };
    auto one = makeSet(), many = makeSet();

    const size_t settle = 4096, n = settle + 1024 + 2048;
    const Signal inL = noise (n, 31), inR = noise (n, 32);
    Signal L1 = inL, R1 = inR, L2 = inL, R2 = inR;
    auto runBlocks = [] (std::array<BandProcessor, numBands>& set, Signal& L, Signal& R, size_t from, size_t to,
                         std::vector<size_t> steps, bool steady)
    {
        for (size_t i = from, k = 0; i < to; ++k)
        {
            const int m = (int) std::min (steps[k % steps.size()], to - i);
            double* ch[2] = { L.data() + i, R.data() + i };
            if (steady)
                applySteadyBandProcessors (set.data(), numBands, ch, 2, m, false);
            else
                applyBandProcessors (set.data(), numBands, ch, 2, m, nullptr, 0, false);
            i += (size_t) m;
        }
    };

    runBlocks (*one, L1, R1, 0, settle, { 32 }, false);
    runBlocks (*many, L2, R2, 0, settle, { 32 }, false);
    for (const auto& p : *one)
        ASSERT_TRUE (p.isSteady());

    runBlocks (*one, L1, R1, settle, settle + 1024, { 1024 }, true);
    runBlocks (*many, L2, R2, settle, settle + 1024, { 32 }, false);
    runBlocks (*one, L1, R1, settle + 1024, settle + 1536, { 1, 3, 2 }, true);
    runBlocks (*many, L2, R2, settle + 1024, settle + 1536, { 32 }, false);
    runBlocks (*one, L1, R1, settle + 1536, n, { 32 }, false);
    runBlocks (*many, L2, R2, settle + 1536, n, { 32 }, false);
    for (size_t i = 0; i < n; ++i)
    {
        ASSERT_EQ (L1[i], L2[i]) << i;
        ASSERT_EQ (R1[i], R2[i]) << i;
    }
}

TEST (BandProcessor, DetectingBandsGiveTheSameBitsOverAChunkAsOverSubBlocks)
{
    // Settled bands whose only motion is their detectors' gain run a whole chunk in tiles, each
    // tile through every sub-block before the next: dynamic Bells, Low, High and Tilt Shelves
    // (whose detectors are band passes, high cuts and low cuts; analog, first and second
    // order, automatic timing, a sidechain flag without a sidechain), static bands of several
    // sections, an unused one and one switched off must give the bits, gains and state of
    // sub-blocks of 32.
    for (int channels : { 2, 1 })
    {
        SCOPED_TRACE (channels);
        auto makeSet = []
        {
            auto set = std::make_unique<std::array<BandProcessor, numBands>>();
            for (int b = 0; b < numBands; ++b)
            {
                const bool dynamic = b % 6 != 4;
                auto s = band (dynamic ? oneSectionDynamicTypes[(b / 2) % 4] : (b == 4 ? lowCut : highShelf),
                               (float) (30.0 * std::pow (2.0, b * 0.42)), (b % 2 == 0) ? 4.0f : -3.0f, 1.4f,
                               b == 4 ? 24 : (b % 5 == 1 ? 6 : 12));
                s.dynamic = dynamic;
                s.analog = b % 3 == 0;
                s.threshold = -46.0f + (float) (b % 5) * 6.0f; // levels in the knee, above and below it
                s.range = (b % 2 == 0 ? -1.0f : 1.0f) * (6.0f + (float) (b % 3) * 6.0f);
                s.autoTiming = b % 4 == 2;
                s.sidechain = b == 8;
                s.used = b != 13;
                s.on = b != 20;
                (*set)[(size_t) b].setBand (s);
                (*set)[(size_t) b].prepare (fs);
            }
            return set;
        };
        auto chunked = makeSet(), stepped = makeSet();

        const size_t settle = 4096, n = settle + 1024 + 532 + 1024;
        Signal inL = noise (n, 41), inR = noise (n, 42);
        // A NaN in the second chunk: the bands it reaches start afresh after its sub-block.
        inL[settle + 1024 + 200] = std::numeric_limits<double>::quiet_NaN();
        Signal L1 = inL, R1 = inR, L2 = inL, R2 = inR;
        auto subBlocks = [channels] (std::array<BandProcessor, numBands>& set, Signal& L, Signal& R, size_t from, size_t to)
        {
            for (size_t i = from; i < to; i += block)
            {
                double* ch[2] = { L.data() + i, R.data() + i };
                applyBandProcessors (set.data(), numBands, ch, channels, (int) std::min ((size_t) block, to - i), nullptr, 0, false);
            }
        };
        subBlocks (*chunked, L1, R1, 0, settle);
        subBlocks (*stepped, L2, R2, 0, settle);

        size_t at = settle;
        for (size_t length : { (size_t) 1024, (size_t) 532 }) // 16 x 32 + 20
        {
            ASSERT_TRUE (BandProcessor::canRunDetectingChunk (chunked->data(), numBands, channels, (int) length, false, false));
            double* ch[2] = { L1.data() + at, R1.data() + at };
            BandProcessor::runDetectingChunk (chunked->data(), numBands, ch, channels, (int) length, false);
            subBlocks (*stepped, L2, R2, at, at + length);
            at += length;
            if (length == 1024) // before the NaN
            {
                int acted = 0;
                for (const auto& p : *chunked)
                    acted += p.getDynamicGainDb() != 0.0 ? 1 : 0;
                EXPECT_GT (acted, numBands / 2);
            }
        }
        subBlocks (*chunked, L1, R1, at, n);
        subBlocks (*stepped, L2, R2, at, n);

        auto same = [] (double a, double b) { return a == b || (std::isnan (a) && std::isnan (b)); };
        size_t finiteAfter = 0;
        for (size_t i = 0; i < n; ++i)
        {
            ASSERT_TRUE (same (L1[i], L2[i])) << i;
            ASSERT_TRUE (same (R1[i], R2[i])) << i; // on mono, both leave the right channel as it was
            finiteAfter += i > settle + 1024 + 256 && std::isfinite (L1[i]) ? 1u : 0u;
        }
        EXPECT_EQ (finiteAfter, n - (settle + 1024 + 257));
        for (int b = 0; b < numBands; ++b)
        {
            const auto& p = (*chunked)[(size_t) b];
            EXPECT_TRUE (same (p.getDynamicGainDb(), (*stepped)[(size_t) b].getDynamicGainDb())) << b;
            EXPECT_TRUE (same (p.getPublishedGainDb(), (*stepped)[(size_t) b].getPublishedGainDb())) << b;
            EXPECT_EQ (p.getReleaseCoefficient(), (*stepped)[(size_t) b].getReleaseCoefficient()) << b;
        }

        // Anything else moving keeps the bands to their sub-blocks: a glide, a Learn.
        auto gliding = (*chunked)[3].getSettings();
        gliding.freq *= 2.0f;
        (*chunked)[3].setBand (gliding);
        EXPECT_FALSE (BandProcessor::canRunDetectingChunk (chunked->data(), numBands, channels, 1024, false, false));
        (*stepped)[4].startLearn();
        EXPECT_FALSE (BandProcessor::canRunDetectingChunk (stepped->data(), numBands, channels, 1024, false, false));
    }
}

TEST (BandProcessor, DetectingChunksOfFewBandsGiveTheBitsOfSubBlocks)
{
    // A few bands fill the tiles of a detecting chunk only in part: a last tile shorter than
    // the others, a register of sections with padding after the last band, a register of
    // detectors with one idle half. Bells and shelves in turn, so that a band pass shares its
    // register with a cut. The output, gains and state must still be those of sub-blocks of
    // 32, on stereo and on mono.
    for (int count : { 3, 6, 14, 19 })
        for (int channels : { 2, 1 })
        {
            SCOPED_TRACE (testing::Message() << count << " bands, " << channels << " channels");
            auto makeSet = [count]
            {
                auto set = std::make_unique<std::array<BandProcessor, numBands>>();
                for (int b = 0; b < count; ++b)
                {
                    const bool dynamic = b != 4; // a low cut of two sections among them
                    auto s = band (dynamic ? oneSectionDynamicTypes[b % 4] : lowCut, (float) (40.0 * std::pow (2.0, b * 0.5)),
                                   (b % 2 == 0) ? 3.0f : -2.0f, 1.2f, dynamic ? 12 : 24);
                    s.dynamic = dynamic;
                    s.analog = b % 3 == 1;
                    s.threshold = -44.0f + (float) (b % 4) * 5.0f;
                    s.range = (b % 2 == 0 ? 1.0f : -1.0f) * (5.0f + (float) (b % 3) * 5.0f);
                    s.autoTiming = b % 5 == 3;
                    (*set)[(size_t) b].setBand (s);
                    (*set)[(size_t) b].prepare (fs);
                }
                return set;
            };
            auto chunked = makeSet(), stepped = makeSet();

            const size_t settle = 2048, n = settle + 1024 + 532 + 512;
            const Signal inL = noise (n, 51), inR = noise (n, 52);
            Signal L1 = inL, R1 = inR, L2 = inL, R2 = inR;
            auto subBlocks = [channels, count] (std::array<BandProcessor, numBands>& set, Signal& L, Signal& R, size_t from,
                                                size_t to)
            {
                for (size_t i = from; i < to; i += block)
                {
                    double* ch[2] = { L.data() + i, R.data() + i };
                    applyBandProcessors (set.data(), count, ch, channels, (int) std::min ((size_t) block, to - i), nullptr, 0, false);
                }
            };
            subBlocks (*chunked, L1, R1, 0, settle);
            subBlocks (*stepped, L2, R2, 0, settle);

            size_t at = settle;
            for (size_t length : { (size_t) 1024, (size_t) 532 })
            {
                ASSERT_TRUE (BandProcessor::canRunDetectingChunk (chunked->data(), count, channels, (int) length, false, false));
                double* ch[2] = { L1.data() + at, R1.data() + at };
                BandProcessor::runDetectingChunk (chunked->data(), count, ch, channels, (int) length, false);
                subBlocks (*stepped, L2, R2, at, at + length);
                at += length;
            }
            // The state after the chunks: the audio after them matches too.
            subBlocks (*chunked, L1, R1, at, n);
            subBlocks (*stepped, L2, R2, at, n);

            for (size_t i = 0; i < n; ++i)
            {
                ASSERT_EQ (L1[i], L2[i]) << i;
                ASSERT_EQ (R1[i], R2[i]) << i;
            }
            int acted = 0;
            for (int b = 0; b < count; ++b)
            {
                const auto& p = (*chunked)[(size_t) b];
                EXPECT_EQ (p.getDynamicGainDb(), (*stepped)[(size_t) b].getDynamicGainDb()) << b;
                EXPECT_EQ (p.getPublishedGainDb(), (*stepped)[(size_t) b].getPublishedGainDb()) << b;
                acted += p.getDynamicGainDb() != 0.0 ? 1 : 0;
            }
            EXPECT_GT (acted, 0);
        }
}

TEST (BandProcessor, SteadyOnlyWhenNothingButTheFilterMoves)
{
    struct Case
    {
        const char* name;
        std::function<void (BandSettings&)> change; // applied after the band has settled
        bool steadyRightAfter;
    };
    const Case cases[] = {
        { "nothing changed", [] (BandSettings&) {}, true },
        { "frequency glides", [] (BandSettings& b) { b.freq = 2000.0f; }, false },
        { "gain glides", [] (BandSettings& b) { b.gain = -2.0f; }, false },
        { "type crossfades", [] (BandSettings& b) { b.type = lowShelf; }, false },
        { "switched off: fades out", [] (BandSettings& b) { b.on = false; }, false },
        { "placement moves", [] (BandSettings& b) { b.placement = placeLeft; }, false },
        { "dynamic", [] (BandSettings& b) { b.dynamic = true; b.threshold = -60.0f; }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto b = band (bell, 1000.0f, 4.0f);
        Rig rig (b);
        Signal x = noise (4800, 5);
        rig.run (x);
        ASSERT_TRUE (rig.p->isSteady());

        c.change (b);
        rig.p->setBand (b);
        Signal y = noise (64, 6);
        rig.run (y);
        EXPECT_EQ (rig.p->isSteady(), c.steadyRightAfter);

        // Everything but a dynamic band settles again (a switched-off band is idle, and steady).
        Signal z = noise (9600, 7);
        rig.run (z);
        EXPECT_EQ (rig.p->isSteady(), ! b.dynamic);
    }

    Rig learning (band (bell, 1000.0f, 4.0f));
    learning.p->startLearn();
    EXPECT_FALSE (learning.p->isSteady());
}

TEST (BandProcessor, StereoDetectorMatchesTheMonoOneBitForBit)
{
    // Both channels share one register in the detector; with the same audio in both, each
    // channel must come out exactly as a mono band's, with the same dynamic gain.
    for (bool autoTiming : { false, true })
    {
        auto b = band (bell, 800.0f, 2.0f, 1.5f);
        b.dynamic = true;
        b.threshold = -35.0f;
        b.range = -8.0f;
        b.autoTiming = autoTiming;
        Rig stereo (b), mono (b);
        Signal x = sine (9600, 800.0, 0.2);
        const Signal n = noise (9600, 9);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += n[i] * (i > 4800 ? 0.5 : 0.05);
        Signal L = x, R = x, M = x;
        stereo.run (L, &R);
        mono.run (M);
        for (size_t i = 0; i < x.size(); ++i)
        {
            ASSERT_EQ (L[i], M[i]) << i;
            ASSERT_EQ (R[i], M[i]) << i;
        }
        EXPECT_EQ (stereo.p->getDynamicGainDb(), mono.p->getDynamicGainDb());
        EXPECT_LT (stereo.p->getDynamicGainDb(), -1.0); // the detector did act
    }
}

TEST (BandProcessor, PlacementChangeFadesOutSwitchesAndFadesIn)
{
    auto b = band (bell, 1000.0f, 12.0f);
    Rig rig (b);
    Signal L = noise (8192, 6), R = noise (8192, 7);
    const Signal origR = R;
    rig.run (L, &R, 0, 2048);

    b.placement = placeLeft;
    rig.p->setBand (b);
    rig.run (L, &R, 2048, 960 + block);
    EXPECT_EQ (rig.p->getActivePlacement(), placeLeft);
    rig.run (L, &R, 2048 + 960 + block);
    // Once switched, the right channel passes untouched.
    for (size_t i = 2048 + 960 + 2 * block; i < R.size(); ++i)
        ASSERT_EQ (R[i], origR[i]);
}

TEST (BandProcessor, LearnSuggestsAThreshold)
{
    {
        BandProcessor p;
        p.prepare (fs);
        EXPECT_FALSE (p.learnedThreshold().has_value());
        p.startLearn();
        for (int i = 0; i < 100; ++i)
            p.addLearnLevel (-30.2, 32); // bin centre -30.25 dB
        p.addLearnLevel (-80.0, 32);      // not counted
        const auto t = p.learnedThreshold();
        ASSERT_TRUE (t.has_value());
        EXPECT_EQ (*t, -30.5f);
        EXPECT_NEAR (p.learnHistogram().percentileDb (0.5), -30.25, 1e-12);
        EXPECT_NEAR (p.learnedSeconds(), 3200.0 / fs, 1e-12);
    }

    // Through the real detector: a static Bell learning a -20 dB sine at its own frequency.
    Rig rig (band (bell, 1000.0f, 0.0f, 2.0f));
    rig.p->startLearn();
    Signal x = sine ((size_t) (2 * fs), 1000.0, 0.1);
    rig.run (x);
    rig.p->stopLearn();
    EXPECT_NEAR (rig.p->learnedSeconds(), 2.0, 0.01);
    const auto t = rig.p->learnedThreshold();
    ASSERT_TRUE (t.has_value());
    EXPECT_NEAR (*t, -20.0, 1.0);

    // Silence never reaches the histogram.
    Rig quiet (band (bell, 1000.0f, 0.0f));
    quiet.p->startLearn();
    Signal silence ((size_t) fs, 0.0);
    quiet.run (silence);
    EXPECT_FALSE (quiet.p->learnedThreshold().has_value());
}

TEST (BandProcessor, DynamicBandCutsByTheRange)
{
    auto b = band (bell, 1000.0f, 0.0f, 1.0f);
    b.dynamic = true;
    b.threshold = -30.0f;
    b.range = -6.0f;
    Rig rig (b);
    Signal x = sine ((size_t) fs, 1000.0, 0.3); // about -10 dB
    rig.run (x);
    EXPECT_NEAR (rig.p->getDynamicGainDb(), -6.0, 1e-9);
    EXPECT_NEAR (rig.p->getPublishedGainDb(), -6.0f, 1e-6f);
    EXPECT_NEAR (responseDb (rig.p->getCurrentCascade(), 1000.0, fs), -6.0, 1e-6);

    // Not a gain type: the dynamic flag is ignored.
    auto notchBand = band (notch, 1000.0f, 0.0f);
    notchBand.dynamic = true;
    Rig n (notchBand);
    Signal y = sine ((size_t) fs, 1000.0, 0.3);
    n.run (y);
    EXPECT_EQ (n.p->getDynamicGainDb(), 0.0);
}

TEST (BandProcessor, AutoTimingStretchesTheRelease)
{
    auto b = band (bell, 1000.0f, 0.0f, 1.0f);
    b.dynamic = true;
    b.autoTiming = true;
    b.threshold = -30.0f;
    Rig rig (b);
    EXPECT_EQ (rig.p->getAttackCoefficient(), envelopeCoefficient (2.0, fs));
    EXPECT_EQ (rig.p->getReleaseCoefficient(), envelopeCoefficient (30.0, fs));

    Signal loud = sine ((size_t) (1.1 * fs), 1000.0, 0.3);
    rig.run (loud);
    EXPECT_NEAR (rig.p->getAutoReleaseMs(), 600.0, 600.0 * 0.021);
    EXPECT_EQ (rig.p->getReleaseCoefficient(), envelopeCoefficient (rig.p->getAutoReleaseMs(), fs));

    Signal silence ((size_t) (4.5 * fs), 0.0);
    rig.run (silence);
    EXPECT_NEAR (rig.p->getAutoReleaseMs(), 30.0, 30.0 * 0.021);
}

TEST (BandProcessor, SwappedTriggerRangeEqualsOrderedOne)
{
    auto listen = [] (float lo, float hi, double rate)
    {
        auto b = band (bell, 1000.0f, 0.0f);
        b.freeTrigger = true;
        b.triggerLow = lo;
        b.triggerHigh = hi;
        Rig rig (b, rate);
        Signal x = noise (2048, 8);
        for (size_t i = 0; i < x.size(); i += block)
        {
            rig.p->beginBlock (block);
            double* ch[1] = { x.data() + i };
            rig.p->processTriggerListen (ch, 1, block, nullptr, 0);
            rig.p->endBlock();
        }
        return x;
    };
    EXPECT_EQ (listen (5000.0f, 200.0f, fs), listen (200.0f, 5000.0f, fs));

    // With the upper edge at or above 0.45 fs only the low cut remains.
    const Signal got = listen (20000.0f, 300.0f, 44100.0);
    FilterSpec s;
    s.type = lowCut;
    s.freq = 300.0;
    s.q = 0.7071;
    s.slope = 12;
    SectionCascade lc;
    lc.append (designFilter (s, 44100.0).sections[0]);
    const Signal want = filtered (lc, noise (2048, 8));
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_NEAR (got[i], want[i], 1e-12);
}

TEST (BandProcessor, NonFiniteSettingsAndRatesNeverReachTheFilter)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto good = band (bell, 1000.0f, 0.0f, 1.0f);

    for (float bad : { nan, inf, -inf })
    {
        auto b = good;
        b.freq = bad;
        b.q = bad;
        b.gain = bad;
        b.threshold = bad;
        b.range = bad;
        b.attack = bad;
        b.release = bad;
        b.dynamic = true;
        Rig rig (b);
        Signal x = noise (4096, 9);
        rig.run (x);
        for (double v : x)
            ASSERT_TRUE (std::isfinite (v));
        EXPECT_EQ (rig.p->getSettings().freq, 1000.0f);
        EXPECT_EQ (rig.p->getSettings().q, 1.0f);
        EXPECT_EQ (rig.p->getSettings().release, 150.0f);
    }

    for (double badRate : { 0.0, -1.0, (double) nan, (double) inf })
    {
        Rig rig (band (bell, 1000.0f, 6.0f), badRate);
        EXPECT_EQ (rig.p->getSampleRate(), 48000.0);
        Signal x = noise (2048, 10);
        rig.run (x);
        for (double v : x)
            ASSERT_TRUE (std::isfinite (v));
    }

    // A NaN input sample does not poison the band for good.
    Rig rig (good);
    Signal x = noise (4096, 11);
    x[1500] = std::numeric_limits<double>::quiet_NaN();
    rig.run (x);
    for (size_t i = 1600; i < x.size(); ++i)
        ASSERT_TRUE (std::isfinite (x[i])) << i;
}

TEST (BandProcessor, GainOnlyRedesignOfABellIsDesignFiltersBell)
{
    // A dynamic Bell is redesigned from terms kept since its frequency and Q last moved: the
    // same bits as designFilter, for ordinary, extreme and non-finite values.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double freqs[] = { 10.0, 1000.0, 23999.0, 5.0e5, nan };
    const double qs[] = { 0.025, 0.7, 40.0, 1.0e3, -inf };
    const double gains[] = { -90.0, -6.25, 0.0, 17.3, 60.0, inf, nan };
    for (bool analog : { false, true })
        for (double rate : { 44100.0, 192000.0, 0.0 })
            for (double f : freqs)
                for (double q : qs)
                    for (double g : gains)
                    {
                        FilterSpec spec;
                        spec.freq = f;
                        spec.q = q;
                        spec.gain = g;
                        spec.analog = analog;
                        const auto want = designFilter (spec, rate);
                        const auto got = designPeak (peakTerms (f, q, analog, rate), g);
                        ASSERT_EQ (got.count, want.count);
                        const auto& a = got.sections[0];
                        const auto& b = want.sections[0];
                        ASSERT_TRUE (a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2)
                            << analog << " " << rate << " " << f << " " << q << " " << g;
                    }

    // And the processor's running filter, its gain moved by the detector while its frequency
    // glides, is the Bell designFilter makes of what it was designed from.
    for (bool analog : { false, true })
    {
        auto b = band (bell, 400.0f, 2.0f, 0.8f);
        b.dynamic = true;
        b.threshold = -40.0f;
        b.analog = analog;
        Rig rig (b);
        Signal x = noise (9600, 3);
        rig.run (x, nullptr, 0, 4800);
        b.freq = 900.0f;
        rig.p->setBand (b);
        rig.run (x, nullptr, 4800, 320);
        ASSERT_LT (rig.p->getDynamicGainDb(), -1.0);
        // The last sub-block's gain enters the next design: run one more and compare it.
        const double gainDesigned = 2.0 + rig.p->getDynamicGainDb();
        rig.run (x, nullptr, 5120, 32);
        FilterSpec spec;
        spec.freq = rig.p->getCurrentFreq();
        spec.q = rig.p->getCurrentQ();
        spec.gain = gainDesigned;
        spec.analog = analog;
        const auto want = designFilter (spec, fs).sections[0];
        const auto got = rig.p->getCurrentCascade().sections[0];
        EXPECT_TRUE (got.b0 == want.b0 && got.b1 == want.b1 && got.b2 == want.b2 && got.a1 == want.a1 && got.a2 == want.a2);
        EXPECT_LT (rig.p->getCurrentFreq(), 900.0); // still gliding
    }
}
