// Phase stage costs:
// - audio thread: ms of CPU per second of stereo audio, and the mean and worst host
//   callback, for each phase mode at 48 and 192 kHz and host buffers of 64 and 512;
//   "max_over_mean" is the worst callback over the mean one, and "steady_max_over_mean" the
//   same for the callbacks' median times at each position in the stage's 1024-sample cycle
//   (what the stage's own schedule gives, without the machine's interruptions), and
//   "p99_over_mean" the 99th percentile callback over the mean;
// - builder: design + partition time, and request-to-install time (what a user waits
//   for after a band change), with 24 bands.

#include "engine/PhaseStage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace
{
using namespace vorant;
using Clock = std::chrono::steady_clock;

/** 24 bands of every type spread over the spectrum; with midSide two of them sit on
    Mid and Side, which gives the Linear Phase kernel its cross paths. */
void benchBands (BandSettings (&bands)[numBands], bool midSide)
{
    initDefaultBands (bands);
    for (int i = 0; i < numBands; ++i)
    {
        auto& b = bands[i];
        b.used = true;
        b.type = i % numBandTypes;
        b.freq = 30.0f * std::pow (2.0f, (float) i * 0.4f);
        b.gain = (i % 2 == 0 ? 1.0f : -1.0f) * (2.0f + (float) (i % 5));
        b.q = 0.7f + 0.1f * (float) (i % 7);
        b.slope = slopeList[(size_t) (i % 12)];
    }

    if (midSide)
    {
        bands[0].placement = placeMid;
        bands[1].placement = placeSide;
    }
}

struct ModeCase
{
    ProcessingMode mode;
    LinearResolution lpres;
};

// Argument "kind": 0 Natural Phase, 1 Linear Low, 2 Linear Medium, 3 Linear High.
constexpr ModeCase modeCases[] = { { ProcessingMode::naturalPhase, LinearResolution::medium },
                                   { ProcessingMode::linearPhase, LinearResolution::low },
                                   { ProcessingMode::linearPhase, LinearResolution::medium },
                                   { ProcessingMode::linearPhase, LinearResolution::high } };

void BM_PhaseStageProcess (benchmark::State& state)
{
    const auto mc = modeCases[state.range (0)];
    const double rate = (double) state.range (1);
    const int hostBlock = (int) state.range (2);
    const bool midSide = state.range (3) != 0;

    BandSettings bands[numBands];
    benchBands (bands, midSide);

    PhaseStage stage;
    stage.prepare (rate, 2);
    stage.buildKernelNow (mc.mode, mc.lpres, bands);

    const int samplesPerSecond = (int) rate;
    std::vector<float> left ((size_t) hostBlock), right ((size_t) hostBlock);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    for (int i = 0; i < hostBlock; ++i)
    {
        left[(size_t) i] = noise (rng);
        right[(size_t) i] = noise (rng);
    }
    float* channels[2] = { left.data(), right.data() };

    // A second of audio before the clock runs, so that first touches of the buffers and
    // kernels do not count as the worst callback.
    for (int done = 0; done < samplesPerSecond; done += hostBlock)
        stage.process (channels, 2, hostBlock);

    double worstSeconds = 0.0, totalSeconds = 0.0;
    long callbacks = 0;

    // Callback times by position in the cycle of 1024 samples (a whole number of host
    // buffers for both sizes benchmarked), for the median at each position.
    const int cycle = std::max (1, 1024 / hostBlock);
    std::vector<std::vector<double>> byPosition ((size_t) cycle);

    for (auto _ : state)
    {
        double secondTotal = 0.0;
        for (int done = 0; done < samplesPerSecond; done += hostBlock)
        {
            const auto start = Clock::now();
            stage.process (channels, 2, hostBlock);
            const double took = std::chrono::duration<double> (Clock::now() - start).count();
            benchmark::DoNotOptimize (left.data());
            secondTotal += took;
            worstSeconds = std::max (worstSeconds, took);
            byPosition[(size_t) (callbacks % cycle)].push_back (took);
            ++callbacks;
        }
        totalSeconds += secondTotal;
        state.SetIterationTime (secondTotal);
    }

    state.counters["ms_per_s"] = totalSeconds * 1000.0 / (double) state.iterations();
    state.counters["mean_us"] = totalSeconds * 1.0e6 / (double) callbacks;
    state.counters["worst_us"] = worstSeconds * 1.0e6;
    state.counters["ns_per_sample_ch"] = totalSeconds * 1.0e9 / ((double) state.iterations() * samplesPerSecond * 2.0);
    state.counters["max_over_mean"] = worstSeconds * (double) callbacks / totalSeconds;

    double medianSum = 0.0, medianMax = 0.0;
    for (auto& times : byPosition)
    {
        std::nth_element (times.begin(), times.begin() + (long) times.size() / 2, times.end());
        const double median = times[times.size() / 2];
        medianSum += median;
        medianMax = std::max (medianMax, median);
    }
    state.counters["steady_max_over_mean"] = medianMax * (double) cycle / medianSum;

    std::vector<double> all;
    for (const auto& times : byPosition)
        all.insert (all.end(), times.begin(), times.end());
    const auto p99 = all.begin() + (long) ((double) all.size() * 0.99);
    std::nth_element (all.begin(), p99, all.end());
    state.counters["p99_over_mean"] = *p99 * (double) callbacks / totalSeconds;
}

void processArgs (benchmark::internal::Benchmark* b)
{
    for (int m = 0; m < 4; ++m)
        for (int rate : { 48000, 192000 })
            for (int block : { 64, 512 })
                b->Args ({ m, rate, block, 0 });

    // Linear Phase with Mid/Side bands: four paths instead of two.
    for (int m = 1; m < 4; ++m)
        b->Args ({ m, 48000, 512, 1 });
}

BENCHMARK (BM_PhaseStageProcess)->Apply (processArgs)->ArgNames ({ "kind", "rate", "block", "ms" })
    ->UseManualTime()->Unit (benchmark::kMillisecond);

void BM_KernelDesign (benchmark::State& state)
{
    const auto mc = modeCases[state.range (0)];
    const double rate = (double) state.range (1);
    BandSettings bands[numBands];
    benchBands (bands, false);

    for (auto _ : state)
    {
        auto kernel = partitionKernel (designKernel (mc.mode, mc.lpres, rate, bands, 2));
        benchmark::DoNotOptimize (kernel.get());
    }
}

BENCHMARK (BM_KernelDesign)->ArgsProduct ({ { 0, 1, 2, 3 }, { 48000, 192000 } })->ArgNames ({ "kind", "rate" })
    ->Unit (benchmark::kMillisecond);

/** From requestKernel to the kernel being current, with the audio thread running (here
    as fast as it can, so block boundaries are not what is measured). */
void BM_RequestToInstall (benchmark::State& state)
{
    const auto mc = modeCases[state.range (0)];
    const double rate = (double) state.range (1);
    BandSettings bands[numBands];
    benchBands (bands, false);

    PhaseStage stage;
    stage.prepare (rate, 2);
    stage.buildKernelNow (mc.mode, mc.lpres, bands);

    std::vector<float> left (64), right (64);
    float* channels[2] = { left.data(), right.data() };
    double worst = 0.0;

    for (auto _ : state)
    {
        // A new generation drops the kernel, so readiness means the new one is in.
        stage.configure (mc.mode == ProcessingMode::naturalPhase ? ProcessingMode::linearPhase : ProcessingMode::naturalPhase,
                         mc.lpres);
        stage.configure (mc.mode, mc.lpres);

        const auto start = Clock::now();
        while (! stage.requestKernel (bands)) {}
        while (! stage.kernelReady())
            stage.process (channels, 2, 64);
        const double took = std::chrono::duration<double> (Clock::now() - start).count();

        worst = std::max (worst, took);
        state.SetIterationTime (took);
    }

    state.counters["worst_ms"] = worst * 1000.0;
}

BENCHMARK (BM_RequestToInstall)->ArgsProduct ({ { 0, 1, 2, 3 }, { 48000, 192000 } })->ArgNames ({ "kind", "rate" })
    ->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (20);

} // namespace
