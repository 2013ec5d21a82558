// Whole-engine cost: ms of CPU per second of stereo 48 kHz audio, in 512-sample host blocks.
// One iteration is one second of audio (94 blocks); the iteration time is the mean cost per
// second ("Time", manual timing), "worst_block_ms" the slowest single block seen and
// "worst_block_load" that block's time over its real-time duration (10.67 ms).

#include "engine/EqEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace vorant;

namespace
{
// Times the whole engine under one of six band set-ups, fed with repeatable noise. Each registered
// benchmark is a thin wrapper that passes its Scenario to runEngine, which sets up the bands and
// mode, prepares the engine and then times one block at a time. The block times of an iteration
// are summed and handed over as manual time, so refilling the input stays out of the figure. The
// slowest block is kept across all iterations of a run and reported as counters.
constexpr double rate = 48000.0;
constexpr int hostBlock = 512;
// A second is 93.75 blocks of 512, rounded up to whole blocks, so an iteration covers about 0.3%
// more than one second.
constexpr int blocksPerSecond = 94; // 48128 samples

enum class Scenario
{
    staticBells,
    glidingBands,
    dynamicBands,
    naturalPhase,
    linearHigh,
    spectralBand
};

// Spreads the bells 0.42 octave apart from 30 Hz, with alternating boost and cut: index 0 is 30 Hz
// at +4 dB, index 12 about 987 Hz at +4 dB.
BandSettings bellFor (int b)
{
    BandSettings s;
    s.used = true;
    s.type = bell;
    s.freq = (float) (30.0 * std::pow (2.0, b * 0.42));
    s.gain = (b % 2 == 0) ? 4.0f : -3.0f;
    s.q = 1.4f;
    return s;
}

void runEngine (benchmark::State& state, Scenario scenario)
{
    auto engine = std::make_unique<EqEngine>();
    EngineGlobals g;
    g.mode = scenario == Scenario::naturalPhase ? ProcessingMode::naturalPhase
           : (scenario == Scenario::linearHigh ? ProcessingMode::linearPhase : ProcessingMode::zeroLatency);
    g.lpres = LinearResolution::high;

    const int count = scenario == Scenario::dynamicBands ? 8 : (scenario == Scenario::spectralBand ? 1 : numBands);
    for (int b = 0; b < count; ++b)
    {
        // Fewer bands are spread over the same range: with 24 bands in all, 8 take every third
        // bell (0, 3, ... 21), and a single one takes bell 12, near the middle.
        auto s = bellFor (count == 1 ? 12 : b * (numBands / count));
        if (scenario == Scenario::dynamicBands || scenario == Scenario::spectralBand)
        {
            s.dynamic = true;
            s.threshold = -40.0f;
            s.range = -9.0f;
            s.spectral = scenario == Scenario::spectralBand;
        }
        engine->setBand (b, s);
    }
    engine->setGlobals (g);
    engine->prepare (rate, 2);

    std::mt19937 rng (3);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    // Sixteen different stereo blocks, each stored as 512 left samples followed by 512 right ones.
    std::vector<float> source ((size_t) (2 * hostBlock * 16));
    for (auto& v : source)
        v = d (rng);
    std::vector<float> L ((size_t) hostBlock), R ((size_t) hostBlock);
    float* channels[2] = { L.data(), R.data() };

    double worst = 0.0;
    // Runs on across iterations, so neither the noise nor the glide restarts at each second.
    long blockCounter = 0;
    for (auto _ : state)
    {
        double total = 0.0;
        for (int blk = 0; blk < blocksPerSecond; ++blk, ++blockCounter)
        {
            const size_t offset = (size_t) (blockCounter % 16) * 2 * hostBlock;
            std::copy (source.begin() + (long) offset, source.begin() + (long) offset + hostBlock, L.begin());
            std::copy (source.begin() + (long) offset + hostBlock, source.begin() + (long) offset + 2 * hostBlock, R.begin());

            // The clock starts after the input copy but before the parameter changes, so setBand
            // and setGlobals count towards the cost.
            const auto t0 = std::chrono::steady_clock::now();
            if (scenario == Scenario::glidingBands)
            {
                // A new target for every band every block keeps all 24 gliding.
                const float wobble = (float) std::sin ((double) blockCounter * 0.05);
                for (int b = 0; b < numBands; ++b)
                {
                    // Starts from the unmoved bell each time, so offsets never add up: frequency
                    // stays within 0.7 to 1.3 times its base and gain within 2 dB of it.
                    auto s = bellFor (b);
                    s.freq *= 1.0f + 0.3f * wobble;
                    s.gain += 2.0f * wobble;
                    engine->setBand (b, s);
                }
            }
            engine->setGlobals (g);
            engine->process (channels, 2, hostBlock, nullptr, 0);
            const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
            total += seconds;
            worst = std::max (worst, seconds);
        }
        benchmark::DoNotOptimize (L.data());
        state.SetIterationTime (total);
    }

    state.counters["worst_block_ms"] = worst * 1e3;
    // A worst block of 1 ms gives about 0.094; above 1 the block took longer than it plays.
    state.counters["worst_block_load"] = worst / (hostBlock / rate);
}
} // namespace

static void BM_Engine_24StaticBellsZeroLatency (benchmark::State& s) { runEngine (s, Scenario::staticBells); }
static void BM_Engine_24BandsGliding (benchmark::State& s) { runEngine (s, Scenario::glidingBands); }
static void BM_Engine_8DynamicBands (benchmark::State& s) { runEngine (s, Scenario::dynamicBands); }
static void BM_Engine_NaturalPhase24Bells (benchmark::State& s) { runEngine (s, Scenario::naturalPhase); }
static void BM_Engine_LinearHigh24Bells (benchmark::State& s) { runEngine (s, Scenario::linearHigh); }
static void BM_Engine_OneSpectralBand (benchmark::State& s) { runEngine (s, Scenario::spectralBand); }

// UseManualTime makes the library read the time set by runEngine; without it, the input copies
// would be counted too.
BENCHMARK (BM_Engine_24StaticBellsZeroLatency)->UseManualTime()->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (BM_Engine_24BandsGliding)->UseManualTime()->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (BM_Engine_8DynamicBands)->UseManualTime()->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (BM_Engine_NaturalPhase24Bells)->UseManualTime()->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (BM_Engine_LinearHigh24Bells)->UseManualTime()->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (BM_Engine_OneSpectralBand)->UseManualTime()->Unit (benchmark::kMillisecond)->MinTime (2.0);
