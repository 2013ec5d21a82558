#pragma once

#include "meters/InstanceRegistry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <set>
#include <vector>

namespace vorant
{

// The graph's view of the other instances in the host process, as pure functions: the
// "Tracks" menu and how strongly a collision is drawn.

/** Menu results: a shown-instance toggle is this plus the registry id. */
constexpr int instanceMenuBase = 1000;
constexpr int instanceMenuCollisions = 1;
constexpr int instanceMenuHideAll = 2;

/** The "Tracks" menu for this list of instances (ascending ids), this instance's id, the shown
    set and the collision switch. Translated. */
juce::PopupMenu buildInstanceMenu (const std::vector<InstanceRegistry::Instance>& list, int ownId,
                                   const std::set<int>& shown, bool collisionsOn);

/** The alphas (column over the plot, bar at its bottom) of a collision measure; none below 0.05. */
struct CollisionAlphas
{
    juce::uint8 column = 0, bar = 0;
};
std::optional<CollisionAlphas> collisionAlphas (float measure) noexcept;

/** The spectra that enter the collision measure: every instance but this one, and with a shown
    set that is not empty, only those in it. */
std::vector<std::vector<float>> collisionSpectra (const std::vector<InstanceRegistry::Instance>& list, int ownId,
                                                  const std::set<int>& shown);

} // namespace vorant
