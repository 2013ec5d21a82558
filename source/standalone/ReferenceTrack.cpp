/*
 * Matches a second player to the first in loudness and in time. On the level side, decoded frames
 * run through two filter sections into a mean square in dB, and the difference between two such
 * levels becomes a linear gain stored in the shared players object. On the time side, the input's
 * position is folded into the reference's length and its play state is copied. The active flag
 * must be written before a sync, because the sync reads it when no input file is loaded.
 */
#include "ReferenceTrack.h"

#include "audiofiles/AudioFileLength.h"
#include "dsp/FilterDesign.h"
#include "FilePlayer.h"
#include "processor/EqProcessor.h"
#include "processor/ValueTexts.h"
#include "settings/Translations.h"
#include "StandalonePlayers.h"

#include <cmath>

namespace vorant
{
namespace
{
constexpr double measuredSeconds = 30.0;
constexpr int measureBlock = 32768;
constexpr float matchLimitDb = 24.0f;

// s1 and s2 carry one signal's past, so each channel needs a section of its own for each filter
// stage.
struct Section
{
    BiquadSection c;
    double s1 = 0.0, s2 = 0.0;

    double run (double x) noexcept
    {
        // Transposed direct form II.
        const double y = c.b0 * x + s1;
        // s1 takes the old s2, so it has to be updated before the next line overwrites s2.
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }
};

/** The BS.1770 pre-filter approximated as one high shelf and one high-pass section. */
std::array<BiquadSection, 2> kWeighting (double sampleRate) noexcept
{
    const auto first = [sampleRate] (const FilterSpec& spec)
    {
        const auto cascade = designFilter (spec, sampleRate);
        return cascade.count > 0 ? cascade.sections[0] : BiquadSection {};
    };
    return { first ({ highShelf, 1681.0, 4.0, 0.7071, 12, false }),
             first ({ lowCut, 38.0, 0.0, 0.5, 12, false }) };
}
} // namespace

std::optional<float> measureWeightedLevel (const juce::File& file, juce::AudioFormatManager& formats)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    // Written as a negated comparison so that a rate that is not a number is turned away too.
    if (reader == nullptr || ! (reader->sampleRate > 0.0))
        return std::nullopt;

    const double fs = reader->sampleRate;
    const auto sections = kWeighting (fs);

    // Indexed by channel, then by stage (0 shelf, 1 high pass); the block callback must therefore
    // not be given more than two channels.
    Section filters[2][2];
    for (auto& channel : filters)
        for (int i = 0; i < 2; ++i)
            channel[i].c = sections[(size_t) i];

    double sum = 0.0;
    juce::int64 count = 0;

    // One decoding gives the frames and where they end, for a file that holds less than its
    // header promises too.
    readHeldFrames (file, *reader, (juce::int64) (fs * measuredSeconds), measureBlock,
                    [&] (const float* const* x, int channels, int n)
    {
        for (int c = 0; c < channels; ++c)
        {
            // Locals, so that the sum and the states stay in registers through the block.
            auto shelf = filters[c][0], highPass = filters[c][1];
            double blockSum = 0.0;
            for (int i = 0; i < n; ++i)
            {
                const double y = highPass.run (shelf.run ((double) x[c][i]));
                blockSum += y * y;
            }
            // The states go back so that the next block continues where this one ended; otherwise
            // the filters would restart from old states at each block edge.
            filters[c][0] = shelf;
            filters[c][1] = highPass;
            sum += blockSum;
        }
        // Counts samples over all channels, so 48000 stereo frames add 96000 and two equal
        // channels measure the same as one.
        count += (juce::int64) n * channels;
    });

    if (count == 0 || ! (sum > 0.0))
        return std::nullopt;

    return (float) (10.0 * std::log10 (sum / (double) count));
}

float referenceMatchDb (std::optional<float> inputLevel, std::optional<float> referenceLevel) noexcept
{
    // An input at -18 dB and a reference at -10 dB give -8 dB, so the reference is turned down.
    return inputLevel && referenceLevel ? *inputLevel - *referenceLevel : 0.0f;
}

void setReferenceGainDb (StandalonePlayers& players, float db) noexcept
{
    // The test comes first because jlimit lets a NaN through. -8 dB becomes about 0.398; the
    // limits allow about 0.063 to 15.8.
    const float gain = std::isnan (db) ? 0.0f : std::pow (10.0f, juce::jlimit (-matchLimitDb, matchLimitDb, db) / 20.0f);
    players.referenceGain.exchange (gain);
}

void updateReferenceLevel (StandalonePlayers& players)
{
    auto* input = &players.filePlayer;
    auto* reference = &players.referencePlayer;
    float db = 0.0f;

    if (input->hasFile() && reference->hasFile())
    {
        auto& formats = input->getFormatManager();
        db = referenceMatchDb (measureWeightedLevel (input->getFile(), formats),
                               measureWeightedLevel (reference->getFile(), formats));
    }

    setReferenceGainDb (players, db);
}

double referencePositionFor (double inputPosition, double referenceLength) noexcept
{
    // An input at 250 s with a reference of 180 s gives 70 s; the length test keeps fmod from
    // dividing by zero.
    return referenceLength > 0.0 ? std::fmod (inputPosition, referenceLength) : 0.0;
}

void syncReference (StandalonePlayers& players)
{
    auto* reference = &players.referencePlayer;
    auto* input = &players.filePlayer;

    if (! reference->hasFile())
        return;

    const bool inputLoaded = input->hasFile();
    // Without an input file the position is 0, so a sync then restarts the reference from its
    // beginning.
    reference->setPosition (referencePositionFor (inputLoaded ? input->getPosition() : 0.0, reference->getLength()));

    if ((inputLoaded && input->isPlaying()) || (! inputLoaded && players.referenceActive.load()))
        reference->play();
    else
        reference->pause();
}

int selectMixOrReference (StandalonePlayers& players, int index)
{
    const bool active = index == 1 && players.referencePlayer.hasFile();
    players.referenceActive.exchange (active);
    syncReference (players);
    return active ? 1 : 0;
}

juce::String referenceTooltip (const juce::String& referenceName, float linearGain)
{
    // The logarithm needs a gain above 0; a gain of 0 is shown as -100 dB, and 0.5 as about -6 dB.
    const double db = linearGain > 0.0f ? 20.0 * std::log10 ((double) linearGain) : -100.0;
    return i18n::translate ("Reference: {name} (level {db} to match the file). Click to load another.",
                                  { { "name", referenceName },
                                    { "db", formatDecibels (db < -100.0 ? -100.0 : db, 1, true) } });
}
} // namespace vorant
