#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <vector>

namespace vorant
{

// The computation behind EQ match: the genre target curves, the reading of a reference file
// and the correction curve. Every curve lies on the 240-point match grid, in dB. Pure
// functions; the reference analysis also reads the file.

constexpr int numGenres = 10;

/** "Pop", "Hip Hop", "Rap", "Trap", "R&B", "EDM", "Rock", "Jazz", "Lo-fi", "Ambient": the
    genre targets in table order, in English (translated where they are shown). Any thread. */
const juce::StringArray& genreNames();

/** The target curve of a genre (clamped to 0..9) on the match grid: the genre's levels at
    30 Hz .. 16 kHz, interpolated in log frequency and held beyond both ends, minus a tilt of
    4.5 dB per octave through 0 dB at 1 kHz, so the target has the slope of a measured music
    spectrum and stands in for a reference spectrum. */
std::vector<float> genreTarget (int genre);

/**
    The correction that moves current towards reference: their difference smoothed over
    nine grid points (a sixth of an octave either side, fewer at the ends), less the mean
    difference between 100 Hz and 10 kHz (grid points 56..215), limited to +-limitDb. Only
    the shape of the difference counts, not the loudness of the two signals. Curves that do
    not both hold 240 values give 240 zeros.
*/
std::vector<float> matchCurve (const std::vector<float>& reference, const std::vector<float>& current, double limitDb);

/** What the analysis of a reference file came to. */
struct ReferenceAnalysis
{
    enum class Outcome { analysed, unreadable, tooShort, cancelled };

    Outcome outcome = Outcome::unreadable;
    std::vector<float> spectrum;   // 240 values, analysed only
    double seconds = 0.0;          // the length analysed
    juce::String fileName;
    /** In English: "Could not read <name>" or "<name> is too short (less than 0.2 s)". */
    juce::String error;

    bool ok() const noexcept { return outcome == Outcome::analysed; }
};

/**
    The long-term spectrum of the first maxSeconds of an audio file (mono: the single
    channel, or the mean of the first two) of what it really holds, read once, in blocks of
    65536 frames or those its length count decodes (AudioFileLength.h). A file that no
    format of formats opens, or that has no positive rate or no samples, is unreadable; one
    shorter than one 8192-sample frame is too short. When stop is given and becomes true,
    the reading ends after the current block with the outcome cancelled.

    Blocks while it reads (600 s of audio take a while): call it on a worker thread. formats
    is only read.
*/
ReferenceAnalysis analyseReferenceFile (const juce::File& file, juce::AudioFormatManager& formats, double maxSeconds,
                                        const std::atomic<bool>* stop = nullptr);

} // namespace vorant
