#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vorant
{

/**
    The lines of the frequency graph that move between paints of their own accord (the analyser
    spectra, the live curves of dynamic bands, the sums they enter, the dots of live gains) as
    they were drawn: each a polyline in the graph's pixels, with how far its drawing reaches
    beyond it (half its stroke, joints and antialiasing).

    Two traces tell where the picture changed: changedAreas gives the parts of the graph that
    must be painted again, so that a tick in which a spectrum moved paints where it moved and
    not the whole plot. A plain value; message thread.
*/
struct GraphTrace
{
    /** Heights count as moved when they differ by this much of a pixel or more. */
    static constexpr float stepPx = 1.0f / 8.0f;

    struct Line
    {
        int id = 0;            // what the line is; lines are matched by it
        float reach = 1.0f;    // px its drawing reaches beyond the polyline
        std::vector<juce::Point<float>> points;
    };

    /** Starts a line (points are added to its end). Lines and their points keep their
        storage from one trace to the next, so a tick's trace allocates nothing once warm. */
    Line& add (int id, float reach);
    void clear() noexcept { used = 0; }
    size_t size() const noexcept { return used; }
    const Line& operator[] (size_t index) const noexcept { return lines[index]; }
    /** The line of that id, or null. */
    const Line* find (int id) const noexcept;
    /** True when no line moved by a step or more: a paint would show nothing new. */
    bool sameAs (const GraphTrace& other) const noexcept;

private:
    std::vector<Line> lines;
    size_t used = 0;
};

/** The areas (graph pixels, within `within`) where a picture of `after` differs from one of
    `before`: around every point that moved, the segments on either side of it, old and new,
    and the whole of a line that came, went or changed its points' count or places. The areas
    are columns `columnWidth` px wide, each as tall as what moved in it. */
std::vector<juce::Rectangle<int>> changedAreas (const GraphTrace& before, const GraphTrace& after, juce::Rectangle<int> within,
                                                int columnWidth);

} // namespace vorant
