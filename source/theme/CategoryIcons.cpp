/*
 * Draws preset categories and genres as small vector pictograms and gives each a colour, both
 * found by comparing English names. Drawing fits a square into the area, and the branch for the
 * name adds shapes, placed in fractions of that square, to a path to fill and a path to stroke;
 * the end of the function then paints both in one colour. The genres share a single picture but
 * have separate colours. A name without a branch gets a heart, and a name without a table row gets
 * a colour made from the current accent.
 */
#include "CategoryIcons.h"

#include "Icons.h"
#include "Skins.h"
#include "SquareGeometry.h"

#include <cmath>

namespace vorant::theme
{
namespace
{
    // Decides only which names share the genre picture. The colours come from categoryColours, so
    // a genre added here alone would get the picture but the fallback colour.
    bool isGenre (const juce::String& name)
    {
        for (const char* genre : { "Rap", "Hip Hop", "Trap", "R&B", "Lo-fi", "Ambient", "Jazz", "Rock", "Pop", "EDM" })
            if (name == genre)
                return true;
        return false;
    }

    struct NamedColour
    {
        const char* name;
        juce::uint32 argb;
    };

    // The table and the branches of drawCategoryIcon do not list the same names: "Favorites" has a
    // row but no branch, so it is the heart in a colour of its own, while "User Presets" and
    // "User" have a branch but no row and take the fallback colour.
    constexpr NamedColour categoryColours[] = {
        { "Init", 0xFF2EE6FF },     { "Vocals", 0xFFC65CFF },   { "Drums", 0xFFFF8A3D },
        { "Bass", 0xFFFF4D6A },     { "Guitar", 0xFFFFA940 },   { "Piano & Keys", 0xFFFFD84A },
        { "Synths", 0xFFE05CFF },   { "Mix Bus", 0xFF3EE08F },  { "Mastering", 0xFF3D8BFF },
        { "Cleaning", 0xFF2FE0C0 }, { "Creative", 0xFFFF6AD5 }, { "TV & Film", 0xFF8C7BFF },
        { "Favorites", 0xFFFF5C8A }, { "Rap", 0xFFFF5252 },     { "Hip Hop", 0xFFFFB020 },
        { "Trap", 0xFFB388FF },     { "R&B", 0xFFFF7EB3 },      { "Lo-fi", 0xFFC8A27A },
        { "Ambient", 0xFF64D8CB },  { "Jazz", 0xFFE6C35C },     { "Rock", 0xFFFF6E40 },
        { "Pop", 0xFF40C4FF },      { "EDM", 0xFF69F0AE },
    };
} // namespace

float categoryStrokeThickness (float s)
{
    // The minimum holds below a side of 13, so that small icons keep a visible line: a side of 20
    // gives 2, a side of 10 gives 1.3 instead of 1.
    return juce::jmax (0.1f * s, 1.3f);
}

void drawCategoryIcon (juce::Graphics& g, const juce::String& name, juce::Rectangle<float> area, juce::Colour colour)
{
    g.setColour (colour);
    const auto square = centredSquare (area);
    const SquareGeometry q { square.getX(), square.getY(), square.getWidth() };
    juce::Path stroked, filled;

    if (name == "Init")
    {
        q.ellipse (stroked, 0.14f, 0.14f, 0.72f, 0.72f);
        q.ellipseAt (filled, 0.5f, 0.5f, 0.26f, 0.26f);
    }
    else if (name == "Vocals")
    {
        q.roundedRect (stroked, 0.36f, 0.08f, 0.28f, 0.48f, 0.14f);
        q.arc (stroked, 0.50f, 0.40f, 0.26f, 0.24f, 95.0f, 265.0f);
        q.line (stroked, 0.50f, 0.66f, 0.50f, 0.88f);
        q.line (stroked, 0.34f, 0.90f, 0.66f, 0.90f);
    }
    else if (name == "Drums")
    {
        q.ellipse (stroked, 0.12f, 0.22f, 0.76f, 0.24f);
        q.line (stroked, 0.12f, 0.34f, 0.12f, 0.70f);
        q.arc (stroked, 0.50f, 0.70f, 0.38f, 0.12f, 90.0f, 270.0f);
        stroked.lineTo (q.p (0.88f, 0.34f));
        q.line (stroked, 0.30f, 0.10f, 0.62f, 0.30f);
    }
    else if (name == "Bass")
    {
        stroked.startNewSubPath (q.p (0.08f, 0.50f));
        // One full sine period in 24 straight segments. The sine is subtracted because y grows
        // downwards, so the wave rises first: k = 6 gives the crest at (0.29, 0.22), k = 18 the
        // trough at (0.71, 0.78).
        for (int k = 1; k <= 24; ++k)
        {
            const float t = (float) k / 24.0f;
            stroked.lineTo (q.p (0.08f + 0.84f * t, 0.50f - 0.28f * std::sin (juce::MathConstants<float>::twoPi * t)));
        }
    }
    else if (name == "Synths")
    {
        q.polyline (stroked, { { 0.08f, 0.68f }, { 0.08f, 0.30f }, { 0.36f, 0.30f }, { 0.36f, 0.70f },
                               { 0.64f, 0.70f }, { 0.64f, 0.30f }, { 0.92f, 0.30f } });
    }
    else if (name == "Guitar")
    {
        q.ellipse (stroked, 0.10f, 0.46f, 0.42f, 0.42f);
        q.ellipse (stroked, 0.20f, 0.30f, 0.30f, 0.30f);
        q.line (stroked, 0.42f, 0.56f, 0.88f, 0.10f);
    }
    else if (name == "Piano & Keys")
    {
        q.roundedRect (stroked, 0.10f, 0.20f, 0.80f, 0.60f, 0.06f);
        for (float x : { 0.33f, 0.50f, 0.67f })
            q.line (stroked, x, 0.20f, x, 0.80f);
    }
    else if (name == "Mix Bus")
    {
        // Each point is the centre of a cap, and its x is also that of the track: the first cap
        // spans 0.14 to 0.34 across and 0.30 to 0.42 down.
        const juce::Point<float> faders[] = { { 0.24f, 0.36f }, { 0.50f, 0.62f }, { 0.76f, 0.30f } };
        for (auto f : faders)
            q.roundedRect (filled, f.x - 0.10f, f.y - 0.06f, 0.20f, 0.12f, 0.04f);
        for (auto f : faders)
            q.line (stroked, f.x, 0.12f, f.x, 0.88f);
        // The caps first, so the track lines lie over them.
        g.fillPath (filled);
        // Without this the shared ending would fill the caps a second time, over the track lines
        // no less than beside them, and a translucent colour would come out too strong there.
        filled.clear();
    }
    else if (name == "Mastering")
    {
        q.polyline (stroked, { { 0.50f, 0.08f }, { 0.90f, 0.50f }, { 0.50f, 0.92f }, { 0.10f, 0.50f } }, true);
        q.line (stroked, 0.10f, 0.50f, 0.90f, 0.50f);
        q.polyline (stroked, { { 0.50f, 0.08f }, { 0.38f, 0.50f }, { 0.50f, 0.92f } });
    }
    else if (name == "Cleaning")
    {
        q.polyline (stroked, { { 0.10f, 0.18f }, { 0.90f, 0.18f }, { 0.58f, 0.52f }, { 0.58f, 0.86f },
                               { 0.42f, 0.78f }, { 0.42f, 0.52f } }, true);
    }
    else if (name == "Creative")
    {
        // Four tips near the middles of the square's sides, joined by curves whose control points
        // lie close to the centre. That pulls the edges inwards and makes a four-pointed star.
        filled.startNewSubPath (q.p (0.50f, 0.06f));
        filled.quadraticTo (q.p (0.56f, 0.44f), q.p (0.94f, 0.50f));
        filled.quadraticTo (q.p (0.56f, 0.56f), q.p (0.50f, 0.94f));
        filled.quadraticTo (q.p (0.44f, 0.56f), q.p (0.06f, 0.50f));
        filled.quadraticTo (q.p (0.44f, 0.44f), q.p (0.50f, 0.06f));
        filled.closeSubPath();
    }
    else if (name == "User Presets" || name == "User")
    {
        q.ellipse (stroked, 0.32f, 0.10f, 0.36f, 0.36f);
        q.arc (stroked, 0.50f, 0.92f, 0.36f, 0.36f, -90.0f, 90.0f);
    }
    else if (name == "TV & Film")
    {
        q.roundedRect (stroked, 0.10f, 0.36f, 0.80f, 0.50f, 0.06f);
        q.line (stroked, 0.10f, 0.24f, 0.86f, 0.12f);
        q.line (stroked, 0.36f, 0.20f, 0.30f, 0.36f);
        q.line (stroked, 0.62f, 0.16f, 0.56f, 0.36f);
    }
    else if (isGenre (name))
    {
        q.ellipseAt (filled, 0.26f, 0.78f, 0.28f, 0.22f);
        q.ellipseAt (filled, 0.74f, 0.70f, 0.28f, 0.22f);
        q.polyline (stroked, { { 0.38f, 0.76f }, { 0.38f, 0.18f }, { 0.86f, 0.10f }, { 0.86f, 0.68f } });
        q.line (stroked, 0.38f, 0.32f, 0.86f, 0.24f);
    }
    else
    {
        // The icon is drawn straight on g and both paths are still empty here, so nothing is left
        // for the shared ending.
        drawIcon (g, Icon::heartFilled, square, colour);
        return;
    }

    // A picture may use just one of the paths. The fill goes first so that strokes lie over it
    // where they meet, as the genre stems do on their note heads.
    if (! filled.isEmpty())
        g.fillPath (filled);
    if (! stroked.isEmpty())
        g.strokePath (stroked, juce::PathStrokeType (categoryStrokeThickness (q.d), juce::PathStrokeType::curved,
                                                     juce::PathStrokeType::rounded));
}

juce::Colour categoryColour (const juce::String& name)
{
    for (const auto& row : categoryColours)
        if (name == row.name)
            return juce::Colour (row.argb);
    return currentPalette()[Role::accent].brighter (0.2f);
}
} // namespace vorant::theme
