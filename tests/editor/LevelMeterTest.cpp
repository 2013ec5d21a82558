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

    while (rig.now + 0.033 - risen <= 1.5)
    {
        rig.tick();
        ASSERT_FLOAT_EQ (rig.channel (0).holdDb, held) << rig.now - risen << " s after the rise";
    }
    rig.tick();
    EXPECT_NEAR (rig.channel (0).holdDb, held - 0.8666667f, 1e-5f);
    rig.tick();
    EXPECT_NEAR (rig.channel (0).holdDb, held - 2.0f * 0.8666667f, 1e-5f);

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

TEST (LevelMeter, KeepsItsThirtyThreeMillisecondTickAtRestAndTakesTheNextBlockOnIt)
{
    // The meter's own timer, not a rig's: 33 ms while audio arrives, and still 33 ms once
    // everything has fallen below the floor, so audio that starts shows within one tick.
    MeterAccumulator accumulator { 2 };
    LevelMeter meter (accumulator, "IN");
    meter.setSize (35, 200);
    ASSERT_TRUE (meter.isTimerRunning());
    EXPECT_EQ (meter.getTimerInterval(), 33);

    double now = 100.0;
    meter.clock = [&now] { return now; };
    const float loud[480] = { 1.5f };
    const float* channels[] { loud, loud };
    accumulator.push (channels, 2, 480);
    for (int tick = 0; tick < 300; ++tick)
    {
        now += 0.033;
        meter.timerCallback();
        if (tick == 0)
        {
            EXPECT_EQ (meter.getTimerInterval(), 33) << "while audio arrives";
        }
    }
    for (int c = 0; c < 2; ++c)
    {
        ASSERT_LE (meter.getChannel (c).peakDb, -60.0f);
        ASSERT_LE (meter.getChannel (c).rmsDb, -60.0f);
        ASSERT_LE (meter.getChannel (c).holdDb, -60.0f);
    }
    EXPECT_TRUE (meter.getChannel (0).clipped) << "the clip latch stays";
    EXPECT_NEAR (meter.getChannel (0).maxDb, 3.52f, 0.01f) << "and so does the highest peak";
    ASSERT_TRUE (meter.isTimerRunning());
    EXPECT_EQ (meter.getTimerInterval(), 33) << "at rest";

    // The running timer takes the next block by itself (the highest peak reads it: the bar
    // falls again from the next tick).
    meter.clock = {};
    test::pressMouse (meter, { 10, 10 });
    const float half[480] = { 0.5f };
    const float* next[] { half, half };
    accumulator.push (next, 2, 480);
    EXPECT_TRUE (test::runMessagesUntil ([&] { return meter.getChannel (0).maxDb > -70.0f; }));
    EXPECT_NEAR (meter.getChannel (0).maxDb, -6.02f, 0.01f);
}

TEST (LevelMeter, WhileAudioArrivesItTicksEveryThirtyThreeMillisecondsOutOfAWindowAndInOne)
{
    // The ballistics count ticks, so the tick's period is what makes them real time: a fall
    // of 0.8666667 dB per tick is 26 dB per second only at 33 ms. Out of a window the meter's
    // timer ticks, in one its window's vertical blank, each asked for 33 ms; and the ticks
    // take the audio as it arrives.
    MeterAccumulator accumulator { 2 };
    LevelMeter meter (accumulator, "IN");
    meter.setSize (35, 200);
    juce::Component window;
    window.setSize (100, 240);

    const float half[480] = { 0.5f };
    const float* channels[] { half, half };
    for (const bool inWindow : { false, true })
    {
        if (inWindow)
        {
            window.addAndMakeVisible (meter);
            window.addToDesktop (0);
            window.setVisible (true);
            ASSERT_TRUE (test::runMessagesUntil ([&] { return meter.getTicks().ridesVBlank(); }));
        }

        for (int block = 0; block < 5; ++block)
        {
            test::pressMouse (meter, { 10, 10 }); // the highest peak back to nothing
            accumulator.push (channels, 2, 480);
            ASSERT_TRUE (test::runMessagesUntil ([&] { return meter.getChannel (0).maxDb > -70.0f; })) << inWindow;
            EXPECT_EQ (meter.getTicks().getIntervalMs(), 33) << inWindow;
            EXPECT_EQ (meter.getTicks().ridesVBlank(), inWindow);
            EXPECT_EQ (meter.isTimerRunning(), ! inWindow);
            if (! inWindow)
            {
                EXPECT_EQ (meter.getTimerInterval(), 33);
            }
        }
    }
    window.removeFromDesktop();
}
