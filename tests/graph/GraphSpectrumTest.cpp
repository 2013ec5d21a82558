/*
 * Feeds known sines and silence through a SampleFifo into a GraphSpectrum and compares the
 * displayed levels with ones worked out by hand. Tap::push fills the fifo, pull drains it into the
 * engine's ring and computes frames a hop apart, and levelAt, maxIn or the hold readings look at
 * the result. The engine carries its ring and display from one pull to the next, so the order and
 * size of the pushes between pulls decide what a test sees.
 */
#include "graph/GraphSpectrum.h"

#include "dsp/DspCommon.h"
#include "meters/SampleFifo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vorant;

namespace
{
constexpr double fs = 48000.0;

/** A tap as the audio thread fills it. */
struct Tap
{
    SampleFifo fifo;

    void push (const std::vector<float>& samples)
    {
        const float* channels[] { samples.data() };
        fifo.push (channels, 1, (int) samples.size());
    }

    /** One N-sample block of a full-scale sine on a bin, then blocks of silence, each pulled on its own. */
    void sineThenSilence (GraphSpectrum& engine, int bin, int silentBlocks);
};

/** A full-scale sine centred on a bin of an N-point frame, continuing from sample `start`. */
std::vector<float> binSine (int bin, int n, int count, int start = 0)
{
    std::vector<float> s ((size_t) count);
    // With a whole bin number the sine repeats after n samples, so an n-sample frame filled with
    // it holds exactly bin cycles wherever it starts. Bin 100 at n 4096 has a period of 40.96
    // samples.
    for (int i = 0; i < count; ++i)
        s[(size_t) i] = (float) std::sin (twoPi * bin * (double) (start + i) / n);
    return s;
}

// Takes a fractional bin so that tests can aim between two bins: at n 4096 bin 100 is 1171.875 Hz
// and bin 100.5 is 1177.73 Hz.
double binHz (double bin, int n) { return bin * fs / n; }

// Pulling after each block keeps it to four hops at a time, below the eight frames one pull
// computes, so no frame is skipped and the display takes every step of its fall.
void Tap::sineThenSilence (GraphSpectrum& engine, int bin, int silentBlocks)
{
    const int n = engine.getSize();
    push (binSine (bin, n, n));
    engine.pull (fifo, fs);
    for (int i = 0; i < silentBlocks; ++i)
    {
        push (std::vector<float> ((size_t) n, 0.0f));
        engine.pull (fifo, fs);
    }
}
} // namespace

TEST (GraphSpectrum, FullScaleSineOnABinReadsZeroDecibels)
{
    for (int order : { 10, 12, 14 })
    {
        GraphSpectrum engine;
        engine.setOrder (order);
        const int n = engine.getSize();
        Tap tap;
        tap.push (binSine (100, n, 2 * n));
        ASSERT_TRUE (engine.pull (tap.fifo, fs));

        EXPECT_NEAR (engine.levelAt (binHz (100, n)), 0.0f, 0.1f) << "order " << order;
        EXPECT_NEAR (engine.maxIn (binHz (98, n), binHz (102, n)), 0.0f, 0.1f);
        EXPECT_EQ (tap.fifo.getNumReady(), 0) << "the tap is drained";
    }
}

TEST (GraphSpectrum, OrderClampsAndSetsSizeAndHop)
{
    const std::pair<int, int> cases[] { { 9, 10 }, { 10, 10 }, { 13, 13 }, { 14, 14 }, { 20, 14 } };
    for (const auto& [asked, order] : cases)
    {
        GraphSpectrum engine;
        engine.setOrder (asked);
        EXPECT_EQ (engine.getOrder(), order);
        EXPECT_EQ (engine.getSize(), 1 << order);
        EXPECT_EQ (engine.getHop(), (1 << order) / 4);
        EXPECT_EQ (engine.getSpectrum().size(), (size_t) (1 << order) / 2 + 1);
        EXPECT_FLOAT_EQ (engine.getSpectrum()[5], -150.0f);
    }
}

TEST (GraphSpectrum, DisplayFallsByHopTimesSpeedOverRateEachFrame)
{
    for (int order : { 10, 12, 14 })
        for (float speed : { 15.0f, 40.0f, 120.0f })
        {
            SCOPED_TRACE (juce::String ("order ") + juce::String (order) + ", " + juce::String (speed) + " dB/s");
            GraphSpectrum engine;
            engine.setOrder (order);
            engine.fallDbPerSecond = speed;
            const int n = engine.getSize(), hop = engine.getHop();
            const double hz = binHz (100, n);

            Tap tap;
            tap.push (binSine (100, n, n));
            engine.pull (tap.fifo, fs);
            tap.push (std::vector<float> ((size_t) n, 0.0f)); // the ring is silent from here on
            engine.pull (tap.fifo, fs);

            // One frame stands for hop / fs seconds of falling. Order 10 at 15 dB/s gives 0.08 dB
            // a frame, order 14 at 120 dB/s gives 10.24 dB.
            const float perFrame = (float) (hop * (double) speed / fs);
            if (order == 12 && speed == 40.0f)
            {
                EXPECT_NEAR (perFrame, 0.853f, 0.001f);
            }

            float before = engine.levelAt (hz);
            // The loop below falls through 1 + 3 + 4 = 8 frames. Starting less than eight steps
            // above the floor would cut a step short; the largest step, 10.24 dB, needs a start
            // above -68.08 dB.
            ASSERT_GT (before, -150.0f + 8 * perFrame);
            for (int frames : { 1, 3, 4 })
            {
                tap.push (std::vector<float> ((size_t) (frames * hop), 0.0f));
                ASSERT_TRUE (engine.pull (tap.fifo, fs));
                const float now = engine.levelAt (hz);
                EXPECT_NEAR (before - now, frames * perFrame, 1e-3f * frames) << frames << " frames";
                before = now;
            }
        }
}

TEST (GraphSpectrum, AtMostEightFramesPerPullAndTheRingKeepsTheNewest)
{
    GraphSpectrum engine; // order 12: N 4096, hop 1024
    const int n = engine.getSize(), hop = engine.getHop();

    // Eight hops of one sine, then a whole frame of another, arriving in one tick.
    auto first = binSine (100, n, 8 * hop);
    const auto second = binSine (400, n, 5 * hop);
    Tap tap;
    tap.push (first);
    tap.push (std::vector<float> (second.begin(), second.begin() + 4 * hop));
    // Twelve hops are waiting here. The eight computed frames end with the last hop of the first
    // sine, and the remaining four hops go into the ring without a frame.
    ASSERT_TRUE (engine.pull (tap.fifo, fs));
    EXPECT_NEAR (engine.levelAt (binHz (100, n)), 0.0f, 0.1f);
    EXPECT_LT (engine.levelAt (binHz (400, n)), -60.0f) << "frames past the eighth are skipped";

    // One more hop: its frame holds only the second sine, which the ring kept meanwhile.
    tap.push (std::vector<float> (second.begin() + 4 * hop, second.end()));
    // The second sine began with hop 9 and this is hop 13, so the four-hop ring now holds hops 10
    // to 13.
    ASSERT_TRUE (engine.pull (tap.fifo, fs));
    EXPECT_NEAR (engine.levelAt (binHz (400, n)), 0.0f, 0.1f);

    EXPECT_FALSE (engine.pull (tap.fifo, fs)) << "an empty tap computes nothing";
    tap.push (std::vector<float> ((size_t) hop - 1, 0.0f));
    EXPECT_FALSE (engine.pull (tap.fifo, fs)) << "less than a hop computes nothing";
}

TEST (GraphSpectrum, FrozenDisplayNeverFallsAndOnlyBuildsUp)
{
    GraphSpectrum engine;
    engine.fallDbPerSecond = 0.0f;
    const int n = engine.getSize();
    Tap tap;
    tap.sineThenSilence (engine, 100, 4);
    EXPECT_NEAR (engine.levelAt (binHz (100, n)), 0.0f, 0.1f);

    tap.push (binSine (300, n, n));
    engine.pull (tap.fifo, fs);
    EXPECT_NEAR (engine.levelAt (binHz (300, n)), 0.0f, 0.1f) << "a new peak still rises";
    EXPECT_NEAR (engine.levelAt (binHz (100, n)), 0.0f, 0.1f);

    engine.fallDbPerSecond = 40.0f;
    tap.push (std::vector<float> ((size_t) n, 0.0f));
    engine.pull (tap.fifo, fs);
    EXPECT_LT (engine.levelAt (binHz (100, n)), -1.0f) << "unfrozen, it falls again";
}

TEST (GraphSpectrum, HoldKeepsPeaksUntilSwitchedOff)
{
    GraphSpectrum engine;
    engine.setHold (true);
    const int n = engine.getSize();
    Tap tap;
    tap.sineThenSilence (engine, 100, 4);
    EXPECT_NEAR (engine.holdLevelAt (binHz (100, n)), 0.0f, 0.1f);
    EXPECT_LT (engine.levelAt (binHz (100, n)), -3.0f) << "the display has fallen meanwhile";

    engine.setHold (false);
    for (float v : engine.getHoldSpectrum())
        ASSERT_FLOAT_EQ (v, -150.0f);
    tap.push (binSine (100, n, n));
    engine.pull (tap.fifo, fs);
    EXPECT_FLOAT_EQ (engine.holdLevelAt (binHz (100, n)), -150.0f) << "hold off records nothing";
}

TEST (GraphSpectrum, LevelsInterpolateBetweenBinsAndClampAtTheEnds)
{
    GraphSpectrum engine;
    const int n = engine.getSize();
    Tap tap;
    tap.push (binSine (100, n, n));
    engine.pull (tap.fifo, fs);

    const float at100 = engine.levelAt (binHz (100, n));
    const float at101 = engine.levelAt (binHz (101, n));
    EXPECT_NEAR (engine.levelAt (binHz (100.5, n)), (at100 + at101) / 2.0f, 1e-3f);
    // Below zero, far past the top bin and NaN: each would give an unusable index unless it is
    // bounded before the conversion to an integer.
    EXPECT_TRUE (std::isfinite (engine.levelAt (-5.0)));
    EXPECT_TRUE (std::isfinite (engine.levelAt (1.0e9)));
    EXPECT_TRUE (std::isfinite (engine.levelAt (NAN)));
    // The range covers bins 100.2 to 100.4, where a search over whole bins finds none. The level
    // at the geometric mean of the edges, about bin 100.3, is expected instead.
    EXPECT_NEAR (engine.maxIn (binHz (100.2, n), binHz (100.4, n)), engine.levelAt (std::sqrt (binHz (100.2, n) * binHz (100.4, n))), 1e-4f)
        << "no whole bin between the edges";
}

TEST (GraphSpectrum, SilenceCostsNoTransformOnceTheRingIsSilentAndNothingOnceTheDisplayIsDown)
{
    GraphSpectrum heard;   // order 12: N 4096, hop 1024
    const int n = heard.getSize(), hop = heard.getHop();
    Tap tap;
    tap.push (binSine (100, n, 2 * n));
    ASSERT_TRUE (heard.pull (tap.fifo, fs));

    // The frames over the sine's tail still need their transforms; from a silent ring on,
    // the display only falls, 8 frames a pull, until it is at the floor everywhere.
    tap.push (std::vector<float> ((size_t) n, 0.0f));
    ASSERT_TRUE (heard.pull (tap.fifo, fs));
    const auto transforms = heard.getTransforms();
    int pulls = 0;
    // The limit of 1000 ends the loop if the engine never reports a standstill. The last pull,
    // which changes nothing, is counted too.
    for (bool changed = true; changed && pulls < 1000; ++pulls)
    {
        tap.push (std::vector<float> ((size_t) (8 * hop), 0.0f));
        changed = heard.pull (tap.fifo, fs);
    }
    EXPECT_EQ (heard.getTransforms(), transforms);
    // A pull covers 8192 samples or 0.171 s, so the 3.75 s fall takes about 22 pulls, and 21 to 23
    // pass.
    EXPECT_NEAR (pulls * 8 * hop / fs, 150.0 / 40.0, 0.2) << "a fall of 150 dB at 40 dB/s";
    for (float v : heard.getSpectrum())
        ASSERT_EQ (v, GraphSpectrum::silenceDb);

    // A signal after it is framed as by an engine that never heard anything: silence kept
    // the ring and the frames in step. A hop's worth more shifts the ring's start.
    tap.push (std::vector<float> ((size_t) hop, 0.0f));
    EXPECT_FALSE (heard.pull (tap.fifo, fs)) << "silence at the floor changes nothing";
    GraphSpectrum fresh;
    Tap freshTap;
    // Four and a half hops give both engines four frames and half a hop left over. Samples left
    // from the silence would move the frame boundaries of the first engine, and the exact
    // comparison below would fail.
    const auto signal = binSine (300, n, n + hop / 2);
    tap.push (signal);
    freshTap.push (signal);
    ASSERT_TRUE (heard.pull (tap.fifo, fs));
    ASSERT_TRUE (fresh.pull (freshTap.fifo, fs));
    EXPECT_EQ (heard.getSpectrum(), fresh.getSpectrum());
    EXPECT_NEAR (heard.levelAt (binHz (300, n)), 0.0f, 0.1f);
}
