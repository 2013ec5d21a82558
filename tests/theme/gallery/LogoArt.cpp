/*
 * Draws two logo pictures from vector shapes, each into its own transparent image that is returned
 * to the caller. Both work from back to front: shadows and glows first, then the coloured shapes
 * that cover them, then a clipped white fade as a highlight. They share the signal colours and the
 * diagonal gradient. Positions are fixed pixels, so a change of image size means moving the shapes
 * too.
 */
#include "LogoArt.h"

#include "theme/Fonts.h"

namespace vorant::gallery
{
namespace
{
    const juce::Colour artCyan (0xFF2FC8FF), artViolet (0xFF8A5CFF), artMagenta (0xFFE056F0);

    // Runs from the top left corner to the bottom right, so callers pass the bounds of the shape
    // they fill to get the whole range of colours.
    juce::ColourGradient signalGradient (juce::Rectangle<float> area)
    {
        juce::ColourGradient gradient (artCyan, area.getX(), area.getY(), artMagenta, area.getRight(), area.getBottom(), false);
        gradient.addColour (0.5, artViolet);
        return gradient;
    }

    juce::Path fittedText (const juce::String& text, juce::Rectangle<float> box)
    {
        juce::GlyphArrangement glyphs;
        // The size of 100 drops out when the outline is scaled to the box; the extra spacing
        // scales with the letters and stays.
        glyphs.addLineOfText (vorant::theme::uiFont (100.0f, juce::Font::bold).withExtraKerningFactor (0.12f), text, 0, 0);
        juce::Path path;
        glyphs.createPath (path);
        path.applyTransform (path.getTransformToScaleToFit (box, true, juce::Justification::centred));
        return path;
    }
} // namespace

juce::Image renderWordmarkArt()
{
    juce::Image image (juce::Image::ARGB, 510, 93, true);
    juce::Graphics g (image);

    // Margins of 14 at the sides (14 + 482 + 14 = 510) and 16 above and below (16 + 61 + 16 = 93)
    // leave room for the wider glow, of radius 14.
    const auto letters = fittedText ("VORANT", { 14.0f, 16.0f, 482.0f, 61.0f });
    const auto bounds = letters.getBounds();

    juce::DropShadow (artViolet.withAlpha (0.55f), 14, { 0, 0 }).drawForPath (g, letters);
    juce::DropShadow (artCyan.withAlpha (0.35f), 6, { 0, 1 }).drawForPath (g, letters);

    g.setGradientFill (signalGradient (bounds));
    g.fillPath (letters);

    // A light edge along the top of the letters.
    g.saveState();
    g.reduceClipRegion (letters);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.35f), 0.0f, bounds.getY(),
                                             juce::Colours::white.withAlpha (0.0f), 0.0f, bounds.getCentreY(), false));
    g.fillRect (bounds);
    g.restoreState();
    return image;
}

juce::Image renderLogoMarkArt()
{
    juce::Image image (juce::Image::ARGB, 171, 184, true);
    juce::Graphics g (image);

    const juce::Rectangle<float> disc (6.0f, 4.0f, 159.0f, 159.0f);
    const auto c = disc.getCentre();
    const float r = disc.getWidth() / 2;

    // Soft shadow under the disc, which is what the extra height of the picture holds.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.45f), c.x, disc.getBottom() + 4,
                                             juce::Colours::black.withAlpha (0.0f), c.x + 0.8f * r, disc.getBottom() + 4, true));
    // The ellipse spans y 153 to 181 and is centred on the gradient at 167; the disc, drawn next,
    // covers its top 10 pixels.
    g.fillEllipse (c.x - 0.8f * r, disc.getBottom() - 10, 1.6f * r, 28.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF232866), c.x - 0.3f * r, c.y - 0.4f * r,
                                             juce::Colour (0xFF05061A), c.x + 0.7f * r, c.y + 0.8f * r, true));
    g.fillEllipse (disc);

    // Ring in the signal colours with a glow.
    juce::Path circle, ring;
    circle.addEllipse (disc.reduced (7.0f));
    juce::PathStrokeType (7.0f).createStrokedPath (ring, circle);
    juce::DropShadow (artViolet.withAlpha (0.8f), 10, { 0, 0 }).drawForPath (g, ring);
    g.setGradientFill (signalGradient (disc));
    g.fillPath (ring);

    // An equaliser curve across the disc: a low shelf, a bell and a high cut.
    juce::Path curve;
    const float left = disc.getX() + 30, right = disc.getRight() - 30, mid = c.y + 8;
    for (int i = 0; i <= 120; ++i)
    {
        const float t = (float) i / 120.0f;
        const float bell = std::exp (-std::pow ((t - 0.45f) / 0.12f, 2.0f));
        const float shelf = 0.35f / (1.0f + std::exp ((t - 0.15f) / 0.04f));
        const float cut = std::pow (juce::jmax (t - 0.78f, 0.0f) / 0.22f, 2.0f);
        // Subtracting lifts the curve, since y grows downwards. At t = 0 the shelf puts it about
        // 7.5 above mid, at t = 0.45 the bell lifts it 42, and at t = 1 the cut drops it 30. The
        // jmax keeps the squared cut at zero left of 0.78, where it would otherwise bend the curve
        // down as well.
        const juce::Point<float> pt (left + t * (right - left), mid - 42.0f * bell - 22.0f * shelf + 30.0f * cut);
        if (i == 0)
            curve.startNewSubPath (pt);
        else
            curve.lineTo (pt);
    }
    const juce::PathStrokeType curveStroke (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path outline;
    curveStroke.createStrokedPath (outline, curve);
    juce::DropShadow (artCyan.withAlpha (0.9f), 9, { 0, 0 }).drawForPath (g, outline);
    g.setColour (juce::Colours::white);
    g.fillPath (outline);

    // Gloss over the upper half.
    g.saveState();
    juce::Path top;
    top.addEllipse (disc.reduced (12.0f));
    g.reduceClipRegion (top);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.16f), c.x, disc.getY(),
                                             juce::Colours::white.withAlpha (0.0f), c.x, c.y, false));
    g.fillRect (disc);
    g.restoreState();
    return image;
}
} // namespace vorant::gallery
