#pragma once

#include <juce_core/juce_core.h>

/** Component ids of a module card's own controls, named after the card's module id
    ("matchCard.toggle", "matchCard.handle"); the controls of the panel inside a card carry the
    panel's ids ("bands.add"). */
namespace vorant::ids::card
{
/** The open / collapse button. */
inline juce::String toggle (const juce::String& moduleId) { return moduleId + "Card.toggle"; }
/** The title handle (click, drag, menu). */
inline juce::String handle (const juce::String& moduleId) { return moduleId + "Card.handle"; }
} // namespace vorant::ids::card
