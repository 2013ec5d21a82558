#pragma once

#include "audio/BandSettings.h"

#include <array>
#include <cstddef>

namespace vorant
{

/** The log-frequency grid EQ match and the instance registry measure on:
    240 points at 20 x 2^(i / 24) Hz, a quarter-tone apart from 20 Hz to about 19.3 kHz. */
constexpr int matchGridSize = 240;

/** Frequency in Hz of grid point i. */
double matchGridFrequency (int index) noexcept;

/** The summed response in dB of the given bands on the match grid, each band's
    cascade designed at sampleRate from its type, freq, gain, q, slope and analog flag;
    grid frequencies are limited to 0.49 x sampleRate. Every listed band counts, whatever
    its used and on flags. No bands gives 240 zeros. Pure; any thread. */
std::array<float, matchGridSize> bandsResponse (const BandSettings* bands, size_t count, double sampleRate) noexcept;

} // namespace vorant
