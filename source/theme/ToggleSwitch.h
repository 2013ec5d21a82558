#pragma once

#include "Skins.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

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

/** The parts of a row width wide for controls side by side: the preferred widths when each
    is at least what that control needs; otherwise each gets its need and the rest of the row
    is shared out evenly, and in a row too short for the needs each gets its share of it in
    proportion to its need. The parts (as many as needs) add up to width, none negative. */
std::vector<int> shareRow (int width, const std::vector<int>& preferred, const std::vector<float>& needs);
} // namespace vorant::theme
