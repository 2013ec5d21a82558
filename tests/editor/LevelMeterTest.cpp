#include "editor/LevelMeter.h"

#include "OverlayTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vorant;

namespace
{
/** A meter on an accumulator of its own, ticked by hand on a clock the test moves. */
struct MeterRig
{
    MeterAccumulator accumulator { 2 };
    LevelMeter meter { accumulator, "IN" };
    double now = 100.0;

    MeterRig()
    {
        meter.stopTimer();
        meter.clock = [this] { return now; };
        meter.setSize (35, 200);
    }

    /** Pushes a block of channels x 480 samples, each channel at its own constant level. */
    void push (std::vector<float> levels)
    {
        std::vector<std::vector<float>> data;
        std::vector<const float*> channels;
        for (float level : levels)
            data.emplace_back (480, level);
        for (auto& d : data)
            channels.push_back (d.data());
        accumulator.push (channels.data(), (int) channels.size(), 480);
    }

    void tick (int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i)
        {
            now += 0.033;
            meter.timerCallback();
        }
    }

    const LevelMeter::ChannelState& channel (int i) const { return meter.getChannel (i); }
};
} // namespace

TEST (LevelMeter, FullScaleThenThirtySilentTicksFallsTwentySixDecibels)
{
    MeterRig rig;
    rig.push ({ 1.0f, 0.5f });
    rig.tick();
    EXPECT_FLOAT_EQ (rig.channel (0).peakDb, 0.0f);
    EXPECT_FLOAT_EQ (rig.channel (0).rmsDb, 0.0f);
    EXPECT_NEAR (rig.channel (1).peakDb, -6.02f, 0.01f);
    EXPECT_FALSE (rig.channel (0).clipped) << "1.0 itself does not clip";

    rig.tick (30);
    EXPECT_NEAR (rig.channel (0).peakDb, -26.0f, 0.01f);
    EXPECT_NEAR (rig.channel (0).rmsDb, -26.0f, 0.01f);
    EXPECT_NEAR (rig.channel (1).peakDb, -32.02f, 0.01f);
    EXPECT_FLOAT_EQ (rig.channel (0).maxDb, 0.0f);
    EXPECT_EQ (LevelMeter::peakText (rig.channel (0).maxDb), "0.0");
}

TEST (LevelMeter, TheHoldMarkStaysOneAndAHalfSecondsAfterItsLastRiseThenFalls)
{
    MeterRig rig;
    rig.push ({ 0.5f, 0.5f });
    rig.tick();
    const double risen = rig.now;
    const float held = rig.channel (0).holdDb;
    EXPECT_NEAR (held, -6.02f, 0.01f);

    while (rig.now + 0.033 - risen <= LevelMeter::holdSeconds)
    {
        rig.tick();
        ASSERT_FLOAT_EQ (rig.channel (0).holdDb, held) << rig.now - risen << " s after the rise";
    }
    rig.tick();
    EXPECT_FLOAT_EQ (rig.channel (0).holdDb, held - LevelMeter::fallDbPerTick);
    rig.tick();
    EXPECT_FLOAT_EQ (rig.channel (0).holdDb, held - 2.0f * LevelMeter::fallDbPerTick);

    // Once the falling mark is below a new peak, it holds that peak from now on.
    rig.tick (10);
    ASSERT_LT (rig.channel (0).holdDb, -12.1f);
    rig.push ({ 0.25f, 0.25f });
    rig.tick();
    EXPECT_NEAR (rig.channel (0).holdDb, -12.04f, 0.01f);
    EXPECT_DOUBLE_EQ (rig.channel (0).holdTime, rig.now);
}

TEST (LevelMeter, APeakOverFullScaleLatchesTheClipLampUntilAClick)
{
    MeterRig rig;
    rig.push ({ 0.2f, 1.01f });
    rig.tick();
    EXPECT_FALSE (rig.channel (0).clipped);
    EXPECT_TRUE (rig.channel (1).clipped);

    rig.tick (200);
    EXPECT_TRUE (rig.channel (1).clipped) << "the lamp stays lit after the signal stops";
    EXPECT_GT (rig.channel (1).maxDb, 0.0f);

    const float bar = rig.channel (1).peakDb;
    test::pressMouse (rig.meter, { 10, 10 });
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_FALSE (rig.channel (i).clipped);
        EXPECT_FLOAT_EQ (rig.channel (i).holdDb, LevelMeter::restDb);
        EXPECT_FLOAT_EQ (rig.channel (i).maxDb, LevelMeter::restDb);
    }
    EXPECT_FLOAT_EQ (rig.channel (1).peakDb, bar) << "the bars are not reset";
    EXPECT_EQ (LevelMeter::peakText (rig.channel (1).maxDb), "-inf");
}

TEST (LevelMeter, ShowsTheChannelsOfTheLastBlockAtMostTwo)
{
    MeterRig rig;
    EXPECT_EQ (rig.meter.getNumChannels(), 2);

    rig.push ({ 0.5f });
    rig.tick();
    EXPECT_EQ (rig.meter.getNumChannels(), 1);
    EXPECT_NEAR (rig.channel (0).peakDb, -6.02f, 0.01f);

    rig.push ({ 0.1f, 0.5f, 1.0f, 1.0f });
    rig.tick();
    EXPECT_EQ (rig.meter.getNumChannels(), 2);
    EXPECT_NEAR (rig.channel (0).maxDb, -6.02f, 0.01f) << "the mono peak stays the highest of channel 1";
    EXPECT_NEAR (rig.channel (1).peakDb, -6.02f, 0.01f) << "channels 3 and 4 are not measured";
    EXPECT_FALSE (rig.channel (1).clipped);

    // A channel hidden meanwhile brings nothing stale along when it shows again.
    rig.push ({ 0.5f, 0.9f });
    rig.push ({ 0.1f });
    rig.tick();
    EXPECT_EQ (rig.meter.getNumChannels(), 1);
    rig.push ({ 0.1f, 0.1f });
    rig.tick();
    EXPECT_LT (rig.channel (1).peakDb, -6.0f);
}

TEST (LevelMeter, LevelScaleAndNumber)
{
    struct Case { float db, proportion; const char* text; };
    for (const auto c : { Case { -200.0f, 0.0f, "-inf" }, Case { -60.0f, 0.0f, "-inf" }, Case { -59.5f, 0.5f / 66.0f, "-59.5" },
                          Case { -24.0f, 36.0f / 66.0f, "-24.0" }, Case { 0.0f, 60.0f / 66.0f, "0.0" },
                          Case { 6.0f, 1.0f, "6.0" }, Case { 12.3f, 1.0f, "12.3" } })
    {
        EXPECT_FLOAT_EQ (LevelMeter::levelProportion (c.db), c.proportion) << c.db;
        EXPECT_EQ (LevelMeter::peakText (c.db), c.text) << c.db;
    }
}

TEST (LevelMeter, SlowsDownOnlyOnceEverythingFellBelowTheFloorAndWakesOnTheNextBlock)
{
    MeterRig rig;
    rig.push ({ 1.5f, 0.5f });
    rig.tick();
    ASSERT_TRUE (rig.channel (0).clipped);

    // The hold mark waits 1.5 s, then everything falls 26 dB a second to the floor.
    int fellAt = -1, idleAt = -1;
    for (int t = 1; t < 1000 && idleAt < 0; ++t)
    {
        rig.tick();
        bool below = true;
        for (int c = 0; c < 2; ++c)
            below = below && rig.channel (c).peakDb <= -60.0f && rig.channel (c).rmsDb <= -60.0f && rig.channel (c).holdDb <= -60.0f;
        if (below && fellAt < 0)
            fellAt = t;
        if (rig.meter.isIdle())
            idleAt = t;
    }
    ASSERT_GT (fellAt, 45 + 60) << "the hold and the fall take their time";
    ASSERT_GE (idleAt, fellAt) << "no slowing down before everything fell";
    EXPECT_LE (idleAt, fellAt + 5);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_LE (rig.channel (c).peakDb, -60.0f);
        EXPECT_LE (rig.channel (c).rmsDb, -60.0f);
        EXPECT_LE (rig.channel (c).holdDb, -60.0f);
    }
    EXPECT_TRUE (rig.channel (0).clipped) << "the clip latch stays";
    EXPECT_NEAR (rig.channel (0).maxDb, 3.52f, 0.01f) << "and so does the highest peak";

    rig.push ({ 0.5f, 0.25f });
    rig.tick();
    EXPECT_FALSE (rig.meter.isIdle());
    EXPECT_NEAR (rig.channel (0).peakDb, -6.02f, 0.01f) << "the next tick shows the block";
}
