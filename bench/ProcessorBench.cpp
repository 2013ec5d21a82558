// Whole-processor cost of processBlock: ms of CPU per second of stereo 48 kHz audio with 24
// used Bell bands (or none), for each processing mode and host buffers of 64 and 512 samples,
// and of one sample (a host splitting its blocks at every automation point). One iteration
// is one second of audio, timed in the processing thread's own CPU time; "worst_block_ms" is
// the slowest single host block (wall time) and "worst_block_load" that block's time over
// its real-time duration.

#include "plugin/VorantAudioProcessor.h"
#include "support/ProcessorScenarios.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <time.h>
#include <vector>

using namespace vorant;

namespace
{
constexpr double rate = 48000.0;

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

void runProcessor (benchmark::State& state)
{
    const auto mode = choiceAt<ProcessingMode> ((int) state.range (0));
    const auto lpres = choiceAt<LinearResolution> ((int) state.range (1));
    const int hostBlock = (int) state.range (2);
    const auto bands = static_cast<test::ScenarioBands> (state.range (3));

    VorantAudioProcessor processor;
    std::vector<float> scratch (8192);
    test::applyScenario (processor, { "", mode, lpres, bands });
    processor.prepareToPlay (rate, hostBlock);

    juce::AudioBuffer<float> buffer (2, hostBlock);
    juce::MidiBuffer midi;
    const int blocksPerSecond = (int) std::ceil (rate / hostBlock);

    // One second of noise, made before the clock runs.
    std::mt19937 random (1);
    std::uniform_real_distribution<float> noise (-0.25f, 0.25f);
    juce::AudioBuffer<float> second (2, blocksPerSecond * hostBlock);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < second.getNumSamples(); ++i)
            second.setSample (c, i, noise (random));

    // Let the first kernels settle before measuring.
    for (int i = 0; i < blocksPerSecond; ++i)
        processor.processBlock (buffer, midi);

    double worst = 0.0;
    for (auto _ : state)
    {
        // The thread's own CPU time for the second, so other load on the machine does not
        // count; each block's wall time for the slowest one.
        const double cpuStart = threadCpuSeconds();
        for (int block = 0; block < blocksPerSecond; ++block)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, second, c, block * hostBlock, hostBlock);

            const auto start = std::chrono::steady_clock::now();
            processor.processBlock (buffer, midi);
            worst = std::max (worst, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        }
        const double total = threadCpuSeconds() - cpuStart;
        state.SetIterationTime (total * rate / (blocksPerSecond * hostBlock));
        // Consume the output so nothing is optimised away.
        benchmark::DoNotOptimize (buffer.getSample (0, 0));
        // Drain the taps as the editor and the instance registry would.
        for (auto* tap : { &processor.preTap, &processor.postTap, &processor.registryTap })
            while (tap->read (scratch.data(), (int) scratch.size()) > 0) {}
    }

    state.counters["worst_block_ms"] = worst * 1000.0;
    state.counters["worst_block_load"] = worst / (hostBlock / rate);
}
} // namespace

// bands: 0 none used, 1 static Bells, 2 dynamic Bells, 3 spectral dynamic Bells.
BENCHMARK (runProcessor)
    ->ArgNames ({ "mode", "lpres", "block", "bands" })
    ->Args ({ 0, 1, 1, 1 })->Args ({ 0, 1, 64, 1 })->Args ({ 0, 1, 512, 1 })
    ->Args ({ 0, 1, 1, 0 })->Args ({ 0, 1, 512, 0 })
    ->Args ({ 0, 1, 512, 2 })->Args ({ 0, 1, 512, 3 })
    ->Args ({ 1, 1, 64, 1 })->Args ({ 1, 1, 512, 1 })
    ->Args ({ 2, 0, 64, 1 })->Args ({ 2, 0, 512, 1 })
    ->Args ({ 2, 1, 64, 1 })->Args ({ 2, 1, 512, 1 })
    ->Args ({ 2, 2, 64, 1 })->Args ({ 2, 2, 512, 1 })
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
