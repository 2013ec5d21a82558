/*
 * Drives RealFft through its own buffers: samples are copied into getTime(), forward() fills
 * getBins(), and an inverse leaves samples in getTime() again. Repeatable noise serves as input,
 * so a result can be held against a slow reference, against the samples that went in or against a
 * second instance.
 */
#include "audio/RealFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using namespace vorant;

namespace
{
// The same seed gives the same samples within one build. Standard libraries may draw different
// values, but no expected number depends on them.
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
        // Real input makes the upper bins mirror images of the lower ones, so n / 2 + 1 bins say
        // everything: 0 to 128 for 256 samples.
        for (int k = 0; k <= n / 2; ++k)
        {
            std::complex<double> want;
            for (int j = 0; j < n; ++j)
                want += (double) x[(size_t) j] * std::polar (1.0, -2.0 * M_PI * (double) k * (double) j / (double) n);
            const std::complex<double> got (fft.getBins()[k].real(), fft.getBins()[k].imag());
            worst = std::max (worst, std::abs (got - want));
        }
        // The bins of noise grow with the square root of n, and the bound grows with them: 0.0016
        // for 256 samples.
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
        // Both sides take the same call, so whatever scale it leaves cannot make them differ.
        a.inverseUnscaled();
        b.inverseUnscaled();
        for (int j = 0; j < a.getSize(); ++j)
            ASSERT_EQ (a.getTime()[j], b.getTime()[j]) << "order " << order << " sample " << j;
    }
}
