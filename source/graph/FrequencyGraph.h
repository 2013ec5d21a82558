#pragma once

#include "graph/BandActions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VorantAudioProcessor;

namespace vorant
{
/** The interactive equaliser display in the graph panel's body. For now it shows an
    empty frequency grid and forwards the band selection's changes to the editor; curves,
    handles, the analyser and editing come with the graph itself. Message thread. */
class FrequencyGraph : public juce::Component
{
public:
    FrequencyGraph (VorantAudioProcessor& processor, BandActions& bandActions);
    ~FrequencyGraph() override;

    /** Called with the primary band (-1 for none) after every change of the selection. */
    std::function<void (int)> onSelectionChanged;
    /** Called with a band index after a double-click on its handle. */
    std::function<void (int)> onBandDoubleClicked;

    /** The keys the editor passes on; none is handled yet. */
    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics& g) override;

private:
    BandActions& bandActions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrequencyGraph)
};
} // namespace vorant
