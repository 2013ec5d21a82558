// What a WAV, AIFF, FLAC or MP3 file holds against what its header promises
// (AudioFileLength.h).

#include "AudioFileLength.h"

#include <FLAC/stream_decoder.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace vorant
{
namespace
{
constexpr juce::int64 mp3FrameSamples = 1152;

constexpr double damagedAfterSeconds = 7 * 24 * 3600.0;

/** The frames of a WAV or AIFF file's data chunk that lie inside the file, of at most `limit`
    (a limit the file's bytes can hold); the limit when the file cannot be mapped at all. */
juce::int64 framesInsideFile (const juce::File& file, juce::AudioFormat& format, juce::int64 limit)
{
    const std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format.createMemoryMappedReader (file));
    if (mapped == nullptr)
        return limit;

    // Mapping takes the intersection of the data with the file, so what is mapped is what
    // the file holds. Nothing to map means no frame, unless the file cannot be mapped at all.
    mapped->lengthInSamples = limit;
    if (mapped->mapEntireFile())
        return mapped->getMappedSection().getEnd();

    const juce::MemoryMappedFile whole (file, juce::MemoryMappedFile::readOnly);
    return whole.getData() != nullptr ? 0 : limit;
}

/** Where the data chunk of a RIFF or RF64 WAV file starts, walking its chunks as JUCE's reader
    does; -1 without one. JUCE maps no file whose data size reads as negative (an RF64 size of
    2^63 or more), so for that one the frames from here to the file's end are the frames held. */
juce::int64 wavDataStart (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk() || ! in.setPosition (12))
        return -1;

    while (in.getTotalLength() - in.getPosition() >= 8)
    {
        const auto id = in.readInt();
        const auto size = (juce::int64) (juce::uint32) in.readInt();
        if (id == (int) juce::ByteOrder::littleEndianInt ("data"))
            return in.getPosition();
        if (! in.setPosition (in.getPosition() + size + (size & 1)))
            return -1;
    }
    return -1;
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
    /** Decodes on through about `frames` frames, adding what it decoded to count and handing it
        to sink when one is given; false at the end. */
    virtual bool decodeOn (juce::int64 frames, juce::int64& count, const FrameSink& sink) = 0;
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

    bool decodeOn (juce::int64 frames, juce::int64& count, const FrameSink& sink) override
    {
        if (! ready)
            return false;

        take = sink ? &sink : nullptr;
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

    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const samples[], void* data)
    {
        auto& s = self (data);
        const auto n = (int) frame->header.blocksize;
        s.decoded += n;

        if (s.take != nullptr && n > 0)
        {
            // Full scale is 2^(bits - 1), as JUCE's reader scales it.
            const int channels = juce::jlimit (1, 2, (int) frame->header.channels);
            const float scale = std::ldexp (1.0f, 1 - (int) frame->header.bits_per_sample);
            s.block.setSize (channels, n, false, false, true);
            for (int c = 0; c < channels; ++c)
            {
                auto* out = s.block.getWritePointer (c);
                for (int i = 0; i < n; ++i)
                    out[i] = (float) samples[c][i] * scale;
            }
            (*s.take) (s.block.getArrayOfReadPointers(), channels, n);
        }
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    // A damaged frame is dropped and the decoder looks for the next one, as JUCE's reader does.
    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    juce::FileInputStream in;
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    bool ready = false;
    juce::int64 decoded = 0;
    const FrameSink* take = nullptr;
    juce::AudioBuffer<float> block;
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

    bool decodeOn (juce::int64 frames, juce::int64& count, const FrameSink& sink) override
    {
        if (reader == nullptr)
            return false;

        const int channels = juce::jlimit (1, 2, (int) reader->numChannels);
        for (juce::int64 done = 0; done < frames; done += samplesPerRead)
        {
            // The reader fills what it cannot decode with silence and then says so.
            if (! reader->read (block.getArrayOfWritePointers(), 2, position, samplesPerRead))
                return false;
            position += samplesPerRead;
            count += samplesPerRead;
            if (sink)
                sink (block.getArrayOfReadPointers(), channels, samplesPerRead);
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
    : promisedFrames (juce::jmax ((juce::int64) 0, reader.lengthInSamples)), counted (promisedFrames),
      damaged (reader.lengthInSamples < 0 || (double) reader.lengthInSamples > reader.sampleRate * damagedAfterSeconds)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    const auto format = reader.getFormatName();

    if (format == wav.getFormatName() || format == aiff.getFormatName())
    {
        // JUCE turns frames into a file position as start + frames x bytes per frame, so the
        // promise is limited to what the file's bytes could hold before it gets there: a
        // damaged RF64 size near 2^63 would overflow. A frame takes at least a byte, whatever
        // the header says of its size.
        const auto bytesPerFrame = juce::jmax ((juce::int64) 1, (juce::int64) reader.numChannels * reader.bitsPerSample / 8);
        const auto fileFrames = file.getSize() / bytesPerFrame;

        if (reader.lengthInSamples >= 0)
            counted = framesInsideFile (file, format == wav.getFormatName() ? static_cast<juce::AudioFormat&> (wav) : aiff,
                                        damaged ? fileFrames : juce::jmin (promisedFrames, fileFrames));
        else if (format == wav.getFormatName())
        {
            const auto start = wavDataStart (file);
            counted = start < 0 ? 0 : juce::jmax ((juce::int64) 0, file.getSize() - start) / bytesPerFrame;
        }
        else
            counted = 0; // an AIFF frame count of 2^31 or more, which JUCE reads as negative

        if (damaged)
            promisedFrames = counted;
        return;
    }

    if (promisedFrames == 0)
        return;

    if (format == juce::FlacAudioFormat().getFormatName())
        decoder = std::make_unique<FlacDecoder> (file);
    else if (format == juce::MP3AudioFormat().getFormatName())
    {
        decoder = std::make_unique<Mp3Decoder> (file);
        if (mp3HasFrameCountTag (file))
            slack = 2 * mp3FrameSamples;
        else
            estimate = true; // the file's size over its first frame's: counted to the end, whichever way it is off
    }

    if (decoder != nullptr)
    {
        counted = 0;
        done = false;
    }
}

AudioFileLength::~AudioFileLength() = default;

bool AudioFileLength::countOn (juce::int64 frames, const FrameSink& sink)
{
    if (done)
        return true;

    // Once the file holds all it promises, the rest does not matter; an estimate promises nothing.
    if (! decoder->decodeOn (juce::jmax ((juce::int64) 1, frames), counted, sink) || (! estimate && counted >= promisedFrames))
    {
        done = true;
        decoder.reset();
    }
    return done;
}

bool AudioFileLength::isIncomplete() const noexcept
{
    return done && ! estimate && (damaged || held() < promisedFrames - slack);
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

juce::int64 readHeldFrames (const juce::File& file, juce::AudioFormatReader& reader, juce::int64 limit, int blockFrames,
                            const AudioFileLength::FrameSink& take, const std::function<bool()>& shouldStop)
{
    AudioFileLength length (file, reader);
    limit = length.isEstimate() ? juce::jmax ((juce::int64) 0, limit) : juce::jlimit ((juce::int64) 0, length.promised(), limit);
    juce::int64 handed = 0;

    if (! length.isDone())
    {
        const AudioFileLength::FrameSink upToLimit = [&] (const float* const* channels, int numChannels, int frames)
        {
            const int n = (int) juce::jmin ((juce::int64) frames, limit - handed);
            if (n > 0)
                take (channels, numChannels, n);
            handed += juce::jmax (0, n);
        };
        while (handed < limit && ! length.countOn (AudioFileLength::framesPerPiece, upToLimit))
            if (shouldStop && shouldStop())
                break;
        return handed;
    }

    // A reader gives silence past its length, which a damaged header may have set below what
    // the file holds.
    reader.lengthInSamples = length.held();
    const auto total = juce::jmin (limit, length.held());
    const int channels = juce::jlimit (1, 2, (int) reader.numChannels);
    juce::AudioBuffer<float> block (channels, juce::jmax (1, blockFrames));

    while (handed < total && ! (shouldStop && shouldStop()))
    {
        const int n = (int) juce::jmin ((juce::int64) block.getNumSamples(), total - handed);
        if (! reader.read (&block, 0, n, handed, true, channels == 2))
            break;
        take (block.getArrayOfReadPointers(), channels, n);
        handed += n;
    }
    return handed;
}
} // namespace vorant
