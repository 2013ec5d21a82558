/*
 * Turns a remembered window position into bounds on a display that is present now. The stored
 * place selects the area it overlaps most and is then clamped into it; without such an area the
 * window is centred in the first one. That fallback depends on desktopUserAreas putting the
 * primary display at the front of the list.
 */
#include "WindowPlacement.h"

namespace vorant
{
UserAreas desktopUserAreas()
{
    UserAreas areas;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (const auto* primary = displays.getPrimaryDisplay())
        areas.push_back (primary->userArea);
    for (const auto& display : displays.displays)
        if (! display.isMain)
            areas.push_back (display.userArea);
    return areas;
}

std::optional<juce::Rectangle<int>> userAreaOverlapping (juce::Rectangle<int> bounds, const UserAreas& areas)
{
    std::optional<juce::Rectangle<int>> best;
    juce::int64 bestOverlap = 0;
    for (const auto& area : areas)
    {
        const auto overlap = area.getIntersection (bounds);
        const auto size = (juce::int64) overlap.getWidth() * overlap.getHeight();
        // Strictly greater: an area that merely touches the window has size 0 and is not chosen,
        // and on a tie the earlier area stays.
        if (size > bestOverlap)
        {
            best = area;
            bestOverlap = size;
        }
    }
    return best;
}

juce::Rectangle<int> keptInside (juce::Rectangle<int> window, juce::Rectangle<int> area)
{
    // The outer jmax decides when the window is too wide: 1200 px in an area from 0 to 1000 gives
    // at most -200 from jmin, and jmax brings it back to 0.
    const int x = juce::jmax (area.getX(), juce::jmin (window.getX(), area.getRight() - window.getWidth()));
    const int y = juce::jmax (area.getY(), juce::jmin (window.getY(), area.getBottom() - window.getHeight()));
    return window.withPosition (x, y);
}

juce::Rectangle<int> openingWindowBounds (std::optional<juce::Point<int>> stored, juce::Point<int> size, const UserAreas& areas)
{
    const juce::Rectangle<int> window (0, 0, size.x, size.y);
    if (stored)
        if (const auto area = userAreaOverlapping (window.withPosition (*stored), areas))
            return keptInside (window.withPosition (*stored), *area);

    // A window saved on a display that is gone, or none saved: centred on the primary display.
    if (areas.empty())
        return window.withPosition (stored.value_or (juce::Point<int>()));
    return keptInside (window.withCentre (areas.front().getCentre()), areas.front());
}
} // namespace vorant
