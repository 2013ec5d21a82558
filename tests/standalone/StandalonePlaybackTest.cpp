#include "AudioFixtures.h"

#include "plugin/VorantAudioProcessor.h"
#include "standalone/FilePlayer.h"

#include <gtest/gtest.h>

using namespace vorant;
using namespace vorant::test;

namespace
{
/** The processor with its two players, prepared as the standalone shell prepares it. */
struct Playback : ::testing::Test
{
    Playback()
    {
        processor.createFilePlayers();
        processor.setRateAndBufferSizeDetails (48000.0, block);
        processor.prepareToPlay (48000.0, block);
        EXPECT_TRUE (writeWav (inputFile, 48000.0, 2, 48000, [] (int c, juce::int64) { return c == 0 ? 0.25f : -0.125f; }));
        EXPECT_TRUE (writeWav (referenceFile, 48000.0, 1, 48000, [] (int, juce::int64) { return 0.5f; }));
    }

    ~Playback() override { processor.releaseResources(); }

    /** One block with the live input at 0.75 on both channels. */
    juce::AudioBuffer<float> process()
    {
        juce::AudioBuffer<float> buffer (2, block);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.75f, block);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        return buffer;
    }

    /** Processes blocks until the players have read ahead, then one more, which it returns. */
    juce::AudioBuffer<float> processWhenReady()
    {
        for (auto* p : { &processor.players->filePlayer, &processor.players->referencePlayer })
            if (p->hasFile())
            {
                if (p->isWaitingForAudioThread())
                    process();
                EXPECT_TRUE (waitFor ([p] { return p->getReadAheadFrames() >= 4 * 512; }));
            }
        return process();
    }

    static constexpr int block = 512;
    ScratchFolder scratch;
    juce::File inputFile = scratch.file ("in.wav"), referenceFile = scratch.file ("ref.wav");
    VorantAudioProcessor processor;
};
} // namespace

TEST_F (Playback, TheFileReplacesTheLiveInputOnlyWhileItIsTheSource)
{
    // The file source without a file is silence, as the standalone starts.
    auto out = process();
    EXPECT_EQ (out.getMagnitude (0, block), 0.0f);

    ASSERT_TRUE (processor.players->filePlayer.open (inputFile));
    processor.players->filePlayer.play();
    out = processWhenReady();
    EXPECT_NEAR (out.getSample (0, 100), 0.25f, 1.0e-4f);
    EXPECT_NEAR (out.getSample (1, 100), -0.125f, 1.0e-4f);

    // Live input: the file neither sounds nor advances.
    processor.players->inputSource.store (vorant::InputSource::liveInput);
    const double position = processor.players->filePlayer.getPosition();
    out = process();
    EXPECT_NEAR (out.getSample (0, 100), 0.75f, 1.0e-4f);
    EXPECT_EQ (processor.players->filePlayer.getPosition(), position);
}

TEST_F (Playback, RefReplacesTheOutputAtItsGain)
{
    processor.players->inputSource.store (vorant::InputSource::liveInput);
    ASSERT_TRUE (processor.players->referencePlayer.open (referenceFile));
    processor.players->referencePlayer.play();
    processor.players->referenceGain.store (0.5f);

    auto out = processWhenReady();
    EXPECT_NEAR (out.getSample (0, 10), 0.75f, 1.0e-4f); // MIX: the processed input
    const double position = processor.players->referencePlayer.getPosition();
    EXPECT_GT (position, 0.0); // the reference moves along under MIX as well

    processor.players->referenceActive.store (true);
    out = processWhenReady();
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR (out.getSample (c, 10), 0.25f, 1.0e-4f) << c; // mono reference on both sides, at its gain
}
