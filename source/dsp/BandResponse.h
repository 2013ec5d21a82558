#pragma once

// The band responses the interface shows and fits, evaluated as the engine designs them,
// up to the frequency limit every view shares.

#include "BandSettings.h"
#include "FilterDesign.h"

#include <vector>

namespace vorant
{

/** The highest frequency, as a fraction of the sample rate, at which the band responses that
    the user interface shows and fits (the graph's curves, the band editor's view, the match
    grid) are evaluated; a frequency above it reads the response there. It keeps them off
    Nyquist itself, where the bilinear cuts have their zeros and would drop a curve or a sum
    to the floor at the top of the band. */
constexpr double responseLimitOfRate = 0.49;

/** A designed band's response in dB at freqHz: 20 log10 |H| at min (freqHz, 0.49 fs), the
    magnitude floored at 1e-12 (so >= -240 dB). A rate that is not positive and finite is
    taken as designFilter takes it. Pure; any thread. */
double bandResponseDb (const SectionCascade& cascade, double freqHz, double sampleRate) noexcept;

/** A band's response in dB at each of frequencies, with its gain replaced by gainDb (a dynamic
    band's far end or live state): the cascade designFilter designs at sampleRate, evaluated with
    bandResponseDb. out takes as many values as frequencies (it allocates only to grow). */
void bandResponse (const BandSettings& band, double gainDb, const std::vector<double>& frequencies, double sampleRate,
                   std::vector<float>& out);

} // namespace vorant
