#include "dsp/VectorPath.h"
#include "plugin/VorantAudioProcessor.h"
#include "support/ProcessorScenarios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace vorant;

namespace
{
/** Runs the paths capped at `cap` for as long as it lives, then the paths it found. */
struct ScopedVectorPath
{
    explicit ScopedVectorPath (VectorPath cap) : before (capVectorPath (cap)) {}
    ~ScopedVectorPath() { capVectorPath (before); }
    const VectorPath before;
};

std::vector<float> renderOn (VectorPath path, const test::ProcessorScenario& scenario, int blockSize)
{
    const ScopedVectorPath capped (path);
    VorantAudioProcessor processor;
    return test::renderScenario (processor, scenario, blockSize, 0.25);
}

/** The largest difference between two renders' samples (infinite for renders of other
    lengths). */
double largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return std::numeric_limits<double>::infinity();
    double largest = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max (largest, std::abs ((double) a[i] - (double) b[i]));
    return largest;
}

/** Where two renders first differ in their bits, or -1. */
long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return (long) i;
    return -1;
}
} // namespace

TEST (VectorPath, ANameCapsThePathAndNothingRaisesIt)
{
    using P = VectorPath;
    struct Case
    {
        P supported;
        const char* cap; // null: no variable
        P expected;
    };
    const Case cases[] {
        { P::avx512, nullptr, P::avx512 }, { P::avx512, "avx2", P::avx2 },   { P::avx512, "SSE2", P::sse2 },
        { P::avx512, "Avx512", P::avx512 }, { P::avx2, "avx512", P::avx2 },  { P::sse2, "avx2", P::sse2 },
        { P::avx512, "", P::avx512 },       { P::avx512, "avx", P::avx512 }, { P::avx512, "avx2 ", P::avx512 },
    };
    for (const auto& c : cases)
    {
        const auto cap = c.cap != nullptr ? vectorPathNamed (c.cap) : std::nullopt;
        EXPECT_EQ (cappedVectorPath (c.supported, cap), c.expected) << (c.cap != nullptr ? c.cap : "(none)");
    }
    for (const auto p : { P::sse2, P::avx2, P::avx512 })
        EXPECT_EQ (vectorPathNamed (vectorPathName (p)), p);
}

TEST (VectorPath, TheEnvironmentCapsThePathOfTheProcess)
{
    // ctest runs the kernels' bit checks once more on each narrower path through the variable.
    const char* cap = std::getenv (vectorPathVariable);
    EXPECT_EQ (vectorPath(), cappedVectorPath (supportedVectorPath(), cap != nullptr ? vectorPathNamed (cap) : std::nullopt));
}

TEST (VectorPath, TheWidePathsGiveTheSameBitsAndTheBaseOneTheSameSound)
{
    // The AVX-512 kernels run the AVX2 ones' operations lane for lane, only wider, so every
    // scenario of the processor gives the same bits on both. The base kernels round without
    // FMA: most scenarios with bands come out with other bits (not all of them: a difference
    // in double precision rarely reaches a float), but the same sound: within 1e-5 (-100 dB)
    // of full scale or of the peak, where a detector of a dynamic band that heard something
    // else would move its gain by decibels. Counted apart for the modes that run only the band
    // kernels and for those with the phase stage's spectra, so that a cap that did not reach
    // one of the two would show as SSE2 giving the AVX2 bits throughout its modes.
    if (supportedVectorPath() < VectorPath::avx2)
        GTEST_SKIP() << "this processor runs only the base kernels";
    int withBands[2] = {}, baseDiffers[2] = {};
    for (const int blockSize : { 64, 512 })
        for (const auto& scenario : test::processorScenarios())
        {
            SCOPED_TRACE (std::string (scenario.name) + ", block " + std::to_string (blockSize));
            const auto avx2 = renderOn (VectorPath::avx2, scenario, blockSize);
            ASSERT_FALSE (avx2.empty());
            if (supportedVectorPath() >= VectorPath::avx512)
            {
                EXPECT_EQ (firstDifference (renderOn (VectorPath::avx512, scenario, blockSize), avx2), -1);
            }
            if (scenario.bands == test::ScenarioBands::none)
                continue;
            const int group = scenario.mode == ProcessingMode::zeroLatency && ! scenario.switchingModes ? 0 : 1;
            ++withBands[group];
            const auto sse2 = renderOn (VectorPath::sse2, scenario, blockSize);
            baseDiffers[group] += firstDifference (sse2, avx2) >= 0 ? 1 : 0;
            const double peak = largestDifference (avx2, std::vector<float> (avx2.size())); // from silence
            EXPECT_LT (largestDifference (sse2, avx2), 1.0e-5 * std::max (1.0, peak)) << "the same sound, within the rounding";
        }
    EXPECT_GT (baseDiffers[0], withBands[0] / 2) << "Zero Latency: the band kernels";
    EXPECT_GT (baseDiffers[1], withBands[1] / 2) << "the other modes: the phase stage";
}
