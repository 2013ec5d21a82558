#include "dsp/RealFft.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <random>
#include <thread>
#include <vector>

using namespace vorant;

namespace
{
std::vector<float> noiseOf (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    std::vector<float> x ((size_t) n);
    for (auto& v : x)
        v = d (rng);
    return x;
}
} // namespace

// The phase stage's sizes (planned from the kept plans where FFTW can use them) and one
// planned by estimate, against a direct DFT in double precision.
TEST (RealFft, ForwardMatchesADirectTransformAndInverseUndoesIt)
{
    for (int order : { 8, 10, 11 })
    {
        RealFft fft (order);
        const int n = fft.getSize();
        const auto x = noiseOf (n, (unsigned) order);
        std::copy (x.begin(), x.end(), fft.getTime());
        fft.forward();

        double worst = 0.0;
        for (int k = 0; k <= n / 2; ++k)
        {
            std::complex<double> want;
            for (int j = 0; j < n; ++j)
                want += (double) x[(size_t) j] * std::polar (1.0, -2.0 * M_PI * (double) k * (double) j / (double) n);
            const std::complex<double> got (fft.getBins()[k].real(), fft.getBins()[k].imag());
            worst = std::max (worst, std::abs (got - want));
        }
        EXPECT_LT (worst, 1e-4 * std::sqrt ((double) n)) << "order " << order;

        fft.inverse();
        double error = 0.0;
        for (int j = 0; j < n; ++j)
            error = std::max (error, (double) std::abs (fft.getTime()[j] - x[(size_t) j]));
        EXPECT_LT (error, 1e-5) << "order " << order;
    }
}

// Two transforms of one size give the same bits, as the convolver's outputs rely on.
TEST (RealFft, TransformsOfOneSizeAgreeBitForBit)
{
    for (int order : { 8, 10 })
    {
        RealFft a (order), b (order);
        const auto x = noiseOf (a.getSize(), 7);
        std::copy (x.begin(), x.end(), a.getTime());
        std::copy (x.begin(), x.end(), b.getTime());
        a.forward();
        b.forward();
        for (int k = 0; k <= a.getSize() / 2; ++k)
            ASSERT_EQ (a.getBins()[k], b.getBins()[k]) << "order " << order << " bin " << k;
        a.inverseUnscaled();
        b.inverseUnscaled();
        for (int j = 0; j < a.getSize(); ++j)
            ASSERT_EQ (a.getTime()[j], b.getTime()[j]) << "order " << order << " sample " << j;
    }
}

// The complex transform that carries two channels at once, at the phase stage's sizes and one
// planned by estimate: forward against a direct DFT, and the unscaled inverse gives size times
// the input back.
TEST (ComplexFft, ForwardMatchesADirectTransformAndInverseUndoesIt)
{
    for (int order : { 8, 10, 11 })
    {
        ComplexFft fft (order);
        const int n = fft.getSize();
        const auto re = noiseOf (n, (unsigned) order), im = noiseOf (n, (unsigned) order + 100);
        for (int j = 0; j < n; ++j)
            fft.getTime()[j] = { re[(size_t) j], im[(size_t) j] };
        fft.forward();

        double worst = 0.0;
        for (int k = 0; k < n; ++k)
        {
            std::complex<double> want;
            for (int j = 0; j < n; ++j)
                want += std::complex<double> (re[(size_t) j], im[(size_t) j])
                      * std::polar (1.0, -2.0 * M_PI * (double) k * (double) j / (double) n);
            const std::complex<double> got (fft.getBins()[k].real(), fft.getBins()[k].imag());
            worst = std::max (worst, std::abs (got - want));
        }
        EXPECT_LT (worst, 1e-4 * std::sqrt ((double) n)) << "order " << order;

        fft.inverseUnscaled();
        double error = 0.0;
        for (int j = 0; j < n; ++j)
            error = std::max (error, std::abs (std::complex<double> (fft.getTime()[j]) / (double) n
                                               - std::complex<double> (re[(size_t) j], im[(size_t) j])));
        EXPECT_LT (error, 1e-5) << "order " << order;
    }
}

// FFTW's planner is shared by the process: plans made and destroyed on several threads at once,
// by this code (real and complex) and through juce::dsp::FFT, the first of them importing the kept plans, all
// come out working (a planner lock that is not taken, or not given back, fails or hangs here).
TEST (RealFft, PlansMadeOnManyThreadsAtOnceWork)
{
    constexpr int numThreads = 4, rounds = 25;
    std::atomic<int> failures { 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([t, &failures]
        {
            for (int r = 0; r < rounds; ++r)
            {
                const int order = 8 + (t + r) % 5;
                RealFft fft (order);
                ComplexFft pair (order);
                juce::dsp::FFT other (order);
                const auto x = noiseOf (fft.getSize(), (unsigned) (t * rounds + r));
                std::copy (x.begin(), x.end(), fft.getTime());
                fft.forward();
                fft.inverse();
                for (int j = 0; j < fft.getSize(); ++j)
                    if (std::abs (fft.getTime()[j] - x[(size_t) j]) > 1e-5f)
                    {
                        ++failures;
                        break;
                    }
            }
        });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (failures.load(), 0);
}
