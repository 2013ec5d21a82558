#pragma once

#include "standalone/FilePlayer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <functional>
#include <thread>

namespace vorant::test
{
/** A folder of its own for the files of one test, removed with the object. */
struct ScratchFolder
{
    ScratchFolder()
    {
        folder = juce::File::createTempFile ("vorant-standalone");
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File folder;
};

/** Writes a file in format whose sample (channel, frame) is value (channel, frame). */
inline bool writeAudio (juce::AudioFormat&& format, const juce::File& file, double rate, int channels, juce::int64 frames,
                        const std::function<float (int, juce::int64)>& value, int bits)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();

    constexpr int block = 8192;
    juce::AudioBuffer<float> buffer (channels, block);
    for (juce::int64 pos = 0; pos < frames; pos += block)
    {
        const int n = (int) juce::jmin ((juce::int64) block, frames - pos);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, value (c, pos + i));
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
            return false;
    }
    return true;
}

/** Writes a 32-bit float WAV whose sample (channel, frame) is value (channel, frame). */
inline bool writeWav (const juce::File& file, double rate, int channels, juce::int64 frames,
                      const std::function<float (int, juce::int64)>& value, int bits = 32)
{
    return writeAudio (juce::WavAudioFormat(), file, rate, channels, frames, value, bits);
}

/** A sample that is never 0 and does not repeat, so that a reader's silence past what a file
    holds shows where it ends, and a loop where it wraps: 0.2 to 0.6 at 16 bits. */
inline float neverSilent (int channel, juce::int64 frame)
{
    const auto h = (juce::uint32) (frame * 2654435761u + (juce::uint32) channel * 40503u);
    return 0.2f + 0.4f * (float) (h >> 8) / (float) (1u << 24);
}

/** Cuts a file to its first `bytes` bytes, as a crash or a stopped download leaves it. */
inline bool cutFile (const juce::File& file, juce::int64 bytes)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || bytes > (juce::int64) data.getSize())
        return false;
    data.setSize ((size_t) bytes);
    return file.replaceWithData (data.getData(), data.getSize());
}

/** A 16-bit file of format promising `seconds` of neverSilent audio that keeps about the first
    `kept` fraction of its bytes. The cut lies a whole number of 16-bit frames before the
    end, so that no frame of a WAV or AIFF file (whose samples come last) is cut in two. */
inline bool writeCutFile (juce::AudioFormat&& format, const juce::File& file, double rate, int channels, double seconds, double kept)
{
    if (! writeAudio (std::move (format), file, rate, channels, (juce::int64) (rate * seconds), neverSilent, 16))
        return false;
    const auto size = file.getSize(), frameBytes = (juce::int64) (2 * channels);
    return kept >= 1.0 || cutFile (file, size - (juce::int64) ((double) size * (1.0 - kept)) / frameBytes * frameBytes);
}

/** The frames a reader reads before its first frame that is silent in every channel. */
inline juce::int64 framesBeforeSilence (juce::AudioFormatReader& reader)
{
    constexpr int block = 4096;
    juce::AudioBuffer<float> buffer ((int) reader.numChannels, block);
    for (juce::int64 pos = 0; pos < reader.lengthInSamples; pos += block)
    {
        const int n = (int) juce::jmin ((juce::int64) block, reader.lengthInSamples - pos);
        reader.read (&buffer, 0, n, pos, true, true);
        for (int i = 0; i < n; ++i)
        {
            bool silent = true;
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                silent = silent && buffer.getSample (c, i) == 0.0f;
            if (silent)
                return pos + i;
        }
    }
    return reader.lengthInSamples;
}

inline bool waitFor (const std::function<bool()>& condition, double seconds = 10.0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

/** Stands in for the audio device: pulls blocks from a player, each once the reader has
    read far enough ahead (or the file's end is near), so a test hears no underrun. */
struct PlayerPump
{
    PlayerPump (FilePlayer& p, int channels, int blockSize = 512)
        : player (p), buffer (channels, blockSize), block (blockSize) {}

    /** The next block; false when the reader did not get ahead within the deadline. A
        seek first needs one block of the audio thread to be acknowledged: that block is
        pulled and dropped. */
    bool pull()
    {
        if (player.isWaitingForAudioThread())
            player.readNextBlock (buffer, buffer.getNumChannels(), block);

        const bool ready = waitFor ([this]
        {
            const double left = player.getLength() - player.getPosition();
            const int needed = juce::jmin (block, (int) std::floor (left * rate));
            return ! player.isPlaying() || player.isWaitingForAudioThread() || player.getReadAheadFrames() >= needed;
        });
        player.readNextBlock (buffer, buffer.getNumChannels(), block);
        return ready;
    }

    FilePlayer& player;
    juce::AudioBuffer<float> buffer;
    int block;
    double rate = 48000.0;
};
} // namespace vorant::test
