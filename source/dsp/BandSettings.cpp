// The band records' defaults, comparison and slope quantisation (BandSettings.h).

#include "BandSettings.h"

#include <algorithm>
#include <type_traits>

namespace vorant
{

// Keeps the record copyable byte by byte; a member such as a string would stop the build here.
static_assert (std::is_trivially_copyable_v<BandSettings>);

bool operator== (const BandSettings& a, const BandSettings& b) noexcept
{
    // Values are compared exactly, with no tolerance. A new field has to be added here, or bands
    // differing only in it would count as equal.
    return a.used == b.used && a.on == b.on && a.type == b.type
        && a.freq == b.freq && a.gain == b.gain && a.q == b.q
        && a.slope == b.slope && a.placement == b.placement
        && a.dynamic == b.dynamic && a.threshold == b.threshold && a.range == b.range
        && a.attack == b.attack && a.release == b.release
        && a.sidechain == b.sidechain && a.autoTiming == b.autoTiming
        && a.freeTrigger == b.freeTrigger
        && a.triggerLow == b.triggerLow && a.triggerHigh == b.triggerHigh
        && a.spectral == b.spectral && a.analog == b.analog;
}

void initDefaultBands (BandSettings (&bands)[numBands]) noexcept
{
    std::fill (std::begin (bands), std::end (bands), BandSettings {});
}

int32_t quantiseSlope (int32_t slope) noexcept
{
    // Integer division rounds down to a multiple of 6 within 6 to 96: 20 gives 18, 100 gives 96,
    // and 5 or a negative slope gives 6.
    const int32_t t = (std::min (slope, (int32_t) 96) / 6) * 6;
    return t < 6 ? 6 : t;
}

} // namespace vorant
