#include "AudioFileLength.h"

#include <FLAC/stream_decoder.h>

#include <cstring>
#include <limits>

namespace vorant
{
namespace
{
constexpr juce::int64 mp3FrameSamples = 1152;

/** The frames of a WAV or AIFF file's data chunk that lie inside the file; the reader's length
    when the file cannot be mapped at all. */
juce::int64 framesInsideFile (const juce::File& file, juce::AudioFormat& format, juce::int64 promised)
{
    const std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format.createMemoryMappedReader (file));
    if (mapped == nullptr)
        return promised;

    // Mapping takes the intersection of the data with the file, so what is mapped is what
    // the file holds. Nothing to map means no frame, unless the file cannot be mapped at all.
    if (mapped->mapEntireFile())
        return mapped->getMappedSection().getEnd();

    const juce::MemoryMappedFile whole (file, juce::MemoryMappedFile::readOnly);
    return whole.getData() != nullptr ? 0 : promised;
}

/** Whether an MP3 file's first frame is a Xing or Info tag with a frame count, which JUCE's
    reader takes as the file's length (without one it estimates the length from the size). */
bool mp3HasFrameCountTag (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    juce::uint8 head[10] = {};
    juce::int64 start = 0;
    if (in.read (head, 10) == 10 && head[0] == 'I' && head[1] == 'D' && head[2] == '3')
        start = 10 + (((juce::int64) (head[6] & 0x7f) << 21) | ((head[7] & 0x7f) << 14) | ((head[8] & 0x7f) << 7) | (head[9] & 0x7f))
              + ((head[5] & 0x10) != 0 ? 10 : 0);

    constexpr int searched = 8192, tagEnd = 4 + 32 + 12;
    juce::HeapBlock<juce::uint8> data (searched + tagEnd, true);
    if (! in.setPosition (start))
        return false;
    const int got = in.read (data, searched + tagEnd);

    for (int i = 0; i + tagEnd <= got; ++i)
    {
        const auto* f = data + i;
        const bool layerThree = f[0] == 0xff && (f[1] & 0xe0) == 0xe0 && ((f[1] >> 1) & 3) == 1;
        if (! layerThree)
            continue;

        // The tag follows the side information, whose size the version and the mode give.
        const bool mpeg1 = ((f[1] >> 3) & 1) != 0, mono = ((f[3] >> 6) & 3) == 3;
        const auto* tag = f + 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
        const bool named = std::memcmp (tag, "Xing", 4) == 0 || std::memcmp (tag, "Info", 4) == 0;
        return named && (tag[7] & 1) != 0; // the flags' frames bit
    }
    return false;
}
} // namespace

//==============================================================================
class AudioFileLength::Decoder
{
public:
    virtual ~Decoder() = default;
    /** Decodes on through about `frames` frames, adding what it decoded to count; false at the end. */
    virtual bool decodeOn (juce::int64 frames, juce::int64& count) = 0;
};

/** libFLAC over the file, counting the frames of every frame that decodes intact. */
class AudioFileLength::FlacDecoder final : public Decoder
{
public:
    explicit FlacDecoder (const juce::File& file) : in (file)
    {
        if (! in.openedOk() || decoder == nullptr)
            return;
        FLAC__stream_decoder_set_md5_checking (decoder, false);
        ready = FLAC__stream_decoder_init_stream (decoder, read, seek, tell, length, eof, write, nullptr, error, this)
                == FLAC__STREAM_DECODER_INIT_STATUS_OK;
    }

    ~FlacDecoder() override
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    bool decodeOn (juce::int64 frames, juce::int64& count) override
    {
        if (! ready)
            return false;

        const auto target = decoded + frames;
        while (decoded < target)
        {
            const auto before = decoded;
            const bool ok = FLAC__stream_decoder_process_single (decoder) != 0;
            count += decoded - before;
            const auto state = FLAC__stream_decoder_get_state (decoder);
            if (! ok || state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED)
                return false;
        }
        return true;
    }

private:
    static FlacDecoder& self (void* data) { return *static_cast<FlacDecoder*> (data); }

    static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
    {
        const int got = self (data).in.read (buffer, (int) juce::jmin (*bytes, (size_t) std::numeric_limits<int>::max()));
        *bytes = (size_t) juce::jmax (0, got);
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__StreamDecoderSeekStatus seek (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data)
    {
        return self (data).in.setPosition ((juce::int64) offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                 : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tell (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data)
    {
        *offset = (FLAC__uint64) self (data).in.getPosition();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus length (const FLAC__StreamDecoder*, FLAC__uint64* bytes, void* data)
    {
        *bytes = (FLAC__uint64) self (data).in.getTotalLength();
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool eof (const FLAC__StreamDecoder*, void* data) { return self (data).in.isExhausted(); }

    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[], void* data)
    {
        self (data).decoded += frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    // A damaged frame is dropped and the decoder looks for the next one, as JUCE's reader does.
    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    juce::FileInputStream in;
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    bool ready = false;
    juce::int64 decoded = 0;
};

/** JUCE's own MP3 reader of a stream of its own, read on until it runs dry. */
class AudioFileLength::Mp3Decoder final : public Decoder
{
public:
    explicit Mp3Decoder (const juce::File& file)
        : reader (juce::MP3AudioFormat().createReaderFor (file.createInputStream().release(), true)),
          block (2, samplesPerRead)
    {
    }

    bool decodeOn (juce::int64 frames, juce::int64& count) override
    {
        if (reader == nullptr)
            return false;

        for (juce::int64 done = 0; done < frames; done += samplesPerRead)
        {
            // The reader fills what it cannot decode with silence and then says so.
            if (! reader->read (block.getArrayOfWritePointers(), 2, position, samplesPerRead))
                return false;
            position += samplesPerRead;
            count += samplesPerRead;
        }
        return true;
    }

private:
    static constexpr int samplesPerRead = (int) mp3FrameSamples;

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> block;
    juce::int64 position = 0;
};

//==============================================================================
AudioFileLength::AudioFileLength (const juce::File& file, const juce::AudioFormatReader& reader)
    : promisedFrames (juce::jmax ((juce::int64) 0, reader.lengthInSamples)), counted (promisedFrames)
{
    if (promisedFrames == 0)
        return;

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    const auto format = reader.getFormatName();

    if (format == wav.getFormatName())
        counted = framesInsideFile (file, wav, promisedFrames);
    else if (format == aiff.getFormatName())
        counted = framesInsideFile (file, aiff, promisedFrames);
    else if (format == juce::FlacAudioFormat().getFormatName())
        decoder = std::make_unique<FlacDecoder> (file);
    else if (format == juce::MP3AudioFormat().getFormatName())
    {
        decoder = std::make_unique<Mp3Decoder> (file);
        slack = mp3HasFrameCountTag (file) ? 2 * mp3FrameSamples : promisedFrames;
    }

    if (decoder != nullptr)
    {
        counted = 0;
        done = false;
    }
}

AudioFileLength::~AudioFileLength() = default;

bool AudioFileLength::countOn (juce::int64 frames)
{
    if (done)
        return true;

    // Once the file holds all it promises, the rest does not matter.
    if (! decoder->decodeOn (juce::jmax ((juce::int64) 1, frames), counted) || counted >= promisedFrames)
    {
        done = true;
        decoder.reset();
    }
    return done;
}

bool AudioFileLength::isIncomplete() const noexcept
{
    return done && held() < promisedFrames - slack;
}

juce::int64 heldFramesUpTo (const juce::File& file, const juce::AudioFormatReader& reader, juce::int64 limit,
                            const std::function<bool()>& shouldStop)
{
    AudioFileLength length (file, reader);
    while (length.held() < limit && ! length.countOn (AudioFileLength::framesPerPiece))
        if (shouldStop && shouldStop())
            break;
    return juce::jlimit ((juce::int64) 0, juce::jmax ((juce::int64) 0, limit), length.held());
}
} // namespace vorant
