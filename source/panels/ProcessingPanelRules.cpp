/*
 * Holds the table of processing modes, the lookups in both directions between box ids and
 * parameter values, the status texts and the panel layout. The functions depend on their
 * arguments, and some texts also on the current language.
 */
#include "ProcessingPanelRules.h"

#include "settings/Translations.h"

namespace vorant
{
const std::array<ProcessingModeItem, 5>& processingModeItems()
{
    // Built once on first use and kept until the program ends, so the returned reference stays
    // valid.
    static const std::array<ProcessingModeItem, 5> items { {
        { 1, "Zero Latency", ProcessingMode::zeroLatency, std::nullopt },
        { 2, "Natural Phase", ProcessingMode::naturalPhase, std::nullopt },
        { 3, "Linear Phase - Low", ProcessingMode::linearPhase, LinearResolution::low },
        { 4, "Linear Phase - Medium", ProcessingMode::linearPhase, LinearResolution::medium },
        { 5, "Linear Phase - High", ProcessingMode::linearPhase, LinearResolution::high },
    } };
    return items;
}

int processingModeId (float modeValue, float resolutionValue)
{
    const auto mode = choiceAt<ProcessingMode> (juce::roundToInt (modeValue));
    const auto resolution = choiceAt<LinearResolution> (juce::roundToInt (resolutionValue));

    // An entry without a resolution matches whatever "lpres" holds: Natural Phase gives 2 at each
    // resolution, while Linear Phase with medium gives 4. A pair found in no entry falls back to
    // id 1.
    for (const auto& item : processingModeItems())
        if (item.mode == mode && (! item.resolution.has_value() || *item.resolution == resolution))
            return item.id;
    return 1;
}

std::optional<ProcessingModeItem> processingModeItemFor (int id)
{
    for (const auto& item : processingModeItems())
        if (item.id == id)
            return item;
    return std::nullopt;
}

juce::String latencyText (int latencySamples, double sampleRate)
{
    if (latencySamples == 0)
        return "0 ms";
    // 4800 samples at 48000 Hz give 100 ms. The lower limit of 1 avoids a division by zero while
    // the rate is still 0.
    return juce::String (juce::roundToInt (latencySamples * 1000.0 / juce::jmax (sampleRate, 1.0))) + " ms";
}

juce::String sampleRateText (double sampleRate)
{
    // One decimal keeps 44100 Hz apart from 44000 Hz: "44.1 kHz".
    if (sampleRate > 0.0)
        return juce::String (sampleRate / 1000.0, 1) + " kHz";
    return i18n::translate ("not running");
}

juce::String sidechainText (bool sidechainArriving)
{
    return sidechainArriving ? i18n::translate ("SC in") : i18n::translate ("no SC");
}

juce::String processingStatusLine (const juce::String& latency, const juce::String& rate, const juce::String& sidechain)
{
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    return latency + dot + rate + dot + sidechain;
}

ProcessingPanelGeometry processingPanelGeometry (int width, int height)
{
    ProcessingPanelGeometry g;
    auto area = juce::Rectangle<int> (18, 12, juce::jmax (0, width - 36), juce::jmax (0, height - 24));
    g.title = area.removeFromTop (juce::jmin (22, area.getHeight()));

    // Taken from the bottom up, so the order of this list is the reverse of the order on screen.
    // At height 200 the switches start at y = 168, 146 and 124.
    for (auto* slot : { &g.invert, &g.gainQ, &g.analog })
    {
        *slot = area.removeFromBottom (juce::jmin (20, area.getHeight()));
        area.removeFromBottom (juce::jmin (2, area.getHeight()));
    }

    area.removeFromTop (juce::jmin (2, area.getHeight()));
    // Each slice is limited to what is left, and the switches were cut first, so in a low panel
    // the status line and then the mode box shrink before them. At height 200 the status area
    // keeps 62 px.
    g.mode = area.removeFromTop (juce::jmin (24, area.getHeight()));
    g.status = area;
    return g;
}
} // namespace vorant
