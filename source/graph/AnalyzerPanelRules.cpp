/*
 * Works out where the analyser's controls go in a card of a given size, and which list item a
 * stored setting selects. The layout cuts rows off the top of one shrinking area, so the order of
 * the cuts is the order on screen. Each cut is limited to what is left, so a card that is too
 * small gives empty rectangles.
 */
#include "AnalyzerPanelRules.h"

#include <algorithm>
#include <cmath>

namespace vorant
{
namespace
{
/** The next rows of area: at most height of what is left. */
juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop (juce::jmin (height, area.getHeight()));
}

/** Three columns of row, 6 px apart: first and last w1, the middle w - 2 w1 (w = content width). */
void splitColumns (juce::Rectangle<int> row, int w, juce::Rectangle<int>& a, juce::Rectangle<int>& b, juce::Rectangle<int>& c)
{
    const int w1 = 31 * w / 100;
    a = row.removeFromLeft (juce::jmin (w1, row.getWidth()));
    row.removeFromLeft (juce::jmin (6, row.getWidth()));
    b = row.removeFromLeft (juce::jmin (w - 2 * w1, row.getWidth()));
    row.removeFromLeft (juce::jmin (6, row.getWidth()));
    c = row.removeFromLeft (juce::jmin (w1, row.getWidth()));
}
} // namespace

AnalyzerPanelGeometry analyzerPanelGeometry (int width, int height)
{
    AnalyzerPanelGeometry g;
    const int w = juce::jmax (0, width - 36);
    auto area = juce::Rectangle<int> (18, 12, w, juce::jmax (0, height - 24));

    g.title = takeTop (area, 22);
    takeTop (area, 6);
    g.mode = takeTop (area, 28);
    takeTop (area, 6);

    // The column rows are 12 px wider than w, which makes room for the two gaps: at width 336, w
    // is 300 and the columns take 93 + 6 + 114 + 6 + 93 = 312 = width - 24.
    const auto wide = [width] (juce::Rectangle<int> r) { return r.withX (12).withWidth (juce::jmax (0, width - 24)); };
    splitColumns (wide (takeTop (area, 14)), w, g.resolutionLabel, g.speedLabel, g.rangeLabel);
    splitColumns (wide (takeTop (area, 28)), w, g.resolution, g.speed, g.range);

    takeTop (area, 8);
    auto switches = takeTop (area, 22);
    g.hold = switches.removeFromLeft (juce::jmin (w / 3, switches.getWidth()));
    g.tilt = switches.removeFromLeft (juce::jmin (w / 3, switches.getWidth()));
    g.sidechain = switches;
    return g;
}
int shownItemIndex (const juce::var& stored, int fallback, int numItems)
{
    const double d = stored;
    if (! std::isfinite (d))
        return fallback >= 0 && fallback < numItems ? fallback : -1;
    // The clamp comes before the cast because converting a double outside int's range is
    // undefined.
    const int index = static_cast<int> (std::clamp (d, -1.0e6, 1.0e6));
    return index >= 0 && index < numItems ? index : -1;
}
} // namespace vorant
