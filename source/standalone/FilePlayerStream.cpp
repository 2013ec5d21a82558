#include "FilePlayerStream.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorant
{
namespace
{
constexpr int readChunkFrames = 2048;
constexpr int fadeOutFrames = 256;
const double noSeek = std::numeric_limits<double>::quiet_NaN();
} // namespace

void FilePlayer::Stream::FileFrames::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const auto length = reader.lengthInSamples;
    int done = 0;

    while (done < info.numSamples)
    {
        if (length > 0 && position >= length)
            position = 0;

        const int n = length > 0 ? (int) juce::jmin ((juce::int64) (info.numSamples - done), length - position)
                                 : info.numSamples - done;
        // Past what a damaged file holds JUCE's reader fills silence.
        reader.read (info.buffer, info.startSample + done, n, position, true, true);
        position += n;
        done += n;
    }
}

//==============================================================================
// Message thread

FilePlayer::Stream::Stream (FilePlayer& p, const juce::File& file, std::unique_ptr<juce::AudioFormatReader> r)
    : player (p),
      reader (std::move (r)),
      fileRate (reader->sampleRate),
      lengthCount (std::make_unique<AudioFileLength> (file, *reader)),
      promisedLength (lengthCount->promised()),
      damagedHeader (lengthCount->hasDamagedHeader()),
      channels (juce::jlimit (1, 2, (int) reader->numChannels)),
      fileLength (promisedLength),
      frames (*reader),
      ring (channels, readAheadFrames)
{
    ring.clear();
    seekTarget.store (0.0);

    // Nothing reads the stream yet: what is known at once needs no hand-over. A damaged
    // header's length is what the file holds, whatever the reader took from it.
    reader->lengthInSamples = promisedLength;
    if (lengthCount->isDone())
    {
        if (lengthCount->changesLength())
            adoptLength (lengthCount->held(), lengthCount->isIncomplete());
        lengthCount.reset();
    }
}

juce::int64 FilePlayer::Stream::framesAt (juce::int64 fileFrames, double fileRate, double rate) noexcept
{
    return rate > 0.0 && fileRate > 0.0 ? (juce::int64) ((double) fileFrames * rate / fileRate) : 0;
}

juce::int64 FilePlayer::Stream::totalFramesAt (double rate) const noexcept
{
    return framesAt (fileLength.load (std::memory_order_acquire), fileRate, rate);
}

juce::int64 FilePlayer::Stream::promisedFramesAt (double rate) const noexcept
{
    return framesAt (promisedLength, fileRate, rate);
}

void FilePlayer::Stream::requestSeek (double seconds) noexcept
{
    seekTarget.store (seconds, std::memory_order_release);
    requestGeneration.fetch_add (1, std::memory_order_acq_rel);
}

double FilePlayer::Stream::getPosition() const noexcept
{
    const double target = seekTarget.load (std::memory_order_acquire);
    return std::isnan (target) ? position.load (std::memory_order_acquire) : target;
}

int FilePlayer::Stream::readyFrames() const noexcept
{
    const auto requested = requestGeneration.load (std::memory_order_acquire);
    if (fillGeneration.load (std::memory_order_acquire) != requested)
        return 0;
    return (int) (writeCount.load (std::memory_order_acquire) - readCount.load (std::memory_order_acquire));
}

bool FilePlayer::Stream::waitsForAudioThread() const noexcept
{
    return requestGeneration.load (std::memory_order_acquire) != ackGeneration.load (std::memory_order_acquire);
}

//==============================================================================
// Audio thread

void FilePlayer::Stream::render (float* const* out, int numChannels, int numSamples) noexcept
{
    const uint32_t requested = requestGeneration.load (std::memory_order_acquire);

    if (requested != ackGeneration.load (std::memory_order_relaxed))
    {
        // What was playing fades out from what the ring still holds; then the ring
        // belongs to the reader until it has refilled it.
        if (audible)
            consume (out, numChannels, numSamples, endOfPlay(), 1.0f, 0.0f);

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

    // The switch is read here, where the frames are heard, so that wherever the reader
    // stands it takes effect at the end of the pass being heard.
    const auto end = endOfPlay();
    const int got = consume (out, numChannels, numSamples, end, 1.0f, wantPlay ? 1.0f : 0.0f);
    audible = wantPlay && got == numSamples;

    // Stopped at the end of the pass, the position is the file's end also where the last block
    // ended the pass exactly and nothing was left to copy now: a position still on the loop's
    // start would keep play from starting the file again.
    if (const auto consumed = readCount.load (std::memory_order_relaxed); wantPlay && consumed >= end)
    {
        publishPosition (consumed, end);
        player.transportState.compare_exchange_strong (state, state & ~1u, std::memory_order_acq_rel);
    }
}

juce::int64 FilePlayer::Stream::endOfPlay() const noexcept
{
    if (player.looping.load (std::memory_order_relaxed))
        return std::numeric_limits<juce::int64>::max();

    const double duration = durationShared.load (std::memory_order_relaxed);
    if (! (duration > 0.0))
        return 0;

    // Pass k ends at k durations, rounded down as a transport rounds a length; the first
    // pass that does not end before the frame the audio stands at is the one being heard.
    const auto start = segmentStartShared.load (std::memory_order_relaxed);
    const auto at = (double) (start + readCount.load (std::memory_order_relaxed));
    const double pass = juce::jmax (1.0, std::ceil (at / duration));
    return (juce::int64) std::floor (pass * duration) - start;
}

//==============================================================================
// Reader thread

int FilePlayer::Stream::useTimeSlice()
{
    // The length is counted in pieces between the fills, at full speed until it is known.
    if (lengthCount == nullptr)
        return serve();

    countLength();
    serve();
    return 0;
}

int FilePlayer::Stream::serve()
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

void FilePlayer::Stream::countLength()
{
    if (! lengthCount->countOn (AudioFileLength::framesPerPiece))
        return;

    if (lengthCount->changesLength())
    {
        adoptLength (lengthCount->held(), lengthCount->isIncomplete());
        if (configured)
            requestRestart();
    }
    lengthCount.reset();
}

void FilePlayer::Stream::adoptLength (juce::int64 held, bool holdsLessThanPromised)
{
    // The reader gives silence past its length; the loop wraps at the real end, and reads on
    // to it where an estimate fell short of it.
    reader->lengthInSamples = held;
    fileLength.store (held, std::memory_order_release);
    incomplete.store (holdsLessThanPromised, std::memory_order_release);
}

double FilePlayer::Stream::takeTarget (double fallback) noexcept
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

void FilePlayer::Stream::requestRestartIfNeeded (double rate) noexcept
{
    if (rate != configuredRate)
        requestRestart();
}

void FilePlayer::Stream::requestRestart() noexcept
{
    if (requestGeneration.load (std::memory_order_acquire) == filledFor)
        requestGeneration.fetch_add (1, std::memory_order_acq_rel);
}

void FilePlayer::Stream::configure (double seconds, double rate)
{
    const auto total = totalFramesAt (rate);
    const bool loop = player.looping.load (std::memory_order_relaxed);
    const auto length = fileLength.load (std::memory_order_relaxed);
    const double durationFrames = fileRate > 0.0 ? (double) length * rate / fileRate : 0.0;

    auto start = (juce::int64) std::floor (juce::jmax (0.0, seconds) * rate);
    start = loop && durationFrames > 0.0 ? (juce::int64) std::fmod ((double) start, durationFrames)
                                         : juce::jmin (start, total);

    configuredRate = rate;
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
    segmentRate.store (rate, std::memory_order_relaxed);
    durationShared.store (durationFrames, std::memory_order_relaxed);
    position.store ((double) start / rate, std::memory_order_release);
    configured = true;
}

int FilePlayer::Stream::fill()
{
    const auto written = writeCount.load (std::memory_order_relaxed);
    const auto free = (juce::int64) readAheadFrames - (written - readCount.load (std::memory_order_acquire));

    if (free < readChunkFrames / 4)
        return 10; // the ring is nearly full

    // Up to the ring's last frame at most; the next fill goes on at its first.
    const int at = (int) (written % readAheadFrames);
    const int n = (int) std::min ({ free, (juce::int64) readChunkFrames, (juce::int64) (readAheadFrames - at) });

    const juce::AudioSourceChannelInfo info (&ring, at, n);
    if (resampled)
        resampler->getNextAudioBlock (info);
    else
        frames.getNextAudioBlock (info);

    writeCount.store (written + n, std::memory_order_release);
    return 0;
}

int FilePlayer::Stream::consume (float* const* out, int numChannels, int numSamples, juce::int64 end, float from, float to) noexcept
{
    const auto read = readCount.load (std::memory_order_relaxed);
    const auto available = juce::jmin (writeCount.load (std::memory_order_acquire), end) - read;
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
    publishPosition (read + n, end);
    return n;
}

void FilePlayer::Stream::publishPosition (juce::int64 consumed, juce::int64 end) noexcept
{
    const double rate = segmentRate.load (std::memory_order_relaxed);
    if (rate <= 0.0)
        return;

    const double frame = (double) (segmentStartShared.load (std::memory_order_relaxed) + consumed);
    const double duration = durationShared.load (std::memory_order_relaxed);
    // Stopped at the end of a pass, the audio stands at the file's end, not at its start.
    const double shown = consumed >= end ? std::floor (duration)
                                         : duration > 0.0 ? std::fmod (frame, duration) : 0.0;
    position.store (shown / rate, std::memory_order_release);
}

} // namespace vorant
