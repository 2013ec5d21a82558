#pragma once

#include "Skins.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorant::theme
{
/** A square button showing one of the vector icons (Icons.h) in one colour. Idle and
    unframed it shows only the icon; hover, press, toggle-on or framed add a rounded
    background and border. Owners may change icon, colour and framed and then repaint;
    colour is looked up in the current skin when painting. Message thread. */
class IconButton : public juce::Button
{
public:
    IconButton (int icon, Tint colour);

    int icon;
    Tint colour;
    bool framed = false;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

/** What an IconButton paints in a state: background and border (transparent when none)
    and the icon colour. */
struct IconButtonLook
{
    juce::Colour fill, border, icon;
};

IconButtonLook iconButtonLook (juce::Colour colour, bool framed, bool highlighted, bool down, bool toggledOn, bool enabled);
} // namespace vorant::theme
