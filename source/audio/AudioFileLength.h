#pragma once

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
      what of the data lies in the file), at once.
    - FLAC: the header's total says nothing about what follows, so the file is decoded to
      its end (libFLAC, no MD5 check) and the frames of its intact frames counted.
    - MP3: the reader's length is the frame count of a Xing, Info or VBRI tag, or an
      estimate from the file's size; the file is decoded to its end. Only a tag promises
      anything, so only with a tag does a file that holds less count as incomplete.
    - Ogg Vorbis and Opus: the reader's length already comes from the granule position of
      the file's last intact page, so it is what the file holds.
    - Any other format: the reader's length.

    The count that decodes goes a piece at a time (countOn), so a caller on a thread that has
    other work, like a player's reader thread, interleaves it; it opens the file itself and
    never touches the reader it was made from. One thread at a time; not the audio thread.
*/
class AudioFileLength
{
public:
    AudioFileLength (const juce::File& file, const juce::AudioFormatReader& reader);
    ~AudioFileLength();

    /** The frames the reader's header promises. */
    juce::int64 promised() const noexcept { return promisedFrames; }

    /** Counts on through about `frames` more frames of the file; true once the count is done. */
    bool countOn (juce::int64 frames);

    bool isDone() const noexcept { return done; }

    /** The frames counted so far; once done, the frames the file holds, never more than
        promised(). */
    juce::int64 held() const noexcept { return juce::jmin (counted, promisedFrames); }

    /** Done, and the file holds less than its header promises. */
    bool isIncomplete() const noexcept;

    /** Decoding frames per piece that keeps a piece to about a millisecond. */
    static constexpr juce::int64 framesPerPiece = 16384;

private:
    class Decoder;
    class FlacDecoder;
    class Mp3Decoder;

    juce::int64 promisedFrames = 0, counted = 0;
    bool done = true;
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
} // namespace vorant
