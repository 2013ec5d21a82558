// The fixed cost of one processBlock call against the cost of one sample. A host that splits
// its blocks at every automation point may call with a single sample; each call must then
// cost little more than the sample it carries. One iteration runs one second of stereo
// 48 kHz noise twice through the same processor, Zero Latency: in 512-sample calls and in
// one-sample calls, timed in the processing thread's own CPU time.
//   ns_per_sample   one sample (both channels) in 512-sample calls
//   ns_per_call     one one-sample call
//   fixed_ns        ns_per_call - ns_per_sample: what a call costs beyond its sample
//   fixed_x         fixed_ns / ns_per_sample
// ftz 1 runs on a thread that flushes denormals already, as most hosts' audio threads do; the
// processor then leaves the floating-point control register alone.

#include "plugin/VorantAudioProcessor.h"
#include "support/ProcessorScenarios.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <time.h>
#include <vector>
#include <xmmintrin.h>

using namespace vorant;

namespace
{
constexpr double rate = 48000.0;
constexpr int samplesPerSecond = 48128; // 94 blocks of 512

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** Runs the whole of `input` through the processor in calls of `callSize` samples and returns
    the thread's CPU seconds it took. */
double runInCalls (VorantAudioProcessor& processor, const juce::AudioBuffer<float>& input, int callSize)
{
    float* channels[2] {};
    std::vector<float> left ((size_t) callSize), right ((size_t) callSize);
    channels[0] = left.data();
    channels[1] = right.data();
    juce::AudioBuffer<float> buffer (channels, 2, callSize);
    juce::MidiBuffer midi;

    const double start = threadCpuSeconds();
    for (int pos = 0; pos + callSize <= input.getNumSamples(); pos += callSize)
    {
        std::copy_n (input.getReadPointer (0, pos), callSize, left.data());
        std::copy_n (input.getReadPointer (1, pos), callSize, right.data());
        processor.processBlock (buffer, midi);
    }
    const double seconds = threadCpuSeconds() - start;
    benchmark::DoNotOptimize (left[0]);
    return seconds;
}

void perCallCost (benchmark::State& state)
{
    const auto bands = static_cast<test::ScenarioBands> (state.range (0));
    const bool hostFlushesDenormals = state.range (1) != 0;

    VorantAudioProcessor processor;
    test::applyScenario (processor, { "", ProcessingMode::zeroLatency, LinearResolution::medium, bands });
    processor.prepareToPlay (rate, 512);

    std::mt19937 random (1);
    std::uniform_real_distribution<float> noise (-0.25f, 0.25f);
    juce::AudioBuffer<float> second (2, samplesPerSecond);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samplesPerSecond; ++i)
            second.setSample (c, i, noise (random));

    std::vector<float> scratch (8192);
    const auto drainTaps = [&]
    {
        for (auto* tap : { &processor.preTap, &processor.postTap, &processor.registryTap })
            while (tap->read (scratch.data(), (int) scratch.size()) > 0) {}
    };

    const unsigned int hostCsr = _mm_getcsr();
    if (hostFlushesDenormals)
        _mm_setcsr (hostCsr | 0x8040);

    runInCalls (processor, second, 512); // settle
    drainTaps();

    double blockSeconds = 0.0, singleSeconds = 0.0;
    for (auto _ : state)
    {
        const double a = runInCalls (processor, second, 512);
        drainTaps();
        const double b = runInCalls (processor, second, 1);
        drainTaps();
        blockSeconds += a;
        singleSeconds += b;
        state.SetIterationTime (a + b);
    }

    _mm_setcsr (hostCsr);

    const double runs = (double) state.iterations() * samplesPerSecond;
    const double perSample = 1.0e9 * blockSeconds / runs;
    const double perCall = 1.0e9 * singleSeconds / runs;
    state.counters["ns_per_sample"] = perSample;
    state.counters["ns_per_call"] = perCall;
    state.counters["fixed_ns"] = perCall - perSample;
    state.counters["fixed_x"] = (perCall - perSample) / perSample;
    state.counters["ms_per_s_512"] = 1.0e3 * blockSeconds / runs * rate;
    state.counters["ms_per_s_1"] = 1.0e3 * singleSeconds / runs * rate;
}
} // namespace

// bands: 0 none used, 1 static Bells.
BENCHMARK (perCallCost)
    ->ArgNames ({ "bands", "ftz" })
    ->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 0, 1 })->Args ({ 1, 1 })
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
