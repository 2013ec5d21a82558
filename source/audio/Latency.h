#pragma once

namespace vorant
{

/** The processing latency in samples for a processing mode (0 Zero Latency, 1 Natural
    Phase, 2 Linear Phase), a linear-phase resolution (0..2), whether a spectral dynamic
    band is active, and the sample rate. Shared by the processor, the engine and the export. */
int latencySamplesFor (int mode, int lpres, bool spectral, double sampleRate) noexcept;

} // namespace vorant
