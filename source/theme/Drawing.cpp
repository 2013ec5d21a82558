/*
 * Paints the theme's window background, panels, glowing and dashed lines, labels, wrapped text,
 * wordmark and logo. Skin colours are looked up at the time of each call, not kept. The glow table
 * and the panel alphas serve both the painting functions and panelBackdrops, which works out as
 * plain colours what those layers can leave behind a text; a layer changed in one place has to be
 * matched in the other. The skin's style decides whether wordmark and logo are embedded pictures
 * or are drawn here.
 */
#include "Drawing.h"

#include "Fonts.h"
#include "Skins.h"
#include "SquareGeometry.h"
#include "ThemeText.h"
#include "VorantData.h"

#include <cmath>

namespace vorant::theme
{
namespace
{
    const juce::String wordmarkText ("VORANT");

    juce::Colour opaqueWhite() { return juce::Colour (0xFFFFFFFFu); }

    void fillRadialGlow (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float alpha,
                         juce::Point<float> centre, float radius)
    {
        // In a radial gradient the second point only sets the radius. Both ends have the same
        // colour and differ in alpha alone, so the glow fades without a change of hue, and past
        // the radius the fill adds nothing although the whole area is filled.
        juce::ColourGradient glow (colour.withAlpha (alpha), centre, colour.withAlpha (0.0f),
                                   centre.translated (radius, 0.0f), true);
        g.setGradientFill (glow);
        g.fillRect (area);
    }

    /** Draws a picture fully opaque, whatever colour the caller left set (images are drawn
        at the opacity of the current colour). */
    void drawPicture (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> bounds)
    {
        g.setColour (juce::Colours::black);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (picture, bounds, juce::RectanglePlacement::centred);
    }

    void drawClassicLogo (juce::Graphics& g, juce::Rectangle<float> square)
    {
        const auto& p = currentPalette();
        const float cx = square.getCentreX(), cy = square.getCentreY();
        // R is half the side of the square, q the radius of the disc and ring, and (m, o) the top
        // left corner of the disc's box. In a square of side 100 at the origin, R is 50, q is 35
        // and the disc starts at 15.
        const float R = square.getWidth() / 2, q = 0.7f * R;
        const float m = cx - q, o = cy - q;

        // Outer glow.
        {
            // The glow is centred below and to the left of the middle, the side on which the ring
            // is brightest and the highlight sits.
            juce::ColourGradient glow (p[Role::blue].withAlpha ((juce::uint8) 140), { cx - 0.25f * q, cy + 0.2f * q },
                                       p[Role::accent].withAlpha ((juce::uint8) 0), { cx - 0.25f * q + R, cy + 0.2f * q }, true);
            glow.addColour (0.55, p[Role::accent].withAlpha ((juce::uint8) 71));
            g.setGradientFill (glow);
            g.fillEllipse (square.expanded (0.15f * R));
        }
        // Inner disc.
        {
            juce::ColourGradient disc (juce::Colour (0xFF1A1D46u), { m + 0.6f * q, o + 1.3f * q },
                                       juce::Colour (0xFF04040Cu), { m + 2 * q, o }, true);
            g.setGradientFill (disc);
            g.fillEllipse (m, o, 2 * q, 2 * q);
        }
        juce::Path ring;
        // JUCE counts arc angles clockwise from the top, so this half circle starts near five
        // o'clock, passes the bottom and the left and ends near eleven.
        ring.addCentredArc (cx, cy, q, q, 0.0f, SquareGeometry::radians (150.0f), SquareGeometry::radians (330.0f), true);
        // Three passes from wide and faint to narrow and stronger build the ring's halo: widths
        // 0.35 R, 0.25 R and 0.15 R at alphas 0.12, 0.24 and 0.36.
        for (int i = 1; i <= 3; ++i)
        {
            g.setColour (p[Role::cyan].withAlpha (0.12f * (float) i));
            g.strokePath (ring, juce::PathStrokeType (0.05f * R * (float) (9 - 2 * i), juce::PathStrokeType::curved,
                                                      juce::PathStrokeType::rounded));
        }
        {
            // The ring itself goes over its halo, from white at the lower left through cyan to a
            // faint accent at the upper right. The minimum width of 1.2 takes over when R is below
            // about 17.
            juce::ColourGradient ringFill (opaqueWhite(), { m, o + 2 * q }, p[Role::accent].withAlpha ((juce::uint8) 51),
                                           { m + 2 * q, o }, false);
            ringFill.addColour (0.35, p[Role::cyan]);
            g.setGradientFill (ringFill);
            g.strokePath (ring, juce::PathStrokeType (juce::jmax (0.07f * R, 1.2f), juce::PathStrokeType::curved,
                                                      juce::PathStrokeType::rounded));
        }
        // Highlight.
        {
            // The offsets put the centre almost exactly one q from the middle, so the spot lies on
            // the ring. Its gradient radius, 0.3 R, is also the radius of the filled circle, so it
            // fades out without a visible rim.
            const juce::Point<float> c (cx - 0.72f * q, cy + 0.7f * q);
            juce::ColourGradient spot (opaqueWhite(), c, opaqueWhite().withAlpha (0.0f), c.translated (0.3f * R, 0.0f), true);
            g.setGradientFill (spot);
            g.fillEllipse (juce::Rectangle<float> (0.6f * R, 0.6f * R).withCentre (c));
        }
    }
} // namespace

std::vector<Star> starField (juce::Rectangle<float> area)
{
    constexpr int starCount = 220;
    // The fixed seed gives the same numbers on each call: the stars stay where they are between
    // repaints and only spread in proportion when the area changes size.
    juce::Random random (1987);
    std::vector<Star> stars;
    stars.reserve (starCount);
    for (int i = 0; i < starCount; ++i)
    {
        // Each star takes six numbers in this order. Taking one more or fewer, or swapping them,
        // would change the whole field.
        const float r1 = random.nextFloat(), r2 = random.nextFloat(), r3 = random.nextFloat();
        const float r4 = random.nextFloat(), r5 = random.nextFloat(), r6 = random.nextFloat();
        // Multiplying two random numbers favours small values, so most stars are small and faint
        // with a few bright ones. Diameters start at 0.6 and stay below 2.4, averaging about 1.05;
        // alphas run from 0.08 to below 0.43.
        stars.push_back ({ { area.getX() + r2 * area.getWidth(), area.getY() + r1 * area.getHeight() },
                           0.6f + 1.8f * r3 * r4,
                           0.08f + 0.35f * r5 * r6 });
    }
    return stars;
}

namespace
{
    /** A soft glow of the window background: a role's colour at f times the skin's glow
        strength in the middle of a radial gradient centred at (cx, cy) of the area, fading out
        at radius times its width. */
    struct Glow
    {
        Role role;
        float f, cx, cy, radius;
    };
    // Centres and radii are relative, so the glows scale with the window: in an area of 1000 by
    // 600 at the origin the accent's glow is centred at (620, 12) with a radius of 550.
    constexpr Glow backgroundGlows[] = {
        { Role::accent, 0.16f, 0.62f, 0.02f, 0.55f },
        { Role::blue, 0.12f, 0.08f, 0.95f, 0.45f },
        { Role::magenta, 0.07f, 0.98f, 0.75f, 0.35f },
        { Role::cyan, 0.05f, 0.45f, 0.45f, 0.40f },
    };

    // The cap keeps the alpha within range for a strong skin: at a glow strength of 2 the accent's
    // glow gets 0.32, and it would reach the cap at 6.25.
    float glowAlpha (const Glow& glow) { return juce::jmin (currentSkin().glow * glow.f, 1.0f); }

    /** The alphas of a panel's drop shadow and of its glow at elevation e. */
    float panelShadowAlpha (float e) { return (currentSkin().light ? 0.28f : 0.55f) * e; }
    float panelGlowAlpha (float e) { return 0.13f * e; }

    // drawPanel's sheen at the panel's top edge, and the wash a control at rest lays over a
    // panel (a button's or a combo box's, LookAndFeel).
    constexpr juce::uint8 panelSheenAlpha = 11;
    // panelBackdrops counts on this value, so it has to match the wash that the controls are drawn
    // with, or texts on them are measured against the wrong colour.
    constexpr float restingControlWash = 0.045f;
} // namespace

// The glows blend over the gradient and over each other in table order. The stars come last so
// that no glow tints them, and only neon skins have them.
void drawBackground (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto& p = currentPalette();
    const auto& skin = currentSkin();
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    g.setGradientFill (juce::ColourGradient (p[Role::bgTop], x, y, p[Role::bgBottom], x, y + h, false));
    g.fillRect (area);

    for (const auto& glow : backgroundGlows)
        fillRadialGlow (g, area, p[glow.role], glowAlpha (glow), { x + glow.cx * w, y + glow.cy * h }, glow.radius * w);

    if (skin.neon)
    {
        for (const auto& star : starField (area))
        {
            g.setColour (opaqueWhite().withAlpha (star.alpha));
            g.fillEllipse (juce::Rectangle<float> (star.diameter, star.diameter).withCentre (star.centre));
        }
    }
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, float elevation,
                juce::Colour glowColour)
{
    const auto& p = currentPalette();
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float r = cornerRadius, e = elevation;

    juce::Path body;
    body.addRoundedRectangle (area, r);

    // Shadow and glow must come before the body, which covers them but for what its fill lets
    // through. At elevation 0 both would be invisible, so their costly blurs are skipped.
    if (e > 0.0f)
    {
        juce::DropShadow (p[Role::shadow].withAlpha (panelShadowAlpha (e)), 26, { 0, 10 }).drawForPath (g, body);
        juce::DropShadow (glowColour.withAlpha (panelGlowAlpha (e)), 34, { 0, 0 }).drawForPath (g, body);
    }

    g.setGradientFill (juce::ColourGradient (p[Role::panelTop], x, y, p[Role::panelBottom], x, y + h, false));
    g.fillPath (body);

    // The sheen fades out over 45 percent of the height but never over more than 90: a panel 100
    // high has it down to 45, one 300 high down to 90 instead of 135.
    g.setGradientFill (juce::ColourGradient (opaqueWhite().withAlpha (panelSheenAlpha), x, y,
                                             opaqueWhite().withAlpha ((juce::uint8) 0), x, y + juce::jmin (0.45f * h, 90.0f), false));
    g.fillPath (body);

    // The border runs diagonally from the edge colour at the top left to the glow colour at the
    // bottom right. The stroke is centred on the outline, so half a unit of it falls outside area.
    juce::ColourGradient border (p[Role::panelEdge].withAlpha ((juce::uint8) 97), x, y,
                                 glowColour.withAlpha ((juce::uint8) 107), x + w, y + h, false);
    border.addColour (0.5, opaqueWhite().withAlpha ((juce::uint8) 26));
    g.setGradientFill (border);
    g.strokePath (body, juce::PathStrokeType (1.0f));

    // The highlight spans only the straight part between the rounded corners and fades out at both
    // ends. Half a unit down, it begins where the inner half of the border stops.
    juce::ColourGradient highlight (opaqueWhite().withAlpha ((juce::uint8) 0), x + r, y,
                                    opaqueWhite().withAlpha ((juce::uint8) 0), x + w - r, y, false);
    highlight.addColour (0.3, opaqueWhite().withAlpha ((juce::uint8) 56));
    highlight.addColour (0.7, opaqueWhite().withAlpha ((juce::uint8) 26));
    g.setGradientFill (highlight);
    g.fillRect (juce::Rectangle<float> (x + r, y + 0.5f, w - 2 * r, 1.0f));
}

// Takes samples instead of reading pixels: both ends of the window gradient, plain and under each
// glow alone at full strength, make 10 windows. Each is combined with no shadow or glow, either or
// both, with both panel fills, and with and without the control wash, which gives 160 colours; the
// three boxes make 163. A further row in backgroundGlows would add 32.
std::vector<juce::Colour> panelBackdrops()
{
    const auto& p = currentPalette();
    std::vector<juce::Colour> windows;
    for (const auto end : { Role::bgTop, Role::bgBottom })
    {
        windows.push_back (p[end]);
        for (const auto& glow : backgroundGlows)
            windows.push_back (p[end].overlaidWith (p[glow.role].withAlpha (glowAlpha (glow))));
    }

    // A panel's fill lets its own shadow and glow show through, in full away from its edges
    // and hardly at them; the editor's panels glow in the accent.
    const auto shadow = p[Role::shadow].withAlpha (panelShadowAlpha (1.0f));
    const auto glow = p[Role::accent].withAlpha (panelGlowAlpha (1.0f));
    std::vector<juce::Colour> backdrops;
    for (const auto& window : windows)
        for (const auto& under : { window, window.overlaidWith (shadow), window.overlaidWith (glow),
                                   window.overlaidWith (shadow).overlaidWith (glow) })
            for (const auto fill : { Role::panelTop, Role::panelBottom })
            {
                const auto panel = under.overlaidWith (p[fill]);
                backdrops.push_back (panel);
                backdrops.push_back (panel.overlaidWith (p[Role::ink].withAlpha (restingControlWash)));
            }
    // The boxes count as opaque colours of their own and are not laid over the panel samples.
    for (const auto box : { Role::surfaceLow, Role::surface, Role::control })
        backdrops.push_back (p[box].withAlpha ((juce::uint8) 0xFF));
    return backdrops;
}

void strokeWithGlow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float thickness,
                     float glowWidth)
{
    const float alpha = (float) colour.getAlpha();
    // Wide, faint strokes come first and narrower, stronger ones on top, so the glow builds up
    // towards the line. With thickness 2 and glowWidth 9 the widths are 11, 8 and 5, at 7, 14 and
    // 21 percent of the colour's own alpha, so a translucent line glows less.
    for (int i = 1; i <= 3; ++i)
    {
        const int byte = juce::jmin (255, juce::roundToInt ((float) i * 0.07f * alpha));
        g.setColour (colour.withAlpha ((juce::uint8) byte));
        g.strokePath (path, juce::PathStrokeType (thickness + (float) (4 - i) * glowWidth / 3.0f,
                                                  juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void strokeDashed (juce::Graphics& g, const juce::Path& path, float dash, float gap, float thickness)
{
    const float pattern[] { dash, gap };
    juce::Path dashes;
    // The result is the outline of the dashes, already as thick as the line, so it is filled, not
    // stroked, in whatever colour the caller has set. The 2 is the number of entries in pattern,
    // which JUCE wants to be even.
    juce::PathStrokeType (thickness).createDashedStroke (dashes, path, pattern, 2);
    g.fillPath (dashes);
}

juce::String toUpper (const juce::String& text)
{
    juce::String upper;
    // In the ranges handled below a capital takes as many UTF-8 bytes as its small letter, so the
    // size of the text is enough.
    upper.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        auto c = (juce::uint32) t.getAndAdvance();
        // Covers the basic Latin, Latin-1 and Cyrillic letters whose capitals lie at a fixed
        // distance: 233 (é) becomes 201 (É), 1105 (ё) becomes 1025 (Ё). 247 is the division sign,
        // which would turn into the multiplication sign. Any other character passes unchanged, ß
        // and ÿ among them.
        if (c >= 'a' && c <= 'z')
            c -= 32;
        else if (c >= 224 && c <= 254 && c != 247)
            c -= 32;
        else if (c >= 1072 && c <= 1103)
            c -= 32;
        else if (c >= 1104 && c <= 1119)
            c -= 80;
        upper += (juce::juce_wchar) c;
    }
    return upper;
}

namespace
{
    // Kerning counts in font heights, so 0.14 adds about 1.6 after each letter. It is part of a
    // label's width, which is why drawing and measuring both take the font from here.
    juce::Font sectionLabelFont()
    {
        return uiFont (11.5f, juce::Font::bold).withExtraKerningFactor (0.14f);
    }
}

void drawSectionLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       juce::Colour colour)
{
    g.setFont (sectionLabelFont());
    g.setColour (colour);
    g.drawText (toUpper (paintedText (text)), area, juce::Justification::centredLeft, true);
}

float sectionLabelWidth (const juce::String& text)
{
    // Measures the text after the same conversions that drawSectionLabel applies, since capitals
    // are usually wider than the letters passed in.
    return sectionLabelFont().getStringWidthFloat (toUpper (paintedText (text)));
}

int textLineHeight (const juce::Font& font)
{
    return juce::roundToInt (font.getHeight() + 2.0f);
}

void drawTextInLines (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<int> area, int maxLines)
{
    const auto lines = wrapText (font, text, (float) area.getWidth());
    // At least one line is allowed even when maxLines is 0 or negative, while a text that wraps
    // into no lines draws nothing.
    const int shown = juce::jmin (juce::jmax (1, maxLines), lines.size());
    const int lineHeight = textLineHeight (font);
    // The block is centred vertically and never taller than the area. When the area is too low,
    // the last lines are left with a thinner strip or none.
    auto block = area.withSizeKeepingCentre (area.getWidth(), juce::jmin (area.getHeight(), shown * lineHeight));
    g.setFont (font);
    for (int i = 0; i < shown; ++i)
    {
        // When lines are left over, the last one shown takes the whole rest, so that drawText runs
        // out of width and ends it with an ellipsis. With five lines and room for three, the third
        // is drawn from lines three to five.
        const auto line = i + 1 == shown && lines.size() > shown ? lines.joinIntoString (" ", i) : lines[i];
        g.drawText (line, shown == 1 ? area : block.removeFromTop (lineHeight), juce::Justification::centredLeft, true);
    }
}

juce::Image wordmarkPicture()
{
    // JUCE's image cache holds on to the decoded picture for a while, so a call on each paint does
    // not decode the PNG every time.
    return juce::ImageCache::getFromMemory (VorantData::Wordmark_png, VorantData::Wordmark_pngSize);
}

juce::Image logoPicture()
{
    return juce::ImageCache::getFromMemory (VorantData::LogoMark_png, VorantData::LogoMark_pngSize);
}

juce::Rectangle<float> wordmarkPictureBounds (juce::Rectangle<float> area, int pictureWidth, int pictureHeight)
{
    // The lower limit of 1 prevents a division by zero for an empty picture. A picture of 400 by
    // 100 in an area of 200 by 40 has aspect 4; the height is the smaller of 50 and 32, so it is
    // drawn 128 by 32, 4 below the top.
    const float aspect = (float) pictureWidth / (float) juce::jmax (pictureHeight, 1);
    const float h = juce::jmin (area.getWidth() / aspect, 0.8f * area.getHeight());
    const float w = h * aspect;
    return { area.getX(), area.getY() + (area.getHeight() - h) / 2, w, h };
}

juce::Font wordmarkFont (juce::Rectangle<float> area)
{
    auto font = uiFont (0.66f * area.getHeight()).withExtraKerningFactor (0.42f);
    const float width = textWidth (font, wordmarkText);
    // Kerning grows with the font height, so the width shrinks in proportion and one step is
    // enough: a text 150 wide at height 30 fits a width of 100 at height 20.
    if (width > area.getWidth() && width > 0.0f)
        font.setHeight (font.getHeight() * area.getWidth() / width);
    return font;
}

// Returns the width taken up: that of the fitted picture, but for drawn letters the full width of
// area, even when they are narrower.
float drawWordmark (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto& p = currentPalette();
    const auto& skin = currentSkin();

    if (skin.style == SkinStyle::pictures)
    {
        const auto picture = wordmarkPicture();
        const auto bounds = wordmarkPictureBounds (area, picture.getWidth(), picture.getHeight());
        drawPicture (g, picture, bounds);
        return bounds.getWidth();
    }

    g.setFont (wordmarkFont (area));
    g.setColour (p[Role::accent].withAlpha (skin.light ? 0.10f : 0.16f));
    // Four faint copies, shifted down, up, right and left, form a soft halo behind the letters.
    for (auto shift : { juce::Point<float> (0.0f, 1.5f), { 0.0f, -1.0f }, { 1.2f, 0.0f }, { -1.2f, 0.0f } })
        g.drawText (wordmarkText, area.translated (shift.x, shift.y), juce::Justification::centredLeft, false);

    g.setGradientFill (juce::ColourGradient (p[Role::wordmarkStart], area.getTopLeft(),
                                             p[Role::wordmarkEnd], area.getBottomRight(), false));
    g.drawText (wordmarkText, area, juce::Justification::centredLeft, false);
    // The second copy, 0.4 to the right, thickens the letters slightly.
    g.drawText (wordmarkText, area.translated (0.4f, 0.0f), juce::Justification::centredLeft, false);
    return area.getWidth();
}

// Both kinds of logo reach a little beyond the centred square, so a clip set exactly to a square
// area would cut their edges.
void drawLogoMark (juce::Graphics& g, juce::Rectangle<float> area)
{
    const float s = juce::jmin (area.getWidth(), area.getHeight());
    const juce::Rectangle<float> square (area.getX() + (area.getWidth() - s) / 2,
                                         area.getY() + (area.getHeight() - s) / 2, s, s);
    const auto& skin = currentSkin();

    if (skin.style != SkinStyle::pictures)
    {
        drawClassicLogo (g, square);
        return;
    }

    // On a light skin a soft patch in the text colour sets the picture off from the background.
    // Its gradient radius, 0.62 s, is also that of the enlarged circle, so it ends without an
    // edge.
    if (skin.light)
    {
        const auto text = currentPalette()[Role::text];
        const auto c = square.getCentre();
        g.setGradientFill (juce::ColourGradient (text.withAlpha ((juce::uint8) 71), c, text.withAlpha ((juce::uint8) 0),
                                                 c.translated (0.62f * s, 0.0f), true));
        g.fillEllipse (square.expanded (0.12f * s));
    }
    drawPicture (g, logoPicture(), square.expanded (0.06f * s));
}
} // namespace vorant::theme
