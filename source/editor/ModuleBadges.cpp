/*
 * Counts band slots for two card badges, giving an empty string for zero.
 */
#include "ModuleBadges.h"

namespace vorant
{
juce::String usedBandsBadge (const BandSettings (&bands)[numBands])
{
    int used = 0;
    for (const auto& b : bands)
        used += b.used ? 1 : 0;
    return used > 0 ? juce::String (used) : juce::String();
}

juce::String dynamicBandsBadge (const BandSettings (&bands)[numBands])
{
    int dynamic = 0;
    // The used flag plays no part here: dynamic and a gain type are enough.
    for (const auto& b : bands)
        dynamic += b.dynamic && isGainType (b.type) ? 1 : 0;
    return dynamic > 0 ? juce::String (dynamic) + " ON" : juce::String();
}
} // namespace vorant
