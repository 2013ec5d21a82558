#pragma once

// The match grid's summed band response: what EQ match, the sketch and the instance
// display compare on the grid of DspCommon.h.

#include "BandSettings.h"
#include "DspCommon.h"

#include <array>
#include <cstddef>

namespace vorant
{

/** The summed response in dB of the given bands on the match grid, each band's cascade
    designed at sampleRate from its type, freq, gain, q, slope and analog flag and evaluated
    with bandResponseDb, so grid frequencies are limited to 0.49 x sampleRate as in every
    response the user interface shows. Every listed band counts, whatever its used and on
    flags. No bands gives 240 zeros. Pure; any thread. */
std::array<float, matchGridSize> bandsResponse (const BandSettings* bands, size_t count, double sampleRate) noexcept;

} // namespace vorant
