// The Opus reader through libopusfile (OpusAudioFormat.h).

#include "OpusAudioFormat.h"

#include <opusfile.h>

#include <cstdio>
#include <vector>

namespace vorant
{
namespace
{
constexpr int opusRate = 48000;
// The longest Opus packet: 120 ms at 48 kHz.
constexpr int maxPacketFrames = 5760;

// libopusfile's read callback, where stream is the InputStream handed to op_open_callbacks; a
// result of 0 tells the library that the data has ended.
int readStream (void* stream, unsigned char* data, int numBytes)
{
    return static_cast<juce::InputStream*> (stream)->read (data, numBytes);
}

// An InputStream takes absolute positions only, so offset is converted first: -100 from the end of
// a 1000-byte stream becomes 900. Returns 0 on success and -1 on failure, as libopusfile expects.
int seekStream (void* stream, opus_int64 offset, int whence)
{
    auto* in = static_cast<juce::InputStream*> (stream);
    juce::int64 target = offset;

    if (whence == SEEK_CUR)
        target += in->getPosition();
    else if (whence == SEEK_END)
    {
        const auto total = in->getTotalLength();
        // A stream of unknown length reports a negative total, so there is no end to seek from.
        if (total < 0)
            return -1;
        target += total;
    }

    return target >= 0 && in->setPosition (target) ? 0 : -1;
}

opus_int64 tellStream (void* stream)
{
    return static_cast<juce::InputStream*> (stream)->getPosition();
}

// Decodes through libopusfile and keeps in position the frame the decoder will deliver next, so
// that consecutive reads go on without a seek. A position of -1 matches no valid start and forces
// one.
class OpusReader : public juce::AudioFormatReader
{
public:
    explicit OpusReader (juce::InputStream* in) : juce::AudioFormatReader (in, "Opus file")
    {
        // The close callback is null because the base class owns the stream and deletes it after
        // this class's destructor has called op_free.
        const OpusFileCallbacks callbacks { readStream, seekStream, tellStream, nullptr };
        int error = 0;
        file = op_open_callbacks (in, &callbacks, nullptr, 0, &error);

        if (file == nullptr)
            return;

        const int channels = op_channel_count (file, -1);
        const auto total = op_pcm_total (file, -1);

        // Leaving before sampleRate is set keeps isOpen() false.
        if (channels <= 0)
            return;

        sampleRate = opusRate;
        numChannels = (unsigned int) channels;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        // op_pcm_total gives a negative error code for a stream that cannot seek; the length is
        // then 0.
        lengthInSamples = total > 0 ? total : 0;
    }

    ~OpusReader() override
    {
        if (file != nullptr)
            op_free (file);
    }

    bool isOpen() const noexcept { return file != nullptr && sampleRate > 0; }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        // Cuts numSamples to what the file still has, zeroing the destination if the request runs
        // past the end: with 1000 frames, a read of 256 from 900 leaves 100 to decode.
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                           startSampleInFile, numSamples, lengthInSamples);
        if (numSamples <= 0)
            return true;

        if (startSampleInFile != position)
        {
            if (op_pcm_seek (file, startSampleInFile) != 0)
            {
                clear (destChannels, numDestChannels, startOffsetInDestBuffer, numSamples);
                position = -1;
                return false;
            }
            position = startSampleInFile;
        }

        int done = 0;
        while (done < numSamples)
        {
            // Every link of a chained stream may have its own channel count.
            const int linkChannels = juce::jmax (1, op_channel_count (file, -1));
            const int wanted = juce::jmin (numSamples - done, maxPacketFrames);
            // Sized for a full packet at the larger channel count, so the request below fits
            // whichever link is current.
            interleaved.resize ((size_t) (maxPacketFrames * juce::jmax (linkChannels, (int) numChannels)));

            int link = 0;
            // The size passed counts floats over all channels, while the result counts frames per
            // channel: 512 stereo frames ask for 1024 floats.
            const int got = op_read_float (file, interleaved.data(), wanted * linkChannels, &link);

            if (got == OP_HOLE)
                continue; // a gap in the data: the decoder resynchronises on the next packet

            if (got <= 0)
                break;

            // The samples are laid out by the link they came from, so its channel count is the
            // stride: in stereo, frame 3 of channel 1 is at index 7.
            const int channelsOfLink = juce::jmax (1, op_channel_count (file, link));
            for (int c = 0; c < numDestChannels; ++c)
            {
                if (destChannels[c] == nullptr)
                    continue;

                // The destination is typed int, but holds floats because usesFloatingPointData is
                // set.
                auto* dest = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer + done;
                if (c < channelsOfLink)
                    for (int i = 0; i < got; ++i)
                        dest[i] = interleaved[(size_t) (i * channelsOfLink + c)];
                else
                    juce::FloatVectorOperations::clear (dest, got);
            }

            done += got;
            position += got;
        }

        if (done < numSamples)
        {
            // A truncated or damaged stream: the rest of the block is silence.
            clear (destChannels, numDestChannels, startOffsetInDestBuffer + done, numSamples - done);
            position = -1;
        }
        return true;
    }

private:
    static void clear (int* const* destChannels, int numDestChannels, int offset, int numSamples)
    {
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                juce::FloatVectorOperations::clear (reinterpret_cast<float*> (destChannels[c]) + offset, numSamples);
    }

    OggOpusFile* file = nullptr;
    juce::int64 position = 0;
    std::vector<float> interleaved;
};
} // namespace

OpusAudioFormat::OpusAudioFormat() : juce::AudioFormat ("Opus file", ".opus") {}
OpusAudioFormat::~OpusAudioFormat() = default;

juce::AudioFormatReader* OpusAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    auto reader = std::make_unique<OpusReader> (sourceStream);

    if (reader->isOpen())
        return reader.release();

    // The base destructor deletes input, so it is detached here to leave the stream with the
    // caller.
    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;

    return nullptr;
}
} // namespace vorant
