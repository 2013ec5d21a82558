/*
 * Compares two recorded sets of lines and works out which rectangles must be repainted to get from
 * one to the other. Lines are started through add and matched by id, and heights count as equal
 * when they round to the same step. changedAreas feeds the old and new extents of whatever differs
 * into Columns, which keeps one vertical span per strip of pixels and finally turns the spans into
 * clipped, merged rectangles.
 */
#include "GraphTrace.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorant
{

// Takes a line left over beyond used before growing the list, so its point storage can serve
// again. The caller fills in the points.
GraphTrace::Line& GraphTrace::add (int id, float reach)
{
    if (used == lines.size())
        lines.emplace_back();
    auto& line = lines[used++];
    line.id = id;
    line.reach = reach;
    line.points.clear();
    return line;
}

// Returns the first match among the used lines, so ids must be unique within a trace for
// changedAreas to pair lines correctly.
const GraphTrace::Line* GraphTrace::find (int id) const noexcept
{
    for (size_t i = 0; i < used; ++i)
        if (lines[i].id == id)
            return &lines[i];
    return nullptr;
}

namespace
{
    // Heights are compared by rounded step: 2.6 and 3.4 steps both give 3 and count as equal,
    // while 3.4 and 3.6 give 3 and 4 and do not.
    int steps (float y) noexcept { return (int) std::lround (y / GraphTrace::stepPx); }

    bool samePoints (const GraphTrace::Line& a, const GraphTrace::Line& b) noexcept
    {
        if (a.points.size() != b.points.size() || a.reach != b.reach)
            return false;
        for (size_t k = 0; k < a.points.size(); ++k)
            if (a.points[k].x != b.points[k].x || steps (a.points[k].y) != steps (b.points[k].y))
                return false;
        return true;
    }

    // Ignores heights. When true, both lines have equally many points, which lets changedAreas
    // index them with one k.
    bool samePlaces (const GraphTrace::Line& a, const GraphTrace::Line& b) noexcept
    {
        if (a.points.size() != b.points.size() || a.reach != b.reach)
            return false;
        for (size_t k = 0; k < a.points.size(); ++k)
            if (a.points[k].x != b.points[k].x)
                return false;
        return true;
    }

    /** The vertical extent each column must be painted over, grown box by box. */
    struct Columns
    {
        juce::Rectangle<int> within;
        int width;
        std::vector<float> top, bottom;

        Columns (juce::Rectangle<int> area, int columnWidth)
            : within (area), width (std::max (1, columnWidth))
        {
            const auto n = (size_t) std::max (0, (area.getWidth() + width - 1) / width);
            // Inverted bounds mean an untouched column: the first add replaces both, and areas
            // skips a column that stays inverted.
            top.assign (n, std::numeric_limits<float>::max());
            bottom.assign (n, std::numeric_limits<float>::lowest());
        }

        void add (float x0, float x1, float y0, float y1)
        {
            // Ranges wholly outside must go before the clamp below, which would pull them into an
            // edge column. The clamp also needs at least one column.
            if (top.empty() || x1 < (float) within.getX() || x0 > (float) within.getRight())
                return;
            const auto column = [this] (float x)
            { return std::clamp ((int) std::floor ((x - (float) within.getX()) / (float) width), 0, (int) top.size() - 1); };
            for (int c = column (x0), last = column (x1); c <= last; ++c)
            {
                top[(size_t) c] = std::min (top[(size_t) c], y0);
                bottom[(size_t) c] = std::max (bottom[(size_t) c], y1);
            }
        }

        void addWhole (const GraphTrace::Line& line)
        {
            if (line.points.empty())
                return;
            // Column by column, so that a line across the plot marks only the heights it has there.
            for (size_t k = 0; k < line.points.size(); ++k)
                addAround (line, line, k);
        }

        /** The segments either side of point k, as both lines have them, with the reach. */
        void addAround (const GraphTrace::Line& a, const GraphTrace::Line& b, size_t k)
        {
            // Moving point k shifts both segments that touch it, so the box spans its neighbours
            // in both lines: with points at x 10, 20 and 30 and a reach of 2, the middle one marks
            // 8 to 32. Line a must not be empty.
            const size_t lo = k > 0 ? k - 1 : k, hi = std::min (k + 1, a.points.size() - 1);
            float x0 = std::numeric_limits<float>::max(), x1 = std::numeric_limits<float>::lowest();
            float y0 = x0, y1 = x1;
            for (const auto* line : { &a, &b })
                for (size_t j = lo; j <= hi && j < line->points.size(); ++j)
                {
                    const auto p = line->points[j];
                    x0 = std::min (x0, p.x);
                    x1 = std::max (x1, p.x);
                    y0 = std::min (y0, p.y);
                    y1 = std::max (y1, p.y);
                }
            const float r = std::max (a.reach, b.reach);
            add (x0 - r, x1 + r, y0 - r, y1 + r);
        }

        std::vector<juce::Rectangle<int>> areas() const
        {
            std::vector<juce::Rectangle<int>> out;
            for (size_t c = 0; c < top.size(); ++c)
            {
                if (top[c] > bottom[c])
                    continue;
                const int x = within.getX() + (int) c * width;
                // Rounds outward to whole pixels, so 10.3 to 20.1 becomes 10 to 21, and clips here
                // because add leaves heights unclipped.
                const int y0 = std::max (within.getY(), (int) std::floor (top[c]));
                const int y1 = std::min (within.getBottom(), (int) std::ceil (bottom[c]));
                if (y1 <= y0)
                    continue;
                const juce::Rectangle<int> area (x, y0, std::min (width, within.getRight() - x), y1 - y0);
                // A column as tall as the one before it joins it.
                if (! out.empty() && out.back().getRight() == area.getX() && out.back().getY() == area.getY()
                    && out.back().getBottom() == area.getBottom())
                    out.back().setRight (area.getRight());
                else
                    out.push_back (area);
            }
            return out;
        }
    };
} // namespace

// Order counts: the same lines in another order are not the same here, though changedAreas,
// pairing them by id, finds nothing to repaint.
bool GraphTrace::sameAs (const GraphTrace& other) const noexcept
{
    if (used != other.used)
        return false;
    for (size_t i = 0; i < used; ++i)
        if (lines[i].id != other.lines[i].id || ! samePoints (lines[i], other.lines[i]))
            return false;
    return true;
}

std::vector<juce::Rectangle<int>> changedAreas (const GraphTrace& before, const GraphTrace& after, juce::Rectangle<int> within,
                                                int columnWidth)
{
    Columns columns (within, columnWidth);

    for (size_t i = 0; i < after.size(); ++i)
    {
        const auto& now = after[i];
        const auto* was = before.find (now.id);
        if (was == nullptr || ! samePlaces (*was, now))
        {
            // Points cannot be paired one to one here, so the new line is marked whole, and the
            // old one too where it exists.
            columns.addWhole (now);
            if (was != nullptr)
                columns.addWhole (*was);
            continue;
        }
        for (size_t k = 0; k < now.points.size(); ++k)
            if (steps (now.points[k].y) != steps (was->points[k].y))
                columns.addAround (*was, now, k);
    }
    // Lines that are gone leave pixels behind, so their old extent has to be marked as well.
    for (size_t i = 0; i < before.size(); ++i)
        if (after.find (before[i].id) == nullptr)
            columns.addWhole (before[i]);

    return columns.areas();
}

} // namespace vorant
