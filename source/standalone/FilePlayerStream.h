#pragma once

#include "audiofiles/AudioFileLength.h"
#include "FilePlayer.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace vorant
{

static_assert (std::atomic<double>::is_always_lock_free);
static_assert (std::atomic<int64_t>::is_always_lock_free);

/** One loaded file: its decoder, the read-ahead ring and the hand-over counters between
    the message, reader and audio threads.

    A seek or restart is a generation: the message thread (or the reader itself) raises
    requestGeneration; the audio thread stops consuming and answers by setting
    ackGeneration; the reader, seeing an answer newer than fillGeneration, knows that the
    audio thread no longer touches the ring, refills it from the new place and publishes
    fillGeneration; the audio thread consumes again once fillGeneration equals its answer.

    The ring always holds the file looped, whatever the Loop switch says: where the switch is
    off, the audio thread ends playback at the end of the pass it is in (endOfPlay). So the
    switch, flipped at any time, needs no restart: what follows the file's last frame is in
    the ring already, and the start read ahead past the end is simply never heard. */
class FilePlayer::Stream : public juce::TimeSliceClient
{
public:
    /** A stream of the file r reads. What the file really holds is found here for a WAV or
        AIFF file and counted on the reader thread for the formats that must be decoded for it
        (AudioFileLength.h); until then the header's length stands. */
    Stream (FilePlayer& p, const juce::File& file, std::unique_ptr<juce::AudioFormatReader> r);

    //==========================================================================
    // Message thread

    /** Frames of the file at the given device rate, rounded down as a transport does. */
    juce::int64 totalFramesAt (double rate) const noexcept;
    /** The same for the length the file's header promises. */
    juce::int64 promisedFramesAt (double rate) const noexcept;
    /** Whether the file is known to hold less than its header promises. Any thread. */
    bool isIncomplete() const noexcept { return incomplete.load (std::memory_order_acquire); }
    void requestSeek (double seconds) noexcept;
    double getPosition() const noexcept;
    int readyFrames() const noexcept;
    bool waitsForAudioThread() const noexcept;

    //==========================================================================
    // Audio thread

    void render (float* const* out, int numChannels, int numSamples) noexcept;

    //==========================================================================
    // Reader thread

    int useTimeSlice() override;

private:
    /** The file's frames from a position on, wrapping to the start at the end (silent for
        a file of no frames). Reader thread only. */
    class FileFrames : public juce::AudioSource
    {
    public:
        explicit FileFrames (juce::AudioFormatReader& r) : reader (r) {}

        void prepareToPlay (int, double) override {}
        void releaseResources() override {}
        void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

        juce::AudioFormatReader& reader;
        juce::int64 position = 0;
    };

    /** Configures, refills or fills the ring as the hand-over asks; the milliseconds until
        it needs to run again. */
    int serve();

    double takeTarget (double fallback) noexcept;

    /** A new device rate makes the ring's contents wrong: restart it from where the audio stands. */
    void requestRestartIfNeeded (double rate) noexcept;

    void requestRestart() noexcept;

    /** Points the ring and the decoder at seconds. The audio thread is not consuming. */
    void configure (double seconds, double rate);

    int fill();

    /** Where the audio stops, counted as readCount counts: while the Loop switch is off, at
        the end of the pass through the file it stands in; while it is on, nowhere. Audio thread. */
    juce::int64 endOfPlay() const noexcept;

    /** Copies up to numSamples frames from the ring, none at or past the frame `end`, with a
        gain ramp from `from` to `to` over the first fadeOutFrames; returns the frames copied. */
    int consume (float* const* out, int numChannels, int numSamples, juce::int64 end, float from, float to) noexcept;

    void publishPosition (juce::int64 consumed, juce::int64 end) noexcept;

    /** Counts on through a piece of the file; once the count is done and the file holds
        another length than its reader said (less than its header promises, or other than an
        untagged MP3's estimate), plays what it holds. */
    void countLength();
    /** The file holds frames frames: the stream's length becomes that (the caller fills the
        ring again from where the audio stands); holdsLessThanPromised marks it incomplete. */
    void adoptLength (juce::int64 frames, bool holdsLessThanPromised);

    static juce::int64 framesAt (juce::int64 fileFrames, double fileRate, double rate) noexcept;

    FilePlayer& player;

public:
    const std::unique_ptr<juce::AudioFormatReader> reader;
    const double fileRate;

private:
    // Reader thread, once the stream is shared
    std::unique_ptr<AudioFileLength> lengthCount;

public:
    const juce::int64 promisedLength;
    const bool damagedHeader;
    const int channels;

private:
    // The frames the stream plays: the header's length until the file is known to hold fewer.
    // Written by the reader thread (or before the stream is shared), read by every thread.
    std::atomic<juce::int64> fileLength;
    std::atomic<bool> incomplete { false };

    // Reader thread
    FileFrames frames;
    std::unique_ptr<juce::ResamplingAudioSource> resampler;
    bool configured = false, resampled = false;
    double configuredRate = 0.0;
    uint32_t filledFor = 0;
    int waitsForAnswer = 0;

    // Written by the reader, read by the audio thread.
    juce::AudioBuffer<float> ring;
    std::atomic<juce::int64> writeCount { 0 };
    std::atomic<juce::int64> segmentStartShared { 0 };
    // durationShared: the file's length in frames at segmentRate, with a fraction where resampled.
    std::atomic<double> segmentRate { 0.0 }, durationShared { 0.0 };

    // Written by the audio thread (and by the reader while the audio thread waits).
    std::atomic<juce::int64> readCount { 0 };
    std::atomic<double> position { 0.0 };
    bool audible = false; // audio thread only

    // Hand-over. fillGeneration names no generation until the first configure is published,
    // so the audio thread reads nothing of a segment before the reader has set it up.
    std::atomic<uint32_t> requestGeneration { 0 }, ackGeneration { 0 }, fillGeneration { ~0u };
    std::atomic<double> seekTarget { 0.0 };
};

} // namespace vorant
