/*
 * Works out the editor's window sizes, its content scale and the rectangles of its parts, as
 * functions that keep no state. Sizes asked for by a rescale or by full screen pass through
 * limitEditorSize, so they end within the limits that editorSizes reads from the UI settings.
 * layoutEditorContent then cuts the content area into parts from the edges inwards.
 */
#include "EditorLayout.h"

#include "processor/UiState.h"

#include <cmath>

namespace vorant
{
namespace
{
    // Equals standaloneBarHeight + standaloneBarGap (52 + 10), so at the design size the bar takes
    // nothing from the other parts. Change the three together.
    constexpr int standaloneBarExtra = 62;
    constexpr int margin = 14, headerHeight = 64, gap = 12;
    constexpr int standaloneBarHeight = 52, standaloneBarGap = 10;
} // namespace

EditorSizes editorSizes (bool hasStandaloneBar)
{
    // Default, minimum and maximum are those of the "UI" tree's editorWidth and editorHeight.
    const auto& w = ui::editorWidth;
    const auto& h = ui::editorHeightFor (hasStandaloneBar);
    const int extra = hasStandaloneBar ? standaloneBarExtra : 0;
    return { { w.fallback, h.fallback }, { w.low, h.low }, { w.high, h.high }, { 1360, 860 + extra } };
}

float limitUiScale (double scale)
{
    // Clamping cannot mend a NaN, since its comparisons are all false, so non-finite values are
    // caught first.
    if (! std::isfinite (scale))
        return (float) ui::uiScale.fallback;
    return (float) juce::jlimit (ui::uiScale.low, ui::uiScale.high, scale);
}

juce::Point<int> limitEditorSize (int width, int height, bool hasStandaloneBar)
{
    const auto sizes = editorSizes (hasStandaloneBar);
    return { juce::jlimit (sizes.minimum.x, sizes.maximum.x, width), juce::jlimit (sizes.minimum.y, sizes.maximum.y, height) };
}

float contentScale (int width, int height, float uiScale, bool hasStandaloneBar)
{
    const auto design = editorSizes (hasStandaloneBar).design;
    const float scale = limitUiScale (uiScale);
    // The tighter side decides, and 1.0 keeps a large window from enlarging the content. At scale
    // 1 without the bar, a 1020 x 860 window gives min (1, 1020 / 1360, 860 / 860) = 0.75.
    const float fit = juce::jmin (1.0f, (float) width / ((float) design.x * scale), (float) height / ((float) design.y * scale));
    // A window of no size (before the first setSize) still gets a usable transform.
    return juce::jmax (scale * fit, 0.01f);
}

juce::Point<int> rescaledEditorSize (int width, int height, float ratio, bool hasStandaloneBar)
{
    return limitEditorSize (juce::roundToInt ((float) width * ratio), juce::roundToInt ((float) height * ratio), hasStandaloneBar);
}

juce::Point<int> fullScreenEditorSize (juce::Rectangle<int> userArea, bool hasStandaloneBar)
{
    return limitEditorSize (userArea.getWidth(), userArea.getHeight() - 40, hasStandaloneBar);
}

int presetSidebarWidth (int windowWidth)
{
    // A fifth of the window between the limits: 1360 gives 272, while widths under 1200 stay at
    // 240 and those from 1500 at 300.
    return juce::jlimit (240, 300, windowWidth / 5);
}

EditorContentLayout layoutEditorContent (juce::Rectangle<int> area, int windowWidth, bool hasStandaloneBar, bool sidebarShown)
{
    EditorContentLayout layout;
    auto r = area.reduced (margin); // width and height stay at 0 or more

    layout.header = r.removeFromTop (headerHeight);
    r.removeFromTop (gap);

    if (hasStandaloneBar)
    {
        layout.standaloneBar = r.removeFromBottom (standaloneBarHeight);
        r.removeFromBottom (standaloneBarGap);
    }

    if (sidebarShown)
    {
        layout.sidebar = r.removeFromLeft (juce::jmin (presetSidebarWidth (windowWidth), r.getWidth()));
        r.removeFromLeft (gap);
    }

    // Taken before either rack is cut off, so both shares refer to the same height. A 1360 x 860
    // area without the bar leaves 860 - 28 - 64 - 12 = 756: the lower rack gets 151, the upper
    // 216, and the graph 756 - 151 - 216 - 24 = 365.
    const int h = r.getHeight();
    const int lowerHeight = juce::jlimit (150, 172, h / 5);
    const int upperHeight = juce::jlimit (200, 250, (2 * h) / 7);

    layout.lowerRack = r.removeFromBottom (lowerHeight);
    r.removeFromBottom (gap);
    layout.upperRack = r.removeFromBottom (upperHeight);
    r.removeFromBottom (gap);
    // The graph comes last and takes what remains, so it absorbs the height once the racks reach
    // their limits.
    layout.graph = r;
    return layout;
}
} // namespace vorant
