// Band processor and filter designer cost. Figures: ns per band per sample per channel
// ("per_band_sample_ch", shown as a time) for stereo 48 kHz in 512-sample host blocks,
// driven the way the engine drives the bands (32-sample sub-blocks).

#include "dsp/FilterDesign.h"
#include "engine/BandProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace vorant;

namespace
{
constexpr double rate = 48000.0;
constexpr int hostBlock = 512;
constexpr int subBlock = 32;
constexpr int channels = 2;

struct BenchRig
{
    std::array<BandProcessor, numBands> bands;
    int used = 0;
    std::vector<double> L, R, srcL, srcR;

    BenchRig()
        : L ((size_t) hostBlock), R ((size_t) hostBlock), srcL ((size_t) hostBlock), srcR ((size_t) hostBlock)
    {
        std::mt19937 rng (7);
        std::uniform_real_distribution<double> d (-0.5, 0.5);
        for (size_t i = 0; i < L.size(); ++i)
        {
            srcL[i] = d (rng);
            srcR[i] = d (rng);
        }
    }

    void setup (int count, bool dynamic)
    {
        used = count;
        for (int b = 0; b < numBands; ++b)
        {
            BandSettings s;
            s.used = b < count;
            s.type = bell;
            s.freq = (float) (40.0 * std::pow (2.0, b * 0.4));
            s.gain = (b % 2 == 0) ? 4.0f : -4.0f;
            s.q = 1.2f;
            s.dynamic = dynamic;
            s.threshold = -40.0f;
            bands[(size_t) b].setBand (s);
            bands[(size_t) b].prepare (rate);
        }
    }

    void hostBlockRun()
    {
        // Fresh input every block, so the EQ's net gain cannot run the signal away.
        std::copy (srcL.begin(), srcL.end(), L.begin());
        std::copy (srcR.begin(), srcR.end(), R.begin());
        for (int i = 0; i < hostBlock; i += subBlock)
        {
            double* ch[2] = { L.data() + i, R.data() + i };
            applyBandProcessors (bands.data(), numBands, ch, channels, subBlock, nullptr, 0, false);
        }
    }
};

void setCounters (benchmark::State& state, int activeBands)
{
    const double units = (double) state.iterations() * activeBands * hostBlock * channels;
    state.counters["per_band_sample_ch"] = benchmark::Counter (units, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StaticBells (benchmark::State& state)
{
    auto rig = std::make_unique<BenchRig>();
    rig->setup (24, false);
    for (int i = 0; i < 20; ++i)
        rig->hostBlockRun(); // past the fade-in
    for (auto _ : state)
    {
        rig->hostBlockRun();
        benchmark::ClobberMemory();
    }
    setCounters (state, 24);
}
BENCHMARK (BM_StaticBells);

void BM_StaticBellsSteadyChunks (benchmark::State& state)
{
    // The engine's path once every band has settled: the filters only, over whole chunks
    // (here one host block of 512).
    auto rig = std::make_unique<BenchRig>();
    rig->setup (24, false);
    for (int i = 0; i < 20; ++i)
        rig->hostBlockRun();
    for (auto _ : state)
    {
        std::copy (rig->srcL.begin(), rig->srcL.end(), rig->L.begin());
        std::copy (rig->srcR.begin(), rig->srcR.end(), rig->R.begin());
        double* ch[2] = { rig->L.data(), rig->R.data() };
        applySteadyBandProcessors (rig->bands.data(), numBands, ch, channels, hostBlock, false);
        benchmark::ClobberMemory();
    }
    setCounters (state, 24);
}
BENCHMARK (BM_StaticBellsSteadyChunks);

void BM_GlidingBells (benchmark::State& state)
{
    auto rig = std::make_unique<BenchRig>();
    rig->setup (24, false);
    for (int i = 0; i < 20; ++i)
        rig->hostBlockRun();
    bool up = false;
    for (auto _ : state)
    {
        // A new target every host block: the 30 ms glide never finishes, so every band is
        // redesigned in every sub-block.
        up = ! up;
        for (int b = 0; b < 24; ++b)
        {
            BandSettings s = rig->bands[(size_t) b].getSettings();
            s.freq = (float) (40.0 * std::pow (2.0, b * 0.4) * (up ? 1.5 : 1.0));
            s.gain = up ? 6.0f : -3.0f;
            rig->bands[(size_t) b].setBand (s);
        }
        rig->hostBlockRun();
        benchmark::ClobberMemory();
    }
    setCounters (state, 24);
}
BENCHMARK (BM_GlidingBells);

void BM_DynamicBells (benchmark::State& state)
{
    // Every band's detector acts (threshold -40 dB), so each is redesigned in every sub-block.
    const int count = (int) state.range (0);
    auto rig = std::make_unique<BenchRig>();
    rig->setup (count, true);
    for (int i = 0; i < 20; ++i)
        rig->hostBlockRun();
    for (auto _ : state)
    {
        rig->hostBlockRun();
        benchmark::ClobberMemory();
    }
    setCounters (state, count);
}
BENCHMARK (BM_DynamicBells)->Arg (8)->Arg (24);

void BM_DesignFilter (benchmark::State& state)
{
    FilterSpec spec;
    spec.type = (int) state.range (0);
    spec.slope = (int) state.range (1);
    spec.analog = state.range (2) != 0;
    spec.gain = 6.0;
    spec.q = 1.0;
    double f = 1000.0;
    for (auto _ : state)
    {
        spec.freq = f;
        f = f > 10000.0 ? 100.0 : f * 1.01;
        auto c = designFilter (spec, rate);
        benchmark::DoNotOptimize (c);
    }
    state.SetLabel (std::string ("type ") + std::to_string (spec.type) + " slope " + std::to_string (spec.slope)
                    + (spec.analog ? " analog" : ""));
}
BENCHMARK (BM_DesignFilter)
    ->Args ({ bell, 12, 0 })->Args ({ bell, 12, 1 })
    ->Args ({ lowShelf, 12, 0 })->Args ({ lowShelf, 96, 1 })
    ->Args ({ highShelf, 24, 0 })->Args ({ lowCut, 12, 0 })->Args ({ lowCut, 96, 0 })->Args ({ lowCut, 3, 0 })
    ->Args ({ highCut, 1000, 0 })->Args ({ notch, 12, 0 })->Args ({ bandPass, 12, 0 })
    ->Args ({ tiltShelf, 18, 1 })->Args ({ allPass, 12, 0 })->Args ({ flatTilt, 12, 0 });
} // namespace
