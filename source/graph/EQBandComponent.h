#pragma once

#include "graph/BandActions.h"
#include "editor/StandInPanel.h"

#include <functional>

class VorantAudioProcessor;

namespace vorant
{
/** The band editor, the content of the "Band" card, which also owns the panel of the
    "Dynamic EQ" card. For now it names the band it shows; its controls come with the band
    editor itself. Message thread. */
class EQBandComponent : public StandInPanel
{
public:
    /** The panel of the "Dynamic EQ" card, laid out and painted by its owner. */
    class DynamicPanel : public juce::Component
    {
    public:
        explicit DynamicPanel (EQBandComponent& owner);
        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        EQBandComponent& owner;
    };

    EQBandComponent (VorantAudioProcessor& processor, BandActions& bandActions);

    /** Called with the band to show next, or -1; the editor selects it when it is used. */
    std::function<void (int)> onSelectBand;

    /** Shows a band (-1 for none). */
    void setBand (int band);
    int getBand() const noexcept { return band; }
    /** Brings the texts in line with the band's parameters. */
    void refresh();

    DynamicPanel& getDynamicPanel() noexcept { return dynamicPanel; }
    /** The frequency knob, whose value box the editor opens for typing; none yet. */
    juce::Slider* getFrequencyKnob() noexcept { return nullptr; }

    juce::String paintedTitle() const override;
    void paintDynamicPanel (juce::Graphics& g);
    void layoutDynamicPanel();

private:
    int band = -1;
    DynamicPanel dynamicPanel;
    StandInPanel dynamicStandIn { "Dynamic EQ" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQBandComponent)
};
} // namespace vorant
