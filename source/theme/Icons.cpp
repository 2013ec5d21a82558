/*
 * Builds the vector icons as paths and paints them. An icon is described in fractions of a unit
 * square, which SquareGeometry maps onto the largest centred square of the area, so one
 * description serves at any size. iconShape only sorts the geometry into stroked and filled paths
 * and sets no colour; drawIcon takes that result and paints it in a single colour with one pen.
 */
#include "Icons.h"
#include "SquareGeometry.h"

#include <cmath>

namespace vorant::theme
{
namespace
{
    // One closed outline, mirrored about x = 0.50 and starting and ending at the bottom tip. Both
    // heart icons use it, one stroked and one filled, so their edges agree; a point changed on one
    // side needs its partner changed too (0.26 pairs with 0.74).
    void heartPath (juce::Path& path, const SquareGeometry& s)
    {
        path.startNewSubPath (s.p (0.50f, 0.84f));
        path.cubicTo (s.p (0.10f, 0.58f), s.p (0.08f, 0.30f), s.p (0.26f, 0.22f));
        path.cubicTo (s.p (0.38f, 0.17f), s.p (0.48f, 0.24f), s.p (0.50f, 0.34f));
        path.cubicTo (s.p (0.52f, 0.24f), s.p (0.62f, 0.17f), s.p (0.74f, 0.22f));
        path.cubicTo (s.p (0.92f, 0.30f), s.p (0.90f, 0.58f), s.p (0.50f, 0.84f));
        path.closeSubPath();
    }

    void undoPath (juce::Path& path, const SquareGeometry& s)
    {
        s.arc (path, 0.5f, 0.58f, 0.30f, 0.26f, -80.0f, 110.0f);
        s.polyline (path, { { 0.12f, 0.30f }, { 0.22f, 0.50f }, { 0.38f, 0.33f } });
    }
} // namespace

// The shorter side sets the size and the spare length is split evenly: an area 40 wide and 24 high
// at the origin gives a square of side 24 at x = 8, y = 0.
juce::Rectangle<float> centredSquare (juce::Rectangle<float> area)
{
    const float d = juce::jmin (area.getWidth(), area.getHeight());
    return { area.getX() + (area.getWidth() - d) / 2, area.getY() + (area.getHeight() - d) / 2, d, d };
}

// The floor takes over below a side of about 10.9, so small icons keep a visible line: side 20
// gives 2.2, side 8 gives 1.2 instead of 0.88.
float iconStrokeThickness (float d)
{
    return juce::jmax (0.11f * d, 1.2f);
}

IconShape iconShape (int icon, juce::Rectangle<float> area)
{
    IconShape shape;
    // Stored numbers arrive as plain ints, so they are checked before use. The shape returned here
    // has only empty paths, which drawIcon skips, so its zero stroke thickness is not used.
    if (icon < 0 || icon >= Icon::numIcons)
        return shape;

    const auto square = centredSquare (area);
    const SquareGeometry s { square.getX(), square.getY(), square.getWidth() };
    shape.strokeThickness = iconStrokeThickness (s.d);
    // Parts added to the same path are stroked in one go, so where they cross, as the two bars of
    // close do, a translucent colour is laid down once. Parts in strokedSeparately are a second
    // stroke and blend again where they overlap the first.
    auto& st = shape.stroked;
    auto& fill = shape.filled;

    switch (icon)
    {
        case Icon::undo:
            undoPath (st, s);
            break;
        case Icon::redo:
            undoPath (st, s);
            // Redo is undo mirrored about the vertical middle of the square. The pivot matters:
            // with x0 = 10 and d = 20 it is 20, so x = 14 moves to 26 and stays inside, while a
            // flip about zero would throw the icon out of its area.
            st.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, s.x0 + 0.5f * s.d, 0.0f));
            break;
        case Icon::power:
            s.arc (st, 0.5f, 0.54f, 0.32f, 0.32f, 35.0f, 325.0f);
            s.line (st, 0.5f, 0.12f, 0.5f, 0.46f);
            break;
        case Icon::speaker:
            s.polyline (st, { { 0.18f, 0.38f }, { 0.36f, 0.38f }, { 0.58f, 0.18f }, { 0.58f, 0.82f }, { 0.36f, 0.62f }, { 0.18f, 0.62f } }, true);
            s.arc (shape.strokedSeparately, 0.62f, 0.50f, 0.20f, 0.20f, 45.0f, 135.0f);
            break;
        case Icon::close:
            s.line (st, 0.25f, 0.25f, 0.75f, 0.75f);
            s.line (st, 0.75f, 0.25f, 0.25f, 0.75f);
            break;
        case Icon::previous:
            s.polyline (st, { { 0.62f, 0.20f }, { 0.34f, 0.50f }, { 0.62f, 0.80f } });
            break;
        case Icon::next:
            s.polyline (st, { { 0.38f, 0.20f }, { 0.66f, 0.50f }, { 0.38f, 0.80f } });
            break;
        case Icon::save:
            s.roundedRect (st, 0.18f, 0.18f, 0.64f, 0.64f, 0.08f);
            s.polyline (st, { { 0.36f, 0.20f }, { 0.36f, 0.40f }, { 0.64f, 0.40f }, { 0.64f, 0.20f } });
            break;
        case Icon::list:
            for (float y : { 0.30f, 0.50f, 0.70f })
                s.line (st, 0.22f, y, 0.78f, y);
            break;
        case Icon::copy:
            s.roundedRect (st, 0.18f, 0.30f, 0.42f, 0.50f, 0.06f);
            s.roundedRect (st, 0.40f, 0.16f, 0.42f, 0.50f, 0.06f);
            break;
        case Icon::play:
            s.polyline (fill, { { 0.30f, 0.18f }, { 0.82f, 0.50f }, { 0.30f, 0.82f } }, true);
            break;
        case Icon::pause:
            s.roundedRect (fill, 0.26f, 0.20f, 0.16f, 0.60f, 0.03f);
            s.roundedRect (fill, 0.58f, 0.20f, 0.16f, 0.60f, 0.03f);
            break;
        case Icon::stop:
            s.roundedRect (fill, 0.24f, 0.24f, 0.52f, 0.52f, 0.06f);
            break;
        case Icon::loop:
            s.arc (st, 0.5f, 0.5f, 0.30f, 0.22f, 100.0f, 430.0f);
            s.polyline (st, { { 0.38f, 0.16f }, { 0.50f, 0.28f }, { 0.38f, 0.40f } });
            break;
        case Icon::folder:
            s.polyline (st, { { 0.14f, 0.30f }, { 0.40f, 0.30f }, { 0.48f, 0.38f }, { 0.86f, 0.38f }, { 0.86f, 0.76f }, { 0.14f, 0.76f } }, true);
            break;
        case Icon::settings:
            // Eight spokes, 45 degrees apart, each running from radius 0.26 to 0.40 around the
            // centre. For k = 1 both cosine and sine are about 0.71, so the spoke goes from about
            // (0.68, 0.68) to (0.78, 0.78).
            for (int k = 0; k < 8; ++k)
            {
                const float a = SquareGeometry::radians (45.0f * (float) k);
                const float c = std::cos (a), sn = std::sin (a);
                s.line (st, 0.5f + 0.26f * c, 0.5f + 0.26f * sn, 0.5f + 0.40f * c, 0.5f + 0.40f * sn);
            }
            s.ellipseAt (st, 0.5f, 0.5f, 0.46f, 0.46f);
            break;
        case Icon::exportFile:
            s.line (st, 0.5f, 0.14f, 0.5f, 0.60f);
            s.polyline (st, { { 0.32f, 0.44f }, { 0.50f, 0.62f }, { 0.68f, 0.44f } });
            s.polyline (st, { { 0.18f, 0.66f }, { 0.18f, 0.84f }, { 0.82f, 0.84f }, { 0.82f, 0.66f } });
            break;
        case Icon::blocked:
            s.ellipseAt (st, 0.5f, 0.5f, 0.50f, 0.50f);
            s.line (st, 0.24f, 0.80f, 0.76f, 0.20f);
            break;
        case Icon::help:
            s.ellipse (st, 0.10f, 0.10f, 0.80f, 0.80f);
            // The hook of the question mark is two curves that join at (0.63, 0.38); its dot goes
            // to the filled paths, so this icon uses both kinds.
            st.startNewSubPath (s.p (0.38f, 0.40f));
            st.cubicTo (s.p (0.38f, 0.22f), s.p (0.64f, 0.22f), s.p (0.63f, 0.38f));
            st.cubicTo (s.p (0.62f, 0.50f), s.p (0.50f, 0.50f), s.p (0.50f, 0.60f));
            s.ellipseAt (fill, 0.50f, 0.74f, 0.10f, 0.10f);
            break;
        case Icon::heart:
            heartPath (st, s);
            break;
        case Icon::heartFilled:
            heartPath (fill, s);
            break;
        case Icon::search:
            s.ellipse (st, 0.14f, 0.14f, 0.52f, 0.52f);
            s.line (st, 0.58f, 0.58f, 0.86f, 0.86f);
            break;
        case Icon::plus:
            s.line (st, 0.5f, 0.2f, 0.5f, 0.8f);
            s.line (st, 0.2f, 0.5f, 0.8f, 0.5f);
            break;
        case Icon::minus:
            s.line (st, 0.2f, 0.5f, 0.8f, 0.5f);
            break;
        case Icon::more:
            for (float x : { 0.22f, 0.50f, 0.78f })
                s.ellipseAt (fill, x, 0.50f, 0.13f, 0.13f);
            break;
        case Icon::fullScreen:
            s.polyline (st, { { 0.18f, 0.40f }, { 0.18f, 0.18f }, { 0.40f, 0.18f } });
            s.polyline (st, { { 0.60f, 0.18f }, { 0.82f, 0.18f }, { 0.82f, 0.40f } });
            s.polyline (st, { { 0.82f, 0.60f }, { 0.82f, 0.82f }, { 0.60f, 0.82f } });
            s.polyline (st, { { 0.40f, 0.82f }, { 0.18f, 0.82f }, { 0.18f, 0.60f } });
            break;
        case Icon::headphones:
            s.arc (st, 0.5f, 0.56f, 0.34f, 0.36f, -90.0f, 90.0f);
            s.roundedRect (fill, 0.12f, 0.52f, 0.18f, 0.30f, 0.05f);
            s.roundedRect (fill, 0.70f, 0.52f, 0.18f, 0.30f, 0.05f);
            break;
        case Icon::presetPanel:
            s.roundedRect (st, 0.14f, 0.20f, 0.72f, 0.60f, 0.06f);
            s.line (st, 0.40f, 0.20f, 0.40f, 0.80f);
            break;
        case Icon::chevronDown:
            s.polyline (st, { { 0.26f, 0.38f }, { 0.50f, 0.62f }, { 0.74f, 0.38f } });
            break;
        case Icon::chevronUp:
            s.polyline (st, { { 0.26f, 0.62f }, { 0.50f, 0.38f }, { 0.74f, 0.62f } });
            break;
        case Icon::chevronRight:
            s.polyline (st, { { 0.38f, 0.26f }, { 0.62f, 0.50f }, { 0.38f, 0.74f } });
            break;
        case Icon::reset:
            s.arc (st, 0.5f, 0.5f, 0.30f, 0.30f, -40.0f, 270.0f);
            s.polyline (shape.strokedSeparately, { { 0.16f, 0.20f }, { 0.20f, 0.42f }, { 0.42f, 0.36f } });
            break;
        // Each number that passes the range check has a case above. A kind added to the enum
        // without its own case would end up here and draw nothing.
        default:
            break;
    }
    return shape;
}

void drawIcon (juce::Graphics& g, int icon, juce::Rectangle<float> area, juce::Colour colour)
{
    g.setColour (colour);
    const auto shape = iconShape (icon, area);
    const juce::PathStrokeType stroke (shape.strokeThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // Filled parts are painted last and so lie over the strokes, as the ear cups do over the
    // headband.
    if (! shape.stroked.isEmpty())
        g.strokePath (shape.stroked, stroke);
    if (! shape.strokedSeparately.isEmpty())
        g.strokePath (shape.strokedSeparately, stroke);
    if (! shape.filled.isEmpty())
        g.fillPath (shape.filled);
}
} // namespace vorant::theme
