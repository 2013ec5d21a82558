#include "FrequencyGraph.h"

namespace vorant
{

// Placeholders until the graph's context menus and sketch fitting arrive.
void FrequencyGraph::showEmptyAreaMenu (juce::Point<float>) {}
void FrequencyGraph::showBandMenu (int) {}
void FrequencyGraph::sketchToBands() {}

} // namespace vorant
