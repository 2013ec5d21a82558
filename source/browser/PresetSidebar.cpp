#include "PresetSidebar.h"

#include "PresetSidebarIds.h"

#include "theme/Icons.h"
#include "theme/Skins.h"

namespace vorant
{
PresetSidebar::PresetSidebar (EqProcessor&, PresetActions&)
    : StandInPanel ("Presets"), hideButton (theme::Icon::presetPanel, theme::Role::textSecondary)
{
    hideButton.setTooltip ("Hide the preset browser");
    hideButton.onClick = [this] { if (onHide) onHide(); };
    hideButton.setComponentID (ids::presets::hide);
    addAndMakeVisible (hideButton);
}

void PresetSidebar::refresh()
{
    repaint();
}

void PresetSidebar::resized()
{
    const int w = juce::jmax (0, getWidth() - 28);
    hideButton.setBounds (14 + w - 28, 13, 28, 26);
}
} // namespace vorant
