// The benchmark program's entry point. JUCE is initialised here, once, for the whole run, and
// shut down before the program's static objects go (a static initialiser inside one benchmark
// would be destroyed after JUCE's own statics, at exit). After the benchmarks it prints the
// heap calls the audio thread makes inside processBlock in every scenario of the test suite,
// and fails when there is any.

#include "plugin/VorantAudioProcessor.h"
#include "support/ProcessorScenarios.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{
int printAllocationCounts()
{
    int failures = 0;
    std::printf ("\nHeap calls on the audio thread inside processBlock (1 s of 48 kHz stereo, malloc level)\n");
    std::printf ("%-44s %10s %10s\n", "scenario", "block 64", "block 512");

    for (const auto& scenario : vorant::test::processorScenarios())
    {
        long counts[2] {};
        int i = 0;
        for (int blockSize : { 64, 512 })
        {
            VorantAudioProcessor processor;
            counts[i++] = vorant::test::heapCallsInProcessBlock (processor, scenario, blockSize, 1.0);
        }

        std::printf ("%-44s %10ld %10ld\n", scenario.name, counts[0], counts[1]);
        failures += (counts[0] != 0) + (counts[1] != 0);
    }

    std::fflush (stdout);
    return failures;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    return printAllocationCounts() == 0 ? 0 : 1;
}
