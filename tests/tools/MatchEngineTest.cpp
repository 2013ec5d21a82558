#include "tools/MatchEngine.h"

#include "meters/SpectrumAccumulator.h"
#include "standalone/AudioFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

using namespace vorant;

namespace
{
constexpr int genrePop = 0, genreLofi = 8;

/** The target without its tilt: the genre's own interpolated level. */
double untilted (const std::vector<float>& target, int i)
{
    return target[(size_t) i] + 4.5 * std::log2 (matchGridFrequency (i) / 1000.0);
}

std::vector<float> noise (int count, int seed)
{
    juce::Random random (seed);
    std::vector<float> samples ((size_t) count);
    for (auto& s : samples)
        s = random.nextFloat() * 2.0f - 1.0f;
    return samples;
}

juce::AudioFormatManager& basicFormats()
{
    static juce::AudioFormatManager formats;
    if (formats.getNumKnownFormats() == 0)
        formats.registerBasicFormats();
    return formats;
}
} // namespace

//==============================================================================
TEST (MatchEngine, GenreNamesAreTheTenTargetsInTableOrder)
{
    EXPECT_EQ (genreNames(), juce::StringArray ({ "Pop", "Hip Hop", "Rap", "Trap", "R&B", "EDM", "Rock", "Jazz", "Lo-fi", "Ambient" }));
    EXPECT_EQ (genreTarget (-3), genreTarget (0));
    EXPECT_EQ (genreTarget (42), genreTarget (9));
    EXPECT_NE (genreTarget (0), genreTarget (9));
}

TEST (MatchEngine, GenreTargetsHoldTheirEndsAndCarryTheMusicTilt)
{
    const auto pop = genreTarget (genrePop);
    ASSERT_EQ (pop.size(), (size_t) matchGridSize);

    // 20 Hz: the 30 Hz level, -3 dB, plus 4.5 dB for each of the log2 (50) octaves below 1 kHz.
    EXPECT_NEAR (pop[0], 22.40, 0.005);
    EXPECT_NEAR (pop[0], -3.0 + 4.5 * std::log2 (50.0), 1e-4);

    // Held below 30 Hz and above 16 kHz, where only the tilt moves: -4.5 dB per octave.
    for (int i = 0; matchGridFrequency (i) <= 30.0; ++i)
        EXPECT_NEAR (untilted (pop, i), -3.0, 1e-4) << i;
    for (int i = matchGridSize - 1; matchGridFrequency (i) >= 16000.0; --i)
        EXPECT_NEAR (untilted (pop, i), 0.0, 1e-4) << i;
    EXPECT_NEAR (pop[239] - pop[232], -4.5 * 7.0 / 24.0, 1e-4);
}

TEST (MatchEngine, GenreLevelsAreInterpolatedInLogFrequency)
{
    // Grid points are equally spaced in log frequency, so between two anchors the untilted
    // levels step by the same amount from point to point; linear interpolation in hertz
    // would make the steps grow.
    struct Case { int genre; double lowHz, highHz, lowDb, highDb; };
    const Case cases[] = {
        { genrePop, 2000, 4000, 0.5, 1.0 },
        { genreLofi, 8000, 12000, -6.0, -9.0 },
        { genreLofi, 60, 120, -1.0, 2.0 },
    };

    for (const auto& c : cases)
    {
        const auto target = genreTarget (c.genre);
        const double perPoint = (c.highDb - c.lowDb) / (24.0 * std::log2 (c.highHz / c.lowHz));
        int checked = 0;
        for (int i = 1; i < matchGridSize; ++i)
        {
            const double f = matchGridFrequency (i);
            if (matchGridFrequency (i - 1) <= c.lowHz || f > c.highHz)
                continue;
            EXPECT_NEAR (untilted (target, i) - untilted (target, i - 1), perPoint, 1e-4) << c.genre << " at " << f;
            ++checked;
        }
        EXPECT_GT (checked, 5);

        // And the line runs through the anchors: at the first point above the low anchor
        // the level is the low anchor's plus its share of the step.
        const int first = (int) std::ceil (24.0 * std::log2 (c.lowHz / 20.0) + 1e-9);
        const double share = std::log2 (matchGridFrequency (first) / c.lowHz) / std::log2 (c.highHz / c.lowHz);
        EXPECT_NEAR (untilted (target, first), c.lowDb + share * (c.highDb - c.lowDb), 1e-4);
    }
}

TEST (MatchEngine, EveryGenreRunsThroughItsLevelsAtTheElevenAnchors)
{
    const double anchors[11] { 30, 60, 120, 250, 500, 1000, 2000, 4000, 8000, 12000, 16000 };
    const struct Row { const char* genre; double levels[11]; } rows[] {
        { "Pop", { -3, 1, 1, 0, -0.5, 0, 0.5, 1, 1.5, 1.5, 0 } },
        { "Hip Hop", { 1, 3, 2, 0, -1, -0.5, 0, 0, 0, -0.5, -2 } },
        { "Rap", { 0, 2.5, 2, 0, -1, 0, 0.5, 0.5, 0.5, 0, -1.5 } },
        { "Trap", { 3, 4, 1.5, -1, -1.5, -1, 0, 0.5, 1.5, 1.5, 0 } },
        { "R&B", { -1, 2, 2, 0.5, -0.5, -0.5, -0.5, 0, 1, 1.5, 0 } },
        { "EDM", { 1, 3, 1, -1, -1, -0.5, 0, 1, 2, 2, 0.5 } },
        { "Rock", { -5, -1, 1, 1, 1, 1, 1, 0.5, 0, -1, -3 } },
        { "Jazz", { -5, -1.5, 1, 1, 0.5, 0, -0.5, -1, -1.5, -2, -4 } },
        { "Lo-fi", { -6, -1, 2, 2, 1, 0, -1, -3, -6, -9, -12 } },
        { "Ambient", { -3, 0, 0.5, 0, -0.5, -0.5, 0, 0.5, 1, 1, 0 } },
    };

    // No anchor lies on the grid. The untilted level is a straight line in log frequency
    // from one anchor to the next, so the two grid points just below an anchor (inside the
    // segment that ends there) extended up to the anchor give its level; the end levels are
    // held, so a grid point below 30 Hz or above 16 kHz reads them directly.
    const auto levelAt = [] (const std::vector<float>& target, double anchorHz)
    {
        const double position = 24.0 * std::log2 (anchorHz / 20.0);
        const int below = (int) std::floor (position);
        const double slope = untilted (target, below) - untilted (target, below - 1);
        return untilted (target, below) + slope * (position - below);
    };

    for (int g = 0; g < numGenres; ++g)
    {
        const auto& row = rows[g];
        ASSERT_EQ (genreNames()[g], row.genre);
        const auto target = genreTarget (g);

        EXPECT_NEAR (untilted (target, 0), row.levels[0], 1e-4) << row.genre << " below 30 Hz";
        for (int a = 1; a < 10; ++a)
            EXPECT_NEAR (levelAt (target, anchors[a]), row.levels[a], 1e-3) << row.genre << " at " << anchors[a] << " Hz";
        EXPECT_NEAR (untilted (target, matchGridSize - 1), row.levels[10], 1e-4) << row.genre << " above 16 kHz";
    }
}

//==============================================================================
TEST (SpectrumAccumulator, WhiteNoiseIsFlatFrom100HzTo10kHz)
{
    SpectrumAccumulator accumulator;
    accumulator.reset (48000.0);
    const auto samples = noise (48000 * 30, 7);
    accumulator.add (samples.data(), (int) samples.size());

    const auto spectrum = accumulator.gridSpectrum();
    const auto first = spectrum.begin() + 56, last = spectrum.begin() + 216; // 100 Hz .. 10 kHz
    const auto [low, high] = std::minmax_element (first, last);
    EXPECT_LT (*high - *low, 1.0f);
}

TEST (SpectrumAccumulator, ASineStandsOutAtItsOwnGridPoint)
{
    SpectrumAccumulator accumulator;
    accumulator.reset (44100.0);
    std::vector<float> sine (44100 * 2);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.5f * (float) std::sin (twoPi * 1000.0 * (double) i / 44100.0);
    accumulator.add (sine.data(), (int) sine.size());

    const auto spectrum = accumulator.gridSpectrum();
    const auto peak = std::max_element (spectrum.begin(), spectrum.end()) - spectrum.begin();
    EXPECT_NEAR ((double) peak, 135.0, 1.0); // 1 kHz
    EXPECT_GT (spectrum[135] - spectrum[135 - 48], 40.0f);
    EXPECT_GT (spectrum[135] - spectrum[135 + 48], 40.0f);
}

TEST (SpectrumAccumulator, AGridPointReadsTheMeanPowerPerBinWithinASemitoneEitherSide)
{
    // A sine of amplitude A through a Hann window keeps 3/8 of its energy, A^2 / 2 x 3N / 8 per
    // frame; by Parseval the bins 0 .. N/2 of an unscaled transform hold N / 2 times that. At
    // the grid point on the sine all of it lies within a semitone either side, spread over
    // those bins; 1.5 semitones off (three grid points) the sine lies outside that span.
    constexpr double n = SpectrumAccumulator::size, amplitude = 0.5;
    const double sinePower = n / 2.0 * amplitude * amplitude / 2.0 * 3.0 * n / 8.0;

    struct Case { double rate; int point; };
    for (const auto c : { Case { 48000.0, 150 }, Case { 48000.0, 190 }, Case { 44100.0, 170 }, Case { 96000.0, 210 } })
    {
        const double f = matchGridFrequency (c.point), binHz = c.rate / n;
        std::vector<float> sine ((size_t) (4.0 * c.rate));
        for (size_t i = 0; i < sine.size(); ++i)
            sine[i] = (float) (amplitude * std::sin (twoPi * f * (double) i / c.rate + 0.7));

        SpectrumAccumulator accumulator;
        accumulator.reset (c.rate);
        accumulator.add (sine.data(), (int) sine.size());
        const auto spectrum = accumulator.gridSpectrum();

        const int lo = (int) std::floor (f * std::pow (2.0, -1.0 / 12.0) / binHz);
        const int hi = (int) std::ceil (f * std::pow (2.0, 1.0 / 12.0) / binHz);
        const double expected = 10.0 * std::log10 (sinePower / (hi - lo + 1));
        EXPECT_NEAR (spectrum[(size_t) c.point], expected, 0.1) << f << " Hz at " << c.rate;

        for (const int off : { -3, 3 })
            EXPECT_LT (spectrum[(size_t) (c.point + off)], expected - 50.0) << f << " Hz, " << off << " points off";
    }
}

TEST (SpectrumAccumulator, FramesComeEvery4096SamplesAfterTheFirst8192)
{
    struct Case { int samples, frames; };
    const Case cases[] = { { 0, 0 }, { 8191, 0 }, { 8192, 1 }, { 8192 + 4095, 1 }, { 8192 + 4096, 2 }, { 8192 + 10 * 4096, 11 } };

    const auto samples = noise (8192 + 10 * 4096, 3);
    for (const auto& c : cases)
    {
        SpectrumAccumulator accumulator;
        accumulator.reset (48000.0);
        // In uneven pieces: a frame must not depend on how the samples arrive.
        for (int fed = 0; fed < c.samples;)
        {
            const int n = std::min (c.samples - fed, 1000 + fed % 777);
            accumulator.add (samples.data() + fed, n);
            fed += n;
        }
        EXPECT_EQ (accumulator.framesAccumulated(), c.frames) << c.samples;
        EXPECT_EQ (accumulator.samplesFed(), c.samples);
    }

    SpectrumAccumulator whole, pieces;
    whole.reset (48000.0);
    pieces.reset (48000.0);
    whole.add (samples.data(), (int) samples.size());
    for (size_t i = 0; i < samples.size(); i += 333)
        pieces.add (samples.data() + i, (int) std::min<size_t> (333, samples.size() - i));
    EXPECT_EQ (whole.gridSpectrum(), pieces.gridSpectrum());
}

TEST (SpectrumAccumulator, EmptyIsMinus150AndPointsAboveNyquistRepeatTheLastOneBelow)
{
    SpectrumAccumulator accumulator;
    accumulator.reset (32000.0);
    for (float v : accumulator.gridSpectrum())
        EXPECT_EQ (v, -150.0f);

    const auto samples = noise (32000, 11);
    accumulator.add (samples.data(), (int) samples.size());
    const auto spectrum = accumulator.gridSpectrum();
    const int lastBelow = 231; // 20 x 2^(231/24) is just under 16 kHz
    ASSERT_LT (matchGridFrequency (lastBelow), 16000.0);
    ASSERT_GE (matchGridFrequency (lastBelow + 1), 16000.0);
    for (int i = lastBelow + 1; i < matchGridSize; ++i)
        EXPECT_EQ (spectrum[(size_t) i], spectrum[(size_t) lastBelow]) << i;
    EXPECT_GT (spectrum[(size_t) lastBelow], -100.0f);
}

TEST (SpectrumAccumulator, SamplesThatAreNotNumbersCountAsSilence)
{
    SpectrumAccumulator accumulator;
    accumulator.reset (48000.0);
    auto samples = noise (48000, 5);
    samples[100] = std::numeric_limits<float>::quiet_NaN();
    samples[20000] = std::numeric_limits<float>::infinity();
    accumulator.add (samples.data(), (int) samples.size());
    for (float v : accumulator.gridSpectrum())
        ASSERT_TRUE (std::isfinite (v));
}

//==============================================================================
TEST (MatchEngine, ReferenceFilesReportTooShortOneFrameSilenceAndUnreadable)
{
    test::ScratchFolder scratch;
    const auto tone = [] (int, juce::int64 i) { return 0.3f * (float) std::sin (0.05 * (double) i); };
    const auto antiPhase = [] (int channel, juce::int64 i) { const float s = 0.3f * (float) std::sin (0.05 * (double) i); return channel == 0 ? s : -s; };

    const auto shortFile = scratch.file ("short.wav");
    const auto oneFrame = scratch.file ("one frame.wav");
    const auto opposite = scratch.file ("opposite.wav");
    const auto notAudio = scratch.file ("notes.wav");
    ASSERT_TRUE (test::writeWav (shortFile, 44100.0, 1, 5000, tone));
    ASSERT_TRUE (test::writeWav (oneFrame, 44100.0, 1, 8192, tone));
    ASSERT_TRUE (test::writeWav (opposite, 48000.0, 2, 48000, antiPhase));
    ASSERT_TRUE (notAudio.replaceWithText ("not a wave file"));

    const auto tooShort = analyseReferenceFile (shortFile, basicFormats(), 600.0);
    EXPECT_EQ (tooShort.outcome, ReferenceAnalysis::Outcome::tooShort);
    EXPECT_EQ (tooShort.error, "short.wav is too short (less than 0.2 s)");
    EXPECT_TRUE (tooShort.spectrum.empty());

    const auto one = analyseReferenceFile (oneFrame, basicFormats(), 600.0);
    ASSERT_TRUE (one.ok()) << one.error;
    EXPECT_NEAR (one.seconds, 8192.0 / 44100.0, 1e-9);
    ASSERT_EQ (one.spectrum.size(), (size_t) matchGridSize);
    EXPECT_GT (*std::max_element (one.spectrum.begin(), one.spectrum.end()), -100.0f);

    const auto silent = analyseReferenceFile (opposite, basicFormats(), 600.0);
    ASSERT_TRUE (silent.ok()) << silent.error;
    for (float v : silent.spectrum)
        EXPECT_NEAR (v, -200.0f, 0.01f);

    const auto unreadable = analyseReferenceFile (notAudio, basicFormats(), 600.0);
    EXPECT_EQ (unreadable.outcome, ReferenceAnalysis::Outcome::unreadable);
    EXPECT_EQ (unreadable.error, "Could not read notes.wav");

    const auto missing = analyseReferenceFile (scratch.file ("gone.flac"), basicFormats(), 600.0);
    EXPECT_EQ (missing.error, "Could not read gone.flac");
}

// An EQ match reference whose header promises 16 s and that holds 2 s counts as 2 s of sound.
TEST (MatchEngine, AReferenceThatHoldsLessThanItsHeaderIsAnalysedForWhatItHolds)
{
    test::ScratchFolder scratch;
    const auto cut = scratch.file ("cut.wav");
    ASSERT_TRUE (test::writeCutFile (juce::WavAudioFormat(), cut, 48000.0, 1, 16.0, 2.0 / 16.0));
    const std::unique_ptr<juce::AudioFormatReader> reader (basicFormats().createReaderFor (cut));
    ASSERT_NE (reader, nullptr);
    const auto held = test::framesBeforeSilence (*reader);

    const auto result = analyseReferenceFile (cut, basicFormats(), 600.0);
    ASSERT_TRUE (result.ok()) << result.error;
    EXPECT_NEAR (result.seconds, (double) held / 48000.0, 1e-9);

    // So does one whose WAV header states any size past its end, however large or wrong.
    for (const auto& c : test::statedSizeCases())
    {
        SCOPED_TRACE (c.what);
        const auto data = c.data();
        ASSERT_TRUE (cut.replaceWithData (data.getData(), data.getSize()));
        const auto stated = analyseReferenceFile (cut, basicFormats(), 600.0);
        if (c.frames == 0)
        {
            EXPECT_EQ (stated.outcome, ReferenceAnalysis::Outcome::tooShort);
            continue;
        }
        ASSERT_TRUE (stated.ok()) << stated.error;
        EXPECT_NEAR (stated.seconds, (double) c.frames / c.rate, 1e-9);
    }
}

TEST (MatchEngine, ReferenceAnalysisStopsAtItsLimitOrWhenAsked)
{
    test::ScratchFolder scratch;
    const auto file = scratch.file ("three seconds.wav");
    ASSERT_TRUE (test::writeWav (file, 48000.0, 2, 3 * 48000, [] (int c, juce::int64 i) { return 0.1f * (float) std::sin (0.01 * (double) (i + c)); }));

    EXPECT_NEAR (analyseReferenceFile (file, basicFormats(), 600.0).seconds, 3.0, 1e-9);
    EXPECT_NEAR (analyseReferenceFile (file, basicFormats(), 1.0).seconds, 1.0, 1e-9);

    const std::atomic<bool> stop { true };
    const auto cancelled = analyseReferenceFile (file, basicFormats(), 600.0, &stop);
    EXPECT_EQ (cancelled.outcome, ReferenceAnalysis::Outcome::cancelled);
    EXPECT_TRUE (cancelled.spectrum.empty());
}

//==============================================================================
TEST (MatchEngine, MatchCurveIgnoresLevelAndSmoothsOverNinePoints)
{
    const std::vector<float> flat ((size_t) matchGridSize, -40.0f);
    auto louder = flat;
    for (auto& v : louder)
        v += 7.5f;

    for (const auto& [reference, current] : { std::pair { flat, flat }, std::pair { louder, flat }, std::pair { flat, louder } })
        for (float v : matchCurve (reference, current, 12.0))
            EXPECT_NEAR (v, 0.0f, 1e-5f);

    // +20 dB at one point: spread over the nine points around it, less the mean of the
    // difference between 100 Hz and 10 kHz (20 dB over 160 points).
    auto bump = flat;
    bump[135] += 20.0f;
    const auto curve = matchCurve (bump, flat, 12.0);
    const float offset = 20.0f / 160.0f;
    for (int k = 0; k < matchGridSize; ++k)
    {
        const bool near = std::abs (k - 135) <= 4;
        EXPECT_NEAR (curve[(size_t) k], (near ? 20.0f / 9.0f : 0.0f) - offset, 1e-5f) << k;
    }
    EXPECT_LE (*std::max_element (curve.begin(), curve.end()), 20.0f / 9.0f);
}

TEST (MatchEngine, MatchCurveIsLimitedAndFlatForCurvesOfTheWrongSize)
{
    std::vector<float> reference ((size_t) matchGridSize, 0.0f), current ((size_t) matchGridSize, 0.0f);

    // A low end far above or far below the current one, outside the level range: the
    // correction there stops at the limit, either way.
    for (const float lowEndDb : { 30.0f, -30.0f })
    {
        for (int i = 0; i < 40; ++i)
            reference[(size_t) i] = lowEndDb;
        const auto limited = matchCurve (reference, current, 12.0);
        const float limit = std::copysign (12.0f, lowEndDb);
        for (int i = 0; i < 36; ++i)
            EXPECT_FLOAT_EQ (limited[(size_t) i], limit) << lowEndDb << " dB at " << i;
        const auto [lowest, highest] = std::minmax_element (limited.begin(), limited.end());
        EXPECT_FLOAT_EQ (lowEndDb > 0 ? *highest : *lowest, limit);
        EXPECT_NEAR (limited[200], 0.0f, 1e-6f);
    }

    const std::vector<float> shortCurve (100, 3.0f);
    for (const auto& c : { matchCurve (shortCurve, current, 12.0), matchCurve (reference, {}, 12.0) })
    {
        ASSERT_EQ (c.size(), (size_t) matchGridSize);
        for (float v : c)
            EXPECT_EQ (v, 0.0f);
    }
}
