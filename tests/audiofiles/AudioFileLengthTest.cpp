#include "standalone/AudioFixtures.h"

#include "audiofiles/AudioFileLength.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace vorant;
using namespace vorant::test;

namespace
{
std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}

juce::int64 countToTheEnd (AudioFileLength& length)
{
    for (int pieces = 0; ! length.countOn (AudioFileLength::framesPerPiece); ++pieces)
        if (pieces > 100000)
            return -1;
    return length.held();
}
} // namespace

// What a file cut short holds is what its reader reads before the silence it gives past the
// end: the header's 16 s stay promised, and only the formats that must be decoded to tell
// are counted piece by piece.
TEST (AudioFileLength, AFileCutShortHoldsWhatItsReaderReadsBeforeItsSilence)
{
    struct Case
    {
        const char* name;
        std::function<bool (const juce::File&)> write;
        bool decoded, cut;
    };
    constexpr double rate = 48000.0, seconds = 16.0;
    const Case cases[] = {
        { "cut.wav", [] (const juce::File& f) { return writeCutFile (juce::WavAudioFormat(), f, rate, 1, seconds, 0.1 / seconds); }, false, true },
        { "cut stereo.aiff", [] (const juce::File& f) { return writeCutFile (juce::AiffAudioFormat(), f, rate, 2, seconds, 0.3); }, false, true },
        { "cut.flac", [] (const juce::File& f) { return writeCutFile (juce::FlacAudioFormat(), f, rate, 2, seconds, 0.1 / seconds); }, true, true },
        { "cut later.flac", [] (const juce::File& f) { return writeCutFile (juce::FlacAudioFormat(), f, rate, 1, seconds, 0.7); }, true, true },
        { "whole.wav", [] (const juce::File& f) { return writeCutFile (juce::WavAudioFormat(), f, rate, 2, seconds, 1.0); }, false, false },
        { "whole.flac", [] (const juce::File& f) { return writeCutFile (juce::FlacAudioFormat(), f, rate, 1, seconds, 1.0); }, true, false },
    };

    ScratchFolder scratch;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = scratch.file (c.name);
        ASSERT_TRUE (c.write (file));
        auto reader = readerFor (file);
        ASSERT_NE (reader, nullptr);
        ASSERT_EQ (reader->lengthInSamples, (juce::int64) (rate * seconds));

        const auto heard = framesBeforeSilence (*reader);
        if (c.cut)
        {
            ASSERT_TRUE (heard > 0 && heard < reader->lengthInSamples) << heard;
        }

        AudioFileLength length (file, *reader);
        EXPECT_EQ (length.promised(), reader->lengthInSamples);
        EXPECT_EQ (length.isDone(), ! c.decoded);
        EXPECT_EQ (countToTheEnd (length), heard);
        EXPECT_EQ (length.isIncomplete(), c.cut);

        // Counting only as far as asked gives at most that.
        EXPECT_EQ (heldFramesUpTo (file, *reader, heard / 2), heard / 2);
        EXPECT_EQ (heldFramesUpTo (file, *reader, reader->lengthInSamples), heard);
    }
}

// Ogg Vorbis takes its length from the last intact page, so a cut file's reader already
// promises only what the file holds: nothing to count, and nothing incomplete.
TEST (AudioFileLength, ACutOggFilesReaderAlreadyPromisesOnlyWhatItHolds)
{
    ScratchFolder scratch;
    const auto file = scratch.file ("cut.ogg");
    constexpr double rate = 44100.0;
    ASSERT_TRUE (writeAudio (juce::OggVorbisAudioFormat(), file, rate, 2, (juce::int64) (rate * 16.0), neverSilent, 16));
    ASSERT_TRUE (cutFile (file, file.getSize() / 4));

    auto reader = readerFor (file);
    ASSERT_NE (reader, nullptr);
    EXPECT_LT (reader->lengthInSamples, (juce::int64) (rate * 16.0 * 0.3));
    EXPECT_GT (reader->lengthInSamples, (juce::int64) (rate * 16.0 * 0.1));

    AudioFileLength length (file, *reader);
    EXPECT_TRUE (length.isDone());
    EXPECT_EQ (length.held(), reader->lengthInSamples);
    EXPECT_FALSE (length.isIncomplete());
}

// An MP3 reader's length is a Xing tag's frame count or an estimate from the file's size. Every
// MP3 file is counted by decoding. Only a tag promises anything, so a file is incomplete only
// when its tag promised more than it holds: a tag that counts its own frame, or an ID3v1 tag
// after the last frame, leaves a complete file complete. An untagged file holds the frames it
// decodes to, whatever bytes trail them.
TEST (AudioFileLength, AnMp3FileIsIncompleteOnlyWhenItsTagPromisedMore)
{
    struct Case
    {
        const char* what;
        int frames, tagged, trailingBytes;
        bool id3v1, incomplete;
    };
    const Case cases[] = {
        { "a tag promising ten times what it holds", 40, 400, 0, false, true },
        { "a tag promising what it holds", 40, 40, 0, false, false },
        { "a tag counting its own frame, then an ID3v1 tag", 40, 41, 0, true, false },
        { "no tag", 40, -1, 0, false, false },
        { "no tag, trailing bytes", 40, -1, 1000, false, false },
    };

    ScratchFolder scratch;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = scratch.file ("take.mp3");
        auto data = silentMp3 (c.frames, c.tagged);
        if (c.trailingBytes > 0)
            data.append (juce::HeapBlock<char> ((size_t) c.trailingBytes, true), (size_t) c.trailingBytes);
        if (c.id3v1)
        {
            char tag[128] = { 'T', 'A', 'G' };
            std::memcpy (tag + 3, "Night Drive", 11);
            data.append (tag, sizeof (tag));
        }
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
        auto reader = readerFor (file);
        ASSERT_NE (reader, nullptr);

        AudioFileLength length (file, *reader);
        EXPECT_FALSE (length.isDone());
        EXPECT_EQ (length.isEstimate(), c.tagged < 0);
        const auto held = countToTheEnd (length);
        EXPECT_NEAR ((double) held, c.frames * 1152.0, 2 * 1152.0);
        EXPECT_EQ (length.isIncomplete(), c.incomplete) << "promised " << length.promised() << ", held " << held;
    }
}

// A WAV header that states a data size past the file's end, however large or wrong, holds the
// frames that lie in the file, and the file is incomplete; a size no recording could have marks
// the header damaged, and then it promises what it holds rather than centuries.
TEST (AudioFileLength, AWavHeaderStatingAnySizePastTheFileHoldsTheFramesInTheFile)
{
    ScratchFolder scratch;
    for (const auto& c : statedSizeCases())
    {
        SCOPED_TRACE (c.what);
        const auto file = scratch.file ("stated.wav");
        const auto data = c.data();
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
        auto reader = readerFor (file);
        ASSERT_NE (reader, nullptr);

        AudioFileLength length (file, *reader);
        EXPECT_TRUE (length.isDone());
        EXPECT_EQ (length.held(), c.frames);
        EXPECT_EQ (length.promised(), c.promised);
        EXPECT_TRUE (length.isIncomplete());
        EXPECT_EQ (length.hasDamagedHeader(), c.damaged);

        // Read once, the frames held are the file's own, and no more.
        juce::int64 handed = 0;
        bool same = true;
        const auto got = readHeldFrames (file, *reader, std::numeric_limits<juce::int64>::max(), 4096,
                                         [&] (const float* const* x, int channels, int n)
        {
            EXPECT_EQ (channels, 1);
            for (int i = 0; i < n; ++i)
                same = same && std::abs (x[0][i] - neverSilent (0, handed + i)) < 1.0e-4f;
            handed += n;
        });
        EXPECT_EQ (got, c.frames);
        EXPECT_EQ (handed, c.frames);
        EXPECT_TRUE (same);
        EXPECT_EQ (heldFramesUpTo (file, *reader, std::numeric_limits<juce::int64>::max()), c.frames);
    }
}

// An MP3 file of variable bit rate without its frame-count tag: JUCE's reader estimates its
// length from its size over its first frame's, too long where that frame is smaller than the
// others and too short where it is larger. The count finds the frames the file holds, either
// way, and that is its length, complete; reading what it holds hands over every one of them.
TEST (AudioFileLength, AnUntaggedVariableBitRateMp3HoldsTheFramesItDecodesToNotItsEstimate)
{
    struct Case
    {
        const char* what;
        int firstKbps, restKbps;
        double estimateLow, estimateHigh; // JUCE's estimate over what the file holds
    };
    const Case cases[] = {
        { "a small first frame: an estimate too long", 32, 48, 1.3, 2.0 },
        { "a large first frame: an estimate too short", 320, 128, 0.3, 0.7 },
        { "constant bit rate: the estimate is right", 128, 128, 0.99, 1.01 },
    };
    constexpr int frames = 200;

    ScratchFolder scratch;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = scratch.file ("vbr.mp3");
        const auto data = untaggedVbrMp3 (frames, c.firstKbps, c.restKbps);
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
        auto reader = readerFor (file);
        ASSERT_NE (reader, nullptr);
        const double estimated = (double) reader->lengthInSamples / (frames * 1152.0);
        ASSERT_TRUE (estimated >= c.estimateLow && estimated <= c.estimateHigh) << estimated;

        AudioFileLength length (file, *reader);
        EXPECT_TRUE (length.isEstimate());
        EXPECT_EQ (length.promised(), reader->lengthInSamples);
        const auto held = countToTheEnd (length);
        EXPECT_NEAR ((double) held, frames * 1152.0, 1152.0);
        EXPECT_FALSE (length.isIncomplete());
        EXPECT_EQ (length.changesLength(), held != reader->lengthInSamples);

        EXPECT_EQ (heldFramesUpTo (file, *reader, std::numeric_limits<juce::int64>::max()), held);
        EXPECT_EQ (heldFramesUpTo (file, *reader, held / 2), held / 2);
        juce::int64 handed = 0;
        EXPECT_EQ (readHeldFrames (file, *reader, std::numeric_limits<juce::int64>::max(), 4096,
                                   [&] (const float* const*, int, int n) { handed += n; }),
                   held);
        EXPECT_EQ (handed, held);
    }
}

// Reading what a file holds decodes it once and hands over the same frames as its reader gives:
// for the formats counted by decoding the count's own decoder delivers them.
TEST (AudioFileLength, ReadingWhatAFileHoldsHandsOverItsReadersFramesUpToWhereTheyEnd)
{
    struct Case
    {
        const char* name;
        std::function<bool (const juce::File&)> write;
        int channels;
    };
    constexpr double rate = 48000.0, seconds = 4.0;
    const Case cases[] = {
        { "cut.wav", [] (const juce::File& f) { return writeCutFile (juce::WavAudioFormat(), f, rate, 2, seconds, 0.4); }, 2 },
        { "cut.flac", [] (const juce::File& f) { return writeCutFile (juce::FlacAudioFormat(), f, rate, 2, seconds, 0.4); }, 2 },
        { "whole mono.flac", [] (const juce::File& f) { return writeCutFile (juce::FlacAudioFormat(), f, rate, 1, seconds, 1.0); }, 1 },
    };

    ScratchFolder scratch;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = scratch.file (c.name);
        ASSERT_TRUE (c.write (file));
        auto reader = readerFor (file);
        ASSERT_NE (reader, nullptr);
        const auto heard = framesBeforeSilence (*reader);
        juce::AudioBuffer<float> expected (c.channels, (int) heard);
        reader->read (&expected, 0, (int) heard, 0, true, c.channels == 2);

        for (const auto limit : { heard / 3, std::numeric_limits<juce::int64>::max() })
        {
            juce::int64 handed = 0;
            float worst = 0.0f;
            const auto got = readHeldFrames (file, *reader, limit, 1000, [&] (const float* const* x, int channels, int n)
            {
                ASSERT_EQ (channels, c.channels);
                ASSERT_LE (handed + n, heard);
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < n; ++i)
                        worst = juce::jmax (worst, std::abs (x[ch][i] - expected.getSample (ch, (int) (handed + i))));
                handed += n;
            });
            EXPECT_EQ (got, juce::jmin (limit, heard));
            EXPECT_EQ (handed, got);
            EXPECT_LT (worst, 1.0e-6f);
        }
    }
}
