#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

namespace vorant
{
/** Where a desktop window goes: the displays' user areas (each screen less the desktop's
    panels) and a window's outer bounds (its frame included), all in screen pixels. Pure
    functions but desktopUserAreas, which reads JUCE's displays. */

/** The user areas of the displays, the primary display's first. */
using UserAreas = std::vector<juce::Rectangle<int>>;

/** JUCE's displays, the primary display's first; empty without a display. */
UserAreas desktopUserAreas();

/** The user area that bounds overlaps most; nothing when it overlaps none. */
std::optional<juce::Rectangle<int>> userAreaOverlapping (juce::Rectangle<int> bounds, const UserAreas& areas);

/** window moved as little as keeps it inside area. A window wider or higher than the area
    keeps its left or top edge at the area's, so its title bar stays in view. */
juce::Rectangle<int> keptInside (juce::Rectangle<int> window, juce::Rectangle<int> area);

/** Where a window of outer size opens: at stored (the top left of its frame when it closed)
    when that window overlaps a user area, else centred in the first area; in both cases kept
    inside that area. Without any area, at stored or at (0, 0). */
juce::Rectangle<int> openingWindowBounds (std::optional<juce::Point<int>> stored, juce::Point<int> size, const UserAreas& areas);
} // namespace vorant
