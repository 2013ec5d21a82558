#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vorant
{
/** Where the toolbar's parts go: the row, its controls, the "Analyzer" caption and the
    status text. Nothing but rectangles, so that two layouts compare as one value. */
struct GraphToolbarLayout
{
    juce::Rectangle<int> toolbar, range, fullScreen, freeze, analyzerBox, analyzerLabel, piano, sketch, match,
        resonances, tracks, fullRange, status;
};

/** Whether every part of the toolbar lies in both layouts where it lies in the other. */
bool operator== (const GraphToolbarLayout& a, const GraphToolbarLayout& b) noexcept;

/** Where the graph panel's parts go in a panel of a size: the toolbar row with its controls
    and status text, the graph, and the meter column on the right. */
struct GraphPanelLayout : GraphToolbarLayout
{
    juce::Rectangle<int> graph, inMeter, outMeter, loudness;
    /** The toolbar's narrow widths: smaller buttons and gaps, no "Analyzer" caption. */
    bool narrow = false;
};

/** The "Analyzer" caption's font height, and the width the caption needs in it in the
    current language. */
inline constexpr float analyzerCaptionFontHeight = 12.5f;
float analyzerCaptionWidth();

/** The layout of a graph panel width x height, with or without the Full range and Tracks
    buttons, for an "Analyzer" caption captionWidth wide. Everything stays inside the panel
    and no width is negative, at any size. No two parts of the toolbar overlap, and the
    caption gets room for all of it beside the analyser box (at least 62 px) or, in the
    narrow layout, none. */
GraphPanelLayout graphPanelLayout (int width, int height, bool fullRangeVisible, bool tracksVisible, float captionWidth);

/** Where the caption is drawn, right-aligned: its area less the 8 px before the analyser box. */
juce::Rectangle<int> analyzerCaptionArea (const GraphPanelLayout& layout);

/** Whether the toolbar's parts (its controls, the caption and the status) lie in both
    layouts where they lie in the other. */
bool sameToolbar (const GraphPanelLayout& a, const GraphPanelLayout& b);

/** The toolbar's status: the processing mode (the "mode" parameter's value: 0 Zero Latency,
    1 Natural Phase, 2 Linear Phase), " + spectral" while a spectral dynamic band is active,
    and "  |  <n> ms" while the latency is above 0 ms; translated. */
juce::String graphStatusText (int mode, bool spectral, int latencySamples, double sampleRate);

/** The status in ever shorter forms, each different from the one before: graphStatusText
    first; then the mode's words shortened ("Linear", "Natural", "Zero Lat."), then "spectral"
    shortened to "spec.", then a narrower separator; last, while there is latency, the
    latency alone. The latency figure, what a user looks for, stays in every form. */
std::vector<juce::String> graphStatusTexts (int mode, bool spectral, int latencySamples, double sampleRate);

/** The first of graphStatusTexts that fits width in font; the last when none does. */
juce::String fittedGraphStatusText (int mode, bool spectral, int latencySamples, double sampleRate, float width,
                                    const juce::Font& font);
} // namespace vorant
