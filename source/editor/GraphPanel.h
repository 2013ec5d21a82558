#pragma once

#include "graph/BandActions.h"
#include "graph/FrequencyGraph.h"

#include <functional>

namespace vorant { class EqProcessor; }

namespace vorant
{
/** The large area above the module rows that holds the frequency graph. For now only the
    graph; its toolbar, meters and loudness view come with the graph panel itself. The
    panel paints no background: the editor frames it. Message thread. */
class GraphPanel : public juce::Component
{
public:
    GraphPanel (EqProcessor& processor, BandActions& bandActions);

    /** The full-screen button was clicked (the button is passed). */
    std::function<void (juce::Component*)> onFullScreen;
    /** The Match button: open or collapse the EQ Match card. */
    std::function<void()> onToggleMatch;
    /** Whether the EQ Match card is open, for the Match button's state. */
    std::function<bool()> isMatchOpen;

    FrequencyGraph& getGraph() noexcept { return graph; }

    void resized() override;

private:
    FrequencyGraph graph;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphPanel)
};
} // namespace vorant
