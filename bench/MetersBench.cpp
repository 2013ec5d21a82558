// Cost of the audio-thread feeds of the level meters, sample taps and loudness
// meter on stereo 48 kHz audio in 512-sample blocks. The "per_sample_ch"
// counter is CPU time per sample per channel (n = nanoseconds).

#include "meters/LoudnessMeter.h"
#include "meters/MeterAccumulator.h"
#include "meters/SampleFifo.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

constexpr int blockSize = 512;
constexpr int numChannels = 2;

struct StereoBlock
{
    StereoBlock()
    {
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> d (-0.5f, 0.5f);
        for (auto& ch : data)
            for (auto& v : ch)
                v = d (rng);
        ptrs[0] = data[0].data();
        ptrs[1] = data[1].data();
    }

    std::vector<float> data[numChannels] { std::vector<float> (blockSize), std::vector<float> (blockSize) };
    const float* ptrs[numChannels] {};
};

void setCounters (benchmark::State& state)
{
    // Seconds per sample per channel; shown with an SI prefix (n = ns).
    state.counters["per_sample_ch"] = benchmark::Counter (
        (double) state.iterations() * blockSize * numChannels,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LoudnessMeterProcess (benchmark::State& state)
{
    StereoBlock block;
    vorant::LoudnessMeter meter;
    meter.prepare (48000.0);
    for (auto _ : state)
    {
        meter.process (block.ptrs, numChannels, blockSize);
        benchmark::ClobberMemory();
    }
    setCounters (state);
}

void BM_MeterAccumulatorPush (benchmark::State& state)
{
    StereoBlock block;
    vorant::MeterAccumulator meter (2);
    int blocks = 0;
    for (auto _ : state)
    {
        meter.push (block.ptrs, numChannels, blockSize);
        if (++blocks == 3)   // a reader collects about every 33 ms
        {
            blocks = 0;
            benchmark::DoNotOptimize (meter.collect (0));
            benchmark::DoNotOptimize (meter.collect (1));
        }
    }
    setCounters (state);
}

void BM_SampleFifoPush (benchmark::State& state)
{
    StereoBlock block;
    vorant::SampleFifo fifo;
    std::vector<float> drained (vorant::SampleFifo::capacity);
    int blocks = 0;
    for (auto _ : state)
    {
        fifo.push (block.ptrs, numChannels, blockSize);
        // The consumer drains now and then so the tap never fills; its copy is
        // counted too, but it is a fraction of the push.
        if (++blocks == 64)
        {
            blocks = 0;
            fifo.read (drained.data(), (int) drained.size());
        }
    }
    setCounters (state);
}

void BM_SampleFifoPushDisabled (benchmark::State& state)
{
    StereoBlock block;
    vorant::SampleFifo fifo;
    fifo.enabled = false;
    for (auto _ : state)
    {
        fifo.push (block.ptrs, numChannels, blockSize);
        benchmark::ClobberMemory();
    }
    setCounters (state);
}

} // namespace

BENCHMARK (BM_LoudnessMeterProcess);
BENCHMARK (BM_MeterAccumulatorPush);
BENCHMARK (BM_SampleFifoPush);
BENCHMARK (BM_SampleFifoPushDisabled);
