/*
 * Runs file playback from two sides: the message thread loads, starts, seeks and measures, while
 * the audio thread pulls blocks through readNextBlock. Both meet in a few atomics: the published
 * stream pointer, the flag that the audio thread is inside, the device rate and the transport
 * word. open() builds a stream around a decoder, gives it to the read-ahead thread and only then
 * publishes it; a stream is freed in the reverse order, withdrawn from the audio thread first and
 * from the reader thread second. Positions and seeks need a device rate, so prepareToPlay has to
 * come before they have an effect.
 */
#include "FilePlayer.h"

#include "audiofiles/AudioFormats.h"
#include "FilePlayerStream.h"
#include "settings/Translations.h"

#include <cmath>
#include <thread>

namespace vorant
{
namespace
{
// How close to the end counts as finished when play() is called: in a 3 s file, 2.995 s starts
// over and 2.98 s resumes.
constexpr double rewindMarginSeconds = 0.01;
} // namespace

//==============================================================================
FilePlayer::FilePlayer()
{
    registerPlayableFormats (formatManager);
    readAheadThread.startThread();
}

FilePlayer::~FilePlayer()
{
    // The pointer is withdrawn before the wait: a block that begins later finds null, so only one
    // already running has to be waited for.
    active.store (nullptr, std::memory_order_seq_cst);
    while (audioInside.load (std::memory_order_seq_cst))
        std::this_thread::yield();

    // Removing the client waits for a time slice in progress, so the reset below cannot free a
    // stream that is still decoding.
    if (stream != nullptr)
        readAheadThread.removeTimeSliceClient (stream.get());

    stream.reset();
    readAheadThread.stopThread (2000);
}

void FilePlayer::readNextBlock (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    // A caller may ask for more than the buffer holds; the smaller count wins, and a zero or
    // negative one ends the call below.
    numChannels = juce::jmin (numChannels, buffer.getNumChannels());
    numSamples = juce::jmin (numSamples, buffer.getNumSamples());

    if (numChannels <= 0 || numSamples <= 0)
        return;

    if (! buffer.hasBeenCleared())
        for (int c = 0; c < numChannels; ++c)
            buffer.clear (c, 0, numSamples);

    // Pairs with the release store in prepareToPlay: whoever sees true here also sees the rate
    // stored before it.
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
    // Release order makes everything render() touched visible as finished to the thread that waits
    // for false and then frees the stream.
    audioInside.store (false, std::memory_order_release);
}

void FilePlayer::prepareToPlay (int, double newSampleRate)
{
    // An unusable rate (zero, negative, NaN, infinite) becomes 0, which the position, length and
    // seek methods treat as no device. It is stored before the prepared flag that announces it.
    sampleRate.store (newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 0.0, std::memory_order_release);
    prepared.store (true, std::memory_order_release);
}

void FilePlayer::releaseResources()
{
    // The rate stays, so position and length can still be asked for while the device is stopped.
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

    // A file of no bytes is in no format; saying so tells what was found, as for a cut one.
    if (file.getSize() == 0)
    {
        if (error != nullptr)
            *error = i18n::translate ("\"{file}\" is empty (0 bytes): it holds no audio.", { { "file", file.getFileName() } });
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

    // Taken now because the reader is moved into the stream on the next lines.
    const double rate = reader->sampleRate;
    const int channels = (int) reader->numChannels;
    auto next = std::make_unique<Stream> (*this, file, std::move (reader));

    // Nothing before this point has changed the player, so a failed open leaves the old file
    // playing.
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
    // Adds one to the count above bit 0 and sets the bit in a single exchange: 5 (count 2,
    // playing) becomes 6 (count 3, stopped) on a pause. A failed exchange reloads state, so the
    // next attempt builds on the newest value.
    while (! transportState.compare_exchange_weak (state, (((state >> 1) + 1u) << 1) | (shouldPlay ? 1u : 0u),
                                                   std::memory_order_acq_rel))
    {
    }
}

// Needs a loaded stream; callers check for one. Moving it to the front of the queue lets the
// reader serve the seek sooner.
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
    // Stopped before the seek, and also when no device rate is known, in which case the position
    // is not reset.
    setPlaying (false);

    if (stream != nullptr && deviceRate() > 0.0)
        requestSeek (0.0);
}

void FilePlayer::setPosition (double seconds)
{
    const double rate = deviceRate();
    if (stream == nullptr || rate <= 0.0)
        return;

    // NaN and infinity go to the start, and the inner maximum keeps the upper limit from falling
    // below 0.
    const double limited = juce::jlimit (0.0, juce::jmax (getLength(), 0.0), std::isfinite (seconds) ? seconds : 0.0);
    // Rounds down to a whole device sample: at 48000 Hz, 0.50001 s is 24000.48 samples, so it
    // seeks to 24000, or 0.5 s.
    requestSeek (std::floor (rate * limited) / rate);
}

double FilePlayer::getPosition() const
{
    return stream != nullptr && deviceRate() > 0.0 ? stream->getPosition() : 0.0;
}

double FilePlayer::getLength() const
{
    const double rate = deviceRate();
    // Frames are counted at the device rate, so dividing by that rate gives seconds: 96000 frames
    // at 48000 Hz are 2 s.
    return stream != nullptr && rate > 0.0 ? (double) stream->totalFramesAt (rate) / rate : 0.0;
}

double FilePlayer::getPromisedLength() const
{
    const double rate = deviceRate();
    return stream != nullptr && rate > 0.0 ? (double) stream->promisedFramesAt (rate) / rate : 0.0;
}

bool FilePlayer::isIncomplete() const noexcept
{
    return stream != nullptr && stream->isIncomplete();
}

bool FilePlayer::hasDamagedHeader() const noexcept
{
    return stream != nullptr && stream->damagedHeader;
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
    // Relaxed is enough, as no other data is published through this flag.
    looping.store (shouldLoop, std::memory_order_relaxed);
}

} // namespace vorant
