#include "GraphPanel.h"

namespace vorant
{
GraphPanel::GraphPanel (EqProcessor& processor, BandActions& bandActions) : graph (processor, bandActions)
{
    addAndMakeVisible (graph);
}

void GraphPanel::resized()
{
    graph.setBounds (getLocalBounds().reduced (16, 12));
}
} // namespace vorant
