/*
 * Works out the analyser card's layout from numbers alone and turns a stored value into an item
 * index, without touching a component. The layout cuts rows off the top of one shrinking
 * rectangle, so the order of the cuts is the order on screen. Labels and boxes share one set of
 * column widths and therefore line up.
 */
#include "AnalyzerPanelRules.h"

#include "theme/LookAndFeel.h"
#include "theme/ShareRow.h"
#include "theme/ToggleSwitch.h"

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

/** Three columns of row, 6 px apart, the given widths. */
void splitColumns (juce::Rectangle<int> row, const std::vector<int>& widths, juce::Rectangle<int>& a, juce::Rectangle<int>& b,
                   juce::Rectangle<int>& c)
{
    // Expects at least three widths. Each cut is capped at what is left, so when the row is too
    // narrow the right-hand columns shrink first, down to empty.
    a = row.removeFromLeft (juce::jmin (widths[0], row.getWidth()));
    row.removeFromLeft (juce::jmin (6, row.getWidth()));
    b = row.removeFromLeft (juce::jmin (widths[1], row.getWidth()));
    row.removeFromLeft (juce::jmin (6, row.getWidth()));
    c = row.removeFromLeft (juce::jmin (widths[2], row.getWidth()));
}
} // namespace

AnalyzerPanelGeometry analyzerPanelGeometry (int width, int height, const AnalyzerTextWidths& texts)
{
    AnalyzerPanelGeometry g;
    const int w = juce::jmax (0, width - 36);
    auto area = juce::Rectangle<int> (18, 12, w, juce::jmax (0, height - 24));

    g.title = takeTop (area, 22);
    takeTop (area, 6);
    g.mode = takeTop (area, 28);
    takeTop (area, 6);

    // The extra 6 px on each side pay for the two gaps between columns. At width 300 the content
    // is 264 wide and this row 276: columns of 81, 102 and 81 make 264, and two gaps of 6 fill the
    // rest.
    const auto wide = [width] (juce::Rectangle<int> r) { return r.withX (12).withWidth (juce::jmax (0, width - 24)); };
    const int w1 = 31 * w / 100;
    const auto columns = theme::shareRow (w, { w1, w - 2 * w1, w1 },
                                          { theme::comboBoxWidthFor (texts.resolution), theme::comboBoxWidthFor (texts.speed),
                                            theme::comboBoxWidthFor (texts.range) });
    splitColumns (wide (takeTop (area, 14)), columns, g.resolutionLabel, g.speedLabel, g.rangeLabel);
    splitColumns (wide (takeTop (area, analyzerBoxHeight)), columns, g.resolution, g.speed, g.range);

    takeTop (area, 8);
    auto switches = takeTop (area, 22);
    constexpr float switchGap = 4.0f;
    // Read after the cut, so in a low panel the switches' widths are computed for the height they
    // really get.
    const int h = switches.getHeight();
    // The third share takes the rounding remainder: 200 px split into 66, 66 and 68. The gap is
    // part of what the first two switches need, since their cells touch; the last has no neighbour
    // to keep clear of.
    const auto parts = theme::shareRow (w, { w / 3, w / 3, w - 2 * (w / 3) },
                                        { theme::toggleSwitchWidthFor (texts.hold, h) + switchGap,
                                          theme::toggleSwitchWidthFor (texts.tilt, h) + switchGap,
                                          theme::toggleSwitchWidthFor (texts.sidechain, h) });
    g.hold = switches.removeFromLeft (juce::jmin (parts[0], switches.getWidth()));
    g.tilt = switches.removeFromLeft (juce::jmin (parts[1], switches.getWidth()));
    g.sidechain = switches;
    return g;
}
int shownItemIndex (const juce::var& stored, int fallback, int numItems)
{
    const double d = stored;
    if (! std::isfinite (d))
        return fallback >= 0 && fallback < numItems ? fallback : -1;
    // Clamped before the cast because converting a double outside int's range is undefined. A
    // stored 3e9 becomes 1000000 and, with fewer items than that, gives -1. Truncation also makes
    // -0.5 item 0, not "no selection".
    const int index = static_cast<int> (std::clamp (d, -1.0e6, 1.0e6));
    return index >= 0 && index < numItems ? index : -1;
}
} // namespace vorant
