#pragma once

#include "dsp/BandSettings.h"

#include <cmath>

namespace vorant::test
{
/** The bands of the editor's measured cases: none, 24 static Bells, or the same 24 Bells
    dynamic. The Bells run from 40 Hz to 16 kHz, alternately +6 and -6 dB, Q 2; the dynamic
    ones have their threshold at -40 dB, so that music moves every one of them. */
enum class GraphBands { none, staticBells, dynamicBells };

inline const char* graphBandsName (GraphBands bands)
{
    return bands == GraphBands::none ? "no band" : bands == GraphBands::staticBells ? "24 static bells" : "24 dynamic bells";
}

inline BandSettings graphSceneBand (GraphBands bands, int index)
{
    BandSettings b;
    b.used = bands != GraphBands::none;
    b.type = bell;
    b.freq = (float) (40.0 * std::pow (16000.0 / 40.0, index / (double) (numBands - 1)));
    b.gain = index % 2 == 0 ? 6.0f : -6.0f;
    b.q = 2.0f;
    b.dynamic = bands == GraphBands::dynamicBells;
    b.threshold = -40.0f;
    return b;
}

} // namespace vorant::test
