/*
 * Works out the correction that brings one spectrum towards another, on a fixed grid of
 * matchGridSize frequencies in dB. The reference comes from genreTarget, which interpolates a
 * built-in table, or from analyseReferenceFile, which decodes a file and accumulates its spectrum.
 * matchCurve then takes reference minus current, removes the overall level difference, smooths and
 * limits it. Apart from the list of names, built once, nothing is kept between calls.
 */
#include "MatchEngine.h"

#include "audiofiles/AudioFileLength.h"
#include "meters/SpectrumAccumulator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace vorant
{

namespace
{
    constexpr int numAnchors = 11;
    // Must stay ascending and above zero: genreLevel searches them in order and divides by the
    // logarithm of neighbouring ratios.
    constexpr std::array<double, numAnchors> anchorHz { 30, 60, 120, 250, 500, 1000, 2000, 4000, 8000, 12000, 16000 };

    struct GenreRow
    {
        const char* name;
        // One level in dB for each of anchorHz, in the same order, before the common tilt is
        // added.
        std::array<double, numAnchors> levels;
    };

    // clang-format off
    constexpr std::array<GenreRow, numGenres> genreTable { {
        { "Pop",     { -3,    1,   1,   0,   -0.5, 0,    0.5,  1,    1.5,  1.5,  0    } },
        { "Hip Hop", {  1,    3,   2,   0,   -1,   -0.5, 0,    0,    0,    -0.5, -2   } },
        { "Rap",     {  0,    2.5, 2,   0,   -1,   0,    0.5,  0.5,  0.5,  0,    -1.5 } },
        { "Trap",    {  3,    4,   1.5, -1,  -1.5, -1,   0,    0.5,  1.5,  1.5,  0    } },
        { "R&B",     { -1,    2,   2,   0.5, -0.5, -0.5, -0.5, 0,    1,    1.5,  0    } },
        { "EDM",     {  1,    3,   1,   -1,  -1,   -0.5, 0,    1,    2,    2,    0.5  } },
        { "Rock",    { -5,    -1,  1,   1,   1,    1,    1,    0.5,  0,    -1,   -3   } },
        { "Jazz",    { -5,    -1.5, 1,  1,   0.5,  0,    -0.5, -1,   -1.5, -2,   -4   } },
        { "Lo-fi",   { -6,    -1,  2,   2,   1,    0,    -1,   -3,   -6,   -9,   -12  } },
        { "Ambient", { -3,    0,   0.5, 0,   -0.5, -0.5, 0,    0.5,  1,    1,    0    } },
    } };
    // clang-format on

    /** The music-spectrum slope every target carries, dB per octave, through 0 dB at 1 kHz. */
    constexpr double targetTiltDbPerOctave = 4.5;

    // Interpolates in dB over the logarithm of frequency and holds the end levels flat beyond the
    // anchors. For Pop, 42.4 Hz is half an octave above 30 Hz, so t is 0.5 and the level is
    // halfway from -3 to 1: -1 dB.
    double genreLevel (const GenreRow& row, double f)
    {
        if (f <= anchorHz.front())
            return row.levels.front();
        if (f >= anchorHz.back())
            return row.levels.back();

        size_t k = 0;
        // Stops at the last pair of anchors at the latest, so k + 1 is a valid index below.
        while (k + 2 < anchorHz.size() && f > anchorHz[k + 1])
            ++k;

        const double t = std::log2 (f / anchorHz[k]) / std::log2 (anchorHz[k + 1] / anchorHz[k]);
        return row.levels[k] + (row.levels[k + 1] - row.levels[k]) * t;
    }

    constexpr int offsetFirstPoint = 56;   // matchGridIndex (100 Hz)
    constexpr int offsetLastPoint = 215;   // matchGridIndex (10 kHz)
    constexpr int smoothingHalfWidth = 4;  // +-1/6 octave

    constexpr int readBlockFrames = 65536;
} // namespace

// In the order of genreTable, so a position in this list is the index genreTarget takes.
const juce::StringArray& genreNames()
{
    static const juce::StringArray names = []
    {
        juce::StringArray list;
        for (const auto& row : genreTable)
            list.add (row.name);
        return list;
    }();
    return names;
}

std::vector<float> genreTarget (int genre)
{
    // An index out of range gives the first or last genre.
    const auto& row = genreTable[(size_t) juce::jlimit (0, numGenres - 1, genre)];
    std::vector<float> target ((size_t) matchGridSize);
    for (int i = 0; i < matchGridSize; ++i)
    {
        const double f = matchGridFrequency (i);
        // The tilt falls with frequency: Pop's 0.5 at 2 kHz becomes -4 dB, and its -0.5 at 500 Hz
        // becomes 4 dB.
        target[(size_t) i] = (float) (genreLevel (row, f) - targetTiltDbPerOctave * std::log2 (f / 1000.0));
    }
    return target;
}

std::vector<float> matchCurve (const std::vector<float>& reference, const std::vector<float>& current, double limitDb)
{
    std::vector<float> correction ((size_t) matchGridSize, 0.0f);
    // Spectra of the wrong size give a flat correction, still of full length, so callers can index
    // the result either way.
    if (reference.size() != (size_t) matchGridSize || current.size() != (size_t) matchGridSize)
        return correction;

    // A negative limit counts by its size, which keeps the range given to jlimit in order; one
    // that is not finite allows no correction at all.
    const double limit = std::isfinite (limitDb) ? std::abs (limitDb) : 0.0;
    std::array<double, matchGridSize> d {};
    for (size_t i = 0; i < d.size(); ++i)
        d[i] = (double) reference[i] - (double) current[i];

    // The mean difference over the 160 points between the two offset constants is taken as plain
    // level. A reference 6 dB louder everywhere has an offset of 6 and so needs no correction.
    double offset = 0.0;
    for (int i = offsetFirstPoint; i <= offsetLastPoint; ++i)
        offset += d[(size_t) i];
    offset /= (double) (offsetLastPoint - offsetFirstPoint + 1);

    for (int k = 0; k < matchGridSize; ++k)
    {
        // The window shrinks at the ends of the grid: point 0 averages points 0 to 4, and point 4
        // is the first with all nine. The sum is therefore divided by the actual count.
        const int first = std::max (0, k - smoothingHalfWidth), last = std::min (matchGridSize - 1, k + smoothingHalfWidth);
        double sum = 0.0;
        for (int i = first; i <= last; ++i)
            sum += d[(size_t) i];

        // Limited last, after smoothing and offset: a mean of 9 with an offset of 2 is 7, which a
        // limit of 6 cuts to 6.
        const double value = sum / (double) (last - first + 1) - offset;
        // A spectrum that holds a NaN gives no correction at that point rather than a NaN.
        correction[(size_t) k] = std::isfinite (value) ? (float) juce::jlimit (-limit, limit, value) : 0.0f;
    }

    return correction;
}

// Decodes at most maxSeconds of the file, checking stop on the way; a null stop can't cancel.
// Failure is told by outcome and error in the result, and spectrum is filled only when the outcome
// is analysed.
ReferenceAnalysis analyseReferenceFile (const juce::File& file, juce::AudioFormatManager& formats, double maxSeconds,
                                        const std::atomic<bool>* stop)
{
    ReferenceAnalysis result;
    result.fileName = file.getFileName();

    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // A negative length is a damaged header's: the file is read for what it holds.
    if (reader == nullptr || ! (reader->sampleRate > 0.0) || reader->lengthInSamples == 0)
    {
        result.error = "Could not read " + result.fileName;
        return result;
    }

    const double seconds = std::isfinite (maxSeconds) ? std::max (0.0, maxSeconds) : 0.0;
    const auto stopped = [stop] { return stop != nullptr && stop->load (std::memory_order_relaxed); };

    auto accumulator = std::make_unique<SpectrumAccumulator>();
    accumulator->reset (reader->sampleRate);
    std::vector<float> mono;

    // One decoding gives the frames and where they end, for a file that holds less than its
    // header promises too.
    readHeldFrames (file, *reader, (juce::int64) std::floor (seconds * reader->sampleRate), readBlockFrames,
                    [&] (const float* const* channels, int numChannels, int n)
    {
        // A mono block goes in as it is, without a copy.
        if (numChannels < 2)
        {
            accumulator->add (channels[0], n);
            return;
        }
        // Only ever grows, so a shorter block leaves old samples at the end; passing n keeps them
        // out of the spectrum.
        mono.resize (std::max (mono.size(), (size_t) n));
        // The mean of the first two channels, further ones being left out: equal channels keep
        // their level, and opposite ones cancel.
        for (int i = 0; i < n; ++i)
            mono[(size_t) i] = 0.5f * (channels[0][i] + channels[1][i]);
        accumulator->add (mono.data(), n);
    }, stopped);

    // Asked before the frame count, as a read stopped early may hold no frames and would otherwise
    // be reported as a file that is too short.
    if (stopped())
    {
        result.outcome = ReferenceAnalysis::Outcome::cancelled;
        return result;
    }

    if (accumulator->framesAccumulated() == 0)
    {
        result.outcome = ReferenceAnalysis::Outcome::tooShort;
        result.error = result.fileName + " is too short (less than 0.2 s)";
        return result;
    }

    result.outcome = ReferenceAnalysis::Outcome::analysed;
    result.spectrum = accumulator->gridSpectrum();
    // The time actually fed in, which may be less than the header's length or maxSeconds.
    result.seconds = accumulator->secondsFed();
    return result;
}

} // namespace vorant
