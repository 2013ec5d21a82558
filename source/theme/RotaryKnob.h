#pragma once

#include "Skins.h"

namespace vorant::theme
{
/** Where the parts of a rotary knob go: its square, sweep angles, value arc and scale
    dots. Angles are radians clockwise from 12 o'clock, as JUCE passes them. */
struct KnobLayout
{
    juce::Rectangle<float> square;   // side d, centred in the slider area less 2 px
    float d = 0.0f, radius = 0.0f;   // radius = d / 2
    juce::Point<float> centre;
    float start = 0.0f, end = 0.0f;  // the sweep
    float angle = 0.0f;              // the value's angle
    float lo = 0.0f, hi = 0.0f;      // the value arc, from the origin to the value
    int dotCount = 0;                // 31 above 70 px, else 21

    /** The point at angle and distance r from the centre. */
    juce::Point<float> pointAt (float atAngle, float r) const;
    float dotAngle (int dot) const;
    bool dotLit (int dot) const;
    bool hasValueArc() const { return hi - lo > 0.001f; }
};

/** The layout of a knob drawn in (x, y, w, h) at position 0..1 along the sweep; a bipolar
    knob's value arc starts at the middle of the sweep. */
KnobLayout knobLayout (juce::Rectangle<float> bounds, float position, float start, float end, bool bipolar);

/** Draws the whole knob: scale, track, value arc in fill, shadow, body, the skin's
    lighting, rim and pointer. A disabled knob draws at 0.32 of its alphas. */
void drawRotaryKnob (juce::Graphics& g, const KnobLayout& layout, juce::Colour fill, bool enabled, SkinKind kind);
} // namespace vorant::theme
