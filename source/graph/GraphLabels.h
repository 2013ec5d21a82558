#pragma once

#include "GraphCoordinates.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vorant
{

// Where the graph's scales put their labels, as pure functions of the coordinate maps, so
// the rules (which frequencies, which gain steps, which analyser levels) are testable headless.

/** One frequency label: its frequency, its x and its text ("50", "2k"). */
struct FrequencyLabel
{
    double hz = 0.0;
    float x = 0.0f;
    juce::String text;
};

/** The frequency labels of a plot: 20 Hz .. 20 kHz, the multipliers 2, 5, 1, 3, 4, 6, 7, 8, 9
    tried in that order, each at least 12 px inside the plot and 40 px from every label placed
    before it. Returned in placing order. */
std::vector<FrequencyLabel> frequencyLabels (const GraphCoordinates& c);

/** The gain grid's step for a half-range: 1 dB up to 3, 2 up to 6, 3 up to 12, else 6. */
double gainGridStep (double rangeDb) noexcept;

/** The gain grid's values from -range to +range by gainGridStep. */
std::vector<double> gainGridValues (double rangeDb);

/** A gain label's text: "0", "+3", "-12". */
juce::String gainLabelText (double db);

/** The analyser scale's levels: -step, -2 step, ... above the floor; step 20 below -100, else 10. */
std::vector<int> analyzerScaleLevels (float floorDb);

/** Where the shade above Nyquist starts, or the plot's right edge when Nyquist is beyond it. */
float nyquistShadeStart (const GraphCoordinates& c, double sampleRate) noexcept;

} // namespace vorant
