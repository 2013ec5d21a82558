#pragma once

#include "dsp/BandSettings.h"

namespace vorant::test
{
/** A used band of this type and shape; every other setting is the BandSettings default. */
inline BandSettings band (int type, float freq, float gain = 0.0f, float q = 1.0f, int slope = 12)
{
    BandSettings b;
    b.used = true;
    b.type = type;
    b.freq = freq;
    b.gain = gain;
    b.q = q;
    b.slope = slope;
    return b;
}
} // namespace vorant::test
