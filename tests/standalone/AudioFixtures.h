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

/** Writes a 32-bit float WAV whose sample (channel, frame) is value (channel, frame). */
inline bool writeWav (const juce::File& file, double rate, int channels, juce::int64 frames,
                      const std::function<float (int, juce::int64)>& value, int bits = 32)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, 0));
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
