#include "HeaderBar.h"

#include "HeaderBarIds.h"

#include "theme/Drawing.h"
#include "theme/Icons.h"
#include "theme/Skins.h"

namespace vorant
{
using theme::Role;

namespace
{
    constexpr int buttonSize = 36;
} // namespace

HeaderBar::HeaderBar (EqProcessor&, PresetActions&)
    : presetsButton (theme::Icon::presetPanel, Role::textSecondary),
      gearButton (theme::Icon::settings, Role::textSecondary),
      helpButton (theme::Icon::help, Role::textSecondary)
{
    presetsButton.setTooltip ("Show or hide the preset browser");
    gearButton.setTooltip ("Window size and settings");
    helpButton.setTooltip ("Mouse and keyboard help");

    presetsButton.onClick = [this] { if (onTogglePresets) onTogglePresets(); };
    gearButton.onClick = [this] { if (onShowSettingsMenu) onShowSettingsMenu(); };
    helpButton.onClick = [this] { if (onShowHelp) onShowHelp(); };

    presetsButton.setComponentID (ids::header::presets);
    gearButton.setComponentID (ids::header::settings);
    helpButton.setComponentID (ids::header::help);

    for (auto* b : { &presetsButton, &gearButton, &helpButton })
    {
        b->framed = true;
        addAndMakeVisible (*b);
    }
}

void HeaderBar::setPresetBrowserShown (bool shown)
{
    presetsButton.colour = shown ? Role::cyan : Role::textSecondary;
    presetsButton.repaint();
}

void HeaderBar::resized()
{
    const int h = getHeight();
    auto span = juce::Rectangle<int> (16, 0, juce::jmax (0, getWidth() - 32), h);
    const auto column = [&] (juce::Rectangle<int> c) { return c.withSizeKeepingCentre (juce::jmin (buttonSize, c.getWidth()), buttonSize); };

    presetsButton.setBounds (column (span.removeFromLeft (buttonSize)));
    span.removeFromLeft (14);
    titleArea = span.removeFromLeft (juce::jmin (span.getWidth() / 3, 440));

    helpButton.setBounds (column (span.removeFromRight (buttonSize)));
    span.removeFromRight (8);
    gearButton.setBounds (column (span.removeFromRight (buttonSize)));
}

void HeaderBar::paint (juce::Graphics& g)
{
    const auto t = titleArea.toFloat();
    const auto& skin = theme::currentSkin();

    const float f = skin.style == theme::SkinStyle::pictures ? 40.0f : 46.0f;
    const float c = juce::jmin (t.getWidth(), 46.0f);
    theme::drawLogoMark (g, { t.getX() + (c - f) / 2.0f, t.getY() + (t.getHeight() - f) / 2.0f, f, f });

    float l = t.getWidth() - c;
    const float gap = juce::jmin (l, 14.0f);
    const float x0 = t.getX() + c + gap;
    l -= gap;

    if (skin.tagline.getAlpha() > 0)
        theme::drawWordmark (g, { x0, t.getY() + (t.getHeight() - 42.0f) / 2.0f, juce::jmin (150.0f, l), 28.0f });
    else
        theme::drawWordmark (g, { x0, t.getY() + (t.getHeight() - 40.0f) / 2.0f, juce::jmin (190.0f, l / 2.0f), 40.0f });
}
} // namespace vorant
