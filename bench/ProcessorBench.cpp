// Whole-processor cost of processBlock: ms of CPU per second of stereo 48 kHz audio with 24
// used Bell bands, for each processing mode and host buffers of 64 and 512 samples. One
// iteration is one second of audio; "worst_block_ms" is the slowest single host block and
// "worst_block_load" that block's time over its real-time duration.

#include "audio/VorantAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

using namespace vorant;

namespace
{
constexpr double rate = 48000.0;

void runProcessor (benchmark::State& state)
{
    const int mode = (int) state.range (0);
    const int lpres = (int) state.range (1);
    const int hostBlock = (int) state.range (2);

    VorantAudioProcessor processor;
    std::vector<float> scratch (8192);
    for (int b = 0; b < numBands; ++b)
    {
        BandSettings s;
        s.used = true;
        s.freq = (float) (30.0 * std::pow (2.0, b * 0.42));
        s.gain = (b % 2 == 0) ? 4.0f : -3.0f;
        s.q = 1.4f;
        writeBand (processor.parameters, b, s);
    }
    setParameterValue (processor.parameters, "mode", (float) mode);
    setParameterValue (processor.parameters, "lpres", (float) lpres);
    processor.prepareToPlay (rate, hostBlock);

    juce::AudioBuffer<float> buffer (2, hostBlock);
    std::mt19937 random (1);
    std::uniform_real_distribution<float> noise (-0.25f, 0.25f);
    juce::MidiBuffer midi;
    const int blocksPerSecond = (int) std::ceil (rate / hostBlock);

    // Let the first kernels settle before measuring.
    for (int i = 0; i < blocksPerSecond; ++i)
        processor.processBlock (buffer, midi);

    double worst = 0.0;
    for (auto _ : state)
    {
        double total = 0.0;
        for (int block = 0; block < blocksPerSecond; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < hostBlock; ++i)
                    buffer.setSample (c, i, noise (random));

            const auto start = std::chrono::steady_clock::now();
            processor.processBlock (buffer, midi);
            const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            total += seconds;
            worst = std::max (worst, seconds);
        }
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

BENCHMARK (runProcessor)
    ->ArgNames ({ "mode", "lpres", "block" })
    ->Args ({ 0, 1, 64 })->Args ({ 0, 1, 512 })
    ->Args ({ 1, 1, 64 })->Args ({ 1, 1, 512 })
    ->Args ({ 2, 0, 64 })->Args ({ 2, 0, 512 })
    ->Args ({ 2, 1, 64 })->Args ({ 2, 1, 512 })
    ->Args ({ 2, 2, 64 })->Args ({ 2, 2, 512 })
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
