/*
 * Lays out and paints an on/off switch with a caption beside it. Painting and width measuring
 * share toggleSwitchLayout(), so a width from toggleSwitchWidthFor() matches what is drawn. The on
 * state lives in juce::Button, and the colours are looked up at each paint.
 */
#include "ToggleSwitch.h"

#include "Contrast.h"
#include "Fonts.h"
#include "Skins.h"

namespace vorant::theme
{
ToggleSwitchLayout toggleSwitchLayout (int width, int height)
{
    ToggleSwitchLayout layout;
    // For a height of 24, t is 18 and the track is 34.2 x 18 at (1, 3). The knob is 14 wide,
    // centred at x = 26.2 when on and 10 when off, and the caption starts at x = 43.
    const float t = juce::jmin ((float) height - 2.0f, 18.0f);
    const float y0 = ((float) height - t) / 2.0f;
    layout.track = { 1.0f, y0, 1.9f * t, t };
    layout.knobDiameter = t - 4.0f;
    layout.knobOn = { 1.0f + 1.9f * t - t / 2.0f, y0 + t / 2.0f };
    layout.knobOff = { 1.0f + t / 2.0f, y0 + t / 2.0f };
    const int captionX = (int) (1.0f + 1.9f * t) + 8;
    layout.caption = { captionX, 0, juce::jmax (width - captionX, 0), height };
    return layout;
}

float toggleSwitchWidthFor (float captionWidth, int height)
{
    // The caption's start does not depend on the width, so 0 will do: a 60 px caption at height 24
    // needs 103.
    return (float) toggleSwitchLayout (0, height).caption.getX() + captionWidth;
}

ToggleSwitch::ToggleSwitch (const juce::String& caption, Tint accentColour)
    : juce::Button (caption), accent (accentColour)
{
    setClickingTogglesState (true);
}

void ToggleSwitch::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto& p = currentPalette();
    const auto accentColour = accent.colour();
    const float d = isEnabled() ? 1.0f : 0.4f;
    const auto layout = toggleSwitchLayout (getWidth(), getHeight());
    const auto track = layout.track;
    const float t = track.getHeight();
    const bool on = getToggleState();

    if (on)
    {
        g.setGradientFill (juce::ColourGradient (accentColour.brighter (0.2f).withAlpha (d), track.getTopLeft(),
                                                 accentColour.darker (0.3f).withAlpha (d), track.getBottomRight(), false));
        g.fillRoundedRectangle (track, t / 2);
        g.setColour (accentColour.withAlpha (0.35f * d));
        // The corner radius grows by the same 1.5 as the rectangle, which keeps the ring parallel
        // to the track.
        g.drawRoundedRectangle (track.expanded (1.5f), t / 2 + 1.5f, 1.5f);
    }
    else
    {
        g.setColour (p[Role::ink].withAlpha ((highlighted ? 0.10f : 0.06f) * d));
        g.fillRoundedRectangle (track, t / 2);
        g.setColour (p[Role::ink].withAlpha (0.14f * d));
        g.drawRoundedRectangle (track, t / 2, 1.0f);
    }

    const auto knobColour = on ? juce::Colour (0xFFFFFFFFu) : p[Role::textSecondary];
    g.setColour (knobColour.withMultipliedAlpha (d));
    const float kd = layout.knobDiameter;
    g.fillEllipse (juce::Rectangle<float> (kd, kd).withCentre (on ? layout.knobOn : layout.knobOff));

    if (getButtonText().isNotEmpty())
    {
        g.setFont (uiFont (13.0f));
        g.setColour (readableText (on ? Role::text : Role::textSecondary).withMultipliedAlpha (d));
        g.drawFittedText (getButtonText(), layout.caption, juce::Justification::centredLeft, 1, 0.8f);
    }
}
} // namespace vorant::theme
