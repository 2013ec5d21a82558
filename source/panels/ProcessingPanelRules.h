#pragma once

#include "dsp/EngineChoices.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>

namespace vorant
{
/** One entry of the processing mode box: the mode and, for Linear Phase, its resolution. */
struct ProcessingModeItem
{
    int id;                                   // the box's item id, 1..5
    const char* name;                         // English
    ProcessingMode mode;
    std::optional<LinearResolution> resolution; // only the Linear Phase entries set it
};

/** The five entries in box order: Zero Latency, Natural Phase, Linear Phase - Low, - Medium, - High. */
const std::array<ProcessingModeItem, 5>& processingModeItems();

/** The box entry showing the "mode" and "lpres" raw values (rounded, limited to their lists). */
int processingModeId (float modeValue, float resolutionValue);

/** The entry of a box id; none for an id of no entry (0: nothing selected). */
std::optional<ProcessingModeItem> processingModeItemFor (int id);

/** "0 ms", or the latency rounded to whole milliseconds at the sample rate (1 Hz at least). */
juce::String latencyText (int latencySamples, double sampleRate);

/** "48.0 kHz", or the translated "not running" for a rate of 0 or less. */
juce::String sampleRateText (double sampleRate);

/** The translated "SC in" or "no SC". */
juce::String sidechainText (bool sidechainArriving);

/** The status line: latency, rate and sidechain texts joined by " · ". */
juce::String processingStatusLine (const juce::String& latency, const juce::String& rate, const juce::String& sidechain);

/** Where the Processing panel's parts go in a panel of width x height: the title row, the
    mode box under it, the status line, and the three switches stacked from the bottom
    (Phase invert lowest). Never negative. */
struct ProcessingPanelGeometry
{
    juce::Rectangle<int> title, mode, status, analog, gainQ, invert;
};

ProcessingPanelGeometry processingPanelGeometry (int width, int height);
} // namespace vorant
