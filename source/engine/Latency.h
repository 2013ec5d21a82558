#pragma once

// The latency of a processing mode: the one formula the processor reports and the engine
// delays its dry path by.

#include "dsp/EngineChoices.h"

namespace vorant
{

/** The processing latency in samples for a processing mode, a linear-phase resolution,
    whether a spectral dynamic band is active, and the sample rate. The one formula the
    processor reports to the host and the engine delays its dry path by. Pure arithmetic,
    safe on the audio thread. */
int latencySamplesFor (ProcessingMode mode, LinearResolution lpres, bool spectral, double sampleRate) noexcept;

} // namespace vorant
