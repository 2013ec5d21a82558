#include "audio/VorantAudioProcessor.h"
#include "support/ProcessorScenarios.h"

#include <gtest/gtest.h>

using namespace vorant;

// The audio thread allocates and frees nothing: not in the processor, not inside JUCE or
// FFTW, in every mode, while bands are automated and while the mode, the Linear Phase
// resolution and the spectral need switch. Host blocks of one sample, of a small power of
// two and of an odd size larger than the engine's chunk.
TEST (AudioThread, ProcessBlockMakesNoHeapCallInAnyScenario)
{
    for (const auto& scenario : test::processorScenarios())
        for (int blockSize : { 1, 64, 1500 })
        {
            SCOPED_TRACE (juce::String (scenario.name) + ", blocks of " + juce::String (blockSize));
            VorantAudioProcessor processor;
            const double seconds = blockSize == 1 ? 0.05 : (scenario.switchingModes ? 2.0 : 0.5);
            EXPECT_EQ (test::heapCallsInProcessBlock (processor, scenario, blockSize, seconds), 0);

            // The count covered the scenario's own path, not a silent wait for a kernel.
            if (! scenario.switchingModes)
            {
                EXPECT_EQ (processor.engine.getActiveMode(), scenario.mode);
                EXPECT_EQ (processor.engine.getSwitchState(), EqEngine::SwitchState::steady);
            }
        }
}
