#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorant
{
/** Where the graph panel's parts go in a panel of a size: the toolbar row with its controls
    and status text, the graph, and the meter column on the right. */
struct GraphPanelLayout
{
    juce::Rectangle<int> toolbar, range, fullScreen, freeze, analyzerBox, analyzerLabel, piano, sketch, match,
        resonances, tracks, fullRange, status;
    juce::Rectangle<int> graph, inMeter, outMeter, loudness;
    /** The toolbar's narrow widths: smaller buttons and gaps, no "Analyzer" caption. */
    bool narrow = false;
};

/** The layout of a graph panel width x height, with or without the Full range and Tracks
    buttons. Everything stays inside the panel and no width is negative, at any size. */
GraphPanelLayout graphPanelLayout (int width, int height, bool fullRangeVisible, bool tracksVisible);

/** The toolbar's status: the processing mode (the "mode" parameter's value: 0 Zero Latency,
    1 Natural Phase, 2 Linear Phase), " + spectral" while a spectral dynamic band is active,
    and "  |  <n> ms" while the latency is above 0 ms; translated. */
juce::String graphStatusText (int mode, bool spectral, int latencySamples, double sampleRate);
} // namespace vorant
