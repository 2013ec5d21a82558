/*
 * Collects audio from the processor's resonance tap, looks for peaks that stand out and writes
 * them as bell cuts into free bands. A first toggle starts the listening; a second one ends it
 * early, and otherwise the timer drains the tap until collectSeconds of material is in. Both ways
 * end in analyse, which turns the tap off, runs the detector and writes the bands behind one undo
 * step. Progress and results go out as translated text through onStatus.
 */
#include "ResonanceTool.h"

#include "bands/BandActions.h"
#include "processor/EqProcessor.h"
#include "processor/ParameterLayout.h"
#include "processor/ValueTexts.h"
#include "settings/Translations.h"

#include <algorithm>

namespace vorant
{
ResonanceTool::ResonanceTool (EqProcessor& p, BandActions& a)
    : clock ([] { return juce::Time::getMillisecondCounter(); }), processor (p), actions (a), scratch ((size_t) drainPiece)
{
}

ResonanceTool::~ResonanceTool()
{
    stopTimer();
    processor.resonanceTap.enabled.store (false);
}

ResonanceDetector::Params ResonanceTool::paramsFor (int freeBands) noexcept
{
    ResonanceDetector::Params params;
    // With 2 free bands at most the 2 most prominent peaks come back; with none, maxPeaks is 0 and
    // detect returns an empty list.
    params.maxPeaks = std::clamp (freeBands, 0, maxCuts);
    return params;
}

juce::uint32 ResonanceTool::now() const
{
    return clock ? clock() : juce::Time::getMillisecondCounter();
}

void ResonanceTool::report (const juce::String& text)
{
    if (onStatus)
        onStatus (text);
}

void ResonanceTool::reportProgress (double seconds)
{
    report (i18n::translate ("Resonances: play the material ({done} of {total} s)",
                             { { "done", juce::String (seconds, 1) }, { "total", juce::String ((int) collectSeconds) } }));
}

void ResonanceTool::drain()
{
    auto& tap = processor.resonanceTap;
    for (;;)
    {
        const int n = tap.read (scratch.data(), drainPiece);
        if (n <= 0)
            break;
        detector.add (scratch.data(), n);
    }
}

void ResonanceTool::toggle()
{
    if (collecting)
    {
        analyse();
        return;
    }

    // Every band in use: listening could add nothing, so say it now, not after the material.
    if (actions.firstFreeBand() < 0)
    {
        report (i18n::translate ("Resonances: no free band left"));
        return;
    }

    detector.reset (processor.getSampleRate());

    // What the tap held from before is not this material.
    auto& tap = processor.resonanceTap;
    while (tap.read (scratch.data(), drainPiece) > 0)
    {
    }
    tap.enabled.store (true);

    collecting = true;
    lastSeconds = 0.0;
    lastAudioTime = now();
    startTimer (timerIntervalMs);

    reportProgress (0.0);
    if (onStateChanged)
        onStateChanged();
}

void ResonanceTool::timerCallback()
{
    if (! collecting)
    {
        stopTimer();
        return;
    }

    drain();
    const double seconds = detector.getSeconds();
    const auto t = now();
    // The detector's length grows only when the tap delivered samples, so lastAudioTime marks the
    // last tick that brought any.
    if (seconds > lastSeconds)
    {
        lastSeconds = seconds;
        lastAudioTime = t;
    }

    if (seconds >= collectSeconds)
    {
        analyse();
        return;
    }

    // A pause does not end the collecting: the timer runs on, and what was heard before it still
    // counts.
    if (t - lastAudioTime <= audioTimeoutMs)
        reportProgress (seconds);
    else
        report (i18n::translate ("Resonances: no audio, press Play"));
}

int ResonanceTool::analyse()
{
    stopTimer();
    // Takes in what arrived since the last timer tick, so that it counts towards the length
    // checked below.
    drain();
    processor.resonanceTap.enabled.store (false);
    collecting = false;
    if (onStateChanged)
        onStateChanged();

    if (detector.getSeconds() < shortestSeconds)
    {
        report (i18n::translate ("Resonances: too short, play at least 2 s"));
        return 0;
    }

    int freeBands = 0;
    for (int band = 0; band < numBands; ++band)
        freeBands += readBand (processor.parameters, band).used ? 0 : 1;

    const auto params = paramsFor (freeBands);
    const auto peaks = detector.detect (params);
    if (peaks.empty())
    {
        // The 4.5 dB in this text repeats the default of minProminenceDb, which paramsFor leaves
        // as it is; change both together.
        report (freeBands > 0 ? i18n::translate ("Resonances: none found (nothing stands out by 4.5 dB or more)")
                              : i18n::translate ("Resonances: no free band left"));
        return 0;
    }

    // Pushed only once there are peaks, so a run without any adds no undo step, and ahead of the
    // first write, so one undo takes back all the cuts.
    processor.stateManager.pushUndo();

    std::vector<int> added;
    juce::StringArray frequencies;
    for (const auto& peak : peaks)
    {
        const int j = actions.firstFreeBand();
        if (j < 0)
            break;

        auto band = BandActions::defaultBandAt (peak.frequency, ResonanceDetector::cutGainDb (peak, params));
        band.type = bell;
        // With the default parameters a prominence of 10 dB gives -7 dB (10 x 0.7), and one of 15
        // dB stops at the -9 dB limit.
        band.gain = (float) ResonanceDetector::cutGainDb (peak, params);
        band.q = (float) peak.q;
        writeBand (processor.parameters, j, band);

        added.push_back (j);
        frequencies.add (formatFrequency (peak.frequency, true));
    }

    if (! added.empty())
        actions.selection.set (added, added.front());

    report (i18n::translate ("Resonances: {n} cuts added at {list}. Ctrl+Z undoes.",
                             { { "n", juce::String ((int) added.size()) }, { "list", frequencies.joinIntoString (", ") } }));
    return (int) added.size();
}
} // namespace vorant
