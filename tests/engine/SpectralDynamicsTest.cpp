#include "engine/BandProcessor.h"
#include "engine/SpectralDynamics.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <vector>


namespace vorant
{
namespace
{
    using Signal = std::vector<std::vector<float>>;

    BandSettings spectralBand (int type, float freq, float threshold, float range)
    {
        BandSettings b;
        b.used = true;
        b.on = true;
        b.type = type;
        b.freq = freq;
        b.q = 0.7071f;
        b.dynamic = true;
        b.spectral = true;
        b.threshold = threshold;
        b.range = range;
        b.attack = 0.1f;
        b.release = 5.0f;
        return b;
    }

    // A high shelf low in the spectrum moves nearly its full range at every bin
    // above a few hundred hertz, so its weights there are ~1.
    BandSettings broadBand (float threshold, float range)
    {
        return spectralBand (highShelf, 60.0f, threshold, range);
    }

    std::vector<float> sine (double freq, double amplitude, int length, double rate, double phase = 0.0)
    {
        std::vector<float> s ((size_t) length);

        for (int i = 0; i < length; ++i)
            s[(size_t) i] = (float) (amplitude * std::sin (2.0 * pi * freq * i / rate + phase));

        return s;
    }

    std::vector<float> noise (double amplitude, int length, unsigned seed)
    {
        std::mt19937 gen (seed);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        std::vector<float> s ((size_t) length);

        for (auto& x : s)
            x = (float) amplitude * dist (gen);

        return s;
    }

    std::vector<float> add (std::vector<float> a, const std::vector<float>& b, float scale = 1.0f)
    {
        for (size_t i = 0; i < a.size(); ++i)
            a[i] += scale * b[i];

        return a;
    }

    double binHz (int bin, int fftSize, double rate) { return bin * rate / fftSize; }

    // Amplitude of a bin-centred component over [start, start + length); length a
    // multiple of the FFT size keeps the other bin-centred components orthogonal.
    double amplitudeAt (const std::vector<float>& y, double freq, double rate, int start, int length)
    {
        std::complex<double> acc;

        for (int i = 0; i < length; ++i)
            acc += (double) y[(size_t) (start + i)] * std::polar (1.0, -2.0 * pi * freq * (start + i) / rate);

        return 2.0 * std::abs (acc) / length;
    }

    double toDb (double ratio) { return 20.0 * std::log10 (ratio); }

    struct Rig
    {
        SpectralDynamics sd;
        std::unique_ptr<BandProcessor[]> processors { new BandProcessor[numBands] };

        explicit Rig (double rate = 48000.0, int channels = 2) { sd.prepare (rate, channels); }

        // Runs the signal in place in blocks of varying length (so hops fall inside blocks).
        void run (Signal& main, const Signal* sidechain = nullptr, int firstBlock = 0, int lastBlock = -1)
        {
            static constexpr int blockSizes[] = { 1, 37, 512, 1000, 64, 333 };
            const int length = (int) main[0].size();
            const int end = lastBlock < 0 ? length : lastBlock;
            int pos = firstBlock, which = 0;

            while (pos < end)
            {
                const int n = std::min (blockSizes[which++ % 6], end - pos);
                float* ch[2] {};
                const float* sc[2] {};

                for (size_t c = 0; c < main.size(); ++c)
                    ch[c] = main[c].data() + pos;

                const int scChannels = sidechain != nullptr ? (int) sidechain->size() : 0;

                for (int c = 0; c < scChannels; ++c)
                    sc[c] = (*sidechain)[(size_t) c].data() + pos;

                sd.process (ch, (int) main.size(), n, scChannels > 0 ? sc : nullptr, scChannels, processors.get());
                pos += n;
            }
        }

        float published (int band) const { return processors[(size_t) band].getPublishedGainDb(); }
    };

    // max |y[i + delay] - x[i]| over the samples that have a delayed counterpart.
    float delayError (const std::vector<float>& x, const std::vector<float>& y, int delay, int from = 0)
    {
        float worst = 0.0f;

        for (auto i = (size_t) from; i + (size_t) delay < y.size(); ++i)
            worst = std::max (worst, std::abs (y[i + (size_t) delay] - x[i]));

        return worst;
    }
}

TEST (SpectralDynamics, FftSizeFollowsTheSampleRateAndBadRatesCountAs48k)
{
    struct Case { double rate; int fftSize; };
    const Case cases[] = {
        { 22050.0, 2048 }, { 44100.0, 2048 }, { 48000.0, 2048 }, { 88200.0, 4096 }, { 96000.0, 4096 },
        { 176400.0, 8192 }, { 192000.0, 8192 }, { 384000.0, 16384 }, { 768000.0, 16384 },
        { 0.0, 2048 }, { -44100.0, 2048 }, { std::numeric_limits<double>::quiet_NaN(), 2048 },
        { std::numeric_limits<double>::infinity(), 2048 },
    };

    SpectralDynamics sd;

    for (const auto& c : cases)
    {
        EXPECT_EQ (spectralFftSize (c.rate), c.fftSize) << c.rate;
        sd.prepare (c.rate, 2);
        EXPECT_EQ (sd.getFftSize(), c.fftSize) << c.rate;
        EXPECT_EQ (sd.getHopSize(), c.fftSize / 4);
        EXPECT_EQ (sd.getNumBins(), c.fftSize / 2 + 1);
        EXPECT_TRUE (std::isfinite (sd.getSampleRate()) && sd.getSampleRate() > 0.0) << c.rate;
    }

    sd.prepare (0.0, 2);
    EXPECT_EQ (sd.getSampleRate(), 48000.0);
}

// Without a band over the knee the stage is a pure delay of the FFT size, whether
// the hop runs the FFTs (a band is engaged) or only overlap-adds (no band).
TEST (SpectralDynamics, BelowTheKneeOrWithoutBandsTheOutputIsTheInputDelayedByTheFftSize)
{
    struct Case { const char* name; double rate; int channels; bool band; float threshold; float range; };
    const Case cases[] = {
        { "no band, 48 kHz stereo", 48000.0, 2, false, -30.0f, -6.0f },
        { "no band, 96 kHz mono", 96000.0, 1, false, -30.0f, -6.0f },
        { "band 10 dB under threshold", 48000.0, 2, true, -10.0f, -12.0f },
        { "band 10 dB under threshold, boost", 48000.0, 2, true, -10.0f, 12.0f },
        { "band with range 0", 48000.0, 2, true, -60.0f, 0.0f },
        { "band, 96 kHz", 96000.0, 2, true, -10.0f, -12.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig (c.rate, c.channels);

        if (c.band)
        {
            rig.sd.setBand (3, spectralBand (bell, 2000.0f, c.threshold, c.range));
            rig.sd.setBand (7, broadBand (c.threshold, c.range));
            rig.sd.reset();
        }

        const int n = spectralFftSize (c.rate);
        const int length = 12 * n;
        // Peaks near -20 dB at a bin: loudest bin at most 10 dB under a -10 dB threshold.
        Signal in { add (sine (1000.0, 0.1, length, c.rate), noise (0.02, length, 1)),
                    add (sine (3100.0, 0.05, length, c.rate), noise (0.02, length, 2)) };
        in.resize ((size_t) c.channels);
        auto out = in;
        rig.run (out);

        for (int ch = 0; ch < c.channels; ++ch)
        {
            for (int i = 0; i < n; ++i)
                ASSERT_LT (std::abs (out[(size_t) ch][(size_t) i]), 1.0e-6f);

            EXPECT_LT (delayError (in[(size_t) ch], out[(size_t) ch], n), 2.0e-6f);
        }

        EXPECT_EQ (rig.published (3), 0.0f);
        EXPECT_EQ (rig.published (7), 0.0f);

        for (int i = 0; i < SpectralDynamics::curvePoints; ++i)
            ASSERT_EQ (rig.sd.bandGainDb (7, i), 0.0f);
    }
}

// An impulse train with the FFT size as its period has the same magnitude in
// every bin of a frame, so the 3-bin maximum and the 5-bin smoothing leave the
// knee's value untouched. Every fourth hop the impulse sits at the window centre
// and the detector reads exactly the wanted level; with an instant attack and a
// long release the envelope holds it in between.
TEST (SpectralDynamics, SoftKneeGainAtTheDetectedLevel)
{
    struct Case { float overDb; float range; double expectedDb; };
    const Case cases[] = {
        { -10.0f, -6.0f, 0.0 }, { -3.0f, -6.0f, 0.0 }, { 0.0f, -6.0f, -0.75 }, { 3.0f, -6.0f, -3.0 },
        { 10.0f, -6.0f, -6.0 }, { 0.0f, 6.0f, 0.75 }, { 3.0f, 6.0f, 3.0 }, { 10.0f, 6.0f, 6.0 },
        { 10.0f, 0.0f, 0.0 },
    };

    constexpr float threshold = -30.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "over " << c.overDb << " range " << c.range);
        Rig rig;
        auto band = broadBand (threshold, c.range);
        band.release = 5000.0f;
        rig.sd.setBand (0, band);
        rig.sd.reset();

        const int n = rig.sd.getFftSize(), hop = rig.sd.getHopSize();
        const double level = std::pow (10.0, (threshold + c.overDb) / 20.0);
        const auto impulse = (float) (level * n / 4.0);
        const int hops = 48;
        std::vector<float> x ((size_t) (hops * hop), 0.0f);

        for (int i = n / 2; i < (int) x.size(); i += n)
            x[(size_t) i] = impulse;

        Signal in { x, x };
        auto out = in;

        for (int h = 0; h < hops; ++h)
        {
            rig.run (out, nullptr, h * hop, (h + 1) * hop);

            if (h >= 8 && h % 4 == 3)
            {
                EXPECT_NEAR (rig.published (0), c.expectedDb, 0.005) << "hop " << h;
                EXPECT_NEAR (rig.sd.bandGainDb (0, SpectralDynamics::curvePoints - 1), c.expectedDb, 0.005);
            }
        }

        if (c.expectedDb == 0.0)
        {
            for (size_t ch = 0; ch < 2; ++ch)
                EXPECT_LT (delayError (in[ch], out[ch], n), 2.0e-4f * impulse);
        }
    }
}

// Only the frequencies that cross the threshold are turned down: a loud sine
// about 20 dB over the threshold loses the range, a quiet one far away in the
// same band passes unchanged. A bin-centred Hann sine fills bins k-1..k+1; the
// 3-bin maximum widens the detection to k-2..k+2, all of them over the knee, so
// the 5-bin mean gives -6 dB at k and -4.8 dB at k+-1. Resynthesised with the
// window over four hops, the sine's gain is (2 g(k) + g(k+-1)) / 3.
TEST (SpectralDynamics, OnlyBinsOverTheThresholdChange)
{
    Rig rig;
    rig.sd.setBand (0, broadBand (-30.0f, -6.0f));
    rig.sd.reset();

    const int n = rig.sd.getFftSize();
    const double loud = binHz (40, n, 48000.0), quiet = binHz (400, n, 48000.0);
    const int length = 16 * n;
    auto x = add (sine (loud, 0.3, length, 48000.0), sine (quiet, 0.003, length, 48000.0));
    Signal io { x, x };
    rig.run (io);

    const int start = 8 * n, span = 6 * n;
    const double expectedDb = toDb ((2.0 * std::pow (10.0, -6.0 / 20.0) + std::pow (10.0, -4.8 / 20.0)) / 3.0);

    for (size_t ch = 0; ch < 2; ++ch)
    {
        EXPECT_NEAR (toDb (amplitudeAt (io[ch], loud, 48000.0, start, span) / 0.3), expectedDb, 0.03);
        EXPECT_NEAR (toDb (amplitudeAt (io[ch], quiet, 48000.0, start, span) / 0.003), 0.0, 0.001);
    }

    EXPECT_NEAR (rig.published (0), -6.0, 0.03);
}

// Detection on the sidechain compresses the main signal, and where the sidechain
// is asked for but absent the band detects on the main signal with the input gain.
TEST (SpectralDynamics, DetectionSource)
{
    struct Case { const char* name; bool sidechainOption; bool sidechainGiven; float mainAmp; float sidechainAmp; double inputGainDb; bool expectCut; };
    const Case cases[] = {
        { "loud sidechain turns a quiet main signal down", true, true, 0.003f, 0.3f, 0.0, true },
        { "without the option the sidechain is ignored", false, true, 0.003f, 0.3f, 0.0, false },
        { "quiet sidechain leaves a loud main signal alone", true, true, 0.3f, 0.003f, 0.0, false },
        { "option on, no sidechain: main signal detected", true, false, 0.3f, 0.0f, 0.0, true },
        { "input gain raises the main level over the threshold", false, false, 0.003f, 0.0f, 30.0, true },
        { "input gain does not apply to the sidechain", true, true, 0.3f, 0.003f, 30.0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        auto band = broadBand (-30.0f, -6.0f);
        band.sidechain = c.sidechainOption;
        rig.sd.setBand (0, band);
        rig.sd.setInputGainDb (c.inputGainDb);
        rig.sd.reset();

        const int n = rig.sd.getFftSize();
        const double f = binHz (60, n, 48000.0);
        const int length = 14 * n;
        const auto x = sine (f, c.mainAmp, length, 48000.0);
        Signal io { x, x };
        Signal sc { sine (f, c.sidechainAmp, length, 48000.0, 1.0) };
        rig.run (io, c.sidechainGiven ? &sc : nullptr);

        const double gain = toDb (amplitudeAt (io[0], f, 48000.0, 8 * n, 4 * n) / c.mainAmp);

        if (c.expectCut)
        {
            EXPECT_LT (gain, -3.0);
        }
        else
        {
            EXPECT_NEAR (gain, 0.0, 0.001);
        }
    }
}

// The placement decides which part of the signal is changed. Detection runs on a
// loud sidechain so every placement engages; the main signal holds a mid sine and
// a side sine at different bins.
TEST (SpectralDynamics, PlacementChangesOnlyItsPartOfTheSignal)
{
    struct Case { int placement; int channels; bool midCut; bool sideCut; bool leftCut; bool rightCut; };
    const Case cases[] = {
        { placeStereo, 2, true, true, true, true },
        { placeMid, 2, true, false, true, true },
        { placeSide, 2, false, true, true, true },
        { placeLeft, 2, false, false, true, false },
        { placeRight, 2, false, false, false, true },
        { placeStereo, 1, false, false, true, false },
        { placeLeft, 1, false, false, true, false },
        { placeMid, 1, false, false, true, false },
        { placeRight, 1, false, false, false, false },
        { placeSide, 1, false, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "placement " << c.placement << ", " << c.channels << " channels");
        Rig rig (48000.0, c.channels);
        auto band = broadBand (-30.0f, -6.0f);
        band.placement = c.placement;
        band.sidechain = true;
        rig.sd.setBand (0, band);
        rig.sd.reset();

        const int n = rig.sd.getFftSize();
        const int length = 14 * n;
        const double fm = binHz (50, n, 48000.0), fs = binHz (90, n, 48000.0);
        const auto mid = sine (fm, 0.01, length, 48000.0), side = sine (fs, 0.01, length, 48000.0);
        Signal io { add (mid, side), add (mid, side, -1.0f) };
        io.resize ((size_t) c.channels);
        const auto in = io;
        Signal sc { add (sine (fm, 0.5, length, 48000.0), sine (fs, 0.5, length, 48000.0)) };
        rig.run (io, &sc);

        const int start = 8 * n, span = 4 * n;
        auto isCut = [&] (const std::vector<float>& y, const std::vector<float>& x)
        {
            double worst = 0.0;

            for (double f : { fm, fs })
                worst = std::min (worst, toDb (amplitudeAt (y, f, 48000.0, start, span) / amplitudeAt (x, f, 48000.0, start - n, span)));

            return worst < -3.0;
        };

        EXPECT_EQ (isCut (io[0], in[0]), c.leftCut);

        if (c.channels == 2)
        {
            EXPECT_EQ (isCut (io[1], in[1]), c.rightCut);
            std::vector<float> m ((size_t) length), s ((size_t) length);

            for (size_t i = 0; i < (size_t) length; ++i)
            {
                m[i] = 0.5f * (io[0][i] + io[1][i]);
                s[i] = 0.5f * (io[0][i] - io[1][i]);
            }

            const double midGain = toDb (amplitudeAt (m, fm, 48000.0, start, span) / 0.01);
            const double sideGain = toDb (amplitudeAt (s, fs, 48000.0, start, span) / 0.01);
            if (c.placement == placeMid || c.placement == placeSide || c.placement == placeStereo)
            {
                EXPECT_EQ (midGain < -3.0, c.midCut) << midGain;
                EXPECT_EQ (sideGain < -3.0, c.sideCut) << sideGain;
            }

            if (c.placement == placeMid || c.placement == placeSide)
            {
                EXPECT_LT (delayError (c.midCut ? side : mid, c.midCut ? s : m, n), 1.0e-6f);
            }

            if (! c.rightCut)
            {
                EXPECT_LT (delayError (in[1], io[1], n), 1.0e-6f);
            }
        }

        if (! c.leftCut)
        {
            EXPECT_LT (delayError (in[0], io[0], n), 1.0e-6f);
        }

        if (! c.leftCut && ! c.rightCut)
        {
            // What cannot act shows no gain either.
            EXPECT_EQ (rig.published (0), 0.0f);
            EXPECT_EQ (rig.sd.bandGainDb (0, 100), 0.0f);
        }
    }
}

// Automatic timing replaces the band's own attack and release by 5 ms and 100 ms:
// an automatic band with slow settings behaves hop for hop like a manual band set
// to 5 ms and 100 ms, and unlike a manual band with the slow settings.
TEST (SpectralDynamics, AutomaticTimingUses5msAttackAnd100msRelease)
{
    auto makeBand = [] (bool autoTiming, float attack, float release)
    {
        auto b = broadBand (-30.0f, -12.0f);
        b.autoTiming = autoTiming;
        b.attack = attack;
        b.release = release;
        return b;
    };

    Rig automatic, manualFast, manualSlow;
    automatic.sd.setBand (0, makeBand (true, 500.0f, 5000.0f));
    manualFast.sd.setBand (0, makeBand (false, 5.0f, 100.0f));
    manualSlow.sd.setBand (0, makeBand (false, 500.0f, 5000.0f));

    for (auto* r : { &automatic, &manualFast, &manualSlow })
        r->sd.reset();

    const int n = 2048, hop = 512, hops = 60;
    const double f = binHz (80, n, 48000.0);
    auto x = sine (f, 0.3, hops * hop, 48000.0);
    std::fill (x.begin() + 30 * hop, x.end(), 0.0f);   // a burst, then silence: attack and release
    Signal a { x, x }, b { x, x }, s { x, x };
    double largestSlowDifference = 0.0;

    for (int h = 0; h < hops; ++h)
    {
        automatic.run (a, nullptr, h * hop, (h + 1) * hop);
        manualFast.run (b, nullptr, h * hop, (h + 1) * hop);
        manualSlow.run (s, nullptr, h * hop, (h + 1) * hop);
        EXPECT_EQ (automatic.published (0), manualFast.published (0)) << "hop " << h;
        largestSlowDifference = std::max (largestSlowDifference, (double) std::abs (automatic.published (0) - manualSlow.published (0)));
    }

    EXPECT_EQ (a, b);
    EXPECT_GT (largestSlowDifference, 3.0);
}

// Switching Spectral off fades the band out over 30 ms: its last processed hop is
// the second after the switch, after that its curve and published gain read 0,
// and once the delay has passed the output is the clean delayed input.
TEST (SpectralDynamics, SwitchingSpectralOffFadesTheEffectOutWithinThreeHops)
{
    Rig rig;
    auto band = broadBand (-30.0f, -6.0f);
    rig.sd.setBand (2, band);
    rig.sd.reset();

    const int n = 2048, hop = 512;
    const double f = binHz (70, n, 48000.0);
    const int switchAt = 12 * hop, length = 30 * hop;
    const auto x = sine (f, 0.2, length, 48000.0);
    Signal io { x, x };
    rig.run (io, nullptr, 0, switchAt);

    const float engaged = rig.published (2);
    EXPECT_LT (engaged, -5.0f);

    band.spectral = false;
    rig.sd.setBand (2, band);

    rig.run (io, nullptr, switchAt, switchAt + hop);
    const float fading = rig.published (2);
    EXPECT_LT (fading, -1.0f);
    EXPECT_GT (fading, engaged);

    rig.run (io, nullptr, switchAt + hop, switchAt + 3 * hop);
    EXPECT_EQ (rig.published (2), 0.0f);

    for (int i = 0; i < SpectralDynamics::curvePoints; ++i)
        ASSERT_EQ (rig.sd.bandGainDb (2, i), 0.0f);

    rig.run (io, nullptr, switchAt + 3 * hop, length);
    std::vector<float> tail (io[0].begin() + switchAt + 2 * hop + n, io[0].end());
    std::vector<float> ref (x.begin() + switchAt + 2 * hop, x.end() - n);
    EXPECT_LT (delayError (ref, tail, 0), 2.0e-6f);
}

// Learn counts the loudest weighted bin of every hop into the band processor's
// histogram, even for a band that is switched off and leaves the audio alone.
TEST (SpectralDynamics, LearnCountsEveryHopAtTheDetectedLevel)
{
    Rig rig;
    auto band = broadBand (-30.0f, -6.0f);
    band.on = false;
    rig.sd.setBand (5, band);
    rig.sd.reset();
    rig.processors[5].startLearn();

    const int n = 2048, hop = 512, hops = 24;
    const double level = std::pow (10.0, -19.75 / 20.0);   // centre of bin (60.25 x 2) = 120
    const auto x = sine (binHz (100, n, 48000.0), level, hops * hop, 48000.0);
    Signal io { x, x };
    rig.run (io);

    const auto histogram = rig.processors[5].learnHistogram();

    // The first frames still start in the silence before the signal.
    EXPECT_GE ((*histogram.bins)[120].load(), (uint32_t) (hops - 4));
    EXPECT_LE (histogram.total, (uint64_t) hops);
    EXPECT_DOUBLE_EQ (rig.processors[5].learnedSeconds(), (double) histogram.total * hop / 48000.0);
    EXPECT_LT (delayError (x, io[0], n), 2.0e-6f);
    EXPECT_EQ (rig.published (5), 0.0f);
}

// A band record with NaN or infinite values keeps the previous finite values: the
// stage behaves exactly as if the bad update had not come.
TEST (SpectralDynamics, NonFiniteBandValuesNeverReachTheState)
{
    const auto good = broadBand (-30.0f, -6.0f);
    Rig clean, poisoned;
    clean.sd.setBand (0, good);
    poisoned.sd.setBand (0, good);
    clean.sd.reset();
    poisoned.sd.reset();

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    auto bad = good;
    bad.freq = nan;
    bad.gain = inf;
    bad.q = nan;
    bad.threshold = nan;
    bad.range = -inf;
    bad.attack = nan;
    bad.release = nan;
    bad.triggerLow = nan;

    const int length = 20 * 512;
    const auto x = add (sine (1500.0, 0.2, length, 48000.0), noise (0.05, length, 7));
    Signal a { x, x }, b { x, x };
    clean.run (a, nullptr, 0, 6 * 512);
    poisoned.run (b, nullptr, 0, 6 * 512);
    poisoned.sd.setBand (0, bad);
    poisoned.sd.setInputGainDb (std::numeric_limits<double>::quiet_NaN());
    clean.run (a, nullptr, 6 * 512, length);
    poisoned.run (b, nullptr, 6 * 512, length);

    EXPECT_TRUE (poisoned.sd.getBand (0) == good);
    EXPECT_EQ (a, b);
    EXPECT_EQ (clean.published (0), poisoned.published (0));
}

// Nothing on the audio thread allocates or frees: process with every band busy, learning,
// sidechain detection and weight recomputation, and setBand and reset, with the stereo
// paths (two frames per FFT) and the mono ones (one real frame).
TEST (SpectralDynamics, AudioThreadCallsDoNotAllocate)
{
    struct Case { int mainChannels, sidechainChannels; };
    const Case cases[] = { { 2, 2 }, { 1, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.mainChannels << " main, " << c.sidechainChannels << " sidechain channels");
        Rig rig (48000.0, c.mainChannels);
        const int types[] = { bell, lowShelf, highShelf, tiltShelf, flatTilt };

        for (int b = 0; b < numBands; ++b)
        {
            auto band = spectralBand (types[b % 5], 40.0f * (float) (b + 1) * (float) (b + 1), -50.0f, b % 2 == 0 ? -9.0f : 6.0f);
            band.placement = b % numPlacements;
            band.sidechain = b % 3 == 0;
            band.autoTiming = b % 4 == 0;
            rig.sd.setBand (b, band);
            if (b % 2 == 1)
                rig.processors[(size_t) b].startLearn();
        }

        const int length = 16 * 512;
        Signal io, sc;
        for (int ch = 0; ch < c.mainChannels; ++ch)
            io.push_back (noise (0.5, length, 3 + (unsigned) ch));
        for (int ch = 0; ch < c.sidechainChannels; ++ch)
            sc.push_back (noise (0.5, length, 5 + (unsigned) ch));

        const vorant::test::AllocationCounter counter;
        rig.sd.reset();
        rig.run (io, &sc, 0, length / 2);

        for (int b = 0; b < numBands; ++b)
        {
            auto band = rig.sd.getBand (b);
            band.freq *= 1.5f;
            band.range = -band.range;
            rig.sd.setBand (b, band);
        }

        rig.run (io, &sc, length / 2, length);
        EXPECT_EQ (counter.count(), 0);

        for (const auto& ch : io)
            for (float v : ch)
                ASSERT_TRUE (std::isfinite (v));
    }
}

} // namespace vorant
