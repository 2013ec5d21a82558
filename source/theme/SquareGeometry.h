#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>

namespace vorant::theme
{
/** Builds icon and pictogram paths from coordinates given as fractions of a square of
    side d at (x0, y0). Arcs take degrees clockwise from 12 o'clock and start a new
    sub-path, as juce::Path::addCentredArc does; a polyline starts one at its first point. */
struct SquareGeometry
{
    float x0, y0, d;

    static constexpr float radians (float degrees) { return degrees * juce::MathConstants<float>::pi / 180.0f; }

    juce::Point<float> p (float X, float Y) const { return { x0 + X * d, y0 + Y * d }; }

    void line (juce::Path& path, float xa, float ya, float xb, float yb) const
    {
        path.startNewSubPath (p (xa, ya));
        path.lineTo (p (xb, yb));
    }

    void polyline (juce::Path& path, std::initializer_list<juce::Point<float>> points, bool closed = false) const
    {
        bool first = true;
        for (auto pt : points)
        {
            if (first)
                path.startNewSubPath (p (pt.x, pt.y));
            else
                path.lineTo (p (pt.x, pt.y));
            first = false;
        }
        if (closed)
            path.closeSubPath();
    }

    void arc (juce::Path& path, float cx, float cy, float rx, float ry, float fromDegrees, float toDegrees) const
    {
        path.addCentredArc (x0 + cx * d, y0 + cy * d, rx * d, ry * d, 0.0f, radians (fromDegrees), radians (toDegrees), true);
    }

    /** An ellipse by its bounding box. */
    void ellipse (juce::Path& path, float x, float y, float w, float h) const
    {
        path.addEllipse (x0 + x * d, y0 + y * d, w * d, h * d);
    }

    /** An ellipse by its centre and size. */
    void ellipseAt (juce::Path& path, float cx, float cy, float w, float h) const
    {
        ellipse (path, cx - w / 2, cy - h / 2, w, h);
    }

    void roundedRect (juce::Path& path, float x, float y, float w, float h, float r) const
    {
        path.addRoundedRectangle (x0 + x * d, y0 + y * d, w * d, h * d, r * d);
    }
};
} // namespace vorant::theme
