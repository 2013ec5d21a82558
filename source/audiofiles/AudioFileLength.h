#pragma once

// How many frames an audio file really holds, where its header promises more.

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

namespace vorant
{
/**
    How many frames an audio file really holds, where its reader takes the length from the
    file's header: a recording cut off by a crash or a full disk, or a download that stopped,
    promises more than it holds, and its reader would deliver silence for the rest.

    How the frames held are found, by the reader's format:
    - WAV and AIFF: the data chunk against the file's size (JUCE's memory-mapped reader maps
      what of the data lies in the file), at once. The header's promise is limited to the
      frames the file's bytes could hold before anything turns it into a file position, so a
      damaged RF64 size near 2^63 cannot overflow there; one of 2^63 or more, which reads as
      negative and which JUCE does not map, holds the frames from the data chunk's start on.
    - FLAC: the header's total says nothing about what follows, so the file is decoded to
      its end (libFLAC, no MD5 check) and the frames of its intact frames counted.
    - MP3: the reader's length is the frame count of a Xing or Info tag in the first frame,
      or else an estimate: the file's size over the size of its first frame. The estimate is
      right only where every frame has that size; a file of variable bit rate without its tag
      holds more or fewer frames, by as much as the first frame's size is off from their mean.
      So every MP3 file is decoded to its end: a tagged one counts as incomplete when it holds
      less than its tag promises; an untagged one, which promised nothing, is never
      incomplete, and what it holds replaces the estimate, be it longer or shorter.
    - Ogg Vorbis and Opus: the reader's length already comes from the granule position of
      the file's last intact page, so it is what the file holds.
    - Any other format: the reader's length.

    A header whose promise is negative or longer than a week is damaged rather than cut short
    (no recording or download runs that long): such a file counts as incomplete once counted.
    A damaged WAV or AIFF header promises what the file holds, so that no absurd length
    reaches a caller; the other formats' length fields cannot reach one.

    The count that decodes goes a piece at a time (countOn), so a caller on a thread that has
    other work, like a player's reader thread, interleaves it; it opens the file itself and
    never touches the reader it was made from. One thread at a time; not the audio thread.
*/
class AudioFileLength
{
public:
    AudioFileLength (const juce::File& file, const juce::AudioFormatReader& reader);
    ~AudioFileLength();

    /** The frames the reader's header promises (for a damaged WAV or AIFF header, what the
        file holds; for an MP3 file without a frame-count tag, the reader's estimate). */
    juce::int64 promised() const noexcept { return promisedFrames; }

    /** Whether promised() is the reader's estimate (an MP3 file without a frame-count tag),
        which the count replaces once done. */
    bool isEstimate() const noexcept { return estimate; }

    /** Receives decoded frames: the file's first channels (1 or 2) and their frame count. */
    using FrameSink = std::function<void (const float* const* channels, int numChannels, int frames)>;

    /** Counts on through about `frames` more frames of the file, handing what it decodes to
        sink when one is given; true once the count is done. */
    bool countOn (juce::int64 frames, const FrameSink& sink = {});

    bool isDone() const noexcept { return done; }

    /** The frames counted so far; once done, the frames the file holds: never more than
        promised(), unless that is an estimate. */
    juce::int64 held() const noexcept { return estimate ? counted : juce::jmin (counted, promisedFrames); }

    /** Done, and the file holds less than its header promises (or its header is damaged). */
    bool isIncomplete() const noexcept;

    /** Done, and the length to play is held() rather than promised(): the file is incomplete,
        or it holds another number of frames than its reader estimated. */
    bool changesLength() const noexcept { return isIncomplete() || (done && estimate && counted != promisedFrames); }

    /** The header's promise is negative or longer than any recording: see the class comment. */
    bool hasDamagedHeader() const noexcept { return damaged; }

    /** Decoding frames per piece that keeps a piece to about a millisecond. */
    static constexpr juce::int64 framesPerPiece = 16384;

private:
    class Decoder;
    class FlacDecoder;
    class Mp3Decoder;

    juce::int64 promisedFrames = 0, counted = 0;
    bool done = true, damaged = false, estimate = false;
    // Frames a complete file may hold fewer of than its tag says (an MP3 tag counts its own frame).
    juce::int64 slack = 0;
    std::unique_ptr<Decoder> decoder;

    JUCE_DECLARE_NON_COPYABLE (AudioFileLength)
};

/** The frames of the first `limit` frames of file that it really holds (reader reads it), counted
    on the calling thread; shouldStop, when given, is asked between pieces and ends the count
    early (the frames counted by then are returned). */
juce::int64 heldFramesUpTo (const juce::File& file, const juce::AudioFormatReader& reader, juce::int64 limit,
                            const std::function<bool()>& shouldStop = {});

/** Hands the frames of the first `limit` frames of file that it really holds to take, in order,
    with the file's first channels (1 or 2), decoding the file once: where the frames held are
    known at once, reader reads them in blocks of blockFrames (its length becomes what the file
    holds); where they must be counted, the count's own decoding hands them over in the blocks
    it decodes. A read that fails ends it. shouldStop, when given, is asked between blocks and
    ends it early. Returns the frames handed over. */
juce::int64 readHeldFrames (const juce::File& file, juce::AudioFormatReader& reader, juce::int64 limit, int blockFrames,
                            const AudioFileLength::FrameSink& take, const std::function<bool()>& shouldStop = {});
} // namespace vorant
