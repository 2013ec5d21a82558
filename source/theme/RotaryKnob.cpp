/*
 * Works out a rotary knob's geometry and paints it from back to front. knobLayout turns the bounds
 * and a 0..1 position into a square, angles and a dot count; KnobLayout's methods turn those into
 * points, from which drawRotaryKnob builds its layers, later ones covering earlier ones. Nothing
 * is kept between calls. Colours come from the current palette, while the kind passed in picks
 * lighting, rim and pointer style, so both must belong to the same skin to match.
 */
#include "RotaryKnob.h"

#include "Drawing.h"

#include <cmath>

namespace vorant::theme
{
namespace
{
    juce::PathStrokeType roundStroke (float width)
    {
        return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }

    // Paints a soft light whose centre is offset by (dx, dy) and which fades to nothing at size,
    // all in units of the body radius rk. With rk 20, an offset of (-0.45, 0.35) and size 0.75
    // give a spot 9 px left of and 7 px below the centre, 15 px in radius. The fill covers just
    // the knob's ellipse, so the light can't spill past its edge.
    void fillSpot (juce::Graphics& g, juce::Rectangle<float> knob, juce::Point<float> centre, float rk, juce::Colour colour,
                   float alpha, float dx, float dy, float size)
    {
        const juce::Point<float> c (centre.x + dx * rk, centre.y + dy * rk);
        g.setGradientFill (juce::ColourGradient (colour.withAlpha (alpha), c, colour.withAlpha (0.0f),
                                                 c.translated (size * rk, 0.0f), true));
        g.fillEllipse (knob);
    }
} // namespace

juce::Point<float> KnobLayout::pointAt (float atAngle, float r) const
{
    // Sine for x and minus cosine for y put angle 0 at the top and turn clockwise, since y grows
    // downwards: a quarter turn lands on the right.
    return { centre.x + r * std::sin (atAngle), centre.y - r * std::cos (atAngle) };
}

float KnobLayout::dotAngle (int dot) const
{
    // There is one gap fewer than dots, so the first and last dot sit on the ends of the sweep: 21
    // dots over 270 degrees are 13.5 degrees apart. dotCount must be above 1.
    return start + (float) dot * (end - start) / (float) (dotCount - 1);
}

bool KnobLayout::dotLit (int dot) const
{
    const float a = dotAngle (dot);
    // The tolerance keeps a dot at either end of the arc lit despite rounding. A bipolar knob at
    // its middle has lo equal to hi, and its middle dot (10 of 0..20, or 15 of 0..30) still
    // lights.
    return a >= lo - 0.001f && a <= hi + 0.001f;
}

KnobLayout knobLayout (juce::Rectangle<float> bounds, float position, float start, float end, bool bipolar)
{
    KnobLayout k;
    const float sw = juce::jmax (bounds.getWidth() - 4.0f, 0.0f), sh = juce::jmax (bounds.getHeight() - 4.0f, 0.0f);
    k.d = juce::jmin (sw, sh);
    // The square is centred in what remains after a 2 px margin: bounds of 60 x 80 leave 56 x 76,
    // so d is 56 and the square starts 2 px from the left and 12 px from the top.
    k.square = { bounds.getX() + 2 + (sw - k.d) / 2, bounds.getY() + 2 + (sh - k.d) / 2, k.d, k.d };
    k.radius = k.d / 2;
    k.centre = k.square.getCentre();
    k.start = start;
    k.end = end;
    k.angle = start + position * (end - start);
    const float origin = bipolar ? (start + end) / 2 : start;
    // Ordered so that lo never exceeds hi, on whichever side of the origin the value lies. A
    // bipolar knob sweeping 225 to 495 degrees at position 0.25 has its value at 292.5 and its
    // origin at 360, so the arc runs from 292.5 to 360.
    k.lo = juce::jmin (k.angle, origin);
    k.hi = juce::jmax (k.angle, origin);
    k.dotCount = k.d > 70.0f ? 31 : 21;
    return k;
}

void drawRotaryKnob (juce::Graphics& g, const KnobLayout& k, juce::Colour c, bool enabled, SkinKind kind)
{
    const auto& p = currentPalette();
    const float e = enabled ? 1.0f : 0.32f;
    const float d = k.d, R = k.radius, cx = k.centre.x, cy = k.centre.y;

    // Scale.
    for (int i = 0; i < k.dotCount; ++i)
    {
        const bool lit = k.dotLit (i);
        const auto colour = lit ? c.brighter (0.25f) : p[Role::textDim].withAlpha (0.45f);
        const float s = lit ? 0.022f * d : 0.016f * d;
        // s is a radius, held to at least 1.1 px. At d = 40 both kinds of dot (0.88 and 0.64) hit
        // that floor, and only the colour tells lit from unlit.
        const float diameter = 2.0f * juce::jmax (s, 1.1f);
        g.setColour (colour.withMultipliedAlpha (e));
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (k.pointAt (k.dotAngle (i), R - 1.5f)));
    }

    // Track.
    const float ra = 0.8f * R, tw = juce::jmax (0.04f * d, 2.5f);
    juce::Path track;
    track.addCentredArc (cx, cy, ra, ra, 0.0f, k.start, k.end, true);
    g.setColour (p[Role::ink].withAlpha (0.07f * e));
    g.strokePath (track, roundStroke (tw));

    // Value arc.
    if (k.hasValueArc())
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, ra, ra, 0.0f, k.lo, k.hi, true);
        // The glow is three strokes laid over each other, from wide and faint to narrow and
        // stronger. With d = 100, tw is 4 px and they are 16, 12 and 8 px wide under the 4 px arc.
        const float widths[] = { 4.0f, 3.0f, 2.0f }, alphas[] = { 0.08f, 0.16f, 0.24f };
        for (int i = 0; i < 3; ++i)
        {
            g.setColour (c.withMultipliedAlpha (alphas[i] * e));
            g.strokePath (arc, roundStroke (widths[i] * tw));
        }
        // The gradient is tied to the square, not to the arc's ends, so the colour at a given
        // angle stays put as the value moves.
        g.setGradientFill (juce::ColourGradient (c.withRotatedHue (-0.07f).withMultipliedAlpha (e), k.square.getBottomLeft(),
                                                 c.brighter (0.45f).withMultipliedAlpha (e), k.square.getTopRight(), false));
        g.strokePath (arc, roundStroke (tw));
    }

    const bool neon = kind == SkinKind::neonGlass, dark = kind == SkinKind::dark, light = kind == SkinKind::light;
    // The body must stay inside the track, whose centre line is at 0.8 R. With R = 50 the track's
    // inner edge is at 38 px and the body reaches 34 or 32.
    const float rk = (neon ? 0.68f : 0.64f) * R;
    const juce::Rectangle<float> knob (cx - rk, cy - rk, 2 * rk, 2 * rk);

    // Shadow and body.
    g.setColour (p[Role::shadow].withAlpha ((light ? 0.35f : 0.5f) * e));
    g.fillEllipse (knob.expanded (0.06f * rk).translated (0.0f, 0.12f * rk));
    {
        const juce::Point<float> lit (knob.getX() + 0.5f * rk, knob.getY() + 0.3f * rk);
        g.setGradientFill (juce::ColourGradient (p[Role::knobHighlight], lit, p[Role::knobShade],
                                                 { knob.getX() + 2 * rk, knob.getY() + 2 * rk }, true));
        g.fillEllipse (knob);
    }

    // Lighting.
    const auto white = juce::Colour (0xFFFFFFFFu);
    if (neon)
    {
        fillSpot (g, knob, k.centre, rk, p[Role::cyan], 0.45f * e, -0.45f, 0.35f, 0.75f);
        fillSpot (g, knob, k.centre, rk, p[Role::magenta], 0.35f * e, 0.55f, 0.1f, 0.6f);
        fillSpot (g, knob, k.centre, rk, p[Role::orange], 0.3f * e, 0.35f, 0.6f, 0.45f);
        fillSpot (g, knob, k.centre, rk, c, 0.25f * e, 0.0f, 0.0f, 0.9f);
        g.setColour (white.withAlpha (0.22f * e));
        g.drawEllipse (knob.reduced (0.2f * rk), 1.0f);
        // The ellipse ends 1.02 rk below the knob's top, just past the point where the gradient
        // has faded out at rk, so its lower edge doesn't show.
        const juce::Rectangle<float> gloss (knob.getX() + 0.2f * rk, knob.getY() + 0.08f * rk, 1.6f * rk, 0.94f * rk);
        g.setGradientFill (juce::ColourGradient (white.withAlpha (0.45f * e), knob.getX(), knob.getY(),
                                                 white.withAlpha (0.0f), knob.getX(), knob.getY() + rk, false));
        g.fillEllipse (gloss);
    }
    else if (dark)
    {
        for (int j = 1; j <= 5; ++j)
        {
            // Five rings at 0.86, 0.72, 0.58, 0.44 and 0.30 of rk, alternately fainter and
            // stronger.
            g.setColour (white.withAlpha ((j % 2 == 1 ? 0.02f : 0.035f) * e));
            g.drawEllipse (knob.reduced (0.14f * (float) j * rk), 1.0f);
        }
        fillSpot (g, knob, k.centre, rk, white, 0.14f * e, -0.35f, -0.45f, 0.7f);
    }
    else if (light)
    {
        fillSpot (g, knob, k.centre, rk, white, 0.9f * e, -0.3f, -0.4f, 0.6f);
        fillSpot (g, knob, k.centre, rk, p[Role::knobCap], 0.25f * e, 0.4f, 0.5f, 0.6f);
    }

    // Rim.
    {
        const auto cap = p[Role::knobCap];
        juce::ColourGradient rim;
        if (dark)
            rim = juce::ColourGradient (cap.withAlpha (0.85f * e), 0.0f, knob.getY(), cap.darker (0.8f).withAlpha (0.8f * e),
                                        0.0f, knob.getBottom(), false);
        else if (light)
            rim = juce::ColourGradient (white.withAlpha (e), 0.0f, knob.getY(), cap.withAlpha (0.7f * e), 0.0f,
                                        knob.getBottom(), false);
        else
        {
            rim = juce::ColourGradient (cap.withAlpha (0.28f * e), 0.0f, knob.getY(), c.withAlpha (0.25f * e), 0.0f,
                                        knob.getBottom(), false);
            // The cast selects the 0..255 alpha, so 8 is about 3 %: the rim nearly vanishes
            // halfway down.
            rim.addColour (0.5, cap.withAlpha ((juce::uint8) 8));
        }
        g.setGradientFill (rim);
        // One pixel less than the body, with the half-pixel offset below, centres the line just
        // inside the body's edge; the floor of 0 covers a knob with no room.
        const float side = juce::jmax (2 * rk - 1, 0.0f);
        g.drawEllipse (knob.getX() + 0.5f, knob.getY() + 0.5f, side, side, dark ? 1.8f : 1.2f);
    }

    // Pointer.
    juce::Path pointer;
    pointer.startNewSubPath (k.pointAt (k.angle, 0.32f * rk));
    pointer.lineTo (k.pointAt (k.angle, 0.82f * rk));
    const float thickness = juce::jmax (0.03f * d, 2.0f);
    const auto pointerColour = enabled ? p[Role::knobPointer] : p[Role::textDim];
    if (light)
    {
        g.setColour (pointerColour);
        g.strokePath (pointer, roundStroke (thickness));
    }
    else
    {
        strokeWithGlow (g, pointer, pointerColour, thickness, 4.0f);
    }
}
} // namespace vorant::theme
