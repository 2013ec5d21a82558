#include "meters/LoudnessMeter.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace vorant
{
namespace
{

using Signal = std::vector<std::vector<float>>;   // [channel][sample]

Signal sine (int numChannels, double sampleRate, double seconds, double freq, double amplitude)
{
    const auto n = (size_t) std::llround (seconds * sampleRate);
    Signal s ((size_t) numChannels, std::vector<float> (n));
    for (size_t i = 0; i < n; ++i)
    {
        const auto v = (float) (amplitude * std::sin (2.0 * M_PI * freq * (double) i / sampleRate));
        for (auto& ch : s)
            ch[i] = v;
    }
    return s;
}

// Noise whose level glides through loud, quiet, below-gate and near-silent
// stretches, with an independent sequence per channel and a low tone
// underneath, so both gates and the low end of the K-weighting are exercised.
// The level glides rather than steps: the meter gates on 0.1 LU bins, and a
// programme whose blocks all share one loudness would put them all in the bin
// that holds the relative gate.
Signal programme (int numChannels, double sampleRate, double seconds)
{
    const auto n = (size_t) std::llround (seconds * sampleRate);
    const double levelsDb[] = { -18.0, -30.0, -12.0, -48.0, -90.0, -24.0, -60.0, -15.0 };
    const size_t sections = std::size (levelsDb);
    const double sectionLength = (double) n / (double) (sections - 1);

    Signal s ((size_t) numChannels, std::vector<float> (n));
    for (int c = 0; c < numChannels; ++c)
    {
        std::mt19937 rng ((unsigned) (1234 + c));
        std::normal_distribution<double> noise (0.0, 1.0);
        for (size_t i = 0; i < n; ++i)
        {
            const double at = (double) i / sectionLength;
            const auto k = std::min ((size_t) at, sections - 2);
            const double db = levelsDb[k] + (at - (double) k) * (levelsDb[k + 1] - levelsDb[k]);
            const double gain = std::pow (10.0, db / 20.0);
            const double tone = 0.3 * std::sin (2.0 * M_PI * (60.0 + 15.0 * c) * (double) i / sampleRate);
            s[(size_t) c][i] = (float) (gain * (noise (rng) + tone));
        }
    }
    return s;
}

std::vector<const float*> pointers (const Signal& s, size_t offset)
{
    std::vector<const float*> p;
    for (auto& ch : s)
        p.push_back (ch.data() + offset);
    return p;
}

void feed (LoudnessMeter& meter, const Signal& s, size_t start, size_t length, int callSize)
{
    for (size_t pos = start; pos < start + length; pos += (size_t) callSize)
    {
        const auto p = pointers (s, pos);
        meter.process (p.data(), (int) p.size(), (int) std::min ((size_t) callSize, start + length - pos));
    }
}

TEST (LoudnessMeter, KWeightingAt48kHzIsTheRecommendationsTable)
{
    LoudnessMeter meter;
    meter.prepare (48000.0);

    const auto& shelf = meter.getShelfStage();
    EXPECT_NEAR (shelf.b0, 1.53512485958697, 1e-12);
    EXPECT_NEAR (shelf.b1, -2.69169618940638, 1e-12);
    EXPECT_NEAR (shelf.b2, 1.19839281085285, 1e-12);
    EXPECT_NEAR (shelf.a1, -1.69065929318241, 1e-12);
    EXPECT_NEAR (shelf.a2, 0.73248077421585, 1e-12);

    const auto& hp = meter.getHighPassStage();
    EXPECT_EQ (hp.b0, 1.0);
    EXPECT_EQ (hp.b1, -2.0);
    EXPECT_EQ (hp.b2, 1.0);
    EXPECT_NEAR (hp.a1, -1.99004745483398, 1e-12);
    EXPECT_NEAR (hp.a2, 0.99007225036621, 1e-12);
}

TEST (LoudnessMeter, BlockIsOneTenthOfASecondAndBadRatesMean48kHz)
{
    LoudnessMeter reference;
    reference.prepare (48000.0);

    struct Case { double rate; int block; double effectiveRate; };
    const Case cases[] = {
        { 44100.0, 4410, 44100.0 },
        { 48000.0, 4800, 48000.0 },
        { 96000.0, 9600, 96000.0 },
        { 11025.0, 1102, 11025.0 },   // 1102.5 rounds to even
        { 0.0, 4800, 48000.0 },
        { -44100.0, 4800, 48000.0 },
        { std::numeric_limits<double>::quiet_NaN(), 4800, 48000.0 },
        { std::numeric_limits<double>::infinity(), 4800, 48000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        LoudnessMeter meter;
        meter.prepare (c.rate);
        EXPECT_EQ (meter.getBlockSize(), c.block);
        EXPECT_EQ (meter.getSampleRate(), c.effectiveRate);
        if (c.effectiveRate == 48000.0)
        {
            EXPECT_EQ (meter.getShelfStage().b0, reference.getShelfStage().b0);
        }
    }

    LoudnessMeter fresh;
    EXPECT_EQ (fresh.getBlockSize(), 4800);
    EXPECT_EQ (fresh.momentary.load(), LoudnessMeter::noValue);
}

// A 1 kHz sine of peak 0.1 (-20 dBFS) has a mean square of 0.005; the
// K-weighting adds 0.6977 dB at 1 kHz. Both channels summed:
// 10 log10 (2 * 0.005) + 0.6977 - 0.691 = -19.9933 LUFS; one channel -23.0036.
TEST (LoudnessMeter, SineAtMinus20dBFSReadsItsBs1770Loudness)
{
    struct Case { int channels; double lufs; };
    for (const auto& c : { Case { 2, -19.9933 }, Case { 1, -23.0036 } })
    {
        const auto s = sine (c.channels, 48000.0, 5.0, 1000.0, 0.1);
        LoudnessMeter meter;
        meter.prepare (48000.0);
        feed (meter, s, 0, s[0].size(), 512);

        EXPECT_NEAR (meter.momentary.load(), c.lufs, 0.001);
        EXPECT_NEAR (meter.shortTerm.load(), c.lufs, 0.001);
        EXPECT_NEAR (meter.integrated.load(), c.lufs, 0.001);
    }
}

struct RateCase { double rate; int channels; };

class LoudnessAgainstLibebur128 : public ::testing::TestWithParam<RateCase> {};

// Block by block the meter must agree with libebur128 on the same samples:
// momentary and short-term (or the shorter window before 3 s) within 0.01 LU,
// integrated within 0.1 LU (the meter gates on a 0.1 LU histogram).
TEST_P (LoudnessAgainstLibebur128, AgreesBlockByBlock)
{
    const auto [rate, channels] = GetParam();
    const auto s = programme (channels, rate, 24.0);
    const size_t n = s[0].size();

    std::unique_ptr<ebur128_state, void (*) (ebur128_state*)> ref (
        ebur128_init ((unsigned) channels, (unsigned long) rate, EBUR128_MODE_S | EBUR128_MODE_I),
        [] (ebur128_state* st) { ebur128_destroy (&st); });
    ASSERT_NE (ref, nullptr);
    for (int c = 0; c < channels; ++c)
        ebur128_set_channel (ref.get(), (unsigned) c, EBUR128_LEFT);   // weight 1 for every channel

    LoudnessMeter meter;
    meter.prepare (rate);
    const auto block = (size_t) meter.getBlockSize();

    std::vector<float> interleaved (block * (size_t) channels);
    int completed = 0, compared = 0;
    for (size_t pos = 0; pos + block <= n; pos += block)
    {
        feed (meter, s, pos, block, (int) block);
        for (size_t i = 0; i < block; ++i)
            for (int c = 0; c < channels; ++c)
                interleaved[i * (size_t) channels + (size_t) c] = s[(size_t) c][pos + i];
        ASSERT_EQ (ebur128_add_frames_float (ref.get(), interleaved.data(), block), EBUR128_SUCCESS);
        ++completed;

        if (completed < 4)
        {
            EXPECT_EQ (meter.momentary.load(), LoudnessMeter::noValue);
            continue;
        }

        double m = 0.0, st = 0.0, window = 0.0, integrated = 0.0;
        ebur128_loudness_momentary (ref.get(), &m);
        ebur128_loudness_shortterm (ref.get(), &st);
        ebur128_loudness_window (ref.get(), (unsigned long) (std::min (completed, 30) * 100), &window);
        ebur128_loudness_global (ref.get(), &integrated);

        if (m > -150.0)
        {
            EXPECT_NEAR (meter.momentary.load(), m, 0.01) << "block " << completed;
            ++compared;
        }
        else
        {
            EXPECT_EQ (meter.momentary.load(), LoudnessMeter::noValue) << "block " << completed;
        }

        EXPECT_NEAR (meter.shortTerm.load(), completed >= 30 ? st : window, 0.01) << "block " << completed;

        if (std::isfinite (integrated))
        {
            EXPECT_NEAR (meter.integrated.load(), integrated, 0.1) << "block " << completed;
        }
    }

    double integrated = 0.0;
    ebur128_loudness_global (ref.get(), &integrated);
    EXPECT_NEAR (meter.integrated.load(), integrated, 0.1);
    EXPECT_GT (compared, 150);
}

INSTANTIATE_TEST_SUITE_P (Rates, LoudnessAgainstLibebur128,
                          ::testing::Values (RateCase { 44100.0, 2 }, RateCase { 48000.0, 2 },
                                             RateCase { 96000.0, 2 }, RateCase { 48000.0, 1 },
                                             RateCase { 48000.0, 5 }),
                          [] (const ::testing::TestParamInfo<RateCase>& p) {
                              return std::to_string ((int) p.param.rate) + "Hz_"
                                   + std::to_string (p.param.channels) + "ch";
                          });

// The host may hand any block size; the meter's readings must not depend on it.
TEST (LoudnessMeter, ReadingsDoNotDependOnCallSize)
{
    const auto s = programme (2, 48000.0, 16.0);
    const size_t checkpoint = 61235;   // not a multiple of the 4800-sample block

    auto trace = [&] (int callSize) {
        LoudnessMeter meter;
        meter.prepare (48000.0);
        std::vector<float> readings;
        for (size_t pos = 0; pos + checkpoint <= s[0].size(); pos += checkpoint)
        {
            feed (meter, s, pos, checkpoint, callSize);
            readings.push_back (meter.momentary.load());
            readings.push_back (meter.shortTerm.load());
            readings.push_back (meter.integrated.load());
        }
        return readings;
    };

    const auto reference = trace (4800);
    for (int callSize : { 1, 17, 10007, 512 })
    {
        SCOPED_TRACE (callSize);
        const auto t = trace (callSize);
        ASSERT_EQ (t.size(), reference.size());
        for (size_t i = 0; i < t.size(); ++i)
            EXPECT_NEAR (t[i], reference[i], 1e-4) << "reading " << i;
    }
}

TEST (LoudnessMeter, ResultsAppearAfterFourBlocksAndResetClearsThem)
{
    const auto s = sine (2, 48000.0, 2.0, 1000.0, 0.1);
    LoudnessMeter meter;
    meter.prepare (48000.0);

    feed (meter, s, 0, 3 * 4800 + 4799, 1000);
    EXPECT_EQ (meter.momentary.load(), LoudnessMeter::noValue);
    EXPECT_EQ (meter.shortTerm.load(), LoudnessMeter::noValue);
    EXPECT_EQ (meter.integrated.load(), LoudnessMeter::noValue);

    feed (meter, s, 3 * 4800 + 4799, 1, 1);
    EXPECT_GT (meter.momentary.load(), -21.0f);
    EXPECT_GT (meter.shortTerm.load(), -21.0f);
    EXPECT_GT (meter.integrated.load(), -21.0f);

    // The request is honoured by the next process call, before its samples.
    meter.requestReset();
    EXPECT_GT (meter.momentary.load(), -21.0f);
    feed (meter, s, 0, 3 * 4800, 4800);
    EXPECT_EQ (meter.resetRequested.load(), 0);
    EXPECT_EQ (meter.momentary.load(), LoudnessMeter::noValue);
    EXPECT_EQ (meter.integrated.load(), LoudnessMeter::noValue);
    feed (meter, s, 3 * 4800, 4800, 4800);
    EXPECT_GT (meter.momentary.load(), -21.0f);
}

TEST (LoudnessMeter, SilenceReadsNoValueAndKeepsTheIntegratedValue)
{
    const double rate = 48000.0;
    LoudnessMeter meter;
    meter.prepare (rate);

    const Signal silence (2, std::vector<float> (48000, 0.0f));
    feed (meter, silence, 0, 48000, 480);
    EXPECT_EQ (meter.momentary.load(), LoudnessMeter::noValue);
    EXPECT_EQ (meter.shortTerm.load(), LoudnessMeter::noValue);
    EXPECT_EQ (meter.integrated.load(), LoudnessMeter::noValue);

    const auto tone = sine (2, rate, 3.0, 1000.0, 0.1);
    feed (meter, tone, 0, tone[0].size(), 480);
    EXPECT_NEAR (meter.integrated.load(), -19.99f, 0.5f);

    // Once the gating blocks that reach back into the tone have passed,
    // silence leaves the integrated value alone while momentary and
    // short-term fall to no value (the filter tail dies out).
    feed (meter, silence, 0, 48000, 480);
    const float integrated = meter.integrated.load();
    for (int i = 0; i < 4; ++i)
        feed (meter, silence, 0, 48000, 480);
    EXPECT_EQ (meter.momentary.load(), LoudnessMeter::noValue);
    EXPECT_EQ (meter.shortTerm.load(), LoudnessMeter::noValue);
    EXPECT_EQ (meter.integrated.load(), integrated);
}

// Relative gate in the histogram's top bins: every gating block above +30 LUFS
// lands in the last bin. At +39.85 LUFS the gate (-10 LU) falls into that bin
// (999), which alone gives the integrated value; at +40.5 LUFS the gate lies
// past the last bin (1000) and the integrated value stays as it was.
TEST (LoudnessMeter, RelativeGateAtTheTopOfTheHistogram)
{
    struct Case { double lufs; bool published; };
    for (const auto& c : { Case { 39.85, true }, Case { 40.5, false } })
    {
        SCOPED_TRACE (c.lufs);
        const double amplitude = 0.1 * std::pow (10.0, (c.lufs + 19.9933) / 20.0);
        const auto s = sine (2, 48000.0, 2.0, 1000.0, amplitude);
        LoudnessMeter meter;
        meter.prepare (48000.0);
        feed (meter, s, 0, s[0].size(), 4800);

        EXPECT_NEAR (meter.momentary.load(), c.lufs, 0.01);
        if (c.published)
        {
            EXPECT_NEAR (meter.integrated.load(), c.lufs, 0.05);
        }
        else
        {
            EXPECT_EQ (meter.integrated.load(), LoudnessMeter::noValue);
        }
    }
}

TEST (LoudnessMeter, MeasuresAtMostEightChannels)
{
    auto s = programme (10, 48000.0, 4.0);
    LoudnessMeter eight, ten;
    eight.prepare (48000.0);
    ten.prepare (48000.0);

    auto first8 = s;
    first8.resize (8);
    for (auto& v : s[8])
        v *= 100.0f;
    feed (eight, first8, 0, s[0].size(), 4800);
    feed (ten, s, 0, s[0].size(), 4800);
    EXPECT_EQ (ten.momentary.load(), eight.momentary.load());
    EXPECT_EQ (ten.integrated.load(), eight.integrated.load());
}

// One NaN or infinite sample must not leave the meter dead until the next
// reset: it recovers within a momentary window and the integrated value stays finite.
TEST (LoudnessMeter, RecoversFromANonFiniteSample)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        auto s = sine (2, 48000.0, 4.0, 1000.0, 0.1);
        s[0][48000 + 123] = bad;
        LoudnessMeter meter;
        meter.prepare (48000.0);
        feed (meter, s, 0, s[0].size(), 512);

        EXPECT_NEAR (meter.momentary.load(), -19.9933f, 0.01f);
        EXPECT_TRUE (std::isfinite (meter.shortTerm.load()));
        EXPECT_NEAR (meter.integrated.load(), -20.0f, 0.5f);
    }
}

} // namespace
} // namespace vorant
