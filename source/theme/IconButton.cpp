/*
 * Draws a button made of one vector icon, with a rounded plate behind it when the state calls for
 * one. iconButtonLook turns the state into three colours without touching a component; paintButton
 * feeds it the live state, then paints plate and icon in that order.
 */
#include "IconButton.h"

#include "Icons.h"
#include "Skins.h"

namespace vorant::theme
{
IconButton::IconButton (int iconKind, Tint iconColour)
    : juce::Button ({}), icon (iconKind), colour (iconColour)
{
}

IconButtonLook iconButtonLook (juce::Colour colour, bool framed, bool highlighted, bool down, bool toggledOn, bool enabled)
{
    IconButtonLook look { transparent(), transparent(), colour };
    const auto ink = paletteColour (Role::ink);

    // Toggle-on outranks hover and press, so a button that is on looks the same under the mouse.
    if (toggledOn)
    {
        look.fill = colour.withAlpha ((juce::uint8) 46);
        look.border = colour.withAlpha ((juce::uint8) 178);
        look.icon = colour.brighter (0.3f);
    }
    else if (framed || highlighted || down)
    {
        look.fill = ink.withAlpha (down ? 0.10f : (highlighted ? 0.07f : 0.035f));
        look.border = ink.withAlpha (highlighted ? 0.16f : 0.08f);
        look.icon = highlighted ? colour.brighter (0.4f) : colour;
    }

    if (! enabled)
        look.icon = look.icon.withMultipliedAlpha (0.35f);
    return look;
}

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const juce::Rectangle<float> b (0.5f, 0.5f, (float) juce::jmax (getWidth() - 1, 0), (float) juce::jmax (getHeight() - 1, 0));
    const auto look = iconButtonLook (colour.colour(), framed, highlighted, down, getToggleState(), isEnabled());
    const bool background = getToggleState() || framed || highlighted || down;

    if (background)
    {
        const float r = juce::jmin (0.3f * b.getHeight(), 8.0f);
        g.setColour (look.fill);
        g.fillRoundedRectangle (b, r);
        g.setColour (look.border);
        g.drawRoundedRectangle (b, r, 1.0f);
    }

    // The icon box is 0.52 of the plate's height, with 0.24 left above and below: a button 26 high
    // has b 25 high, an inset of 6 and an icon box 13 high.
    const float inset = 0.24f * b.getHeight();
    drawIcon (g, icon, { 0.5f + inset, 0.5f + inset, juce::jmax (b.getWidth() - 2 * inset, 0.0f), 0.52f * b.getHeight() },
              look.icon);
}
} // namespace vorant::theme
