#include "standalone/AudioFixtures.h"

#include "audio/AudioFileLength.h"

#include <gtest/gtest.h>

#include <cstring>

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

namespace
{
/** An MPEG-1 Layer III stream of silent 417-byte frames (128 kbit/s, 44.1 kHz, mono), after
    a Xing tag frame promising taggedFrames when that is not negative. */
juce::MemoryBlock silentMp3 (int frames, int taggedFrames)
{
    constexpr int frameBytes = 417, sideInfoBytes = 17;
    const juce::uint8 header[] = { 0xff, 0xfb, 0x90, 0xc0 };
    juce::MemoryOutputStream out;

    const auto frame = [&] (bool tag)
    {
        juce::uint8 bytes[frameBytes] = {};
        std::memcpy (bytes, header, 4);
        if (tag)
        {
            auto* xing = bytes + 4 + sideInfoBytes;
            std::memcpy (xing, "Xing", 4);
            xing[7] = 1; // the frame count is present
            for (int i = 0; i < 4; ++i)
                xing[8 + i] = (juce::uint8) ((juce::uint32) taggedFrames >> (24 - 8 * i));
        }
        out.write (bytes, frameBytes);
    };

    if (taggedFrames >= 0)
        frame (true);
    for (int i = 0; i < frames; ++i)
        frame (false);
    return out.getMemoryBlock();
}
} // namespace

// An MP3 reader's length is a Xing tag's frame count or an estimate from the file's size: the
// frames are counted by decoding, and a file counts as incomplete only when a tag promised more.
TEST (AudioFileLength, AnMp3FileIsIncompleteOnlyWhenItsTagPromisedMore)
{
    struct Case
    {
        int frames, tagged;
        bool incomplete;
    };
    const Case cases[] = { { 40, 400, true }, { 40, 40, false }, { 40, -1, false } };

    ScratchFolder scratch;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.frames) + " frames, tag " + juce::String (c.tagged));
        const auto file = scratch.file ("take.mp3");
        const auto data = silentMp3 (c.frames, c.tagged);
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
        auto reader = readerFor (file);
        ASSERT_NE (reader, nullptr);

        AudioFileLength length (file, *reader);
        EXPECT_FALSE (length.isDone());
        const auto held = countToTheEnd (length);
        EXPECT_NEAR ((double) held, c.frames * 1152.0, 2 * 1152.0);
        EXPECT_EQ (length.isIncomplete(), c.incomplete) << "promised " << length.promised();
    }
}
