#pragma once

#include "dsp/BandSettings.h"

#include <juce_core/juce_core.h>

namespace vorant
{
/** The Bands card's badge: the number of used bands, empty when none is used. */
juce::String usedBandsBadge (const BandSettings (&bands)[numBands]);

/** The Dynamic EQ card's badge: the number of band slots with Dynamic on and a gain type,
    followed by " ON" ("2 ON"); empty when there is none. */
juce::String dynamicBandsBadge (const BandSettings (&bands)[numBands]);
} // namespace vorant
