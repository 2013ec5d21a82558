#pragma once

#include "standalone/FilePlayer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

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

/** A counter: frame i of channel 0 holds (i + 1) / 2^18, exact in a float up to 2^18 frames,
    and of channel 1 its negative, so every sample heard names the frame it came from, and
    silence is no frame of the file. */
inline float frameCounter (int channel, juce::int64 frame)
{
    const float value = (float) (frame + 1) / (float) (1 << 18);
    return channel == 0 ? value : -value;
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

/** A 16-bit PCM WAV file of `frames` neverSilent frames whose header states a data size of
    statedBytes, as a damaged or streaming writer leaves it: in an RF64 file the ds64 chunk
    holds it as a signed 64-bit number (the data chunk's own size is 0xFFFFFFFF, as RF64 has
    it), in a RIFF file (rf64 false) the data chunk's 32-bit size does. */
inline juce::MemoryBlock statedSizeWav (bool rf64, juce::int64 statedBytes, double rate, int channels, juce::int64 frames)
{
    constexpr int bits = 16;
    const int blockAlign = channels * bits / 8;
    juce::MemoryOutputStream out;
    const auto chunk = [&out] (const char* name) { out.write (name, 4); };

    chunk (rf64 ? "RF64" : "RIFF");
    out.writeInt (-1); // a streaming writer's size of the whole; RF64 keeps the real one in ds64
    chunk ("WAVE");
    if (rf64)
    {
        chunk ("ds64");
        out.writeInt (28);
        out.writeInt64 (36 + 28 + 8 + frames * blockAlign);
        out.writeInt64 (statedBytes);
        out.writeInt64 (frames);
        out.writeInt (0);
    }
    chunk ("fmt ");
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt ((int) rate);
    out.writeInt ((int) rate * blockAlign);
    out.writeShort ((short) blockAlign);
    out.writeShort (bits);
    chunk ("data");
    out.writeInt (rf64 ? -1 : (int) (juce::uint32) statedBytes);

    for (juce::int64 i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out.writeShort ((short) juce::roundToInt (neverSilent (c, i) * 32767.0f));
    return out.getMemoryBlock();
}

/** WAV headers that state a data size past the file's end, however large or wrong, over mono
    48 kHz files: RF64 sizes near 2^63 (they overflowed where JUCE turns frames into a file
    position), one that reads as negative, a streaming writer's 0xFFFFFFFF, a plain size past
    the end and a data chunk with nothing after its header. Each file holds `frames` frames and
    is incomplete; `promised` is what it promises, what it holds for a damaged header. */
struct StatedSizeCase
{
    const char* what;
    bool rf64;
    juce::int64 statedBytes, frames, promised;
    bool damaged;

    static constexpr double rate = 48000.0;

    juce::MemoryBlock data() const { return statedSizeWav (rf64, statedBytes, rate, 1, frames); }
};

inline std::vector<StatedSizeCase> statedSizeCases()
{
    constexpr juce::int64 second = 48000, bytesPerFrame = 2;
    return {
        { "RF64 stating INT64_MAX - 1", true, std::numeric_limits<juce::int64>::max() - 1, second, second, true },
        { "RF64 stating 2^62", true, (juce::int64) 1 << 62, second, second, true },
        { "RF64 stating a negative size", true, -4 * second, second, second, true },
        { "streaming RIFF stating 0xFFFFFFFF", false, 0xffffffffLL, second, 0xffffffffLL / bytesPerFrame, false },
        { "RF64 stating four times what it holds", true, 4 * second * bytesPerFrame, second, 4 * second, false },
        { "RIFF whose data chunk ends the file", false, second * bytesPerFrame, 0, second, false },
    };
}

/** An MPEG-1 Layer III stream of silent frames (44.1 kHz, mono), one for each entry of kbps at
    that bit rate (one the format lists, 32 to 320), after a Xing tag frame (at 128 kbit/s)
    promising taggedFrames when that is not negative. Frames all of one rate make a stream of
    constant bit rate, mixed rates one of variable bit rate. */
inline juce::MemoryBlock silentMp3Frames (const std::vector<int>& kbps, int taggedFrames = -1)
{
    constexpr int sideInfoBytes = 17, rates[] = { 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };
    juce::MemoryOutputStream out;

    const auto frame = [&] (int rate, bool tag)
    {
        const auto index = std::find (std::begin (rates), std::end (rates), rate) - std::begin (rates) + 1;
        jassert (index <= 14);
        std::vector<juce::uint8> bytes ((size_t) (144000 * rate / 44100), 0);
        const juce::uint8 header[] = { 0xff, 0xfb, (juce::uint8) (index << 4), 0xc0 };
        std::memcpy (bytes.data(), header, 4);
        if (tag)
        {
            auto* xing = bytes.data() + 4 + sideInfoBytes;
            std::memcpy (xing, "Xing", 4);
            xing[7] = 1; // the frame count is present
            for (int i = 0; i < 4; ++i)
                xing[8 + i] = (juce::uint8) ((juce::uint32) taggedFrames >> (24 - 8 * i));
        }
        out.write (bytes.data(), bytes.size());
    };

    if (taggedFrames >= 0)
        frame (128, true);
    for (const int rate : kbps)
        frame (rate, false);
    return out.getMemoryBlock();
}

/** silentMp3Frames of `frames` 417-byte frames at 128 kbit/s. */
inline juce::MemoryBlock silentMp3 (int frames, int taggedFrames)
{
    return silentMp3Frames (std::vector<int> ((size_t) frames, 128), taggedFrames);
}

/** An untagged stream of variable bit rate whose first frame is of firstKbps and the
    `frames` - 1 others of restKbps: JUCE estimates its length from the first frame's size. */
inline juce::MemoryBlock untaggedVbrMp3 (int frames, int firstKbps, int restKbps)
{
    std::vector<int> kbps ((size_t) frames, restKbps);
    kbps.front() = firstKbps;
    return silentMp3Frames (kbps);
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

/** Stands in for the audio device and keeps every block it pulls, the way a listener hears
    them: nothing is dropped, a block that a seek or restart fades or silences included.
    Before each block it waits (seconds at most) until the reader has the block ready, or up
    to the file's end where the player does not loop, so what is heard is the player's doing
    and not a reader late on a busy machine. */
struct PlayerListener
{
    /** Before each block the reader must have `ahead` frames ready (at least the block): a
        device at its own pace, which the reader keeps nearly a whole read-ahead in front of,
        waits for more than the block it takes. */
    PlayerListener (FilePlayer& p, int blockSize, double deviceRate, int ahead = 0)
        : player (p), buffer (2, blockSize), block (blockSize), rate (deviceRate), wanted (juce::jmax (ahead, blockSize)) {}

    /** Pulls blocks until `frames` frames more have been heard or the player has stopped;
        false, and no more blocks, when the reader did not get ahead within the deadline. */
    bool listen (juce::int64 frames)
    {
        for (const auto until = heard[0].size() + (size_t) frames; heard[0].size() < until && player.isPlaying();)
        {
            const bool ready = waitFor ([this]
            {
                if (! player.isPlaying() || player.isWaitingForAudioThread())
                    return true;
                const auto ahead = player.getReadAheadFrames();
                return ahead >= wanted || (! player.isLooping() && ahead >= framesToEnd());
            });
            if (! ready)
                return false;
            player.readNextBlock (buffer, 2, block);
            for (int c = 0; c < 2; ++c)
                heard[c].insert (heard[c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + block);
        }
        return true;
    }

    juce::int64 framesToEnd() const
    {
        return juce::roundToInt ((player.getLength() - player.getPosition()) * rate);
    }

    FilePlayer& player;
    juce::AudioBuffer<float> buffer;
    int block;
    double rate;
    int wanted;
    std::vector<float> heard[2];
};
} // namespace vorant::test
