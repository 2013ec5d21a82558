#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorant::theme
{
/** The 32 vector icons. The numbers are stored by owners (IconButton::icon) and are part
    of the interface. */
namespace Icon
{
    enum Kind : int
    {
        undo, redo, power, speaker, close, previous, next, save, list, copy, play, pause, stop,
        loop, folder, settings, exportFile, blocked, help, heart, heartFilled, search, plus, minus,
        more, fullScreen, headphones, presetPanel, chevronDown, chevronUp, chevronRight, reset,
        numIcons
    };
}

/** The paths of one icon placed in a square of side d: the parts stroked as one path, a
    second stroked path (same look, drawn after the first) and the filled parts. All empty
    for an icon number outside 0..31. */
struct IconShape
{
    juce::Path stroked;
    juce::Path strokedSeparately;
    juce::Path filled;
    float strokeThickness = 0.0f;
};

/** The square of side min(width, height) centred in area, where icons and pictograms draw. */
juce::Rectangle<float> centredSquare (juce::Rectangle<float> area);

/** Stroke thickness of the icons at square side d: max(0.11 d, 1.2) pixels. */
float iconStrokeThickness (float d);

/** The geometry of icon in the centred square of area. */
IconShape iconShape (int icon, juce::Rectangle<float> area);

/** Sets colour on g (left set) and draws icon in the square centred in area. An icon
    number outside 0..31 draws nothing. Message thread. */
void drawIcon (juce::Graphics& g, int icon, juce::Rectangle<float> area, juce::Colour colour);
} // namespace vorant::theme
