#include "EQBandComponent.h"

#include "theme/Translations.h"

namespace vorant
{
EQBandComponent::DynamicPanel::DynamicPanel (EQBandComponent& o) : owner (o) {}
void EQBandComponent::DynamicPanel::paint (juce::Graphics& g) { owner.paintDynamicPanel (g); }
void EQBandComponent::DynamicPanel::resized() { owner.layoutDynamicPanel(); }

EQBandComponent::EQBandComponent (VorantAudioProcessor&, BandActions&)
    : StandInPanel ("Band"), dynamicPanel (*this)
{
    dynamicPanel.addAndMakeVisible (dynamicStandIn);
}

void EQBandComponent::setBand (int newBand)
{
    band = newBand >= 0 && newBand < 24 ? newBand : -1;
}

void EQBandComponent::refresh()
{
    repaint();
    dynamicPanel.repaint();
}

juce::String EQBandComponent::paintedTitle() const
{
    return band >= 0 ? i18n::translate ("Band {n}", { { "n", juce::String (band + 1) } }) : title;
}

void EQBandComponent::paintDynamicPanel (juce::Graphics&) {}

void EQBandComponent::layoutDynamicPanel()
{
    dynamicStandIn.setBounds (dynamicPanel.getLocalBounds());
}
} // namespace vorant
