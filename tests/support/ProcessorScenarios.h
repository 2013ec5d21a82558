#pragma once

#include "dsp/EngineChoices.h"

#include <vector>

class VorantAudioProcessor;

namespace vorant::test
{

/** What the 24 bands of a processor scenario are (the benchmarks name them by number). */
enum class ScenarioBands
{
    none,            // every band unused
    bells,           // 24 static Bells
    dynamicBells,    // 24 dynamic Bells
    spectralBells,   // 24 spectral dynamic Bells
    dynamicBands,    // 24 dynamic Bells, Low, High and Tilt Shelves in turn, of one section
                     // each: held still, they run in detecting chunks
    dynamicEveryType // 24 dynamic bands of every type that can be dynamic, in turn: Flat Tilts
                     // (of eight sections) among them keep every band to its sub-blocks
};

/** One way a host drives the audio thread: a processing mode with its bands, and whether
    the bands are automated (every host block moves their frequency and gain) or the mode
    and resolution are switched back and forth meanwhile. */
struct ProcessorScenario
{
    const char* name;
    ProcessingMode mode;
    LinearResolution lpres;
    ScenarioBands bands;
    bool automated = false;
    bool switchingModes = false;
};

/** Every mode with static bands, the dynamic and spectral bands, automation and mode switches. */
const std::vector<ProcessorScenario>& processorScenarios();

/** Sets the processor's bands and globals for the scenario. Message thread, before prepare. */
void applyScenario (VorantAudioProcessor& processor, const ProcessorScenario& scenario);

/** Prepares the processor for 48 kHz stereo, lets it settle (kernels built, mode switch
    done), then runs `seconds` of stereo noise in host blocks of `blockSize` samples and
    returns the heap calls (malloc level, see AllocationCounter) made inside processBlock.
    The automation and the mode switches of the scenario happen between the blocks, on the
    calling thread, outside the count, as a host writes its parameters. */
long heapCallsInProcessBlock (VorantAudioProcessor& processor, const ProcessorScenario& scenario,
                              int blockSize, double seconds);

/** The same run offline (setNonRealtime, so that every kernel is waited for and the result
    does not depend on how fast the builder thread is), for the processor's latency and then
    `seconds` more, so that `seconds` of the bands' sound come out whatever the mode: both
    output channels of every block, block after block. */
std::vector<float> renderScenario (VorantAudioProcessor& processor, const ProcessorScenario& scenario, int blockSize,
                                   double seconds);

} // namespace vorant::test
