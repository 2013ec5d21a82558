#pragma once

#include "Skins.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorant::theme
{
/** An on/off pill switch with an optional caption (the button text) to its right. Each
    click flips the toggle state; listeners and onClick fire as for any toggle button.
    accent colours the track when on, looked up in the current skin when painting.
    Message thread. */
class ToggleSwitch : public juce::Button
{
public:
    ToggleSwitch (const juce::String& caption, Tint accent);

    Tint accent;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

/** Where a ToggleSwitch of width x height draws: the track (at most 18 high, 1.9 times as
    wide), the knob's centre when on and off, its diameter, and the caption area. */
struct ToggleSwitchLayout
{
    juce::Rectangle<float> track;
    juce::Point<float> knobOn, knobOff;
    float knobDiameter = 0.0f;
    juce::Rectangle<int> caption;
};

ToggleSwitchLayout toggleSwitchLayout (int width, int height);

/** The width a ToggleSwitch of this height needs to show a caption captionWidth wide in full:
    its track, the gap after it and the caption. */
float toggleSwitchWidthFor (float captionWidth, int height);
} // namespace vorant::theme
