#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>

namespace vorant::test
{
/** How many pixels of area (clipped to the image) are painted in colour over what is around
    them: pixels that lie, within tolerance per channel, at least coverage of the way from their
    surroundings to colour. The surroundings of a pixel are the one of its four neighbours four
    pixels away that is least like colour, so the edge pixels of a thin line or a glyph count,
    and a flat colour or a smooth gradient, which only ever looks like its surroundings, counts
    nothing. */
inline int inkPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 24,
                      float coverage = 0.4f)
{
    constexpr int reach = 4;
    const auto r = area.getIntersection (image.getBounds());
    const auto bounds = image.getBounds();
    const float c[3] = { (float) colour.getRed(), (float) colour.getGreen(), (float) colour.getBlue() };
    const auto rgb = [] (juce::Colour p, float (&v)[3])
    {
        v[0] = (float) p.getRed();
        v[1] = (float) p.getGreen();
        v[2] = (float) p.getBlue();
    };

    int count = 0;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
        {
            float b[3] {}, e[3] {}, length2 = -1.0f;
            for (const auto n : { juce::Point<int> (x - reach, y), juce::Point<int> (x + reach, y), juce::Point<int> (x, y - reach),
                                  juce::Point<int> (x, y + reach) })
            {
                if (! bounds.contains (n))
                    continue;
                float v[3];
                rgb (image.getPixelAt (n.x, n.y), v);
                const float l2 = (c[0] - v[0]) * (c[0] - v[0]) + (c[1] - v[1]) * (c[1] - v[1]) + (c[2] - v[2]) * (c[2] - v[2]);
                if (l2 > length2)
                {
                    length2 = l2;
                    for (int k = 0; k < 3; ++k)
                    {
                        b[k] = v[k];
                        e[k] = c[k] - v[k];
                    }
                }
            }
            if (length2 < 3.0f * 24.0f * 24.0f)
                continue; // the surroundings are that colour already

            float p[3];
            rgb (image.getPixelAt (x, y), p);
            const float d[3] = { p[0] - b[0], p[1] - b[1], p[2] - b[2] };
            const float t = (d[0] * e[0] + d[1] * e[1] + d[2] * e[2]) / length2;
            if (t < coverage)
                continue;
            const float s = std::min (t, 1.0f);
            bool onTheWay = true;
            for (int k = 0; k < 3; ++k)
                onTheWay = onTheWay && std::abs (d[k] - s * e[k]) <= (float) tolerance;
            count += onTheWay ? 1 : 0;
        }
    return count;
}

/**
    Probes of one rendered picture, each at a known place with a known colour: where a control
    is, so many of its pixels show the colour it paints with over what is behind it. A blank
    picture, one of a single gradient, or one whose controls went unpainted fails them. Each
    probe that fails adds a line saying what was missing.
*/
struct PictureProbes
{
    PictureProbes (const juce::Image& picture, juce::Component& pictured) : image (picture), root (pictured) {}

    const juce::Image& image;
    /** The component the picture was taken of (at scale 1): control bounds are mapped into it. */
    juce::Component& root;
    juce::StringArray failures;

    /** At least minimum pixels of area (the picture's pixels) painted in colour (inkPixels). */
    void expectInkIn (juce::Rectangle<int> area, juce::Colour colour, int minimum, const juce::String& what, int tolerance = 24)
    {
        const int found = area.isEmpty() ? 0 : inkPixels (image, area, colour, tolerance);
        if (found < minimum)
            failures.add (what + ": " + juce::String (found) + " pixels of " + colour.toDisplayString (false) + " in "
                          + area.toString() + ", at least " + juce::String (minimum) + " expected");
    }

    /** The same inside a control (nullptr fails), its bounds mapped into root's picture. */
    void expectInkOn (const juce::Component* control, juce::Colour colour, int minimum, const juce::String& what, int tolerance = 24)
    {
        if (control == nullptr)
            failures.add (what + ": no such control");
        else
            expectInkIn (boundsOf (*control), colour, minimum, what, tolerance);
    }

    /** control's bounds in the picture's pixels. */
    juce::Rectangle<int> boundsOf (const juce::Component& control) const
    {
        return root.getLocalArea (&control, control.getLocalBounds());
    }

    bool passed() const noexcept { return failures.isEmpty(); }
};
} // namespace vorant::test
