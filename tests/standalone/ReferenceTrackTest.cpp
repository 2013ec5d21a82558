#include "AudioFixtures.h"

#include "plugin/VorantAudioProcessor.h"
#include "standalone/FilePlayer.h"
#include "standalone/ReferenceTrack.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace vorant;
using namespace vorant::test;

namespace
{

std::function<float (int, juce::int64)> sine (double freq, double amplitude, double rate)
{
    return [=] (int, juce::int64 i) { return (float) (amplitude * std::sin (2.0 * pi * freq * (double) i / rate)); };
}

struct Reference : ::testing::Test
{
    Reference()
    {
        processor.createFilePlayers();
        processor.players->filePlayer.prepareToPlay (512, 48000.0);
        processor.players->referencePlayer.prepareToPlay (512, 48000.0);
    }

    FilePlayer& input() { return processor.players->filePlayer; }
    FilePlayer& reference() { return processor.players->referencePlayer; }

    ScratchFolder scratch;
    VorantAudioProcessor processor;
};
} // namespace

TEST_F (Reference, LevelMatchBringsTheReferenceToTheInputsLevel)
{
    struct Case
    {
        const char* what;
        int inputChannels, referenceChannels;
        double referenceDb; // reference level against the input
        double expectedGainDb;
        const char* tooltipDb;
    };
    const Case cases[] = {
        { "6 dB quieter", 2, 2, -6.0, 6.0, "+6.0 dB" },
        { "3 dB louder", 2, 2, 3.0, -3.0, "-3.0 dB" },
        { "30 dB quieter is held at +24 dB", 2, 2, -30.0, 24.0, "+24.0 dB" },
        { "a mono reference counts its one channel", 2, 1, 0.0, 0.0, "0.0 dB" },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        const auto in = scratch.file ("in.wav"), ref = scratch.file ("ref.wav");
        ASSERT_TRUE (writeWav (in, 48000.0, k.inputChannels, 48000, sine (1000.0, 0.25, 48000.0)));
        ASSERT_TRUE (writeWav (ref, 48000.0, k.referenceChannels, 48000, sine (1000.0, 0.25 * std::pow (10.0, k.referenceDb / 20.0), 48000.0)));
        ASSERT_TRUE (input().open (in));
        ASSERT_TRUE (reference().open (ref));

        updateReferenceLevel (*processor.players);
        const float gain = processor.players->referenceGain.load();
        EXPECT_NEAR (20.0 * std::log10 (gain), k.expectedGainDb, 0.05);
        EXPECT_EQ (referenceTooltip ("ref.wav", gain),
                   juce::String ("Reference: ref.wav (level ") + k.tooltipDb + " to match the file). Click to load another.");
    }
}

TEST_F (Reference, WithoutAMeasurableFileTheGainIsUnity)
{
    const auto in = scratch.file ("in.wav"), silent = scratch.file ("silent.wav");
    ASSERT_TRUE (writeWav (in, 48000.0, 2, 48000, sine (440.0, 0.5, 48000.0)));
    ASSERT_TRUE (writeWav (silent, 48000.0, 2, 48000, [] (int, juce::int64) { return 0.0f; }));

    processor.players->referenceGain.store (3.0f);
    ASSERT_TRUE (reference().open (silent));
    updateReferenceLevel (*processor.players); // no input file yet
    EXPECT_EQ (processor.players->referenceGain.load(), 1.0f);

    processor.players->referenceGain.store (3.0f);
    ASSERT_TRUE (input().open (in));
    updateReferenceLevel (*processor.players); // a reference of digital silence
    EXPECT_EQ (processor.players->referenceGain.load(), 1.0f);

    EXPECT_FALSE (measureWeightedLevel (silent, input().getFormatManager()).has_value());
    EXPECT_FALSE (measureWeightedLevel (scratch.file ("none.wav"), input().getFormatManager()).has_value());
    EXPECT_EQ (referenceTooltip ("x.wav", 0.0f), "Reference: x.wav (level -100.0 dB to match the file). Click to load another.");

    setReferenceGainDb (*processor.players, std::nanf (""));
    EXPECT_EQ (processor.players->referenceGain.load(), 0.0f);
}

TEST_F (Reference, OnlyTheFirstThirtySecondsCount)
{
    // Quiet for 30 s, then 20 dB louder: matched on the quiet start.
    const auto song = scratch.file ("song.wav"), in = scratch.file ("in.wav");
    ASSERT_TRUE (writeWav (song, 8000.0, 1, 8000 * 40, [] (int, juce::int64 i)
                           { return (float) ((i < 8000 * 30 ? 0.05 : 0.5) * std::sin (2.0 * pi * 500.0 * (double) i / 8000.0)); }, 16));
    ASSERT_TRUE (writeWav (in, 8000.0, 1, 8000 * 5, sine (500.0, 0.05, 8000.0), 16));
    ASSERT_TRUE (input().open (in));
    ASSERT_TRUE (reference().open (song));

    updateReferenceLevel (*processor.players);
    EXPECT_NEAR (20.0 * std::log10 (processor.players->referenceGain.load()), 0.0, 0.05);
}

// A reference whose header promises 16 s and that holds 2 s is measured over the 2 s it holds,
// not over 2 s of sound and 14 s of silence: it matches a whole file of the same sound.
TEST_F (Reference, AFileThatHoldsLessThanItsHeaderIsMeasuredForWhatItHolds)
{
    const auto cut = scratch.file ("cut.flac"), whole = scratch.file ("whole.wav");
    ASSERT_TRUE (writeCutFile (juce::FlacAudioFormat(), cut, 48000.0, 1, 16.0, 2.0 / 16.0));
    ASSERT_TRUE (writeWav (whole, 48000.0, 1, 48000 * 2, neverSilent, 16));
    ASSERT_TRUE (input().open (whole));
    ASSERT_TRUE (reference().open (cut));

    updateReferenceLevel (*processor.players);
    EXPECT_NEAR (20.0 * std::log10 (processor.players->referenceGain.load()), 0.0, 0.1);
}

// A WAV whose header states any size past its end, however large or wrong, is measured for
// the frames in the file: the same level as a whole file of those frames.
TEST_F (Reference, AWavHeaderStatingAnySizePastTheFileIsMeasuredForTheFramesInTheFile)
{
    const auto whole = scratch.file ("whole.wav"), stated = scratch.file ("stated.wav");
    for (const auto& c : statedSizeCases())
    {
        SCOPED_TRACE (c.what);
        const auto data = c.data();
        ASSERT_TRUE (stated.replaceWithData (data.getData(), data.getSize()));
        const auto level = measureWeightedLevel (stated, input().getFormatManager());
        if (c.frames == 0)
        {
            EXPECT_FALSE (level.has_value());
            continue;
        }
        ASSERT_TRUE (writeWav (whole, c.rate, 1, c.frames, neverSilent, 16));
        const auto expected = measureWeightedLevel (whole, input().getFormatManager());
        ASSERT_TRUE (level.has_value() && expected.has_value());
        EXPECT_NEAR (*level, *expected, 0.01);
    }
}

TEST_F (Reference, TheWeightingFollowsBS1770)
{
    // libebur128's K-weighting is the reference: for one tone on both channels its
    // loudness is -0.691 + 10 log10 (2 x the weighted mean square of one channel). Without
    // the weighting the figures would be 4 dB apart at 12 kHz.
    for (const double freq : { 60.0, 1000.0, 4000.0, 12000.0 })
    {
        const auto file = scratch.file ("tone.wav");
        ASSERT_TRUE (writeWav (file, 48000.0, 2, 48000 * 3, sine (freq, 0.3, 48000.0)));

        auto* state = ebur128_init (2, 48000, EBUR128_MODE_I);
        std::vector<float> frames (2 * 48000 * 3);
        for (size_t i = 0; i < frames.size() / 2; ++i)
            frames[2 * i] = frames[2 * i + 1] = (float) (0.3 * std::sin (2.0 * pi * freq * (double) i / 48000.0));
        ebur128_add_frames_float (state, frames.data(), frames.size() / 2);
        double lufs = 0.0;
        ebur128_loudness_global (state, &lufs);
        ebur128_destroy (&state);

        const auto level = measureWeightedLevel (file, input().getFormatManager());
        ASSERT_TRUE (level.has_value());
        // The shelf of the two-section design sits about 0.26 dB low near 1 kHz.
        EXPECT_NEAR (*level, lufs + 0.691 - 10.0 * std::log10 (2.0), 0.3) << freq;
    }
}

TEST_F (Reference, TheReferenceKeepsInStepWithTheInput)
{
    EXPECT_DOUBLE_EQ (referencePositionFor (130.0, 60.0), 10.0);
    EXPECT_DOUBLE_EQ (referencePositionFor (45.0, 60.0), 45.0);
    EXPECT_EQ (referencePositionFor (12.0, 0.0), 0.0);

    const auto in = scratch.file ("in.wav"), ref = scratch.file ("ref.wav");
    ASSERT_TRUE (writeWav (in, 8000.0, 1, 8000 * 140, [] (int, juce::int64) { return 0.0f; }, 16));
    ASSERT_TRUE (writeWav (ref, 8000.0, 1, 8000 * 60, [] (int, juce::int64) { return 0.0f; }, 16));

    // With no input file, the reference plays only while REF is selected.
    ASSERT_TRUE (reference().open (ref));
    EXPECT_EQ (selectMixOrReference (*processor.players, 1), 1);
    EXPECT_TRUE (reference().isPlaying());
    EXPECT_EQ (selectMixOrReference (*processor.players, 0), 0);
    EXPECT_FALSE (reference().isPlaying());

    ASSERT_TRUE (input().open (in));
    input().setPosition (130.0);
    input().play();
    syncReference (*processor.players);
    EXPECT_DOUBLE_EQ (reference().getPosition(), 10.0);
    EXPECT_TRUE (reference().isPlaying());

    input().pause();
    input().setPosition (75.5);
    syncReference (*processor.players);
    EXPECT_DOUBLE_EQ (reference().getPosition(), 15.5);
    EXPECT_FALSE (reference().isPlaying());
}

TEST_F (Reference, RefCannotBeChosenWithoutAReference)
{
    EXPECT_EQ (selectMixOrReference (*processor.players, 1), 0);
    EXPECT_FALSE (processor.players->referenceActive.load());
}
