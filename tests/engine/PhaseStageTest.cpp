/*
 * Checks PhaseStage by comparing its output with directly computed convolutions, known latencies
 * and known gains. The helpers build kernels from raw impulses and push signals through a stage in
 * calls of chosen sizes. Tests follow one order: prepare, then configure with installKernel, or
 * buildKernelNow in place of both, then process. The swap tests publish tagged kernels through
 * PhaseStageProbe and count blocks to see when a kernel is taken, faded in or refused. The last
 * groups cover requests answered by the builder thread, mono use, an install in the middle of a
 * period, and heap use.
 */
#include "engine/PhaseStage.h"
#include "engine/PhaseStageProbe.h"
#include "support/AllocationCounter.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vorant
{
namespace
{

using Signal = std::vector<float>;

constexpr auto natural = ProcessingMode::naturalPhase;
constexpr auto linear = ProcessingMode::linearPhase;
constexpr auto low = LinearResolution::low, medium = LinearResolution::medium, high = LinearResolution::high;

/** A kernel of arbitrary impulses, in the convolver's form. */
std::unique_ptr<PartitionedKernel> makeKernel (ProcessingMode mode, std::array<Signal, 4> impulses, bool crossTerms)
{
    // crossTerms is passed on as given and not derived from the impulses, so the caller must set
    // it to match the paths it fills.
    KernelImpulses k;
    k.mode = mode;
    k.crossTerms = crossTerms;
    // The longest path sets the kernel length, so shorter or empty impulses may stand beside it.
    // The sizes have to be read before the move below empties the array.
    for (const auto& imp : impulses)
        k.length = std::max (k.length, (int32_t) imp.size());
    k.impulses = std::move (impulses);
    return partitionKernel (k);
}

/** A pure gain: g at sample 0 on both direct paths. */
std::unique_ptr<PartitionedKernel> gainKernel (ProcessingMode mode, float g)
{
    // The impulse fills a whole block although only sample 0 is nonzero, so the kernel is exactly
    // kernelBlockSize (mode) long.
    Signal imp ((size_t) kernelBlockSize (mode), 0.0f);
    imp[0] = g;
    // Paths are indexed as output * 2 + input: 0 is left from left, 1 left from right, 2 right
    // from left, 3 right from right. A gain without cross terms therefore fills 0 and 3.
    return makeKernel (mode, { imp, {}, {}, imp }, false);
}

/** Runs the stage over stereo (or mono) signals in calls of the given sizes. */
std::array<Signal, 2> runStage (PhaseStage& stage, std::array<Signal, 2> x, int numChannels,
                                const std::vector<int>& callSizes)
{
    // The signals arrive by value and are processed in place, so the caller's input stays intact
    // for comparison. x[1] must be as long as x[0] even for one channel, because a pointer into it
    // is formed on each call.
    const int total = (int) x[0].size();
    size_t call = 0;

    for (int pos = 0; pos < total;)
    {
        // The sizes are used in rotation and the last call is cut to what remains. For 1000
        // samples with sizes { 300 } the calls are 300, 300, 300 and 100. The list must not be
        // empty, and a list of zeros would never finish.
        const int n = std::min (total - pos, callSizes[call++ % callSizes.size()]);
        float* ptrs[2] = { x[0].data() + pos, x[1].data() + pos };
        stage.process (ptrs, numChannels, n);
        pos += n;
    }

    return x;
}

/** One block of a constant signal through a mono stage. */
Signal processConstantBlock (PhaseStage& stage, int blockSize, float value = 1.0f)
{
    Signal x ((size_t) blockSize, value);
    float* ptrs[1] = { x.data() };
    stage.process (ptrs, 1, blockSize);
    return x;
}

BandSettings allOff[numBands];

struct BandArray
{
    BandSettings bands[numBands];
    // Filling in the defaults on construction lets a test set only the fields that matter to it.
    BandArray() { initDefaultBands (bands); }
};

//==============================================================================
struct ConvolverCase
{
    const char* name;
    ProcessingMode mode;
    int channels;
    bool crossTerms;
    int kernelLength;
    int numSamples;
    // When set, h[2] stays empty while crossTerms is still true, so the convolver meets a cross
    // kernel that lacks one path.
    bool rightFromLeftLeftOut = false; // a cross kernel with one path not computed
};

class ConvolverMatchesDirectConvolution : public ::testing::TestWithParam<ConvolverCase> {};

// Feeds noise through random kernels and compares each output sample with a double precision sum
// over the paths that lead to it, shifted by one kernel block. The fixed seed makes a failure
// repeatable.
TEST_P (ConvolverMatchesDirectConvolution, WithRandomCallSizes)
{
    const auto& c = GetParam();
    std::mt19937 rng (1234);
    std::uniform_real_distribution<float> uni (-1.0f, 1.0f);

    auto randomImpulse = [&]
    {
        Signal h ((size_t) c.kernelLength);
        double energy = 0.0;
        for (auto& v : h)
        {
            v = uni (rng);
            energy += (double) v * v;
        }
        // Scaling to unit energy keeps the output level about the same for each kernel length, so
        // one error limit suits all cases. For 700 uniform values the energy is near 700 / 3 =
        // 233, and each value is divided by about 15.
        for (auto& v : h)
            v = (float) (v / std::sqrt (energy));
        return h;
    };

    std::array<Signal, 4> h;
    h[0] = randomImpulse();
    if (c.channels == 2)
        h[3] = randomImpulse();
    if (c.crossTerms)
    {
        h[1] = randomImpulse();
        if (! c.rightFromLeftLeftOut)
            h[2] = randomImpulse();
    }

    PhaseStage stage;
    stage.prepare (48000.0, c.channels);
    stage.configure (c.mode, medium);
    stage.installKernel (makeKernel (c.mode, h, c.crossTerms));
    ASSERT_TRUE (stage.kernelReady());

    const int total = c.numSamples;
    std::array<Signal, 2> x { Signal ((size_t) total), Signal ((size_t) total) };
    for (auto& ch : x)
        for (auto& v : ch)
            v = uni (rng);

    // Sizes from 1 to 700 make the calls start and end at irregular places within a block. The 64
    // sizes are reused in rotation until the signal ends.
    std::vector<int> callSizes;
    std::uniform_int_distribution<int> size (1, 700);
    for (int i = 0; i < 64; ++i)
        callSizes.push_back (size (rng));

    const auto y = runStage (stage, x, c.channels, callSizes);
    const int delay = kernelBlockSize (c.mode);

    double worst = 0.0;
    for (int o = 0; o < c.channels; ++o)
    {
        for (int n = 0; n < total; ++n)
        {
            double expected = 0.0;
            for (int i = 0; i < c.channels; ++i)
            {
                const auto& path = h[(size_t) (o * 2 + i)];
                for (int m = 0; m < (int) path.size(); ++m)
                {
                    // Output n takes input n - delay - m through impulse sample m. With a delay of
                    // 256, output 259 uses input 3 at m = 0 and input 0 at m = 3. The source index
                    // only falls as m grows, so the first negative one ends the loop.
                    const int src = n - delay - m;
                    if (src < 0)
                        break;
                    expected += (double) path[(size_t) m] * x[(size_t) i][(size_t) src];
                }
            }
            worst = std::max (worst, std::abs (expected - y[(size_t) o][(size_t) n]));
        }
    }

    EXPECT_LT (worst, 1e-5) << c.name;
}

// None of the kernel lengths is a multiple of 256, so each kernel ends partway through a block.
// The lambda turns the case name into the test name, which must be unique and hold only characters
// gtest accepts.
INSTANTIATE_TEST_SUITE_P (PhaseStage, ConvolverMatchesDirectConvolution,
    // The first case runs past 160 blocks, so the delay line wraps round.
    ::testing::Values (ConvolverCase { "NaturalMono", natural, 1, false, 700, 160 * 256 + 5000 },
                       ConvolverCase { "NaturalStereoCross", natural, 2, true, 1100, 12000 },
                       ConvolverCase { "LinearMono", linear, 1, false, 3000, 20000 },
                       ConvolverCase { "LinearStereo", linear, 2, false, 2500, 16000 },
                       ConvolverCase { "LinearStereoCross", linear, 2, true, 2100, 16000 },
                       ConvolverCase { "LinearStereoCrossOnePathOut", linear, 2, true, 2100, 16000, true }),
    [] (const ::testing::TestParamInfo<ConvolverCase>& p) { return std::string (p.param.name); });

// Designed kernels at programme levels: the stage is their direct convolution delayed by B
// to within 1e-6 once the whole kernel is in play, and what it computes does not depend on
// how the host cuts its calls (the work is spread over the calls, never changed by them).
TEST (PhaseStage, DesignedKernelsMatchDirectConvolutionHoweverTheCallsAreCut)
{
    struct UsedBand { int type; float freq, gain; int32_t placement; };
    // Left, Mid and Side bands give four paths; Stereo bands alone one path both channels share.
    const std::vector<UsedBand> bandSets[] = {
        { { bell, 80.0f, 5.0f, placeStereo }, { bell, 700.0f, -6.0f, placeMid }, { highShelf, 6000.0f, 4.0f, placeSide },
          { lowShelf, 200.0f, -3.0f, placeStereo }, { bell, 2500.0f, 3.0f, placeLeft }, { lowCut, 30.0f, 0.0f, placeStereo } },
        { { bell, 120.0f, -4.0f, placeStereo }, { highShelf, 9000.0f, 3.0f, placeStereo }, { bell, 1800.0f, 6.0f, placeStereo } },
    };

    struct Case { ProcessingMode mode; LinearResolution lpres; };
    for (size_t set = 0; set < std::size (bandSets); ++set)
    for (const auto c : { Case { natural, medium }, Case { linear, low }, Case { linear, medium }, Case { linear, high } })
    {
        SCOPED_TRACE (std::to_string (set) + ": " + std::to_string (choiceIndex (c.mode)) + "/" + std::to_string (choiceIndex (c.lpres)));
        BandArray b;
        for (size_t i = 0; i < bandSets[set].size(); ++i)
        {
            auto& band = b.bands[i];
            band.used = true;
            band.type = bandSets[set][i].type;
            band.freq = bandSets[set][i].freq;
            band.gain = bandSets[set][i].gain;
            band.placement = bandSets[set][i].placement;
        }

        const auto impulses = designKernel (c.mode, c.lpres, 48000.0, b.bands, 2);
        const bool shared = partitionKernel (impulses)->sharedPaths;
        // The first set must give cross terms in linear mode but not in natural mode, although its
        // bands are the same in both. Shared paths must follow the band set alone, whatever the
        // mode.
        EXPECT_EQ (impulses.crossTerms, set == 0 && c.mode == linear);
        EXPECT_EQ (shared, set == 1);

        const int blockSize = kernelBlockSize (c.mode);
        const int window = 1500;
        // The signal is just long enough for the last 1500 outputs to have the whole kernel behind
        // them. The first one checked is n = length + blockSize, whose oldest source index is
        // length - (length - 1) = 1, so the sum below needs no test for negative indices.
        const int total = impulses.length + blockSize + window;

        std::mt19937 rng (7);
        std::uniform_real_distribution<float> noise (-0.25f, 0.25f);
        std::array<Signal, 2> x { Signal ((size_t) total), Signal ((size_t) total) };
        for (auto& ch : x)
            for (auto& v : ch)
                v = noise (rng);

        // Each run gets a new stage and its own partitioned copy of the kernel, since
        // installKernel takes ownership. Nothing carries over from one run to the next, so their
        // outputs can be compared directly.
        const auto run = [&] (const std::vector<int>& calls)
        {
            PhaseStage stage;
            stage.prepare (48000.0, 2);
            stage.configure (c.mode, c.lpres);
            stage.installKernel (partitionKernel (impulses));
            return runStage (stage, x, 2, calls);
        };

        // The comparisons between runs are exact, with no tolerance. Any arithmetic that depended
        // on the call size, even in rounding order, could make them fail.
        const auto y = run ({ 64 });
        EXPECT_EQ (run ({ 512 }), y);
        EXPECT_EQ (run ({ 1, 700, 33, 1024, 5, 128 }), y);

        double worst = 0.0;
        for (int o = 0; o < 2; ++o)
        {
            for (int n = total - window; n < total; ++n)
            {
                double expected = 0.0;
                for (int i = 0; i < 2; ++i)
                {
                    const auto& h = impulses.impulses[(size_t) (o * 2 + i)];
                    for (int m = 0; m < (int) h.size(); ++m)
                        expected += (double) h[(size_t) m] * (double) x[(size_t) i][(size_t) (n - blockSize - m)];
                }
                worst = std::max (worst, std::abs (expected - (double) y[(size_t) o][(size_t) n]));
            }
        }

        EXPECT_LT (worst, 1e-6);
    }
}

//==============================================================================
TEST (PhaseStage, ImpulseThroughAllOffKernelArrivesAtTheTableLatency)
{
    // Each linear latency is 1024 plus a power of two and each natural one 256 plus a power of
    // two, such as 9216 = 1024 + 8192 and 1280 = 256 + 1024. The power doubles from 48000 to 96000
    // Hz and again at 192000 Hz, while the 1024 or 256 stays.
    struct Case { double rate; ProcessingMode mode; LinearResolution lpres; int latency; };
    const Case cases[] = {
        { 44100, natural, medium, 1280 }, { 44100, linear, low, 5120 }, { 44100, linear, medium, 9216 }, { 44100, linear, high, 17408 },
        { 48000, natural, medium, 1280 }, { 48000, linear, low, 5120 }, { 48000, linear, medium, 9216 }, { 48000, linear, high, 17408 },
        { 88200, natural, medium, 2304 }, { 88200, linear, low, 9216 }, { 88200, linear, medium, 17408 }, { 88200, linear, high, 33792 },
        { 96000, natural, medium, 2304 }, { 96000, linear, low, 9216 }, { 96000, linear, medium, 17408 }, { 96000, linear, high, 33792 },
        { 176400, natural, medium, 4352 }, { 176400, linear, low, 17408 }, { 176400, linear, medium, 33792 }, { 176400, linear, high, 66560 },
        { 192000, natural, medium, 4352 }, { 192000, linear, low, 17408 }, { 192000, linear, medium, 33792 }, { 192000, linear, high, 66560 },
        // Unusable rates are treated as 48000 Hz.
        { 0.0, natural, medium, 1280 }, { -44100.0, linear, medium, 9216 }, { std::nan (""), linear, high, 17408 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz mode " << choiceIndex (c.mode) << " lpres " << choiceIndex (c.lpres));
        // The static figure is checked first. The impulse below then shows that processed audio
        // really arrives at that sample.
        EXPECT_EQ (PhaseStage::latencySamples (c.mode, c.lpres, c.rate), c.latency);

        PhaseStage stage;
        stage.prepare (c.rate, 2);
        stage.buildKernelNow (c.mode, c.lpres, allOff);
        ASSERT_TRUE (stage.kernelReady());

        // The extra 3000 samples let the check for stray output reach well past the peak as well
        // as before it.
        const int total = c.latency + 3000;
        std::array<Signal, 2> x { Signal ((size_t) total), Signal ((size_t) total) };
        // Different sizes and signs on the two channels would expose swapped channels, a leak
        // between them or a lost sign.
        x[0][0] = 1.0f;
        x[1][0] = -0.5f;
        const auto y = runStage (stage, x, 2, { 512 });

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& out = y[(size_t) ch];
            // Peaks are compared by magnitude, since the right channel's peak is negative.
            const auto peak = std::max_element (out.begin(), out.end(),
                                                [] (float a, float b) { return std::abs (a) < std::abs (b); });
            EXPECT_EQ ((int) (peak - out.begin()), c.latency);
            EXPECT_NEAR (*peak, x[(size_t) ch][0], 1e-4);

            float rest = 0.0f;
            for (int n = 0; n < total; ++n)
                if (n != c.latency)
                    rest = std::max (rest, std::abs (out[(size_t) n]));
            EXPECT_LT (rest, 1e-4f);
        }
    }
}

// Readiness and the accepted request are checked before any audio has run, so neither may depend
// on later process calls. The output has to equal the input exactly, with no delay.
TEST (PhaseStage, ZeroLatencyPassesAudioUntouchedAndAnswersAtOnce)
{
    PhaseStage stage;
    stage.prepare (48000.0, 2);
    stage.buildKernelNow (ProcessingMode::zeroLatency, medium, allOff);
    EXPECT_TRUE (stage.kernelReady());
    EXPECT_TRUE (stage.requestKernel (allOff));

    std::array<Signal, 2> x { Signal (300, 0.25f), Signal (300, -0.5f) };
    const auto y = runStage (stage, x, 2, { 77 });
    EXPECT_EQ (y[0], x[0]);
    EXPECT_EQ (y[1], x[1]);
}

//==============================================================================
class PhaseStageSwap : public ::testing::Test
{
protected:
    static constexpr int B = linearPhaseBlockSize;

    void SetUp() override
    {
        stage.prepare (48000.0, 1);
        stage.configure (linear, medium);
        stage.installKernel (gainKernel (linear, 1.0f));
        settle();
    }

    /** Runs DC through until the output is the steady response of the installed kernel. */
    void settle()
    {
        // With a one-block delay and a one-block kernel, the output is steady from the third block
        // on.
        for (int i = 0; i < 3; ++i)
            processConstantBlock (stage, B);
    }

    // The tag says which generation a kernel was made for. Published kernels need the stage's
    // current one to be taken, and tests pass an older one to have a kernel refused.
    std::unique_ptr<PartitionedKernel> taggedGain (float g, int tag)
    {
        auto k = gainKernel (linear, g);
        k->tag = tag;
        return k;
    }

    PhaseStage stage;
};

TEST_F (PhaseStageSwap, NewKernelFadesInLinearlyOverOneBlock)
{
    EXPECT_EQ (processConstantBlock (stage, B), Signal ((size_t) B, 1.0f));

    PhaseStageProbe::publish (stage, taggedGain (2.0f, PhaseStageProbe::generation (stage)));

    // The block that takes the kernel is convolved with both; it plays one block later.
    EXPECT_EQ (processConstantBlock (stage, B), Signal ((size_t) B, 1.0f));
    const auto fade = processConstantBlock (stage, B);
    // The ramp steps by 1 / B and reaches its end inside the block: the first sample is 1 + 1 / B,
    // sample B / 2 - 1 is 1.5 and the last is exactly 2.
    for (int k = 0; k < B; ++k)
        ASSERT_NEAR (fade[(size_t) k], 1.0f + (float) (k + 1) / (float) B, 1e-5f) << k;

    const auto after = processConstantBlock (stage, B);
    for (float v : after)
        ASSERT_NEAR (v, 2.0f, 1e-5f);

    // Once the fade has played, the stage must have let go of the old kernel.
    EXPECT_EQ (PhaseStageProbe::previous (stage), nullptr);
}

// Both channels go through one transform: on stereo, each channel fades from its own old
// gain to its own new one, over the same block.
TEST (PhaseStage, StereoKernelFadesInLinearlyOnEachChannel)
{
    constexpr int B = linearPhaseBlockSize;
    const auto gains = [] (float left, float right)
    {
        Signal l ((size_t) B, 0.0f), r ((size_t) B, 0.0f);
        l[0] = left;
        r[0] = right;
        return makeKernel (linear, { l, {}, {}, r }, false);
    };

    PhaseStage stage;
    stage.prepare (48000.0, 2);
    stage.configure (linear, medium);
    stage.installKernel (gains (1.0f, -2.0f));
    PhaseStageProbe::stopBuilder (stage);

    const auto block = [&]
    {
        std::array<Signal, 2> x { Signal ((size_t) B, 1.0f), Signal ((size_t) B, 1.0f) };
        return runStage (stage, x, 2, { 300 });
    };
    // The stage runs to its steady output first, so that the fade starts from the old gains and
    // not from the silence before the first output.
    for (int i = 0; i < 3; ++i)
        block();

    auto next = gains (3.0f, 4.0f);
    next->tag = PhaseStageProbe::generation (stage);
    PhaseStageProbe::publish (stage, std::move (next));
    block(); // takes the kernel; the fade plays one block later
    const auto fade = block();
    for (int k = 0; k < B; ++k)
    {
        const float t = (float) (k + 1) / (float) B;
        // Left goes from 1 to 3 and right from -2 to 4, so halfway they stand at 2 and 1. The
        // unequal slopes would show up any mixing of the channels inside the shared transform.
        ASSERT_NEAR (fade[0][(size_t) k], 1.0f + 2.0f * t, 1e-5f) << k;
        ASSERT_NEAR (fade[1][(size_t) k], -2.0f + 6.0f * t, 1e-5f) << k;
    }
    const auto after = block();
    for (int k = 0; k < B; ++k)
    {
        ASSERT_NEAR (after[0][(size_t) k], 3.0f, 1e-5f) << k;
        ASSERT_NEAR (after[1][(size_t) k], 4.0f, 1e-5f) << k;
    }
}

// A long Linear Phase kernel runs partly in short and partly in long partitions: half of each
// gain sits in the first partition and half deep in the kernel, and the two halves fade
// together, in one linear fade over one block, as a short kernel does.
TEST (PhaseStage, LongKernelFadesInWholeOverOneBlock)
{
    constexpr int B = linearPhaseBlockSize;
    const int length = kernelLength (linear, medium, 48000.0);
    const auto split = [&] (float g)
    {
        Signal h ((size_t) length, 0.0f);
        // The two halves add up to g for a constant input, so the settled output reads directly as
        // the gain. If only one half had switched from 1 to 2, the output would be 1.5.
        h[0] = 0.5f * g;
        h[(size_t) length - 3000] = 0.5f * g;
        auto k = makeKernel (linear, { h, {}, {}, {} }, false);
        // Confirms that the kernel has long partitions at all. Without them this test would repeat
        // the short kernel's case.
        EXPECT_GT (k->numTail, 0);
        return k;
    };

    PhaseStage stage;
    stage.prepare (48000.0, 1);
    stage.configure (linear, medium);
    stage.installKernel (split (1.0f));
    PhaseStageProbe::stopBuilder (stage);

    for (int i = 0; i < 2 * length / B + 4; ++i)
        for (float v : processConstantBlock (stage, B))
            ASSERT_NEAR (v, i * B >= length + B ? 1.0f : v, 1e-5f);

    auto next = split (2.0f);
    next->tag = PhaseStageProbe::generation (stage);
    PhaseStageProbe::publish (stage, std::move (next));

    // The first block that is not the old gain is the fade, and the new gain follows it.
    Signal out;
    int blocks = 0;
    // A long kernel may take more blocks to come into play, so the fade is searched for and not
    // expected at a fixed block. The last sample is tested because the fade is complete there, at
    // 2. The count allows at most seven blocks.
    do
    {
        out = processConstantBlock (stage, B);
        ASSERT_LT (++blocks, 8);
    } while (std::abs (out.back() - 1.0f) < 1e-4f);

    for (int k = 0; k < B; ++k)
        ASSERT_NEAR (out[(size_t) k], 1.0f + (float) (k + 1) / (float) B, 1e-5f) << k;
    for (int i = 0; i < 3; ++i)
        for (float v : processConstantBlock (stage, B))
            ASSERT_NEAR (v, 2.0f, 1e-5f);
}

// Two kernels are refused for different reasons: the first has an old tag, the second has the
// right tag but was made for the natural mode's block size. Either would raise the output to 3 if
// it were used.
TEST_F (PhaseStageSwap, KernelOfAnotherGenerationOrBlockSizeIsNeverConvolved)
{
    const int gen = PhaseStageProbe::generation (stage);
    const auto* installed = PhaseStageProbe::current (stage);

    PhaseStageProbe::publish (stage, taggedGain (3.0f, gen - 1));
    for (int i = 0; i < 3; ++i)
        for (float v : processConstantBlock (stage, B))
            ASSERT_NEAR (v, 1.0f, 1e-5f);

    auto natural256 = gainKernel (natural, 3.0f);
    natural256->tag = gen;
    PhaseStageProbe::publish (stage, std::move (natural256));
    for (int i = 0; i < 3; ++i)
        for (float v : processConstantBlock (stage, B))
            ASSERT_NEAR (v, 1.0f, 1e-5f);

    // The unchanged pointer shows that the installed kernel was never replaced. The empty pending
    // slot shows that refused kernels are removed and do not block later ones.
    EXPECT_EQ (PhaseStageProbe::current (stage), installed);
    EXPECT_FALSE (PhaseStageProbe::hasPending (stage));
}

// The waiting kernel was valid when published; the mode switch alone makes it unusable. With no
// kernel for the new mode the stage must put out exact silence, not the constant 1.0 it is fed.
TEST_F (PhaseStageSwap, PendingLinearKernelIsDroppedAfterSwitchToNatural)
{
    PhaseStageProbe::publish (stage, taggedGain (2.0f, PhaseStageProbe::generation (stage)));
    stage.configure (natural, medium);
    EXPECT_FALSE (stage.kernelReady());

    for (int i = 0; i < 20; ++i)
        for (float v : processConstantBlock (stage, naturalPhaseBlockSize))
            ASSERT_EQ (v, 0.0f);

    EXPECT_FALSE (stage.kernelReady());
    EXPECT_EQ (PhaseStageProbe::current (stage), nullptr);
    EXPECT_FALSE (PhaseStageProbe::hasPending (stage));
}

TEST_F (PhaseStageSwap, FullRetireQueueNeitherLosesNorDisplacesANewerKernel)
{
    // With the builder stopped nobody frees retired kernels, so the queue fills up.
    PhaseStageProbe::stopBuilder (stage);
    const int gen = PhaseStageProbe::generation (stage);

    // A full queue holds retireQueueSize - 1 kernels, as checked below, so this count exceeds the
    // room in the queue and the held slots together by three. The stale kernels must leave the
    // output at 1.0 throughout.
    for (int i = 0; i < PhaseStage::retireQueueSize + PhaseStage::heldKernelSlots + 2; ++i)
    {
        PhaseStageProbe::publish (stage, taggedGain (5.0f, gen - 1));
        for (float v : processConstantBlock (stage, B))
            ASSERT_NEAR (v, 1.0f, 1e-5f);
    }

    EXPECT_EQ (PhaseStageProbe::retireQueued (stage), PhaseStage::retireQueueSize - 1);

    // A stale kernel may be waiting in the pending slot; the newest valid one replaces it
    // there and must survive until there is room to take it.
    PhaseStageProbe::publish (stage, taggedGain (2.0f, gen));
    for (int i = 0; i < 4; ++i)
        processConstantBlock (stage, B);

    // A single impulse has a flat spectrum, so one bin is enough to tell the 2.0 kernel from the
    // 1.0 kernel.
    const bool installed = PhaseStageProbe::current (stage) != nullptr
                        && PhaseStageProbe::current (stage)->bin (0, 0, 0).real() == 2.0f;
    // Either outcome is correct, installed or still waiting. Only a kernel found in neither place
    // has been lost.
    EXPECT_TRUE (installed || PhaseStageProbe::hasPending (stage));

    // The restarted builder frees retired kernels, which makes room for the waiting one to be
    // taken and the old one to be let go.
    PhaseStageProbe::startBuilder (stage);
    Signal out;
    // The first sample of a fade block is only 1 + 1 / B, so a first sample of 2.0 means the fade
    // is over and the whole block can be checked. The sleep gives the builder time between blocks.
    test::pumpUntil ([&] { return ! out.empty() && std::abs (out.front() - 2.0f) <= 1e-5f; },
                     [&]
                     {
                         out = processConstantBlock (stage, B);
                         std::this_thread::sleep_for (std::chrono::milliseconds (1));
                     });

    for (float v : out)
        ASSERT_NEAR (v, 2.0f, 1e-5f);
    EXPECT_EQ (PhaseStageProbe::held (stage), 0);
}

TEST_F (PhaseStageSwap, CrossfadeDoesNotDiscardAKernelPublishedDuringIt)
{
    const int gen = PhaseStageProbe::generation (stage);
    PhaseStageProbe::stopBuilder (stage); // keeps the timing of the hand-over in the test's hands

    PhaseStageProbe::publish (stage, taggedGain (2.0f, gen));
    processConstantBlock (stage, B); // takes 2.0 and crossfades
    PhaseStageProbe::publish (stage, taggedGain (4.0f, gen));
    processConstantBlock (stage, B); // plays the fade to 2.0, takes 4.0
    processConstantBlock (stage, B); // plays the fade to 4.0

    // If the end of the first fade had cleared the pending slot, the output would stay at 2.0
    // here.
    for (float v : processConstantBlock (stage, B))
        ASSERT_NEAR (v, 4.0f, 1e-5f);
}

//==============================================================================
TEST (PhaseStage, RequestsTryTheLockOnceAndTheBuilderInstallsTheDesign)
{
    BandArray b;
    b.bands[0].used = true;
    b.bands[0].gain = 6.0f;
    b.bands[3].used = true;
    b.bands[3].type = highShelf;
    b.bands[3].freq = 6000.0f;
    b.bands[3].gain = -4.0f;
    b.bands[3].placement = placeMid;

    PhaseStage stage;
    stage.prepare (48000.0, 2);
    stage.configure (linear, low);

    // Holding the lock stands for a request that meets another user of it. The call must return
    // false at once and not wait, and the same request succeeds when repeated after the release.
    PhaseStageProbe::setRequestLock (stage, true);
    EXPECT_FALSE (stage.requestKernel (b.bands));
    PhaseStageProbe::setRequestLock (stage, false);
    ASSERT_TRUE (stage.requestKernel (b.bands));

    std::array<Signal, 2> silence { Signal (256), Signal (256) };
    // The finished design is taken up inside process, so audio has to keep running while the test
    // waits. Silence is enough, as only the kernel is examined.
    ASSERT_TRUE (test::pumpUntil ([&] { return stage.kernelReady(); },
                                  [&]
                                  {
                                      runStage (stage, silence, 2, { 256 });
                                      std::this_thread::sleep_for (std::chrono::milliseconds (1));
                                  }));

    // The same design is computed here on the test's thread and compared exactly, which shows that
    // the builder used the requested bands, mode, resolution and rate. The Mid band is what makes
    // cross terms necessary.
    const auto expected = partitionKernel (designKernel (linear, low, 48000.0, b.bands, 2));
    const auto* got = PhaseStageProbe::current (stage);
    EXPECT_TRUE (got->crossTerms);
    for (int p = 0; p < numKernelPaths; ++p)
        EXPECT_EQ (got->partitions[(size_t) p], expected->partitions[(size_t) p]) << p;
}

TEST (PhaseStage, MonoPreparationUsesOnlyTheLeftFromLeftPath)
{
    Signal direct (256, 0.0f);
    direct[3] = 1.0f;
    Signal cross (256, 0.0f);
    cross[0] = 7.0f;

    PhaseStage stage;
    stage.prepare (48000.0, 1);
    stage.configure (natural, medium);
    // The unused paths carry 7.0 at sample 0, so if any were used it would show at output 256,
    // three samples before the expected impulse at 259.
    stage.installKernel (makeKernel (natural, { direct, cross, cross, cross }, true));

    std::array<Signal, 2> x { Signal (1024, 0.0f), Signal (1024, 0.0f) };
    x[0][0] = 1.0f;
    x[1][0] = 1.0f;
    // Two channels are passed to a stage prepared for one, so the stage has to keep to its
    // prepared count.
    const auto y = runStage (stage, x, 2, { 100 });

    EXPECT_NEAR (y[0][256 + 3], 1.0f, 1e-6f);
    float rest = 0.0f;
    for (int n = 0; n < 1024; ++n)
        if (n != 256 + 3)
            rest = std::max (rest, std::abs (y[0][(size_t) n]));
    EXPECT_LT (rest, 1e-6f);
    EXPECT_EQ (y[1], x[1]); // the second channel is not the stage's
}

// A kernel installed between calls, in the middle of a partition period (here while the
// period's sum over a longer kernel's partitions is half done), is the whole convolution from
// the next output partition on, exactly as if it had been there from the start.
TEST (PhaseStage, KernelInstalledBetweenCallsTakesOverAtTheNextPartition)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> uni (-1.0f, 1.0f);
    const auto randomImpulse = [&] (int length)
    {
        Signal h ((size_t) length);
        for (auto& v : h)
            v = uni (rng) * 0.02f;
        return h;
    };
    const auto before = randomImpulse (10000), h = randomImpulse (3000);

    const int total = 8000, cut = 820;
    std::array<Signal, 2> x { Signal ((size_t) total), Signal ((size_t) total) };
    for (auto& v : x[0])
        v = uni (rng);

    PhaseStage fromStart, switched;
    for (auto* s : { &fromStart, &switched })
    {
        s->prepare (48000.0, 1);
        s->configure (linear, medium);
    }
    fromStart.installKernel (makeKernel (linear, { h, {}, {}, {} }, false));
    switched.installKernel (makeKernel (linear, { before, {}, {}, {} }, false));

    const auto expected = runStage (fromStart, x, 1, { 100 });

    // The input is split at sample 820 for the second stage, whose calls then end at 920, 1020 and
    // so on, while the first stage's end at 900, 1000. Equal output therefore also relies on
    // results that do not depend on call sizes.
    std::array<Signal, 2> head { Signal (x[0].begin(), x[0].begin() + cut), Signal ((size_t) cut) };
    std::array<Signal, 2> tail { Signal (x[0].begin() + cut, x[0].end()), Signal ((size_t) (total - cut)) };
    runStage (switched, head, 1, { 100 });
    switched.installKernel (makeKernel (linear, { h, {}, {}, {} }, false));
    const auto after = runStage (switched, tail, 1, { 100 });

    const int nextPartition = 2 * kernelPartitionSize (linearPhaseBlockSize); // the first boundary after the cut
    // The tail's output starts at the cut, so sample n of the full run is n - cut there. Samples
    // before the boundary are left unchecked, since they may still come from the earlier kernel.
    for (int n = nextPartition; n < total; ++n)
        ASSERT_EQ (after[0][(size_t) (n - cut)], expected[0][(size_t) n]) << n;
}

// The audio thread's calls take and give back no heap memory in either phase mode, also
// while a new kernel is requested, designed on the builder thread and crossfaded in.
TEST (PhaseStage, AudioThreadCallsDoNotAllocate)
{
    for (auto mode : { natural, linear })
    {
        SCOPED_TRACE (choiceIndex (mode));
        BandArray b;
        b.bands[0].used = true;
        b.bands[0].gain = 6.0f;

        PhaseStage stage;
        stage.prepare (48000.0, 2);
        stage.buildKernelNow (mode, low, b.bands);

        Signal left (512, 0.25f), right (512, -0.25f);
        float* channels[2] = { left.data(), right.data() };
        const auto* first = PhaseStageProbe::current (stage);
        // The changed gain makes the request below ask for a different kernel from the one already
        // installed.
        b.bands[0].gain = -3.0f;

        // The counter starts after the stage and the buffers exist, so their allocations are not
        // counted.
        const test::AllocationCounter counter;
        ASSERT_TRUE (stage.requestKernel (b.bands));
        ASSERT_TRUE (test::pumpUntil ([&] { return PhaseStageProbe::current (stage) != first; },
                                      [&]
                                      {
                                          stage.process (channels, 2, 512);
                                          std::this_thread::sleep_for (std::chrono::milliseconds (1));
                                      }));
        // These 4096 further samples bring the fade and the steady run after it under the count,
        // as well as the hand-over itself.
        for (int i = 0; i < 8; ++i)
            stage.process (channels, 2, 512);
        EXPECT_TRUE (stage.kernelReady());
        EXPECT_EQ (counter.count(), 0);
    }
}

} // namespace
} // namespace vorant
