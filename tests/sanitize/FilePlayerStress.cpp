// Stress of the file player's hand-overs between the message, reader and audio threads,
// built with ThreadSanitizer and with AddressSanitizer (see CMakeLists.txt beside this
// file): files are replaced, sought, looped and stopped while a simulated audio thread
// pulls blocks as fast as it can; two of them hold less than their headers promise, and the
// reader thread counts the FLAC one while it plays.

#include "standalone/FilePlayer.h"
#include "standalone/AudioFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace vorant;

TEST (FilePlayerStress, StreamsChangeUnderARunningAudioThread)
{
    test::ScratchFolder scratch;
    const juce::File files[] = { scratch.file ("a.wav"), scratch.file ("b.wav"), scratch.file ("c.wav"), scratch.file ("cut.flac"),
                                 scratch.file ("cut.wav") };
    ASSERT_TRUE (test::writeWav (files[0], 44100.0, 1, 20000, [] (int, juce::int64 i) { return (float) (i % 50) / 200.0f; }));
    ASSERT_TRUE (test::writeWav (files[1], 48000.0, 2, 3000, [] (int c, juce::int64) { return c == 0 ? 0.25f : -0.25f; }));
    ASSERT_TRUE (test::writeWav (files[2], 96000.0, 6, 9000, [] (int c, juce::int64) { return 0.05f * (float) c; }));
    ASSERT_TRUE (test::writeCutFile (juce::FlacAudioFormat(), files[3], 44100.0, 1, 16.0, 0.6));
    ASSERT_TRUE (test::writeCutFile (juce::WavAudioFormat(), files[4], 48000.0, 2, 16.0, 0.01));

    FilePlayer player;
    player.prepareToPlay (128, 48000.0);

    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 }, badSamples { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 128);
        while (running.load())
        {
            player.readNextBlock (buffer, 1 + (int) (blocks.load() % 2), 128);
            for (int i = 0; i < 128; ++i)
                if (! (std::abs (buffer.getSample (0, i)) <= 1.0f))
                    badSamples.fetch_add (1);
            blocks.fetch_add (1);
        }
    });

    for (int round = 0; round < 300; ++round)
    {
        ASSERT_TRUE (player.open (files[round % 5]));
        player.setLooping (round % 2 == 0);
        player.play();
        for (int step = 0; step < 5; ++step)
        {
            player.setPosition (0.01 * step);
            (void) player.getPosition();
            (void) player.getLength();
            (void) player.isIncomplete();
            (void) player.getReadAheadFrames();
            if (step == 3)
                player.stop();
            player.play();
        }
        if (round % 50 == 0)
            player.prepareToPlay (128, round % 100 == 0 ? 44100.0 : 48000.0);
        const long seen = blocks.load();
        ASSERT_TRUE (test::waitFor ([&] { return blocks.load() > seen + 2; }));
    }

    running.store (false);
    audio.join();
    EXPECT_EQ (badSamples.load(), 0);
}
