/*
 * Holds the selection as a bit mask and a primary index. The changing operations copy the old
 * state, modify it, and let notifyIfChanged compare the two, so one operation gives at most one
 * callback. prune asks the processor which selected bands are still used and passes the survivors
 * to set.
 */
#include "BandSelection.h"

#include "processor/EqProcessor.h"

#include <bitset>

namespace vorant
{

namespace
{
    constexpr bool inRange (int band) noexcept { return band >= 0 && band < numBands; }
    // The band must be below 32, or the shift is undefined; callers check inRange first, except
    // count, which shifts by numBands to build its mask.
    constexpr uint32_t bitOf (int band) noexcept { return uint32_t { 1 } << band; }

    int32_t lowestBand (uint32_t bits) noexcept
    {
        for (int band = 0; band < numBands; ++band)
            if ((bits & bitOf (band)) != 0)
                return band;

        return -1;
    }
} // namespace

bool isBandUsed (EqProcessor& processor, int band)
{
    if (! inRange (band))
        return false;

    const auto* used = processor.parameters.getRawParameterValue (bandParameterId (band, "used"));
    // An unknown parameter id gives a null pointer and counts as unused.
    return used != nullptr && used->load() >= 0.5f;
}

void BandSelection::selectOnly (int band)
{
    const auto bitsBefore = bits;
    const auto primaryBefore = primary;

    bits = inRange (band) ? bitOf (band) : 0;
    primary = inRange (band) ? band : -1;
    notifyIfChanged (bitsBefore, primaryBefore);
}

void BandSelection::toggle (int band)
{
    if (! inRange (band))
        return;

    const auto bitsBefore = bits;
    const auto primaryBefore = primary;

    bits ^= bitOf (band);

    // With bands 2 and 5 selected and 5 primary, toggling 5 makes 2 primary, while toggling 2
    // leaves 5 primary.
    if (contains (band))
        primary = band;
    else if (primary == band)
        primary = lowestBand (bits);

    notifyIfChanged (bitsBefore, primaryBefore);
}

void BandSelection::setPrimary (int band)
{
    if (! contains (band) || band == primary)
        return;

    const auto primaryBefore = primary;
    primary = band;
    notifyIfChanged (bits, primaryBefore);
}

void BandSelection::set (const std::vector<int>& bands, int preferredPrimary)
{
    const auto bitsBefore = bits;
    const auto primaryBefore = primary;

    bits = 0;
    for (const int band : bands)
        if (inRange (band))
            bits |= bitOf (band);

    // Must follow the loop, since contains reads the new bits.
    primary = contains (preferredPrimary) ? preferredPrimary : lowestBand (bits);
    notifyIfChanged (bitsBefore, primaryBefore);
}

std::vector<int> BandSelection::selected() const
{
    std::vector<int> list;
    for (int band = 0; band < numBands; ++band)
        if (contains (band))
            list.push_back (band);

    return list;
}

void BandSelection::prune (EqProcessor& processor)
{
    std::vector<int> kept;
    bool removed = false;

    for (const int band : selected())
    {
        if (isBandUsed (processor, band))
            kept.push_back (band);
        else
            removed = true;
    }

    if (removed)
        set (kept, primary);
}

int BandSelection::count() const noexcept
{
    // The mask leaves out bits above the last band, as bits is a public field.
    return (int) std::bitset<32> (bits & (bitOf (numBands) - 1)).count();
}

bool BandSelection::contains (int band) const noexcept
{
    return inRange (band) && (bits & bitOf (band)) != 0;
}

void BandSelection::notifyIfChanged (uint32_t bitsBefore, int32_t primaryBefore)
{
    // Runs after the state is final, so a listener reads the new selection.
    if ((bits != bitsBefore || primary != primaryBefore) && onChange)
        onChange();
}

} // namespace vorant
