#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <limits>

namespace vorant
{

/**
    Thins a polyline that runs one way in x (a curve over the log grid, forth or back): of
    each run of points that a straight line passes within tolerance of (vertically, so at
    least as near across), only the run's ends are kept. The first and last points are always
    kept. A curve's flat tails and gentle slopes become a few long segments, which software
    rendering strokes and fills much faster, while no kept line moves by more than the
    tolerance: at a 64th of a pixel no edge's antialiasing changes by more than a few levels.

    Fed point by point (one pass, no storage); each kept point goes to emit as soon as it is
    known. A plain value; any thread.
*/
template <typename Emit>
class PolylineThinning
{
public:
    PolylineThinning (float tolerance, Emit emitPoint) : tol (tolerance), emit (std::move (emitPoint)) {}

    void add (juce::Point<float> p)
    {
        if (! anchored)
        {
            anchor = p;
            anchored = true;
            emit (p);
            return;
        }
        if (! pending)
        {
            restart (p);
            return;
        }

        const float dx = p.x - anchor.x;
        if (dx == 0.0f)
        {
            keep (p);
            return;
        }
        const float slope = (p.y - anchor.y) / dx;
        if (slope < low || slope > high)
        {
            keep (p);
            return;
        }
        narrow (p);
        last = p;
    }

    /** Ends the polyline: its last point goes out. */
    void finish()
    {
        if (pending)
            emit (last);
        pending = false;
    }

private:
    /** The pending point becomes a kept one, and p the first of the next run. */
    void keep (juce::Point<float> p)
    {
        emit (last);
        anchor = last;
        restart (p);
    }

    void restart (juce::Point<float> p)
    {
        low = -std::numeric_limits<float>::infinity();
        high = std::numeric_limits<float>::infinity();
        pending = true;
        last = p;
        if (p.x != anchor.x)
            narrow (p);
    }

    /** The slopes from the anchor that pass within the tolerance of p, taken into the cone. */
    void narrow (juce::Point<float> p)
    {
        const float dx = p.x - anchor.x;
        const float a = (p.y - tol - anchor.y) / dx, b = (p.y + tol - anchor.y) / dx;
        low = std::max (low, std::min (a, b));
        high = std::min (high, std::max (a, b));
    }

    float tol;
    Emit emit;
    juce::Point<float> anchor, last;
    float low = 0.0f, high = 0.0f;
    bool anchored = false, pending = false;
};

} // namespace vorant
