#include "FilePlayer.h"

#include "AudioFormats.h"
#include "settings/Translations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace vorant
{
namespace
{
static_assert (std::atomic<double>::is_always_lock_free);
static_assert (std::atomic<int64_t>::is_always_lock_free);

constexpr int readChunkFrames = 2048;
constexpr int fadeOutFrames = 256;
constexpr double rewindMarginSeconds = 0.01;
const double noSeek = std::numeric_limits<double>::quiet_NaN();

/** The file's frames from a position on, wrapping to the start while looping and silent
    past the end otherwise. Reader thread only. */
class FileFrames : public juce::AudioSource
{
public:
    explicit FileFrames (juce::AudioFormatReader& r) : reader (r) {}

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        const auto length = reader.lengthInSamples;
        int done = 0;

        while (done < info.numSamples)
        {
            if (looping && length > 0 && position >= length)
                position = 0;

            const int n = looping && length > 0 ? (int) juce::jmin ((juce::int64) (info.numSamples - done), length - position)
                                                : info.numSamples - done;
            // Past the end (or from a damaged file) JUCE's reader fills silence.
            reader.read (info.buffer, info.startSample + done, n, position, true, true);
            position += n;
            done += n;
        }
    }

    juce::AudioFormatReader& reader;
    juce::int64 position = 0;
    bool looping = true;
};
} // namespace

//==============================================================================
/** One loaded file: its decoder, the read-ahead ring and the hand-over counters between
    the message, reader and audio threads.

    A seek or restart is a generation: the message thread (or the reader itself) raises
    requestGeneration; the audio thread stops consuming and answers by setting
    ackGeneration; the reader, seeing an answer newer than fillGeneration, knows that the
    audio thread no longer touches the ring, refills it from the new place and publishes
    fillGeneration; the audio thread consumes again once fillGeneration equals its answer. */
class FilePlayer::Stream : public juce::TimeSliceClient
{
public:
    Stream (FilePlayer& p, std::unique_ptr<juce::AudioFormatReader> r)
        : player (p),
          reader (std::move (r)),
          fileRate (reader->sampleRate),
          fileLength (juce::jmax ((juce::int64) 0, reader->lengthInSamples)),
          channels (juce::jlimit (1, 2, (int) reader->numChannels)),
          frames (*reader),
          ring (channels, readAheadFrames)
    {
        ring.clear();
        seekTarget.store (0.0);
    }

    //==========================================================================
    // Message thread

    /** Frames of the file at the given device rate, rounded down as a transport does. */
    juce::int64 totalFramesAt (double rate) const noexcept
    {
        return rate > 0.0 && fileRate > 0.0 ? (juce::int64) ((double) fileLength * rate / fileRate) : 0;
    }

    void requestSeek (double seconds) noexcept
    {
        seekTarget.store (seconds, std::memory_order_release);
        requestGeneration.fetch_add (1, std::memory_order_acq_rel);
    }

    double getPosition() const noexcept
    {
        const double target = seekTarget.load (std::memory_order_acquire);
        return std::isnan (target) ? position.load (std::memory_order_acquire) : target;
    }

    int readyFrames() const noexcept
    {
        const auto requested = requestGeneration.load (std::memory_order_acquire);
        if (fillGeneration.load (std::memory_order_acquire) != requested)
            return 0;
        return (int) (writeCount.load (std::memory_order_acquire) - readCount.load (std::memory_order_acquire));
    }

    bool waitsForAudioThread() const noexcept
    {
        return requestGeneration.load (std::memory_order_acquire) != ackGeneration.load (std::memory_order_acquire);
    }

    //==========================================================================
    // Audio thread

    void render (float* const* out, int numChannels, int numSamples) noexcept
    {
        const uint32_t requested = requestGeneration.load (std::memory_order_acquire);

        if (requested != ackGeneration.load (std::memory_order_relaxed))
        {
            // What was playing fades out from what the ring still holds; then the ring
            // belongs to the reader until it has refilled it.
            if (audible)
                consume (out, numChannels, numSamples, 1.0f, 0.0f);

            audible = false;
            ackGeneration.store (requested, std::memory_order_release);
            return;
        }

        if (fillGeneration.load (std::memory_order_acquire) != requested)
            return;

        auto state = player.transportState.load (std::memory_order_acquire);
        const bool wantPlay = (state & 1u) != 0;

        if (! wantPlay && ! audible)
            return;

        const int got = consume (out, numChannels, numSamples, 1.0f, wantPlay ? 1.0f : 0.0f);
        audible = wantPlay && got == numSamples;

        const auto end = endCount.load (std::memory_order_acquire);
        if (wantPlay && end >= 0 && readCount.load (std::memory_order_relaxed) >= end)
            player.transportState.compare_exchange_strong (state, state & ~1u, std::memory_order_acq_rel);
    }

    //==========================================================================
    // Reader thread

    int useTimeSlice() override
    {
        const double rate = player.deviceRate();
        if (rate <= 0.0)
            return 20;

        if (! configured)
        {
            // The ring is still empty, so the audio thread finds nothing to consume in it
            // and the first fill needs no answer. The generation is read before the target,
            // so a seek that comes in between is caught by the next generation.
            filledFor = requestGeneration.load (std::memory_order_acquire);
            configure (takeTarget (0.0), rate);
            fillGeneration.store (filledFor, std::memory_order_release);
            return 0;
        }

        requestRestartIfNeeded (rate);

        if (requestGeneration.load (std::memory_order_acquire) != filledFor)
        {
            const uint32_t answer = ackGeneration.load (std::memory_order_acquire);
            if (answer == filledFor)
                return ++waitsForAnswer < 100 ? 2 : 20; // the audio thread may not be running

            waitsForAnswer = 0;
            configure (takeTarget (position.load()), rate);
            filledFor = answer;
            fillGeneration.store (answer, std::memory_order_release);
            return 0;
        }

        return fill();
    }

private:
    double takeTarget (double fallback) noexcept
    {
        // The position moves to the target before the target is taken, so a reader never sees
        // the old position between the two.
        double target = seekTarget.load (std::memory_order_acquire);

        while (! std::isnan (target))
        {
            position.store (target, std::memory_order_release);

            if (seekTarget.compare_exchange_weak (target, noSeek, std::memory_order_acq_rel))
                return target;
        }

        return fallback;
    }

    /** A new device rate, or a looping change once the read-ahead has passed the end,
        makes the ring's contents wrong: restart it from where the audio stands. */
    void requestRestartIfNeeded (double rate) noexcept
    {
        const bool loop = player.looping.load (std::memory_order_relaxed);

        if (rate != configuredRate)
        {
            requestRestart();
            return;
        }

        if (loop == segmentLooping)
            return;

        if (segmentStart + writeCount.load (std::memory_order_relaxed) < totalFramesAt (rate))
        {
            // The end is still ahead: only what happens there changes.
            segmentLooping = frames.looping = loop;
            segmentLoopingShared.store (loop, std::memory_order_relaxed);
            endCount.store (loop ? -1 : totalFramesAt (rate) - segmentStart, std::memory_order_release);
            return;
        }

        requestRestart();
    }

    void requestRestart() noexcept
    {
        if (requestGeneration.load (std::memory_order_acquire) == filledFor)
            requestGeneration.fetch_add (1, std::memory_order_acq_rel);
    }

    /** Points the ring and the decoder at seconds. The audio thread is not consuming. */
    void configure (double seconds, double rate)
    {
        const auto total = totalFramesAt (rate);
        const bool loop = player.looping.load (std::memory_order_relaxed);
        const double durationFrames = fileRate > 0.0 ? (double) fileLength * rate / fileRate : 0.0;

        auto start = (juce::int64) std::floor (juce::jmax (0.0, seconds) * rate);
        start = loop && durationFrames > 0.0 ? (juce::int64) std::fmod ((double) start, durationFrames)
                                             : juce::jmin (start, total);

        configuredRate = rate;
        segmentStart = start;
        segmentLooping = frames.looping = loop && fileLength > 0;
        frames.position = (juce::int64) ((double) start * fileRate / rate);
        resampled = std::abs (fileRate - rate) > 1.0e-6;

        if (resampled)
        {
            if (resampler == nullptr)
                resampler = std::make_unique<juce::ResamplingAudioSource> (&frames, false, channels);

            resampler->setResamplingRatio (fileRate / rate);
            resampler->prepareToPlay (readChunkFrames, rate);
            resampler->flushBuffers();
        }

        readCount.store (0, std::memory_order_relaxed);
        writeCount.store (0, std::memory_order_relaxed);
        segmentStartShared.store (start, std::memory_order_relaxed);
        segmentLoopingShared.store (segmentLooping, std::memory_order_relaxed);
        segmentRate.store (rate, std::memory_order_relaxed);
        durationShared.store (durationFrames, std::memory_order_relaxed);
        endCount.store (segmentLooping ? -1 : total - start, std::memory_order_relaxed);
        position.store ((double) start / rate, std::memory_order_release);
        configured = true;
    }

    int fill()
    {
        const auto written = writeCount.load (std::memory_order_relaxed);
        const auto free = (juce::int64) readAheadFrames - (written - readCount.load (std::memory_order_acquire));
        const auto end = endCount.load (std::memory_order_relaxed);
        const auto left = end >= 0 ? end - written : std::numeric_limits<juce::int64>::max();

        if (left <= 0)
            return 50;

        const int at = (int) (written % readAheadFrames);
        const int n = (int) std::min ({ free, left, (juce::int64) readChunkFrames, (juce::int64) (readAheadFrames - at) });

        if (n < readChunkFrames / 4 && n < left)
            return 10; // the ring is nearly full

        const juce::AudioSourceChannelInfo info (&ring, at, n);
        if (resampled)
            resampler->getNextAudioBlock (info);
        else
            frames.getNextAudioBlock (info);

        writeCount.store (written + n, std::memory_order_release);
        return 0;
    }

    /** Copies up to numSamples frames from the ring with a gain ramp from `from` to `to`
        over the first fadeOutFrames; returns the frames copied. */
    int consume (float* const* out, int numChannels, int numSamples, float from, float to) noexcept
    {
        const auto read = readCount.load (std::memory_order_relaxed);
        const auto available = writeCount.load (std::memory_order_acquire) - read;
        const int n = (int) juce::jmin ((juce::int64) numSamples, available);

        if (n <= 0)
            return 0;

        const int at = (int) (read % readAheadFrames);
        const int first = juce::jmin (n, readAheadFrames - at);

        for (int c = 0; c < numChannels; ++c)
        {
            const auto* src = ring.getReadPointer (juce::jmin (c, channels - 1));
            juce::FloatVectorOperations::copy (out[c], src + at, first);
            if (n > first)
                juce::FloatVectorOperations::copy (out[c] + first, src, n - first);
        }

        if (from != to)
        {
            const int ramp = juce::jmin (n, fadeOutFrames);
            for (int c = 0; c < numChannels; ++c)
            {
                auto* d = out[c];
                for (int i = 0; i < ramp; ++i)
                    d[i] *= from + (to - from) * (float) i / (float) ramp;
                if (n > ramp)
                    juce::FloatVectorOperations::multiply (d + ramp, to, n - ramp);
            }
        }

        readCount.store (read + n, std::memory_order_release);
        publishPosition (read + n);
        return n;
    }

    void publishPosition (juce::int64 consumed) noexcept
    {
        const double rate = segmentRate.load (std::memory_order_relaxed);
        if (rate <= 0.0)
            return;

        const double frame = (double) (segmentStartShared.load (std::memory_order_relaxed) + consumed);
        const double duration = durationShared.load (std::memory_order_relaxed);
        const bool loop = segmentLoopingShared.load (std::memory_order_relaxed);
        const double shown = loop && duration > 0.0 ? std::fmod (frame, duration)
                                                    : juce::jmin (frame, std::floor (duration));
        position.store (shown / rate, std::memory_order_release);
    }

    FilePlayer& player;

public:
    const std::unique_ptr<juce::AudioFormatReader> reader;
    const double fileRate;
    const juce::int64 fileLength;
    const int channels;

private:
    // Reader thread
    FileFrames frames;
    std::unique_ptr<juce::ResamplingAudioSource> resampler;
    bool configured = false, resampled = false, segmentLooping = true;
    double configuredRate = 0.0;
    juce::int64 segmentStart = 0;
    uint32_t filledFor = 0;
    int waitsForAnswer = 0;

    // Written by the reader, read by the audio thread.
    juce::AudioBuffer<float> ring;
    std::atomic<juce::int64> writeCount { 0 }, endCount { -1 };
    std::atomic<juce::int64> segmentStartShared { 0 };
    std::atomic<bool> segmentLoopingShared { true };
    std::atomic<double> segmentRate { 0.0 }, durationShared { 0.0 };

    // Written by the audio thread (and by the reader while the audio thread waits).
    std::atomic<juce::int64> readCount { 0 };
    std::atomic<double> position { 0.0 };
    bool audible = false; // audio thread only

    // Hand-over
    std::atomic<uint32_t> requestGeneration { 0 }, ackGeneration { 0 }, fillGeneration { 0 };
    std::atomic<double> seekTarget { 0.0 };
};

//==============================================================================
FilePlayer::FilePlayer()
{
    registerPlayableFormats (formatManager);
    readAheadThread.startThread();
}

FilePlayer::~FilePlayer()
{
    active.store (nullptr, std::memory_order_seq_cst);
    while (audioInside.load (std::memory_order_seq_cst))
        std::this_thread::yield();

    if (stream != nullptr)
        readAheadThread.removeTimeSliceClient (stream.get());

    stream.reset();
    readAheadThread.stopThread (2000);
}

void FilePlayer::readNextBlock (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    numChannels = juce::jmin (numChannels, buffer.getNumChannels());
    numSamples = juce::jmin (numSamples, buffer.getNumSamples());

    if (numChannels <= 0 || numSamples <= 0)
        return;

    if (! buffer.hasBeenCleared())
        for (int c = 0; c < numChannels; ++c)
            buffer.clear (c, 0, numSamples);

    if (! prepared.load (std::memory_order_acquire))
        return;

    // Only the first two channels carry the file; pointers are taken without marking
    // the buffer as written until the stream has written into it.
    float* out[2] = { buffer.getWritePointer (0), numChannels > 1 ? buffer.getWritePointer (1) : nullptr };
    const int outChannels = juce::jmin (numChannels, 2);

    // The store of audioInside comes before the load of the stream in the one total
    // order of sequentially consistent operations; open() exchanges the stream first and
    // then waits for audioInside to fall, so the stream it frees is never in use here.
    audioInside.store (true, std::memory_order_seq_cst);
    if (auto* s = active.load (std::memory_order_seq_cst))
        s->render (out, outChannels, numSamples);
    audioInside.store (false, std::memory_order_release);
}

void FilePlayer::prepareToPlay (int, double newSampleRate)
{
    sampleRate.store (newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 0.0, std::memory_order_release);
    prepared.store (true, std::memory_order_release);
}

void FilePlayer::releaseResources()
{
    prepared.store (false, std::memory_order_release);
}

//==============================================================================
bool FilePlayer::open (const juce::File& file, juce::String* error)
{

    if (! file.existsAsFile())
    {
        if (error != nullptr)
            *error = i18n::translate ("File not found: {file}", { { "file", file.getFullPathName() } });
        return false;
    }

    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));

    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->numChannels == 0)
    {
        if (error != nullptr)
            *error = i18n::translate ("\"{file}\" is not a supported audio file.\nSupported: {formats}",
                                { { "file", file.getFileName() },
                                  { "formats", getWildcard().replace (";", "  ") } });
        return false;
    }

    const double rate = reader->sampleRate;
    const int channels = (int) reader->numChannels;
    auto next = std::make_unique<Stream> (*this, std::move (reader));

    setPlaying (false);
    readAheadThread.addTimeSliceClient (next.get());

    auto* previous = active.exchange (next.get(), std::memory_order_seq_cst);
    while (audioInside.load (std::memory_order_seq_cst))
        std::this_thread::yield();

    if (previous != nullptr)
        readAheadThread.removeTimeSliceClient (previous);

    stream = std::move (next); // frees the previous stream: nobody reads it any more
    currentFile = file;
    fileSampleRate = rate;
    fileNumChannels = channels;
    return true;
}

void FilePlayer::setPlaying (bool shouldPlay) noexcept
{
    auto state = transportState.load (std::memory_order_relaxed);
    while (! transportState.compare_exchange_weak (state, (((state >> 1) + 1u) << 1) | (shouldPlay ? 1u : 0u),
                                                   std::memory_order_acq_rel))
    {
    }
}

void FilePlayer::requestSeek (double seconds)
{
    stream->requestSeek (seconds);
    readAheadThread.moveToFrontOfQueue (stream.get());
}

void FilePlayer::play()
{
    if (stream == nullptr)
        return;

    if (! isLooping() && deviceRate() > 0.0 && getPosition() >= getLength() - rewindMarginSeconds)
        requestSeek (0.0);

    setPlaying (true);
}

void FilePlayer::pause()
{
    setPlaying (false);
}

void FilePlayer::stop()
{
    setPlaying (false);

    if (stream != nullptr && deviceRate() > 0.0)
        requestSeek (0.0);
}

void FilePlayer::setPosition (double seconds)
{
    const double rate = deviceRate();
    if (stream == nullptr || rate <= 0.0)
        return;

    const double limited = juce::jlimit (0.0, juce::jmax (getLength(), 0.0), std::isfinite (seconds) ? seconds : 0.0);
    requestSeek (std::floor (rate * limited) / rate);
}

double FilePlayer::getPosition() const
{
    return stream != nullptr && deviceRate() > 0.0 ? stream->getPosition() : 0.0;
}

double FilePlayer::getLength() const
{
    const double rate = deviceRate();
    return stream != nullptr && rate > 0.0 ? (double) stream->totalFramesAt (rate) / rate : 0.0;
}

bool FilePlayer::isPlaying() const noexcept
{
    return (transportState.load (std::memory_order_acquire) & 1u) != 0;
}

int FilePlayer::getReadAheadFrames() const noexcept
{
    return stream != nullptr ? stream->readyFrames() : 0;
}

bool FilePlayer::isWaitingForAudioThread() const noexcept
{
    return stream != nullptr && stream->waitsForAudioThread();
}

void FilePlayer::setLooping (bool shouldLoop) noexcept
{
    looping.store (shouldLoop, std::memory_order_relaxed);
}

} // namespace vorant
