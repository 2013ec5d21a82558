// The processing latency in samples (Latency.h), from the phase stage's and the spectral
// stage's own delays.

#include "Latency.h"

#include "PhaseStage.h"
#include "SpectralDynamics.h"

namespace vorant
{

int latencySamplesFor (ProcessingMode mode, LinearResolution lpres, bool spectral, double sampleRate) noexcept
{
    // The spectral stage delays by its FFT size; the phase stage by half its kernel plus
    // one partition block. Both treat an unusable rate as the base rate.
    return (spectral ? spectralFftSize (sampleRate) : 0) + PhaseStage::latencySamples (mode, lpres, sampleRate);
}

} // namespace vorant
