#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace vorant
{

/**
    Plays one audio file into the processor in the standalone application: the input file
    that replaces the live input, or the reference track that replaces the output.

    Decoding, looping and resampling to the device rate happen on the "VORANT file reader"
    thread, which fills a lock-free read-ahead ring of 32768 frames. readNextBlock, the only
    call of the audio thread, copies from that ring and takes no lock, allocates nothing and
    never waits: when the ring holds too little (just after a seek or at the start) it gives
    silence for the rest of the block.

    Everything else runs on the message thread, except prepareToPlay and releaseResources,
    which come from the audio device's start and stop. Positions and lengths are seconds at
    the device rate; before the first prepare both are 0.

    Replacing a file (open) swaps the stream the audio thread reads with one atomic
    exchange and frees the old stream only once the audio thread is outside readNextBlock
    and the reader thread is done with it, so neither can read freed memory. A seek is a
    request: the audio thread acknowledges it at its next block, then the reader refills
    the ring from the new place.
*/
class FilePlayer
{
public:
    FilePlayer();
    ~FilePlayer();

    /** Audio thread: clears samples 0..numSamples-1 of the first numChannels channels of
        buffer (unless it is flagged clear) and, while prepared, writes the next numSamples
        of the file into them (silence while stopped or without a file). A mono file feeds
        channels 0 and 1; of a file with more than two channels the first two are read. */
    void readNextBlock (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    void prepareToPlay (int blockSize, double sampleRate);
    void releaseResources();

    /** Loads a file, stopped at position 0. On failure sets error (when given) to
        "File not found: {file}", the empty-file text or the not-supported text and changes
        nothing. */
    bool open (const juce::File& file, juce::String* error = nullptr);

    /** Starts playback; a non-looping file standing within 10 ms of its end starts again at 0. */
    void play();
    void pause();
    /** Pauses and returns to 0. */
    void stop();
    /** Moves to seconds, limited to 0..getLength(), in whole samples at the device rate. */
    void setPosition (double seconds);

    double getPosition() const;
    /** What the file really holds: a file that holds less than its header promises, and an
        MP3 file without a frame-count tag whose size gave a wrong estimate (one of variable
        bit rate), is played, looped and measured for what it holds, once that is known (at
        once for WAV and AIFF, after the reader thread has decoded the file for FLAC and MP3). */
    double getLength() const;
    /** The length the file's header promises (for a damaged WAV or AIFF header, what the file holds). */
    double getPromisedLength() const;
    /** Whether the file is known to hold less than its header promises. */
    bool isIncomplete() const noexcept;
    /** Whether the file's header promises a negative length or more than a week
        (AudioFileLength.h); such a file is incomplete. */
    bool hasDamagedHeader() const noexcept;
    bool isPlaying() const noexcept;

    /** Whether a file is loaded. Any thread. */
    bool hasFile() const noexcept { return active.load (std::memory_order_acquire) != nullptr; }
    juce::File getFile() const { return currentFile; }
    /** The loaded file's own sample rate and channel count (0 without a file). */
    double getFileSampleRate() const noexcept { return fileSampleRate; }
    int getFileNumChannels() const noexcept { return fileNumChannels; }

    void setLooping (bool shouldLoop) noexcept;
    bool isLooping() const noexcept { return looping.load (std::memory_order_relaxed); }

    /** The decoders this player opens files with; their wildcard is the choosers' filter. */
    juce::AudioFormatManager& getFormatManager() noexcept { return formatManager; }

    /** The wildcard of every format this player reads ("*.wav;*.bwf;..."). */
    juce::String getWildcard() const { return formatManager.getWildcardForAllFormats(); }

    /** Frames the read-ahead holds ready for the audio thread (0 while a seek is pending). */
    int getReadAheadFrames() const noexcept;
    /** Whether a seek waits for the audio thread's next block to be acknowledged. */
    bool isWaitingForAudioThread() const noexcept;

    /** Frames of the read-ahead ring. */
    static constexpr int readAheadFrames = 32768;

private:
    /** One loaded file and its read-ahead (FilePlayerStream.h). */
    class Stream;

    void setPlaying (bool shouldPlay) noexcept;
    void requestSeek (double seconds);
    double deviceRate() const noexcept { return sampleRate.load (std::memory_order_acquire); }

    juce::AudioFormatManager formatManager;
    juce::TimeSliceThread readAheadThread { "VORANT file reader" };

    // Owned here; the audio thread reads it through `active`.
    std::unique_ptr<Stream> stream;
    std::atomic<Stream*> active { nullptr };
    // Set while the audio thread is inside readNextBlock.
    std::atomic<bool> audioInside { false };

    juce::File currentFile;
    double fileSampleRate = 0.0;
    int fileNumChannels = 0;

    std::atomic<bool> looping { true };
    std::atomic<bool> prepared { false };
    // Device rate of the last prepare; 0 before the first.
    std::atomic<double> sampleRate { 0.0 };
    // Bit 0: playing. The rest counts the message thread's changes, so that the audio
    // thread's end-of-file stop never overrides a play that came after it.
    std::atomic<uint32_t> transportState { 0 };

    friend class Stream;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilePlayer)
};

} // namespace vorant
