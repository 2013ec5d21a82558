#include "audio/VorantAudioProcessor.h"
#include "support/ProcessorScenarios.h"

#include <gtest/gtest.h>

#include <cmath>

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

// A host that splits its blocks at every automation point calls with a few samples at a
// time. The parameters then reach the engine at the start of the first call that begins 32
// samples or more after they were last read, and at the start of any block of 32 samples or
// more. Counts the samples processed before a change reaches the engine.
TEST (AudioThread, ParametersReachTheEngineWithinThirtyTwoSamplesOfShortBlocks)
{
    VorantAudioProcessor processor;
    test::applyScenario (processor, test::processorScenarios()[1]);
    processor.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;

    const auto gainReachesEngine = [&] (float gain, int blockSize)
    {
        setParameterValue (processor.parameters, bandParameterId (0, "gain"), gain);
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int done = 0; done < 100; done += blockSize)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            if (std::abs (processor.engine.getBandProcessor (0).getSettings().gain - gain) < 1.0e-3f)
                return done;
        }
        return -1;
    };

    for (int blockSize : { 1, 3, 7, 31 })
    {
        SCOPED_TRACE (blockSize);
        const int samples = gainReachesEngine (0.5f * (float) blockSize, blockSize);
        EXPECT_GE (samples, 0);
        EXPECT_LT (samples, 32 + blockSize);
    }

    for (int blockSize : { 32, 64, 512 })
        EXPECT_EQ (gainReachesEngine (-(float) blockSize / 32.0f, blockSize), 0);
}
