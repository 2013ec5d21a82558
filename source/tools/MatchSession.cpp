/*
 * Holds the reference and the current spectrum with their statuses, and turns their difference
 * into bell bands. Learning switches a tap on, drains it into the accumulator on each update and
 * stores the averaged spectrum when it stops, on the side that the mode belongs to. Matching ends
 * running learning first, frees the slots it may reuse, fits bells to what is still missing and
 * writes the changed slots in one call. It remembers the bells it wrote, so that the next match
 * can replace them.
 */
#include "MatchSession.h"

#include "bands/BandActions.h"
#include "bands/BandFitting.h"
#include "dsp/MatchGrid.h"
#include "MatchEngine.h"
#include "meters/SampleFifo.h"
#include "processor/EqProcessor.h"
#include "processor/ParameterLayout.h"
#include "settings/Translations.h"

#include <algorithm>
#include <array>
#include <map>

namespace vorant
{

// Translates on each call, so a stored status follows a change of language. The value is
// translated only when marked as English: a genre name is, a file name is not.
juce::String MatchStatus::shown() const
{
    auto line = i18n::translate (english);
    if (placeholder.isNotEmpty())
        line = i18n::translate (english, { { placeholder, valueIsEnglish ? i18n::translate (value) : value } });
    return line + suffix;
}

juce::String secondsText (double seconds)
{
    return juce::String (seconds, 1);
}

//==============================================================================
MatchSession::MatchSession (SampleFifo& input, SampleFifo& sidechain)
    : inputTap (input), sidechainTap (sidechain), learnBuffer ((size_t) SampleFifo::capacity, 0.0f)
{
}

MatchSession::~MatchSession()
{
    stopLearning();
}

// The two input modes share one tap; what differs is the side that receives the result.
SampleFifo& MatchSession::tapFor (LearnMode mode) noexcept
{
    return mode == LearnMode::referenceFromSidechain ? sidechainTap : inputTap;
}

MatchStatus& MatchSession::statusFor (LearnMode mode) noexcept
{
    return mode == LearnMode::currentFromInput ? currentStatus : referenceStatus;
}

void MatchSession::startLearning (LearnMode mode, double sampleRate, juce::uint32 nowMs)
{
    // The earlier learning ends with its result stored, and the accumulator is still intact at
    // this point. Asking for idle therefore just stops.
    stopLearning();
    if (mode == LearnMode::idle)
        return;

    learnMode = mode;
    learnedSeconds = 0.0;
    // The time without signal counts from the start, so the "no audio" message does not appear at
    // once.
    lastProgressTime = nowMs;
    accumulator.reset (sampleRate);

    // Only what is played from now on counts.
    auto& tap = tapFor (mode);
    while (tap.read (learnBuffer.data(), (int) learnBuffer.size()) > 0)
    {
    }
    // Switched on only after the leftovers are drained; the other way round, the first new samples
    // would be thrown away with them.
    tap.enabled.exchange (true);
}

void MatchSession::pullLearning()
{
    if (! isLearning())
        return;

    auto& tap = tapFor (learnMode);
    for (int n; (n = tap.read (learnBuffer.data(), (int) learnBuffer.size())) > 0;)
        accumulator.add (learnBuffer.data(), n);
}

void MatchSession::stopLearning()
{
    if (! isLearning())
        return;

    // The taps go off first, so that the last pull meets no new audio. That pull has to come
    // before the mode is cleared, because pullLearning picks its tap by the mode and does nothing
    // when idle.
    inputTap.enabled.exchange (false);
    sidechainTap.enabled.exchange (false);
    pullLearning();

    const auto mode = learnMode;
    learnMode = LearnMode::idle;
    const double seconds = accumulator.secondsFed();

    // Too little audio replaces only the status; the spectrum from before stays in use.
    if (accumulator.framesAccumulated() == 0 || seconds < minimumLearnSeconds)
    {
        statusFor (mode) = MatchStatus::text ("too short: play at least 1 s");
        return;
    }

    const auto status = MatchStatus::filled (mode == LearnMode::referenceFromSidechain ? "{s} s learned from the sidechain"
                                                                                        : "{s} s learned from the input",
                                             "s", secondsText (seconds));
    if (mode == LearnMode::currentFromInput)
        setCurrent (accumulator.gridSpectrum(), status);
    else
        setReference (accumulator.gridSpectrum(), status);
}

void MatchSession::startReadingReference (const juce::String& fileName)
{
    // Choosing a second file while the first is being read keeps the status from before both, so
    // cancelling does not bring back "reading..." for the first file.
    if (! readingReference)
        statusBeforeReading = referenceStatus;
    readingReference = true;
    referenceStatus = MatchStatus::filled ("reading {file}...", "file", fileName);
}

void MatchSession::cancelReadingReference()
{
    if (! readingReference)
        return;
    readingReference = false;
    referenceStatus = statusBeforeReading;
}

void MatchSession::updateLearning (juce::uint32 nowMs)
{
    if (! isLearning())
        return;

    pullLearning();
    const double seconds = accumulator.secondsFed();
    // Progress is measured in audio received, so lastProgressTime moves on only when the tap
    // delivered something.
    if (seconds > learnedSeconds)
    {
        learnedSeconds = seconds;
        lastProgressTime = nowMs;
    }

    auto status = MatchStatus::filled ("learning... {s} s", "s", secondsText (seconds));
    // The unsigned difference stays right when the millisecond counter wraps: from 0xffffff00 to
    // 0x100 it gives 512.
    if (nowMs - lastProgressTime > silenceMs)
    {
        status = MatchStatus::text (learnMode == LearnMode::referenceFromSidechain ? "no signal on the sidechain"
                                                                                    : "no audio: press Play");
        status.suffix = " (" + secondsText (seconds) + " s)";
    }
    statusFor (learnMode) = status;
}

void MatchSession::setReference (std::vector<float> spectrum, MatchStatus status)
{
    referenceSpectrum = std::move (spectrum);
    referenceStatus = std::move (status);
}

void MatchSession::setCurrent (std::vector<float> spectrum, MatchStatus status)
{
    currentSpectrum = std::move (spectrum);
    currentStatus = std::move (status);
}

void MatchSession::setGenreTarget (int genre)
{
    // A reference still being learned would overwrite the target when it ended later. Learning of
    // the current track goes on.
    if (isLearningReference())
        stopLearning();

    const int g = juce::jlimit (0, numGenres - 1, genre);
    setReference (genreTarget (g), MatchStatus::filled ("Target: {genre}", "genre", genreNames()[g], true));
}

std::vector<float> MatchSession::correction (double amountPercent) const
{
    if (! canMatch())
        return {};

    auto curve = matchCurve (referenceSpectrum, currentSpectrum, correctionLimitDb);
    // Scaling comes after the limit, so an amount of 150 % can reach one and a half times
    // correctionLimitDb. An amount that is not finite counts as 0 and gives a flat curve.
    const auto scale = (float) (std::isfinite (amountPercent) ? amountPercent / 100.0 : 0.0);
    for (auto& v : curve)
        v *= scale;
    return curve;
}

int MatchSession::match (BandActions& actions, const MatchOptions& options)
{
    if (! canMatch())
        return 0;

    // Stopping can store a newly learned spectrum, so it comes before the correction is computed.
    stopLearning();

    auto& processor = actions.processor;
    auto& tree = processor.parameters;
    std::array<BandSettings, numBands> bands;
    for (int i = 0; i < numBands; ++i)
        bands[(size_t) i] = readBand (tree, i);

    // What each slot becomes; a slot written twice (freed, then refilled) is written once.
    std::map<int, BandSettings> writes;
    const auto release = [&] (int slot)
    {
        bands[(size_t) slot] = BandSettings {};
        writes[slot] = BandSettings {};
    };

    // The last match's bells go where the user left them alone.
    for (const auto& record : lastMatch)
        if (record.band >= 0 && record.band < numBands && bands[(size_t) record.band] == record.settings)
            release (record.band);
    // Bells the user has changed since are forgotten here and count as the user's own bands from
    // now on.
    lastMatch.clear();

    auto target = correction (options.amountPercent);

    if (options.replace)
    {
        for (int i = 0; i < numBands; ++i)
            if (bands[(size_t) i].used)
                release (i);
    }
    else
    {
        // Bands that stay are untouched so far: the processor's view of them is current.
        std::vector<BandSettings> sounding;
        for (int i = 0; i < numBands; ++i)
            if (bands[(size_t) i].used && bands[(size_t) i].on)
                sounding.push_back (processor.getEffectiveBand (i));

        // The bands that stay already do part of the work. Where the target is +4 dB and they give
        // +3, the new bells are fitted to the remaining +1.
        const auto response = bandsResponse (sounding.data(), sounding.size(), processor.getSampleRate());
        for (size_t k = 0; k < target.size(); ++k)
            target[k] -= response[k];
    }

    const auto free = (int) std::count_if (bands.begin(), bands.end(), [] (const BandSettings& b) { return ! b.used; });
    // The free slots cap the request: 8 bands asked for with 5 slots free gives at most 5.
    const int allowed = std::min (std::max (1, options.bandCount), free);
    const auto fitted = fitBands (target, allowed, processor.getSampleRate(), nullptr, processor.getEffectiveBand (0).analog);

    std::vector<int> slots;
    int slot = 0;
    for (const auto& bell : fitted)
    {
        while (slot < numBands && bands[(size_t) slot].used)
            ++slot;
        if (slot >= numBands)
            break;

        bands[(size_t) slot] = bell;
        writes[slot] = bell;
        slots.push_back (slot);
    }

    // Holds only the slots that changed, in ascending order, as one batch.
    actions.writeBands ({ writes.begin(), writes.end() });

    // Read back from the parameters and not copied from the fit, because the next match compares
    // against readBand; a value altered by being stored would otherwise look like an edit by the
    // user.
    for (const int written : slots)
        lastMatch.push_back ({ written, readBand (tree, written) });

    // Selects the new bells, led by the one in the lowest slot; with none written the selection
    // stays as it was.
    if (! slots.empty())
        actions.selection.set (slots, slots.front());

    return (int) slots.size();
}

} // namespace vorant
