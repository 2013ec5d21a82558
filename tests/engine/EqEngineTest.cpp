/*
 * Renders noise, sines and constants through EqEngine and compares the output, sample by sample in
 * most tests, with values worked out apart from it. Rig applies bands and globals, then calls
 * prepare(), and its run() overwrites the buffer with what process() returns, so tests keep a copy
 * of the input for comparison. Expected values come from the input shifted by the latency, from
 * closed formulas, from a separately written biquad, or from a second engine. Settings passed to
 * the Rig constructor are in force from the first sample, while changes made afterwards exercise
 * glides, crossfades and path switches. Kernels for the FIR modes come from a builder running
 * alongside, so tests that change the kernel mid-run wait for it before rendering on.
 */
#include "engine/EqEngine.h"
#include "engine/Latency.h"
#include "support/BandMaker.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace vorant;

namespace
{
// Sample counts in the tests follow from this rate: 20 ms is 960 samples and 15 ms is 720.
// Changing it means changing those literals too.
constexpr double fs = 48000.0;
constexpr auto zeroLatency = ProcessingMode::zeroLatency;
constexpr auto natural = ProcessingMode::naturalPhase;
constexpr auto linear = ProcessingMode::linearPhase;
constexpr auto low = LinearResolution::low, medium = LinearResolution::medium, high = LinearResolution::high;
using Switch = EqEngine::SwitchState;

using Channels = std::vector<std::vector<float>>;

// The same arguments give the same samples on every call, so two renders can be compared bit for
// bit. All channels draw in turn from one generator, so left and right differ and a channel mix-up
// shows.
Channels noise (int channels, int n, unsigned seed, float amplitude = 0.5f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-amplitude, amplitude);
    Channels x ((size_t) channels, std::vector<float> ((size_t) n));
    for (auto& ch : x)
        for (auto& v : ch)
            v = d (rng);
    return x;
}

Channels constant (int channels, int n, float value)
{
    return Channels ((size_t) channels, std::vector<float> ((size_t) n, value));
}

using vorant::test::band;

/** An engine prepared at 48 kHz from a band list and globals, driven in host calls of
    chosen sizes. The engine is large (ring buffers, 24 band processors): keep it on the heap. */
struct Rig
{
    std::unique_ptr<EqEngine> engine = std::make_unique<EqEngine>();
    int channels = 2;

    // The settings go in before prepare() so that the engine starts on them. A test that wants a
    // glide, a fade or a switch must change them after construction.
    Rig (const std::vector<std::pair<int, BandSettings>>& bands, const EngineGlobals& g, int numChannels = 2,
         double rate = fs)
        : channels (numChannels)
    {
        for (const auto& [i, b] : bands)
            engine->setBand (i, b);
        engine->setGlobals (g);
        engine->prepare (rate, numChannels);
    }

    /** Processes x in place from sample `start`, in calls of `call` samples (the last call may be shorter). */
    void run (Channels& x, int start, int count, int call, const Channels* sidechain = nullptr)
    {
        // With start 0, count 3000 and call 512 this makes five full calls, up to sample 2560, and
        // a last one of 440. The engine keeps its state between calls, so consecutive runs
        // continue the same stream.
        for (int pos = start; pos < start + count; pos += call)
        {
            const int n = std::min (call, start + count - pos);
            // The array has two slots, so a rig can drive one or two channels. In mono the second
            // pointer stays null and the channel count tells the engine not to expect it.
            float* m[2] = { x[0].data() + pos, channels > 1 ? x[1].data() + pos : nullptr };
            float* s[2] {};
            int sc = 0;
            if (sidechain != nullptr)
            {
                // At most two sidechain channels fit in s. Each must reach at least start + count
                // samples, because it is read at the same position as the main signal.
                sc = (int) sidechain->size();
                // process() takes non-const pointers for the sidechain, hence the const_cast on a
                // buffer that the tests hold as const.
                for (int k = 0; k < sc; ++k)
                    s[k] = const_cast<float*> ((*sidechain)[(size_t) k].data()) + pos;
            }
            engine->process (m, channels, n, sc > 0 ? s : nullptr, sc);
        }
    }

    void runAll (Channels& x, int call) { run (x, 0, (int) x[0].size(), call); }
};

/** Independent transposed direct form II of one section. */
std::vector<double> filter (const BiquadSection& s, const std::vector<float>& x, double scale = 1.0)
{
    // The state starts at zero, like a freshly prepared engine, and everything runs in double
    // precision. There is no division by a0, so the section must come normalised to a0 = 1. The
    // scale is applied ahead of the filter, which for a linear filter equals scaling the output.
    std::vector<double> y (x.size());
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double in = x[i] * scale;
        const double out = s.b0 * in + s1;
        s1 = s.b1 * in - s.a1 * out + s2;
        s2 = s.b2 * in - s.a2 * out;
        y[i] = out;
    }
    return y;
}

// Returns only the first section of the design. With slope 12 the callers use it as the whole
// filter and compare it directly with what an audition plays.
BiquadSection section (int type, double freq, double q)
{
    FilterSpec spec;
    spec.type = type;
    spec.freq = freq;
    spec.q = q;
    spec.slope = 12;
    return designFilter (spec, fs).sections[0];
}

EngineGlobals modeGlobals (ProcessingMode mode, LinearResolution lpres = medium)
{
    EngineGlobals g;
    g.mode = mode;
    g.lpres = lpres;
    return g;
}
} // namespace

//==============================================================================
// The engine cuts a host block into chunks of 1024 and sub-blocks of 32 with a shorter last
// one: 3000 samples in one call run as 1024 + 1024 + 952 = 93 x 32 + 24. Any host slicing
// whose calls are multiples of 32 up to that point reproduces exactly these sub-blocks, so the
// output must be bit-identical however the host cut the buffer.
TEST (EqEngine, OutputDoesNotDependOnHowTheHostSlicesTheBlock)
{
    struct Case
    {
        const char* name;
        ProcessingMode mode;
        bool glide;     // change bands and gains after prepare (Zero Latency only: no kernel rebuilds)
        bool dynamic;
        bool spectralBand;
    };
    const Case cases[] = {
        { "zero latency, gliding", zeroLatency, true, true, false },
        { "zero latency, spectral band", zeroLatency, false, false, true },
        { "natural phase, static", natural, false, true, false },
        { "linear phase, static", linear, false, true, false },
    };
    // Every list must add up to 3000, and each call before the closing 24 must be a multiple of
    // 32. In the second list 64 + 64 + 96 + 800 + 1952 = 2976 = 93 x 32, so the short sub-block
    // falls at the same place as in the single call.
    const std::vector<std::vector<int>> slicings = {
        { 32 },                       // 93 calls of 32, then 24
        { 64, 64, 96, 800, 1952, 24 }, // mixed multiples of 32, then the remainder
        { 2976, 24 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::pair<int, BandSettings>> bands {
            { 0, band (bell, 1000.0f, 6.0f) },
            { 3, band (lowCut, 80.0f, 0.0f) },
            { 7, band (highShelf, 6000.0f, -4.0f) },
        };
        // A mid-placed band joins the stereo ones, so the comparison also covers the mid/side
        // path.
        auto mid = band (bell, 300.0f, 3.0f);
        mid.placement = placeMid;
        bands.push_back ({ 9, mid });
        if (c.dynamic)
        {
            // The noise has an rms of 0.5 / sqrt(3), about 0.29 or -10.8 dB, far above this
            // threshold, to give the detector something to act on. Its static gain is 0, so
            // whatever it changes comes from the detector.
            auto d = band (bell, 2500.0f, 0.0f, 2.0f);
            d.dynamic = true;
            d.threshold = -40.0f;
            d.range = -9.0f;
            bands.push_back ({ 12, d });
        }
        if (c.spectralBand)
        {
            auto s = band (bell, 3000.0f, 0.0f);
            s.dynamic = s.spectral = true;
            s.threshold = -40.0f;
            bands.push_back ({ 15, s });
        }

        const auto input = noise (2, 3000, 7);
        // Each slicing gets its own engine, so no filter, detector or glide state carries over
        // from the render before.
        auto render = [&] (const std::vector<int>& calls)
        {
            Rig rig (bands, modeGlobals (c.mode));
            if (c.glide)
            {
                // These changes come after prepare() and before the first sample, so the band and
                // gain glides are under way from sample 0 and cross the boundaries where the
                // slicings cut.
                rig.engine->setBand (0, band (bell, 4000.0f, -8.0f, 3.0f));
                auto g = modeGlobals (c.mode);
                g.inputGainDb = -3.0f;
                g.outputGainDb = 4.0f;
                g.invert = true;
                rig.engine->setGlobals (g);
            }
            auto x = input;
            // A list holding just 32 stands for that size repeated: 93 calls reach sample 2976 and
            // the remaining 24 go in one call. Any other list is played entry by entry.
            if (calls.size() == 1 && calls[0] == 32)
            {
                rig.run (x, 0, 2976, 32);
                rig.run (x, 2976, 24, 24);
            }
            else
            {
                int pos = 0;
                for (int n : calls)
                {
                    rig.run (x, pos, n, n);
                    pos += n;
                }
            }
            return x;
        };

        const auto whole = render ({ 3000 });

        for (const auto& calls : slicings)
        {
            const auto sliced = render (calls);
            for (int k = 0; k < 2; ++k)
                for (int i = 0; i < 3000; ++i)
                    ASSERT_EQ (whole[(size_t) k][(size_t) i], sliced[(size_t) k][(size_t) i])
                        << "channel " << k << " sample " << i << " slicing starts " << calls[0];
        }

        // The sub-block grid matters to the output (glides and detectors step per sub-block),
        // which is what the equality above pins down.
        if (c.glide)
        {
            // A first call of 100 is cut into 32 + 32 + 32 + 4, so every later sub-block starts 4
            // samples off the usual grid. The output has to differ from the whole render; if it
            // did not, the equality above would say nothing about the glides.
            const auto odd = render ({ 100, 2900 });
            double diff = 0.0;
            for (int i = 0; i < 3000; ++i)
                diff = std::max (diff, (double) std::abs (odd[0][(size_t) i] - whole[0][(size_t) i]));
            EXPECT_GT (diff, 0.0);
        }
    }
}

//==============================================================================
// With every band flat or unused, every mode passes the input through, delayed by its latency.
TEST (EqEngine, FlatBandsNullAgainstTheDelayedInputInEveryMode)
{
    struct Case
    {
        const char* name;
        ProcessingMode mode;
        LinearResolution lpres;
        int channels;
        bool spectralBand;
    };
    const Case cases[] = {
        { "zero latency stereo", zeroLatency, medium, 2, false },
        { "zero latency mono", zeroLatency, medium, 1, false },
        { "natural phase stereo", natural, medium, 2, false },
        { "natural phase mono", natural, medium, 1, false },
        { "linear low", linear, low, 2, false },
        { "linear medium", linear, medium, 2, false },
        { "linear high stereo", linear, high, 2, false },
        { "linear high mono", linear, high, 1, false },
        { "zero latency with a flat spectral band", zeroLatency, medium, 2, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::pair<int, BandSettings>> bands {
            { 0, band (bell, 1000.0f, 0.0f, 4.0f) },
            { 1, band (lowShelf, 120.0f, 0.0f) },
            { 2, band (highShelf, 9000.0f, 0.0f) },
            { 5, band (tiltShelf, 700.0f, 0.0f) },
        };
        // A flat side-placed band has to leave the signal alone as well, which checks that
        // encoding to mid/side and back loses nothing beyond the tolerance.
        auto side = band (bell, 500.0f, 0.0f);
        side.placement = placeSide;
        bands.push_back ({ 6, side });
        // A Low Cut filters whatever its gain, so unlike the bands above it is flat only because
        // it is off. The null fails if the engine runs it.
        auto off = band (lowCut, 300.0f, 0.0f);
        off.on = false;
        bands.push_back ({ 8, off });
        if (c.spectralBand)
        {
            // With a range of 0 the band cannot change the level, yet being spectral it still
            // counts towards the latency. This case therefore checks the added delay on its own.
            auto s = band (bell, 2000.0f, 0.0f);
            s.dynamic = s.spectral = true;
            s.range = 0.0f;
            bands.push_back ({ 10, s });
        }

        Rig rig (bands, modeGlobals (c.mode, c.lpres), c.channels);
        const int latency = latencySamplesFor (c.mode, c.lpres, c.spectralBand, fs);
        ASSERT_EQ (rig.engine->getLatencySamples(), latency);

        // Adding the latency leaves 12000 samples of real signal to compare in every mode, even
        // where the delay is longest.
        const int n = latency + 12000;
        const auto input = noise (c.channels, n, 11);
        auto x = input;
        rig.runAll (x, 512);

        double worst = 0.0;
        for (int k = 0; k < c.channels; ++k)
            for (int i = 0; i < n; ++i)
            {
                // The first `latency` samples must be silent; from there on, output sample i is
                // input sample i - latency.
                const double expected = i >= latency ? input[(size_t) k][(size_t) (i - latency)] : 0.0;
                worst = std::max (worst, std::abs (x[(size_t) k][(size_t) i] - expected));
            }
        EXPECT_LT (worst, 1e-6);
    }
}

//==============================================================================
TEST (EqEngine, BypassOutputsTheInputDelayedByTheLatency)
{
    for (auto mode : { zeroLatency, natural, linear })
    {
        SCOPED_TRACE (choiceIndex (mode));
        auto g = modeGlobals (mode, low);
        // The gain, character and bands set here would all be plainly audible, so any of them
        // leaking into the bypassed output breaks the exact comparison. Bypass is set before
        // prepare(), so no crossfade appears at the start.
        g.bypass = true;
        g.outputGainDb = 12.0f;
        g.character = Character::warm;
        Rig rig ({ { 0, band (bell, 1000.0f, 12.0f) }, { 1, band (lowCut, 400.0f, 0.0f) } }, g);
        const int latency = rig.engine->getLatencySamples();

        // Long enough for the delay rings to wrap several times, in calls of changing sizes.
        const auto input = noise (2, latency + 150000, 3);
        auto x = input;
        const int calls[] { 700, 1, 3, 4096, 17, 511, 2 };
        for (int start = 0, i = 0; start < (int) x[0].size(); ++i)
        {
            // Each size is used for up to five calls in a row before the next takes over, which
            // makes 5 x 5330 = 26650 samples per round of the seven sizes. The 150000 samples take
            // more than five rounds, and min() trims the last batch to the end of the buffer.
            const int count = std::min (calls[i % 7] * 5, (int) x[0].size() - start);
            rig.run (x, start, count, calls[i % 7]);
            start += count;
        }
        for (int k = 0; k < 2; ++k)
            for (int i = 0; i < (int) x[0].size(); ++i)
                ASSERT_EQ (x[(size_t) k][(size_t) i], i >= latency ? input[(size_t) k][(size_t) (i - latency)] : 0.0f)
                    << "sample " << i;
    }
}

TEST (EqEngine, BypassTogglesWithALinearTwentyMillisecondCrossfade)
{
    // Two engines run alike; one is bypassed at sample `at`. Until the fade ends its output is
    // dry + mix x (processed - dry) with mix falling linearly to 0 over 960 samples.
    const std::vector<std::pair<int, BandSettings>> bands { { 0, band (bell, 1000.0f, 12.0f, 0.5f) } };
    // The default globals add no delay here, so the dry signal at index i is simply input[i]. The
    // first rig is never bypassed and supplies the processed side of the mix.
    Rig processed (bands, {});
    Rig bypassed (bands, {});
    // 2048 is eight calls of 256, so the bypass request falls exactly between two calls and the
    // fade has to start with the next sample.
    const int at = 2048, fade = 960, n = at + 3000;
    const auto input = noise (2, n, 5);
    auto ref = input, x = input;
    processed.runAll (ref, 256);
    bypassed.run (x, 0, at, 256);
    EngineGlobals g;
    g.bypass = true;
    bypassed.engine->setGlobals (g);
    bypassed.run (x, at, n - at, 256);

    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < n; ++i)
        {
            const double dry = input[(size_t) k][(size_t) i];
            // The first sample after the request is already one step down, at 959/960. The mix is
            // 0.5 at at + 479 and reaches 0 at at + 959, from where the output is the dry input.
            const double mix = i < at ? 1.0 : std::max (0.0, 1.0 - (double) (i - at + 1) / fade);
            ASSERT_NEAR (x[(size_t) k][(size_t) i], dry + mix * (ref[(size_t) k][(size_t) i] - dry), 1e-6) << "sample " << i;
        }
}

TEST (EqEngine, PhaseInvertRampsLinearlyOverTwentyMilliseconds)
{
    Rig rig ({}, {}, 1);
    // 1000 is not a multiple of 128, so the run before the change ends with a short call of 104.
    // The ramp has to start at the next sample all the same.
    const int at = 1000, ramp = 960, n = at + 2000;
    // With a constant input and no bands, the output divided by 0.5 is the gain ramp itself, so
    // each sample checks one point of it.
    auto x = constant (1, n, 0.5f);
    rig.run (x, 0, at, 128);
    EngineGlobals g;
    g.invert = true;
    rig.engine->setGlobals (g);
    rig.run (x, at, n - at, 128);

    for (int i = 0; i < n; ++i)
    {
        // The factor falls from 1 to -1 in steps of 2/960: it crosses 0 at at + 479 and arrives at
        // -1 at at + 959. Passing through zero in small steps is what avoids a click.
        const double factor = i < at ? 1.0 : std::max (-1.0, 1.0 - 2.0 * (double) (i - at + 1) / ramp);
        ASSERT_NEAR (x[0][(size_t) i], 0.5 * factor, 1e-6) << "sample " << i;
    }
}

//==============================================================================
// A switch fades the old path out over 15 ms, stays silent for at least the new latency and
// until the new kernel is in, then fades the new path in over 15 ms.
TEST (EqEngine, ModeAndSpectralSwitchesFadeOutWaitSilentlyAndFadeIn)
{
    struct Case
    {
        const char* name;
        ProcessingMode toMode;
        LinearResolution toLpres;
        bool addSpectral;
    };
    const Case cases[] = {
        { "zero latency to linear low", linear, low, false },
        { "zero latency to natural", natural, medium, false },
        { "first spectral band in zero latency", zeroLatency, medium, true },
    };

    // The fade of 720 samples ends inside the second block of 512, so the change from fading to
    // silence has to be exact within a call, not just at its edges.
    constexpr int block = 512, fade = 720;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // There are no bands, so the old and the new path both pass the input unchanged apart from
        // delay. That lets the fades be checked against the input alone.
        Rig rig ({}, modeGlobals (zeroLatency), 1);
        const int before = 4 * block;
        const int newLatency = latencySamplesFor (c.toMode, c.toLpres, c.addSpectral, fs);
        // The extra 120 blocks are 61440 samples, 1.28 s, which leaves room for both fades, the
        // silence and a steady stretch at the end.
        const int n = before + 120 * block + newLatency;
        const auto input = noise (1, n, 9);
        auto x = input;
        rig.run (x, 0, before, block);
        EXPECT_EQ (rig.engine->getLatencySamples(), 0);

        if (c.addSpectral)
        {
            // A flat spectral band brings in its latency without touching the signal, so the mode
            // stays the same and the delay alone forces the switch.
            auto s = band (bell, 2000.0f, 0.0f);
            s.dynamic = s.spectral = true;
            s.range = 0.0f;
            rig.engine->setBand (4, s);
        }
        else
            rig.engine->setGlobals (modeGlobals (c.toMode, c.toLpres));

        // Holds the first sample of the call in which the engine left the silent state, or -1
        // while that has not been seen.
        int fadeInStart = -1;
        for (int pos = before; pos < n; pos += block)
        {
            const int m = std::min (block, n - pos);
            // The state is read before the call and again after it. A change away from silent
            // between the two marks this block, and the checks below rely on the fade-in starting
            // at the block's first sample.
            const auto stateBefore = rig.engine->getSwitchState();
            const auto& stage = rig.engine->getPhaseStage();

            // Silent until the new kernel is in: once it is requested, wait for the builder
            // to publish it, however long this machine takes to design it.
            if (stateBefore == Switch::silent && ! rig.engine->isKernelPending() && ! stage.kernelReady())
            {
                // The test renders far faster than real time, so without this wait all the blocks
                // could pass in silence before the kernel design finishes. The published kernel is
                // then picked up by the following run.
                ASSERT_TRUE (test::waitUntil ([&] { return stage.hasPendingKernel(); })) << "the builder published no kernel";
            }

            rig.run (x, pos, m, m);
            if (fadeInStart < 0 && stateBefore == Switch::silent && rig.engine->getSwitchState() != Switch::silent)
                fadeInStart = pos;
        }
        ASSERT_GE (fadeInStart, 0) << "never left the silent state";
        EXPECT_EQ (rig.engine->getLatencySamples(), newLatency);
        EXPECT_EQ (rig.engine->getSwitchState(), Switch::steady);

        for (int i = 0; i < before; ++i)
            ASSERT_EQ (x[0][(size_t) i], input[0][(size_t) i]);
        // The fade-out starts at 719/720 on the first sample after the change and reaches exactly
        // 0 on the 720th.
        for (int t = 0; t < fade; ++t)
            ASSERT_NEAR (x[0][(size_t) (before + t)], input[0][(size_t) (before + t)] * (1.0 - (t + 1.0) / fade), 1e-6) << t;
        for (int i = before + fade; i < fadeInStart; ++i)
            ASSERT_EQ (x[0][(size_t) i], 0.0f) << "sample " << i;
        // The silence has to last at least the new latency, so that what is first heard entered
        // after the old path had faded out. It also keeps i - newLatency below a valid index into
        // the input.
        EXPECT_GE (fadeInStart - (before + fade), newLatency);

        for (int i = fadeInStart; i < n; ++i)
        {
            // The gain climbs from 1/720 to 1 and then stays there. From the first audible sample
            // the signal must already carry the new delay, so a late shift in alignment would fail
            // here.
            const double g = std::min (1.0, (i - fadeInStart + 1.0) / fade);
            ASSERT_NEAR (x[0][(size_t) i], g * input[0][(size_t) (i - newLatency)], 1e-6) << "sample " << i;
        }
    }
}

TEST (EqEngine, AnUnchangedBandRequestsNoKernelAndNoAutoGainUpdate)
{
    auto g = modeGlobals (linear, low);
    g.autoGain = true;
    const auto b = band (bell, 1000.0f, 6.0f);
    Rig rig ({ { 0, b } }, g);
    auto x = noise (2, 1024, 1);
    // This first run lets the engine deal with the requests left over from setup. The counter and
    // the pending flag are read only afterwards, as the baseline for what follows.
    rig.runAll (x, 1024);
    const int updates = rig.engine->getAutoGainComputations();
    EXPECT_FALSE (rig.engine->isKernelPending());

    // Hosts and editors tend to send the same values again, and designing a kernel is costly.
    // Identical settings must therefore raise no request and leave the auto gain counter as it is.
    rig.engine->setBand (0, b);
    rig.engine->setGlobals (g);
    EXPECT_FALSE (rig.engine->isKernelPending());
    rig.runAll (x, 1024);
    EXPECT_EQ (rig.engine->getAutoGainComputations(), updates);

    auto changed = b;
    changed.gain = 7.0f;
    rig.engine->setBand (0, changed);
    // The request is flagged by setBand() itself, before any audio runs. The auto gain is worked
    // out during the next run, and exactly once.
    EXPECT_TRUE (rig.engine->isKernelPending());
    rig.runAll (x, 1024);
    EXPECT_EQ (rig.engine->getAutoGainComputations(), updates + 1);
}

//==============================================================================
TEST (EqEngine, SoloPlaysTheBandRegionAndTriggerListenWinsOverIt)
{
    auto shelf = band (lowShelf, 300.0f, 6.0f);
    // The shelf and the bell carry gain so that they would be heard if the Solo let any band but
    // the Low Cut through.
    Rig rig ({ { 0, band (lowCut, 100.0f, 0.0f) }, { 1, shelf }, { 2, band (bell, 3000.0f, 9.0f) } }, {});
    rig.engine->setSoloLevelDb (-6.0f);
    rig.engine->setSoloBand (0);

    const int n = 4096;
    const auto input = noise (2, n, 21);
    auto x = input;
    rig.runAll (x, 512);
    // -6 dB is a factor of about 0.501. It multiplies the input of the reference filter, which
    // gives the same result as scaling the soloed signal afterwards.
    const double level = std::pow (10.0, -6.0 / 20.0);
    for (int k = 0; k < 2; ++k)
    {
        // A Low Cut's Solo hears what the cut removes: the input low-passed at 100 Hz.
        const auto expected = filter (section (highCut, 100.0, 0.7071), input[(size_t) k], level);
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (x[(size_t) k][(size_t) i], expected[(size_t) i], 1e-6) << "sample " << i;
    }

    // Trigger listen on the Low Shelf: its detector hears below the shelf, a 300 Hz low-pass.
    Rig both ({ { 0, band (lowCut, 100.0f, 0.0f) }, { 1, shelf } }, {});
    // Solo and trigger listen are both active on this rig, on different bands. Only the 300 Hz
    // low-pass of band 1 may be heard; the 100 Hz region of band 0 would fail the comparison.
    both.engine->setSoloBand (0);
    both.engine->setTriggerListenBand (1);
    x = input;
    both.runAll (x, 512);
    for (int k = 0; k < 2; ++k)
    {
        const auto expected = filter (section (highCut, 300.0, 0.7071), input[(size_t) k]);
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (x[(size_t) k][(size_t) i], expected[(size_t) i], 1e-6) << "sample " << i;
    }

    // An unused band or an index out of range switches the audition off.
    Rig none ({ { 0, band (bell, 1000.0f, 0.0f) } }, {});
    // Band 5 was never set up and 40 lies beyond the 24 bands. Both requests must leave the normal
    // path playing, not silence.
    none.engine->setSoloBand (5);
    none.engine->setTriggerListenBand (40);
    x = input;
    none.runAll (x, 512);
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (x[(size_t) k][(size_t) i], input[(size_t) k][(size_t) i], 1e-6);
}

//==============================================================================
TEST (EqEngine, CharacterShapesAsItsCurveSays)
{
    const int n = 4800;
    Channels sine (1, std::vector<float> ((size_t) n));
    // 997 is prime and shares no factor with 48000, so no phase repeats within the 4800 samples
    // and the curve is probed at many different levels.
    for (int i = 0; i < n; ++i)
        sine[0][(size_t) i] = (float) std::sin (2.0 * pi * 997.0 * i / fs);

    for (auto character : { Character::clean, Character::subtle, Character::warm })
    {
        SCOPED_TRACE (choiceIndex (character));
        EngineGlobals g;
        g.character = character;
        Rig rig ({}, g, 1);
        auto x = sine;
        rig.runAll (x, 480);

        if (character == Character::clean)
        {
            EXPECT_EQ (x, sine); // bit-exact
            continue;
        }
        const bool warm = character == Character::warm;
        // The bias b shifts the working point on the tanh and d is the drive. Subtle has no bias,
        // so its curve is tanh(1.3 x) / 1.3 and symmetric; Warm's bias makes the two half-waves
        // differ.
        const double b = warm ? 0.2 : 0.0, d = warm ? 1.4 : 1.3;
        // h removes the offset at zero input and s is the slope there, so the curve passes through
        // 0 with a slope of 1. For Warm h is about 0.273 and s about 1.296.
        const double h = std::tanh (b * d), s = (1.0 - h * h) * d;
        // Warm's lopsided curve creates a DC offset, which a one-pole high-pass removes. Its
        // corner is 5 Hz, because 10 pi / fs is 2 pi x 5 / fs, and r comes to about 0.99935.
        const double r = 1.0 - 10.0 * pi / fs;
        double prevIn = 0.0, prevOut = 0.0;
        for (int i = 0; i < n; ++i)
        {
            double y = (std::tanh ((sine[0][(size_t) i] + b) * d) - h) / s;
            if (warm)
            {
                const double out = r * prevOut + y - prevIn;
                prevIn = y;
                prevOut = out;
                y = out;
            }
            ASSERT_NEAR (x[0][(size_t) i], y, 1e-6) << "sample " << i;
        }
        if (character == Character::subtle)
        {
            float peak = 0.0f;
            for (float v : x[0])
                peak = std::max (peak, std::abs (v));
            // At full scale tanh(1.3) / 1.3 is about 0.663, so a sine of amplitude 1 comes out
            // roughly a third lower.
            EXPECT_NEAR (peak, std::tanh (1.3) / 1.3, 2e-3); // the sampled sine peaks just below 1
        }
    }

    // Quiet signals pass Subtle almost unchanged.
    EngineGlobals subtle;
    subtle.character = Character::subtle;
    Rig quiet ({}, subtle, 1);
    auto x = sine;
    for (auto& v : x[0])
        v *= 0.01f;
    const auto in = x;
    quiet.runAll (x, 480);
    // At a peak of 0.01 the argument of tanh is 0.013, and the relative error is about 0.013
    // squared / 3 = 5.6e-5. That is 5.6e-7 in the output, under the limit of 1e-6.
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR (x[0][(size_t) i], in[0][(size_t) i], 1e-4 * 0.01);
}

TEST (EqEngine, WarmSettlesAConstantInputToZero)
{
    EngineGlobals g;
    g.character = Character::warm;
    Rig rig ({}, g, 2);
    // One second is ample: the high-pass shrinks the offset by r per sample, and r to the power
    // 48000 is about 2e-14, far below the tolerance.
    auto x = constant (2, 48000, 0.5f);
    rig.runAll (x, 1000);
    EXPECT_GT (x[0][10], 0.1f); // the offset passes at first
    EXPECT_NEAR (x[0].back(), 0.0f, 1e-6);
    EXPECT_NEAR (x[1].back(), 0.0f, 1e-6);
}

TEST (EqEngine, CharacterChangesFadeOutThenIn)
{
    // Clean -> Warm: a 20 ms fade-in of the shaped signal; Warm -> Subtle: Warm fades out over
    // 20 ms before Subtle fades in. Watched through the mix the engine runs with.
    Rig rig ({}, {}, 1);
    // The same 32 samples are processed in place again and again. Their content does not matter,
    // because the test only watches the engine's character state.
    auto x = constant (1, 32, 0.25f);
    EngineGlobals g;
    g.character = Character::warm;
    rig.engine->setGlobals (g);
    int blocks = 0;
    // The limit of 100 blocks turns a fade that never finishes into a failed expectation instead
    // of an endless loop.
    while (rig.engine->getCharacterMix() < 1.0 && blocks < 100)
    {
        rig.runAll (x, 32);
        ++blocks;
    }
    EXPECT_EQ (rig.engine->getActiveCharacter(), Character::warm);
    EXPECT_NEAR (blocks, 31, 1); // one block to switch, then 960 samples in 32-sample steps

    g.character = Character::subtle;
    rig.engine->setGlobals (g);
    blocks = 0;
    while (rig.engine->getActiveCharacter() != Character::subtle && blocks < 100)
    {
        rig.runAll (x, 32);
        ++blocks;
    }
    // Warm has to give up its full mix first: 960 samples in steps of 32 are 30 blocks.
    EXPECT_NEAR (blocks, 30, 1);
    // The new curve takes over at the moment the mix is 0, so swapping one curve for another
    // cannot be heard. Its own fade-in starts from there.
    EXPECT_EQ (rig.engine->getCharacterMix(), 0.0);
}

//==============================================================================
TEST (EqEngine, CurveAutoGainIsMinusTheMeanOfTheFortyPointCurve)
{
    auto meanDb = [] (const std::vector<BandSettings>& list)
    {
        double sum = 0.0;
        for (int i = 0; i < 40; ++i)
        {
            // The forty points are spaced evenly on a logarithmic scale from 20 Hz to 20 kHz.
            // Point 13, for example, is 20 x 1000^(1/3) = 200 Hz.
            const double f = 20.0 * std::pow (1000.0, i / 39.0);
            for (const auto& b : list)
            {
                // The initialiser fills FilterSpec by position, so a change in the order of its
                // fields would feed the wrong values in here.
                FilterSpec spec { b.type, b.freq, b.gain, b.q, b.slope, b.analog };
                // Bands in series multiply their gains, so their dB values add up. The total is
                // divided by the 40 points and not by the number of bands.
                sum += responseDb (designFilter (spec, fs), f, fs);
            }
        }
        return sum / 40.0;
    };

    struct Case
    {
        const char* name;
        std::vector<BandSettings> bands;
        // Marks the cases whose result must equal `expected` exactly. These are the two limits of
        // -24 and 24 dB and the Low Cut, whose own curve is anything but flat and still must give
        // 0.
        bool clamped;
        double expected; // when clamped
    };
    auto offBell = band (bell, 500.0f, 12.0f);
    offBell.on = false;
    // The corner lies above the last point at 20 kHz, so each shelf moves the low end by close to
    // its full 30 dB. The sets add up to hundreds of dB and must stop at the limit of 24.
    std::vector<BandSettings> loud (24, band (lowShelf, 30000.0f, 30.0f));
    std::vector<BandSettings> quiet (24, band (lowShelf, 30000.0f, -30.0f));
    const Case cases[] = {
        { "bell +6 dB", { band (bell, 1000.0f, 6.0f) }, false, 0.0 },
        { "shelves and tilt", { band (lowShelf, 100.0f, -4.0f), band (highShelf, 8000.0f, 3.0f), band (tiltShelf, 1000.0f, 5.0f) }, false, 0.0 },
        { "low cut alone", {}, true, 0.0 },
        { "loud set", loud, true, -24.0 },
        { "quiet set", quiet, true, 24.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BandSettings list[numBands];
        initDefaultBands (list);
        for (size_t i = 0; i < c.bands.size(); ++i)
            list[i] = c.bands[i];
        // An empty list stands for the Low Cut case. It is placed here and not in the table, so
        // meanDb() is never asked about it.
        if (c.bands.empty())
            list[0] = band (lowCut, 200.0f, 0.0f, 0.7f);
        // In the two 24-band sets this replaces the last shelf. The 23 that remain still exceed
        // the limit by far.
        list[23] = offBell; // off bands never count
        const double got = EqEngine::curveAutoGainDb (list, fs);
        if (c.clamped)
            EXPECT_EQ (got, c.expected);
        else
            EXPECT_NEAR (got, -meanDb (c.bands), 1e-9);
    }

    // The engine publishes what it applies.
    EngineGlobals g;
    g.autoGain = true;
    Rig rig ({ { 0, band (bell, 1000.0f, 6.0f) } }, g);
    auto x = noise (2, 512, 2);
    rig.runAll (x, 512);
    BandSettings list[numBands];
    initDefaultBands (list);
    list[0] = band (bell, 1000.0f, 6.0f);
    // The getter returns a float while the curve is computed in double, so the comparison allows
    // for rounding to float.
    EXPECT_FLOAT_EQ (rig.engine->getAutoGainDb(), (float) EqEngine::curveAutoGainDb (list, fs));
}

TEST (EqEngine, LevelMatchFollowsTheLoudnessHoldsInSilenceAndReturnsToUnity)
{
    EngineGlobals g;
    g.outputGainDb = 6.0f; // the whole signal 6 dB louder
    g.levelMatch = true;
    Rig rig ({}, g);
    // Eight seconds give the loudness measurement time to settle. The match must then cancel the 6
    // dB added at the output.
    auto x = noise (2, 8 * 48000, 4, 0.3f);
    rig.runAll (x, 512);
    const float settled = rig.engine->getLevelMatchDb();
    EXPECT_NEAR (settled, -6.0f, 0.25f);

    // Silence has no loudness to compare, so the gain must keep its last value. Drifting during a
    // pause would make the music come back at the wrong level.
    auto silence = constant (2, 3 * 48000, 0.0f);
    rig.runAll (silence, 512);
    EXPECT_NEAR (rig.engine->getLevelMatchDb(), settled, 0.05f);

    // An audition holds the gain as well.
    rig.engine->setBand (0, band (bell, 1000.0f, 0.0f));
    rig.engine->setSoloBand (0);
    // This noise is three times the earlier amplitude, about 9.5 dB louder, and the Solo plays
    // only part of it. A measurement still running would be pulled away from the held value.
    auto loud = noise (2, 48000, 6, 0.9f);
    rig.runAll (loud, 512);
    EXPECT_NEAR (rig.engine->getLevelMatchDb(), settled, 0.05f);
    rig.engine->setSoloBand (-1);

    g.levelMatch = false;
    rig.engine->setGlobals (g);
    auto more = noise (2, 6 * 48000, 8, 0.3f);
    rig.runAll (more, 512);
    // The comparison is exact: the return must end on a gain of 1 and not just come close to it,
    // so that switching the match off leaves no residue.
    EXPECT_EQ (rig.engine->getLevelMatchGain(), 1.0);
    EXPECT_EQ (rig.engine->getLevelMatchDb(), 0.0f);
}

TEST (EqEngine, UnusableSampleRatesRunAtFortyEightKilohertz)
{
    {
        // Unprepared, even with a band that needs the spectral delay: the audio passes unchanged.
        auto engine = std::make_unique<EqEngine>();
        auto s = band (bell, 1000.0f, 6.0f);
        s.dynamic = s.spectral = true;
        engine->setBand (0, s);
        // Without prepare() the latency and delay cannot be relied on, so the only acceptable
        // output is the input itself, bit for bit.
        auto x = noise (2, 2048, 3);
        const auto in = x;
        float* m[2] = { x[0].data(), x[1].data() };
        engine->process (m, 2, 2048, nullptr, 0);
        EXPECT_EQ (x, in);
    }

    // NaN compares false with everything, so a test such as rate <= 0 lets it through, and
    // infinity passes it as well. Both need to be caught along with the zero and negative rates.
    for (double rate : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        Rig rig ({ { 0, band (bell, 1000.0f, 6.0f) } }, modeGlobals (natural), 2, rate);
        EXPECT_EQ (rig.engine->getSampleRate(), 48000.0);
        EXPECT_EQ (rig.engine->getLatencySamples(), latencySamplesFor (natural, medium, false, 48000.0));
        auto x = noise (2, 2048, 3);
        rig.runAll (x, 512);
        for (float v : x[0])
            ASSERT_TRUE (std::isfinite (v));
    }
}

TEST (EqEngine, LevelMatchRecoversFromANonFiniteInputSample)
{
    // One NaN in the input must not freeze the measurement for good.
    EngineGlobals g;
    g.outputGainDb = 6.0f;
    g.levelMatch = true;
    Rig rig ({}, g);
    auto x = noise (2, 8 * 48000, 12, 0.3f);
    // A NaN that enters a running average stays there, because every sum or product with it is NaN
    // again. The measurement must drop it and still settle at -6 dB in the same time as with clean
    // input.
    x[0][100] = std::numeric_limits<float>::quiet_NaN();
    rig.runAll (x, 512);
    EXPECT_NEAR (rig.engine->getLevelMatchDb(), -6.0f, 0.25f);
    EXPECT_TRUE (std::isfinite (x[0].back()));
}

TEST (EqEngine, AuditionsInALatencyModeHearTheDelayedInputAndSidechain)
{
    // In Linear Phase the auditions bypass the FIR stage: they hear the dry input, and a
    // sidechain-triggered band the sidechain, both delayed by the latency to stay aligned.
    auto shelf = band (lowShelf, 300.0f, 6.0f);
    shelf.sidechain = true;
    EngineGlobals g = modeGlobals (linear, low);
    // Separates the two auditions by level: the Solo hears the input after this gain, 10^(-6/20) =
    // 0.50119, while trigger listen hears the sidechain at its own level.
    g.inputGainDb = -6.0f;

    const int n = 12000;
    const auto input = noise (2, n, 31);
    // A different seed makes the sidechain unrelated to the input, so listening to the wrong
    // source cannot pass.
    const auto sidechain = noise (2, n, 32);
    auto delayed = [] (const std::vector<float>& x, int by)
    {
        std::vector<float> d (x.size(), 0.0f);
        for (size_t i = (size_t) by; i < x.size(); ++i)
            d[i] = x[i - (size_t) by];
        return d;
    };

    struct Case
    {
        const char* name;
        bool listen;
    };
    for (const Case c : { Case { "solo", false }, Case { "trigger listen from the sidechain", true } })
    {
        SCOPED_TRACE (c.name);
        Rig rig ({ { 0, band (lowCut, 100.0f, 0.0f) }, { 1, shelf } }, g);
        const int latency = rig.engine->getLatencySamples();
        // With a latency of 0 the comparison would hold without any delay in the audition path and
        // would prove nothing.
        ASSERT_GT (latency, 0);
        if (c.listen)
            rig.engine->setTriggerListenBand (1);
        else
            rig.engine->setSoloBand (0);
        auto x = input;
        rig.run (x, 0, n, 512, &sidechain);

        for (int k = 0; k < 2; ++k)
        {
            const auto expected = c.listen
                ? filter (section (highCut, 300.0, 0.7071), delayed (sidechain[(size_t) k], latency))
                : filter (section (highCut, 100.0, 0.7071), delayed (input[(size_t) k], latency), 0.5011872336272722);
            for (int i = 0; i < n; ++i)
                ASSERT_NEAR (x[(size_t) k][(size_t) i], expected[(size_t) i], 1e-6) << "sample " << i;
        }
    }
}

TEST (EqEngine, EveryCharacterRecoversFromNonFiniteInputInEveryMode)
{
    // One NaN and one Inf in the input: the output stays finite throughout, and once the
    // input is clean again (and has left the delay lines and the FIR stage) it matches an
    // engine that got silence in their place.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const int n = 3 * 48000;
    // Samples 4000 and 4007 fall in the same call of 512, which spans 3584 to 4095. One channel
    // gets the NaN and the other the Inf, so a single block has to cope with both.
    const int bad = 4000;
    const auto input = noise (2, n, 41, 0.5f);

    for (auto mode : { zeroLatency, natural, linear })
    {
        for (auto character : { Character::clean, Character::subtle, Character::warm })
        {
            SCOPED_TRACE (::testing::Message() << "mode " << choiceIndex (mode) << ", character " << choiceIndex (character));
            EngineGlobals g = modeGlobals (mode, low);
            g.character = character;
            const std::vector<std::pair<int, BandSettings>> bands { { 0, band (bell, 1000.0f, 6.0f) } };

            Rig dirty (bands, g), clean (bands, g);
            auto x = input, y = input;
            x[0][bad] = nan;
            x[1][bad + 7] = inf;
            // The reference gets zeros at exactly the two damaged positions and keeps the rest of
            // the input, so the engines differ only in how they handle those samples.
            y[0][bad] = y[1][bad + 7] = 0.0f;
            dirty.runAll (x, 512);
            clean.runAll (y, 512);

            // The bad samples need the latency to leave the delay lines and a kernel length to
            // leave the convolution. A further 24000 samples, half a second, let the filters and
            // fades settle before the outputs are compared.
            const int settled = bad + dirty.engine->getLatencySamples()
                              + PhaseStage::kernelLength (mode, low, fs) + 24000;
            for (int k = 0; k < 2; ++k)
                for (int i = 0; i < n; ++i)
                {
                    ASSERT_TRUE (std::isfinite (x[(size_t) k][(size_t) i])) << "channel " << k << ", sample " << i;
                    if (i >= settled)
                    {
                        ASSERT_NEAR (x[(size_t) k][(size_t) i], y[(size_t) k][(size_t) i], 1e-4) << "channel " << k << ", sample " << i;
                    }
                }
        }
    }
}

TEST (EqEngine, OutputStaysFiniteWhenTheGainHasNoFloatAndRecoversAfter)
{
    // 24 Bells at +30 dB with gain scale 200 % reach the engine at +60 dB each: 1440 dB of
    // gain, beyond any float. The output is silenced rather than infinite, and plays again
    // once the bands come back to an audible setting.
    const int n = 48000;
    for (auto mode : { zeroLatency, natural, linear })
    {
        SCOPED_TRACE (choiceIndex (mode));
        std::vector<std::pair<int, BandSettings>> loud;
        // The gains multiply to 10^72, while the largest float is about 3.4 x 10^38, or 771 dB. A
        // double still holds the product, so the overflow appears when the result becomes a float.
        for (int i = 0; i < numBands; ++i)
            loud.push_back ({ i, band (bell, 1000.0f, 60.0f) });
        Rig rig (loud, modeGlobals (mode, low));

        Channels x (2, std::vector<float> ((size_t) n));
        for (auto& ch : x)
            for (int i = 0; i < n; ++i)
                ch[(size_t) i] = (float) std::sin (twoPi * 1000.0 * i / fs);
        auto first = x;
        rig.runAll (first, 512);
        for (const auto& ch : first)
            for (float v : ch)
                ASSERT_TRUE (std::isfinite (v));

        for (int i = 0; i < numBands; ++i)
            rig.engine->setBand (i, band (bell, 1000.0f, 0.0f));
        auto second = x;
        // A first short call makes the engine notice the new bands and request their kernel. Only
        // then is there something to wait for, and the remaining audio can pick it up.
        rig.run (second, 0, 512, 512);
        if (mode != zeroLatency) // the new kernel, requested by that call
        {
            ASSERT_TRUE (test::waitUntil ([&] { return rig.engine->getPhaseStage().hasPendingKernel(); }));
        }
        rig.run (second, 512, n - 512, 512);
        double peak = 0.0;
        // The first half second is left to the recovery and the change of kernel. After that the
        // flat bands must give back the sine at its peak of 1, which it reaches exactly since 1
        // kHz has 48 samples per period.
        for (int i = n / 2; i < n; ++i)
        {
            ASSERT_TRUE (std::isfinite (second[0][(size_t) i]));
            peak = std::max (peak, (double) std::abs (second[0][(size_t) i]));
        }
        EXPECT_NEAR (peak, 1.0, 0.01);
    }
}

//==============================================================================
TEST (EqEngine, DynamicBandsPastTheFloatRangeRecoverAsSubBlockBySubBlock)
{
    // 24 dynamic Bells of +10 dB whose detectors add +30 dB each: the output leaves the float
    // range whenever the detectors have risen, the engine silences that sub-block and starts
    // the bands afresh, and they rise again. Host blocks of 512, whose bands run over the
    // chunk, must give what calls of one sub-block give: after a recovery the rest of the
    // chunk comes from the bands started afresh.
    std::vector<std::pair<int, BandSettings>> loud;
    // The static gains add up to 240 dB, which takes the -60 dB input to 180 dB and fits in a
    // float. Fully risen detectors add 24 x 30 = 720 dB, giving 900 dB against a limit of about
    // 771, so the overflow comes and goes with the detectors.
    for (int i = 0; i < numBands; ++i)
    {
        auto b = band (bell, 1000.0f, 10.0f);
        b.dynamic = true;
        b.threshold = -80.0f;
        b.range = 30.0f;
        loud.push_back ({ i, b });
    }
    const int n = 8192;
    Channels x (2, std::vector<float> ((size_t) n));
    for (auto& ch : x)
        for (int i = 0; i < n; ++i)
            ch[(size_t) i] = 0.001f * (float) std::sin (twoPi * 1000.0 * i / fs);

    // Both renders start from a fresh engine on the same input and differ only in the call size.
    // The number of recoveries comes back through the reference.
    auto render = [&] (int call, int& recoveries)
    {
        Rig rig (loud, modeGlobals (zeroLatency));
        auto y = x;
        rig.runAll (y, call);
        recoveries = rig.engine->getNonFiniteRecoveries();
        return y;
    };
    int chunkedRecoveries = 0, steppedRecoveries = 0;
    const auto chunked = render (512, chunkedRecoveries);
    const auto stepped = render (32, steppedRecoveries);

    // One recovery is not enough here: the bands must rise, overflow and restart several times for
    // the comparison to cover what happens after each one.
    EXPECT_GT (steppedRecoveries, 2);
    EXPECT_EQ (chunkedRecoveries, steppedRecoveries);
    int heardAfterRecovery = 0;
    bool silenced = false;
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ (chunked[(size_t) k][(size_t) i], stepped[(size_t) k][(size_t) i]) << "channel " << k << " sample " << i;
            // Two exact zeros in a row mark a silenced sub-block, because the sine touches zero
            // for one sample at a time. The check i > 0 keeps the look at the previous sample
            // inside the buffer.
            silenced = silenced || (i > 0 && stepped[(size_t) k][(size_t) i] == 0.0f && stepped[(size_t) k][(size_t) i - 1] == 0.0f);
            heardAfterRecovery += silenced && std::abs (stepped[(size_t) k][(size_t) i]) > 1.0f ? 1 : 0;
        }
    // Guards against a hollow match: an engine that stayed silent after its first overflow could
    // give equal outputs too. Restarted bands bring 0.001 to about 10^9 with their static gain
    // alone, so samples above 1 show that they play again.
    EXPECT_GT (heardAfterRecovery, 0);
}
