#include "AudioFixtures.h"
#include "support/AllocationCounter.h"

#include "settings/Translations.h"
#include "standalone/FilePlayer.h"

#include <gtest/gtest.h>
#include <opusenc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace vorant;
using namespace vorant::test;

namespace
{
constexpr double deviceRate = 48000.0;

/** Plays the player from where it stands until it stops by itself, collecting channel 0
    (and 1) of every block; gives up after maxFrames. */
std::vector<std::vector<float>> playToEnd (FilePlayer& player, int channels, juce::int64 maxFrames)
{
    PlayerPump pump (player, channels);
    std::vector<std::vector<float>> out ((size_t) channels);
    player.play();

    for (juce::int64 done = 0; player.isPlaying() && done < maxFrames; done += pump.block)
    {
        EXPECT_TRUE (pump.pull());
        for (int c = 0; c < channels; ++c)
            out[(size_t) c].insert (out[(size_t) c].end(), pump.buffer.getReadPointer (c), pump.buffer.getReadPointer (c) + pump.block);
    }
    return out;
}

/** Index of the first sample that is not silent, or the size. */
size_t firstSound (const std::vector<float>& x)
{
    size_t i = 0;
    while (i < x.size() && x[i] == 0.0f)
        ++i;
    return i;
}

bool writeOpus (const juce::File& file, int inputRate, int channels, int frames, double freq)
{
    auto* comments = ope_comments_create();
    int error = 0;
    auto* encoder = ope_encoder_create_file (file.getFullPathName().toRawUTF8(), comments, inputRate, channels, 0, &error);
    if (encoder == nullptr)
    {
        ope_comments_destroy (comments);
        return false;
    }

    std::vector<float> pcm ((size_t) (frames * channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            pcm[(size_t) (i * channels + c)] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * freq * i / inputRate);

    const bool ok = ope_encoder_write_float (encoder, pcm.data(), frames) == OPE_OK && ope_encoder_drain (encoder) == OPE_OK;
    ope_encoder_destroy (encoder);
    ope_comments_destroy (comments);
    return ok;
}
} // namespace

//==============================================================================
TEST (FilePlayer, ChannelsOfTheFileReachTheBlock)
{
    // Each file channel c holds the constant 0.1 (c + 1), so the output shows which
    // file channel feeds each block channel.
    struct Case
    {
        int fileChannels, blockChannels;
        std::vector<float> expected;
    };
    const Case cases[] = {
        { 1, 2, { 0.1f, 0.1f } },        // mono on both sides
        { 2, 1, { 0.1f } },              // a mono block hears the left channel
        { 2, 2, { 0.1f, 0.2f } },
        { 6, 2, { 0.1f, 0.2f } },        // of six channels the first two
    };

    ScratchFolder scratch;
    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String (k.fileChannels) + " into " + juce::String (k.blockChannels));
        const auto file = scratch.file ("c" + juce::String (k.fileChannels) + ".wav");
        ASSERT_TRUE (writeWav (file, deviceRate, k.fileChannels, 24000, [] (int c, juce::int64) { return 0.1f * (float) (c + 1); }));

        FilePlayer player;
        player.prepareToPlay (512, deviceRate);
        ASSERT_TRUE (player.open (file));
        player.setLooping (false);
        EXPECT_EQ (player.getFileNumChannels(), k.fileChannels);

        const auto out = playToEnd (player, k.blockChannels, 48000);
        for (int c = 0; c < k.blockChannels; ++c)
        {
            const auto& x = out[(size_t) c];
            ASSERT_EQ (firstSound (x), 0u); // same rate, read ahead: the first block already sounds
            ASSERT_GE (x.size(), 24000u);
            for (size_t i = 0; i < 24000; ++i)
                ASSERT_FLOAT_EQ (x[i], k.expected[(size_t) c]) << "channel " << c << " frame " << i;
            for (size_t i = 24000; i < x.size(); ++i)
                ASSERT_EQ (x[i], 0.0f);
        }
    }
}

TEST (FilePlayer, A44kFileOnA48kDeviceKeepsItsDurationAndPitch)
{
    ScratchFolder scratch;
    const auto file = scratch.file ("sine44.wav");
    constexpr double freq = 441.0;
    ASSERT_TRUE (writeWav (file, 44100.0, 1, 44100, [] (int, juce::int64 i)
                           { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * freq * (double) i / 44100.0); }));

    FilePlayer player;
    EXPECT_EQ (player.getLength(), 0.0); // no device rate yet
    player.prepareToPlay (512, deviceRate);
    ASSERT_TRUE (player.open (file));
    player.setLooping (false);
    EXPECT_NEAR (player.getLength(), 1.0, 1.0 / deviceRate);

    const auto out = playToEnd (player, 2, 96000)[0];
    EXPECT_FALSE (player.isPlaying());

    // The sound lasts one second of the device's samples.
    size_t last = out.size();
    while (last > 0 && std::abs (out[last - 1]) < 1.0e-4f)
        --last;
    EXPECT_NEAR ((double) last, deviceRate, 64.0);

    // Rising zero crossings over the middle of the second give the pitch.
    int crossings = 0;
    const size_t from = 4800, to = 43200;
    for (size_t i = from + 1; i < to; ++i)
        if (out[i - 1] < 0.0f && out[i] >= 0.0f)
            ++crossings;
    EXPECT_NEAR (crossings / ((double) (to - from) / deviceRate), freq, 1.5);
}

TEST (FilePlayer, PlayRewindsOnlyAFinishedFileThatDoesNotLoop)
{
    ScratchFolder scratch;
    const auto file = scratch.file ("short.wav");
    ASSERT_TRUE (writeWav (file, deviceRate, 2, 12000, [] (int, juce::int64) { return 0.25f; }));

    FilePlayer player;
    player.prepareToPlay (512, deviceRate);
    ASSERT_TRUE (player.open (file));
    const double length = player.getLength();
    ASSERT_DOUBLE_EQ (length, 0.25);

    player.setLooping (true);
    player.setPosition (length - 0.005);
    player.play();
    EXPECT_NEAR (player.getPosition(), length - 0.005, 1.0 / deviceRate);

    player.pause();
    player.setLooping (false);
    player.setPosition (length - 0.005);
    player.play();
    EXPECT_EQ (player.getPosition(), 0.0);

    // Played to its end the file stops by itself at its length; play starts it again at 0.
    playToEnd (player, 2, 96000);
    EXPECT_FALSE (player.isPlaying());
    EXPECT_DOUBLE_EQ (player.getPosition(), length);
    player.play();
    EXPECT_TRUE (player.isPlaying());
    EXPECT_EQ (player.getPosition(), 0.0);
}

// The file, a WAV whose header promises 16 s and that holds 0.1 s, and FLAC files cut
// short: each plays what it holds and stops, or loops back to its start, at its real end.
// The FLAC cut late is still being counted when it starts to play.
TEST (FilePlayer, AFileThatHoldsLessThanItsHeaderPromisesPlaysAndLoopsWhatItHolds)
{
    struct Case
    {
        const char* name;
        std::function<bool (const juce::File&)> write;
        bool playsWhileCounted;
    };
    constexpr double seconds = 16.0;
    const Case cases[] = {
        { "cut.wav", [] (const juce::File& f) { return writeCutFile (juce::WavAudioFormat(), f, deviceRate, 1, seconds, 0.1 / seconds); }, false },
        { "cut.flac", [] (const juce::File& f) { return writeCutFile (juce::FlacAudioFormat(), f, deviceRate, 1, seconds, 0.1 / seconds); }, false },
        { "cut late.flac", [] (const juce::File& f) { return writeCutFile (juce::FlacAudioFormat(), f, deviceRate, 1, seconds, 0.6); }, true },
    };

    ScratchFolder scratch;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = scratch.file (c.name);
        ASSERT_TRUE (c.write (file));
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        const auto held = framesBeforeSilence (*reader);
        ASSERT_LT (held, reader->lengthInSamples);
        std::vector<float> fileSamples ((size_t) held);
        float* channel[] = { fileSamples.data() };
        reader->read (channel, 1, 0, (int) held);

        FilePlayer player;
        player.prepareToPlay (512, deviceRate);
        player.setLooping (false);
        ASSERT_TRUE (player.open (file));
        EXPECT_DOUBLE_EQ (player.getPromisedLength(), seconds);

        if (! c.playsWhileCounted)
        {
            ASSERT_TRUE (waitFor ([&] { return player.isIncomplete(); }));
            EXPECT_DOUBLE_EQ (player.getLength(), (double) held / deviceRate);

            // Looping, what it holds comes round again right after its last frame. The seek after
            // the switch has the reader fill the read-ahead anew for a loop, where otherwise the
            // first blocks could come from what it read ahead before, up to the end.
            player.setLooping (true);
            player.setPosition (0.0);
            const auto looped = playToEnd (player, 1, held + 3000)[0];
            ASSERT_GE ((juce::int64) looped.size(), held + 3000);
            EXPECT_TRUE (std::equal (fileSamples.begin(), fileSamples.end(), looped.begin()));
            EXPECT_TRUE (std::equal (looped.begin(), looped.begin() + 3000, looped.begin() + held));
            player.setLooping (false);
            player.stop();
        }

        // Not looping, it plays what it holds and stops by itself there, not 16 s later.
        const auto played = playToEnd (player, 1, (juce::int64) (deviceRate * 2 * seconds))[0];
        EXPECT_FALSE (player.isPlaying());
        EXPECT_TRUE (player.isIncomplete());
        EXPECT_DOUBLE_EQ (player.getLength(), (double) held / deviceRate);
        EXPECT_LT ((juce::int64) played.size(), held + 4 * 512);
        const auto sounding = std::count_if (played.begin(), played.end(), [] (float x) { return x != 0.0f; });
        EXPECT_NEAR ((double) sounding, (double) held, c.playsWhileCounted ? 2.0 * 512 : 0.0);
    }
}

// An MP3 file of variable bit rate without its frame-count tag, whose size JUCE turns into a
// length too long (the player played silence after its end) or too short (it cut the file off):
// once counted, it is as long as the frames it holds, plays them to their end and stops there,
// and is not taken for an incomplete file.
TEST (FilePlayer, AnUntaggedVariableBitRateMp3PlaysForTheFramesItHolds)
{
    constexpr double rate = 44100.0;
    constexpr int frames = 200;
    const std::pair<int, int> firstAndRest[] = { { 32, 48 }, { 320, 128 } };

    ScratchFolder scratch;
    for (const auto& [first, rest] : firstAndRest)
    {
        SCOPED_TRACE ("first frame " + std::to_string (first) + " kbit/s, the others " + std::to_string (rest));
        const auto file = scratch.file ("vbr " + juce::String (first) + ".mp3");
        const auto data = untaggedVbrMp3 (frames, first, rest);
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
        const double holds = frames * 1152.0 / rate;

        FilePlayer player;
        player.prepareToPlay (512, rate);
        player.setLooping (false);
        ASSERT_TRUE (player.open (file));
        ASSERT_GT (std::abs (player.getPromisedLength() - holds), 0.3 * holds) << "the estimate is off";
        EXPECT_TRUE (waitFor ([&] { return std::abs (player.getLength() - holds) <= 2 * 1152.0 / rate; }))
            << player.getLength() << " s, not " << holds << " s";
        EXPECT_FALSE (player.isIncomplete());

        const auto played = playToEnd (player, 1, (juce::int64) (rate * 4 * holds))[0];
        EXPECT_FALSE (player.isPlaying());
        EXPECT_NEAR ((double) played.size() / rate, player.getLength(), 4 * 512 / rate);
        EXPECT_DOUBLE_EQ (player.getPosition(), player.getLength());
    }
}

// A WAV whose header states a size past the file's end, however large or wrong, plays the
// frames that lie in the file and stops after them; it is incomplete from the start.
TEST (FilePlayer, AWavHeaderStatingAnySizePastTheFilePlaysTheFramesInTheFile)
{
    ScratchFolder scratch;
    for (const auto& c : statedSizeCases())
    {
        SCOPED_TRACE (c.what);
        const auto file = scratch.file ("stated.wav");
        const auto data = c.data();
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));

        FilePlayer player;
        player.prepareToPlay (512, deviceRate);
        player.setLooping (false);
        ASSERT_TRUE (player.open (file));
        EXPECT_TRUE (player.isIncomplete());
        EXPECT_EQ (player.hasDamagedHeader(), c.damaged);
        EXPECT_DOUBLE_EQ (player.getLength(), (double) c.frames / deviceRate);
        EXPECT_DOUBLE_EQ (player.getPromisedLength(), (double) c.promised / deviceRate);

        if (c.frames == 0)
        {
            // Nothing to wait for in the read-ahead: the blocks come as a device's do, until it stops.
            PlayerPump pump (player, 1);
            player.play();
            EXPECT_TRUE (waitFor ([&] { pump.pull(); return ! player.isPlaying(); }));
            EXPECT_EQ (pump.buffer.getMagnitude (0, 0, pump.block), 0.0f);
            continue;
        }

        const auto played = playToEnd (player, 1, 4 * (juce::int64) deviceRate)[0];
        EXPECT_FALSE (player.isPlaying());
        ASSERT_GE ((juce::int64) played.size(), c.frames);
        EXPECT_LT ((juce::int64) played.size(), c.frames + 4 * 512);
        bool same = true;
        for (juce::int64 i = 0; i < c.frames; ++i)
            same = same && std::abs (played[(size_t) i] - neverSilent (0, i)) < 1.0e-4f;
        EXPECT_TRUE (same);
        EXPECT_TRUE (std::all_of (played.begin() + (std::ptrdiff_t) c.frames, played.end(), [] (float x) { return x == 0.0f; }));
    }
}

TEST (FilePlayer, PositionsStayInsideTheFile)
{
    ScratchFolder scratch;
    const auto file = scratch.file ("two.wav");
    ASSERT_TRUE (writeWav (file, 44100.0, 1, 88200, [] (int, juce::int64) { return 0.0f; }));

    // Not looping: a looping player shows a seek to the very end as the start once its reader
    // has taken it, so what the row reads would depend on how quickly that thread runs.
    FilePlayer player;
    player.setLooping (false);
    ASSERT_TRUE (player.open (file));
    player.setPosition (1.0);
    EXPECT_EQ (player.getPosition(), 0.0); // before the device's first start
    EXPECT_EQ (player.getLength(), 0.0);

    player.prepareToPlay (256, deviceRate);
    struct Case
    {
        double asked, expected;
    };
    for (const auto& k : { Case { -5.0, 0.0 }, Case { 100.0, 2.0 }, Case { 1.00001, 48000.0 / deviceRate } })
    {
        player.setPosition (k.asked);
        EXPECT_DOUBLE_EQ (player.getPosition(), k.expected) << k.asked;
    }

    // A seek reaches the audio: after it the file plays on from there.
    player.setPosition (1.5);
    playToEnd (player, 1, 2048);
    EXPECT_NEAR (player.getPosition(), 1.5 + 2048.0 / deviceRate, 1.0e-9);

    player.stop();
    EXPECT_FALSE (player.isPlaying());
    EXPECT_EQ (player.getPosition(), 0.0);
}

TEST (FilePlayer, AFailedOpenKeepsTheCurrentFileAndSaysWhy)
{
    ScratchFolder scratch;
    const auto good = scratch.file ("good.wav");
    ASSERT_TRUE (writeWav (good, deviceRate, 2, 48000, [] (int, juce::int64) { return 0.1f; }));
    const auto junk = scratch.file ("junk.wav");
    ASSERT_TRUE (junk.replaceWithText ("this is not audio"));
    const auto missing = scratch.file ("missing.flac");
    const auto empty = scratch.file ("empty.wav");
    ASSERT_TRUE (empty.create());

    FilePlayer player;
    player.prepareToPlay (512, deviceRate);
    ASSERT_TRUE (player.open (good));
    player.play();

    struct Case
    {
        juce::File file;
        juce::String error;
    };
    const Case cases[] = {
        { missing, "File not found: " + missing.getFullPathName() },
        { scratch.folder, "File not found: " + scratch.folder.getFullPathName() },
        { junk, "\"junk.wav\" is not a supported audio file.\nSupported: *.wav  *.bwf  *.aiff  *.aif  *.flac  *.ogg  *.opus  *.mp3" },
        { empty, "\"empty.wav\" is empty (0 bytes): it holds no audio." },
    };

    for (const auto& k : cases)
    {
        juce::String error;
        EXPECT_FALSE (player.open (k.file, &error));
        EXPECT_EQ (error, k.error);
        EXPECT_FALSE (player.open (k.file)); // no destination for the text: still refused
        EXPECT_EQ (player.getFile(), good);
        EXPECT_TRUE (player.hasFile());
        EXPECT_TRUE (player.isPlaying());
    }

    // The empty file's text is said in every language.
    struct EnglishAfterwards { ~EnglishAfterwards() { i18n::chooseLanguage ("en", false); } } english;
    for (const auto& [language, text] : { std::pair { "ru", "«empty.wav» пуст (0 байт): в нём нет звука." },
                                          std::pair { "es", "«empty.wav» está vacío (0 bytes): no contiene audio." } })
    {
        i18n::chooseLanguage (language, false);
        juce::String error;
        EXPECT_FALSE (player.open (empty, &error));
        EXPECT_EQ (error, juce::String::fromUTF8 (text)) << language;
    }
}

TEST (FilePlayer, AnOpusFileMadeByLibopusencPlaysWithItsLength)
{
    ScratchFolder scratch;
    const auto file = scratch.file ("tone.opus");
    // 1.5 s from a 44.1 kHz source: the encoder resamples, the decoder gives 48 kHz.
    ASSERT_TRUE (writeOpus (file, 44100, 2, 66150, 440.0));

    FilePlayer player;
    player.prepareToPlay (512, deviceRate);
    ASSERT_TRUE (player.open (file));
    EXPECT_EQ (player.getFileSampleRate(), 48000.0);
    EXPECT_EQ (player.getFileNumChannels(), 2);
    EXPECT_NEAR (player.getLength(), 1.5, 0.002);

    player.setLooping (false);
    const auto out = playToEnd (player, 2, 200000);
    EXPECT_FALSE (player.isPlaying());
    EXPECT_NEAR ((double) out[0].size(), 1.5 * deviceRate, 512.0);

    double sum = 0.0;
    for (size_t i = 4800; i < 67200; ++i)
        sum += (double) out[1][i] * out[1][i];
    EXPECT_NEAR (std::sqrt (sum / (67200 - 4800)), 0.5 / std::sqrt (2.0), 0.02);

    // A seek lands on the sample asked for: once the decoder has settled after the jump
    // (Opus predicts band energies from frame to frame) it gives what reading straight
    // through gives.
    std::unique_ptr<juce::AudioFormatReader> reader (player.getFormatManager().createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 72000);
    juce::AudioBuffer<float> straight (2, 72000), seeked (2, 20000);
    reader->read (&straight, 0, 72000, 0, true, true);
    reader->read (&seeked, 0, 20000, 10000, true, true);
    for (int i = 15000; i < 20000; ++i)
        ASSERT_NEAR (seeked.getSample (1, i), straight.getSample (1, 10000 + i), 1.0e-3f) << i;
}

// Blocks of a size that does not divide the read-ahead, as a 480- or 441-frame device buffer
// gives, leave the reader's next write a few frames short of the ring's last one now and then;
// the reader must fill those and go on at the ring's first frame, not wait for room that never
// comes there while the ring runs dry. Three rings' worth of a looping file, heard frame by frame
// by a device that the reader keeps nearly a whole read-ahead in front of, as it does at the
// device's own pace.
TEST (FilePlayer, TheReadAheadKeepsUpWithBlocksOfAnySize)
{
    ScratchFolder scratch;
    const auto file = scratch.file ("counter.wav");
    constexpr juce::int64 fileFrames = 50000;
    ASSERT_TRUE (writeWav (file, deviceRate, 2, fileFrames, frameCounter));

    for (const int block : { 480, 441, 1000, 64 })
    {
        SCOPED_TRACE (block);
        FilePlayer player;
        player.prepareToPlay (block, deviceRate);
        ASSERT_TRUE (player.open (file));
        player.play();
        PlayerListener listener (player, block, deviceRate, FilePlayer::readAheadFrames - 2048);
        EXPECT_TRUE (listener.listen (3 * FilePlayer::readAheadFrames + fileFrames));
        for (size_t i = 0; i < listener.heard[0].size(); ++i)
            ASSERT_EQ (listener.heard[0][i], frameCounter (0, (juce::int64) i % fileFrames)) << "frame " << i;
    }
}

TEST (FilePlayer, TheAudioThreadNeitherAllocatesNorStopsWhileFilesChange)
{
    ScratchFolder scratch;
    const juce::File files[] = { scratch.file ("a.wav"), scratch.file ("b.wav") };
    ASSERT_TRUE (writeWav (files[0], 44100.0, 1, 30000, [] (int, juce::int64 i) { return (float) (i % 100) / 200.0f; }));
    ASSERT_TRUE (writeWav (files[1], deviceRate, 2, 5000, [] (int c, juce::int64) { return c == 0 ? 0.5f : -0.5f; }));

    FilePlayer player;
    player.prepareToPlay (256, deviceRate);

    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 }, allocations { 0 }, strangeSamples { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        AllocationCounter counter;
        while (running.load())
        {
            player.readNextBlock (buffer, 2, 256);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)) || std::abs (buffer.getSample (c, i)) > 1.0f)
                        strangeSamples.fetch_add (1); // no file holds such a sample
            blocks.fetch_add (1);
            std::this_thread::yield();
        }
        allocations.fetch_add (counter.count());
    });

    for (int round = 0; round < 60; ++round)
    {
        ASSERT_TRUE (player.open (files[round % 2]));
        player.setLooping (round % 3 != 0);
        player.play();
        const long seen = blocks.load();
        ASSERT_TRUE (waitFor ([&] { return blocks.load() > seen + 3; }));
        player.setPosition (0.05 * (round % 5));
        if (round % 4 == 0)
            player.stop();
        if (round % 7 == 0)
            player.prepareToPlay (256, round % 2 == 0 ? 44100.0 : deviceRate);
    }

    running.store (false);
    audio.join();
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (strangeSamples.load(), 0);
}
