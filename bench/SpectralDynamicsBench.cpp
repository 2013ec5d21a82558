#include "engine/SpectralDynamics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

// CPU time of the spectral dynamics stage per second of stereo audio: one
// benchmark iteration processes one second in 512-sample blocks, so the
// reported time per iteration is milliseconds of CPU per second of audio.
// Arguments: number of spectral bands (0 = none engaged: overlap-add only),
// sample rate in Hz.

namespace
{
    using namespace vorant;

    void spectralDynamics (benchmark::State& state)
    {
        const int numActive = (int) state.range (0);
        const double rate = (double) state.range (1);
        const int length = (int) rate;
        constexpr int blockSize = 512;

        // Noise a little under the threshold with a few tones well over it, so
        // that each band has bins on both sides of the knee.
        std::mt19937 gen (1);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        std::vector<float> left ((size_t) length), right ((size_t) length);
        const double tones[] = { 110.0, 440.0, 1250.0, 3300.0, 7100.0 };

        for (int i = 0; i < length; ++i)
        {
            double t = 0.0;

            for (double f : tones)
                t += 0.05 * std::sin (twoPi * f * i / rate);

            left[(size_t) i] = (float) t + 0.05f * dist (gen);
            right[(size_t) i] = (float) (0.8 * t) + 0.05f * dist (gen);
        }

        SpectralDynamics sd;
        sd.prepare (rate, 2);

        for (int b = 0; b < numActive; ++b)
        {
            BandSettings band;
            band.used = true;
            band.type = bell;
            band.freq = (float) (80.0 * std::pow (2.0, 7.5 * b / std::max (1, numActive - 1)));
            band.gain = 2.0f;
            band.q = 2.0f;
            band.dynamic = true;
            band.spectral = true;
            band.threshold = -40.0f;
            band.range = (b % 2 == 0) ? -6.0f : 4.0f;
            band.placement = b % 3 == 2 ? placeMid : placeStereo;
            sd.setBand (b, band);
        }

        sd.reset();
        std::vector<float> l ((size_t) blockSize), r ((size_t) blockSize);
        float* channels[] = { l.data(), r.data() };

        for (auto _ : state)
        {
            for (int pos = 0; pos + blockSize <= length; pos += blockSize)
            {
                std::copy (left.begin() + pos, left.begin() + pos + blockSize, l.begin());
                std::copy (right.begin() + pos, right.begin() + pos + blockSize, r.begin());
                sd.process (channels, 2, blockSize, nullptr, 0, nullptr);
            }

            benchmark::DoNotOptimize (l.data());
            benchmark::ClobberMemory();
        }
    }
}

BENCHMARK (spectralDynamics)
    ->ArgNames ({ "bands", "rate" })
    ->ArgsProduct ({ { 0, 1, 8, 24 }, { 48000, 96000 } })
    ->Unit (benchmark::kMillisecond);
