/*
 * Drives a ResonanceTool through whole runs without real time or a message loop, and checks the
 * bands, undo steps, selection and status texts that result. Synthetic noise, mostly with sines at
 * known levels above it, goes into the processor's resonance tap piece by piece; after each piece
 * the test moves the clock and calls the tool's timer callback by hand. A toggle starts a run, and
 * the run ends by itself at about 8 s or at a second toggle. Results are read back from the rig's
 * bands and from what the callbacks recorded.
 */
#include "tools/ResonanceTool.h"

#include "bands/BandRig.h"
#include "ResonanceSignals.h"
#include "settings/Translations.h"
#include "theme/Retranslation.h"

#include <gtest/gtest.h>

using namespace vorant;
using namespace vorant::test::resonance;

namespace
{
// Also the granularity of a run: its end is noticed only on a tick, so the collected length is
// checked to within 0.1 s, one piece.
constexpr int tickSamples = 4800;   // 100 ms of audio per timer tick

/** The tool on a processor with the editor's band actions, a clock the test moves, and the
    status texts it reports. */
struct ResonanceToolTest : test::BandRig
{
    juce::uint32 nowMs = 1000;
    juce::StringArray statuses;
    int stateChanges = 0;
    // Declared last so that it is destroyed first: its callbacks capture this fixture and use the
    // members above, and its destruction still switches off the processor's tap.
    std::unique_ptr<ResonanceTool> tool;

    ResonanceToolTest()
    {
        tool = std::make_unique<ResonanceTool> (processor, actions);
        tool->clock = [this] { return nowMs; };
        tool->onStatus = [this] (const juce::String& text) { statuses.add (text); };
        tool->onStateChanged = [this] { ++stateChanges; };
    }

    /** Plays material into the tap 100 ms at a time, one timer tick after each piece, until it
        is played or the tool stops collecting. */
    void play (const std::vector<float>& material, size_t from = 0, size_t to = SIZE_MAX)
    {
        // The default end, SIZE_MAX, becomes the length of the material; the last piece may be
        // shorter than a tick's worth.
        to = std::min (to, material.size());
        for (size_t at = from; at < to && tool->isCollecting(); at += tickSamples)
        {
            const float* channels[] { material.data() + at };
            processor.resonanceTap.push (channels, 1, (int) std::min<size_t> (tickSamples, to - at));
            // The clock moves after the push and before the tick, so the tool sees the piece at
            // the time its 100 ms have passed.
            nowMs += 100;
            static_cast<juce::Timer&> (*tool).timerCallback();
        }
    }

    int usedBands()
    {
        int n = 0;
        for (int i = 0; i < numBands; ++i)
            n += get (i).used ? 1 : 0;
        return n;
    }
};

/** Eight seconds of pink noise with six resonances well apart, the loudest at 400 Hz. */
std::vector<float> sixResonances()
{
    // The noise density at each sine's own frequency sets that sine's amplitude, so the decibels
    // below are heights above the local noise, although pink noise falls with frequency.
    const PinkNoise pink { 0.05 };
    // Half a second more than a run collects, so the run ends by itself before the material does.
    auto x = silence (8.5);
    pink.addTo (x, 11);
    for (const auto& [f, over] : { std::pair { 150.0, 10.0 }, { 400.0, 18.0 }, { 900.0, 8.0 }, { 2000.0, 14.0 },
                                   { 4500.0, 12.0 }, { 9000.0, 11.0 } })
        addSine (x, f, sineAmplitudeOver (over, f, pink.density (f)));
    return x;
}
} // namespace

TEST_F (ResonanceToolTest, EightSecondsOfMaterialBecomeCutsInFreeBandsInOneUndoStepAndSelected)
{
    const auto material = sixResonances();
    tool->toggle();
    EXPECT_TRUE (tool->isCollecting());
    EXPECT_TRUE (processor.resonanceTap.enabled.load());
    EXPECT_EQ (statuses[0], "Resonances: play the material (0.0 of 8 s)");
    EXPECT_EQ (stateChanges, 1);

    play (material, 0, (size_t) (3.0 * rate));
    EXPECT_TRUE (tool->isCollecting());
    EXPECT_EQ (statuses.strings.getLast(), "Resonances: play the material (3.0 of 8 s)");

    // Continues at sample 144000, where the first call stopped, so the sines run on without a jump
    // in phase. The loop leaves the remainder unplayed once the tool stops collecting.
    play (material, (size_t) (3.0 * rate));
    EXPECT_FALSE (tool->isCollecting()) << "analysed by itself after 8 s";
    EXPECT_FALSE (processor.resonanceTap.enabled.load());
    EXPECT_EQ (stateChanges, 2);
    EXPECT_NEAR (tool->getDetector().getSeconds(), 8.0, 0.1);

    // Fatal on failure, because the loop below reads bands 0 to 5 as the six cuts in rising order
    // of frequency.
    ASSERT_EQ (usedBands(), 6);
    const double expected[] { 150.0, 400.0, 900.0, 2000.0, 4500.0, 9000.0 };
    for (int i = 0; i < 6; ++i)
    {
        const auto b = get (i);
        EXPECT_EQ (b.type, bell);
        EXPECT_TRUE (b.on);
        // The tolerance is about one bin of the analysis, 2.93 Hz.
        EXPECT_NEAR (b.freq, expected[i], 3.0) << i;
        EXPECT_LT (b.gain, -3.0f) << i;
        EXPECT_GE (b.gain, -9.0f) << i;
        EXPECT_GE (b.q, 2.0f);
        EXPECT_LE (b.q, 16.0f);
    }
    EXPECT_FLOAT_EQ (get (1).gain, -9.0f) << "18 dB out: the deepest cut";
    EXPECT_EQ (actions.selection.selected(), (std::vector<int> { 0, 1, 2, 3, 4, 5 }));
    // The primary band is the lowest in frequency, not the deepest cut, which is band 1 at 400 Hz.
    EXPECT_EQ (actions.selection.primary, 0);

    const auto& done = statuses.strings.getLast();
    EXPECT_TRUE (done.startsWith ("Resonances: 6 cuts added at 150 Hz, 400 Hz, 900 Hz, 2.00 kHz, ")) << done;
    EXPECT_TRUE (done.endsWith (" kHz. Ctrl+Z undoes.")) << done;

    EXPECT_EQ (undoAll(), 1);
    EXPECT_EQ (usedBands(), 0) << "one undo removes every added band";
}

TEST_F (ResonanceToolTest, NeverMoreCutsThanFreeBands)
{
    // Each row adds up to the 24 bands there are. With one band free, the cut must go to the
    // loudest resonance, the one at 400 Hz.
    struct Case { int used, cuts; const char* status; };
    for (const auto c : { Case { 20, 4, "Resonances: 4 cuts added at " }, Case { 23, 1, "Resonances: 1 cuts added at 400 Hz" },
                          Case { 24, 0, "Resonances: no free band left" } })
    {
        // Writes every band, so the cuts of the previous case are gone too. The occupied bands lie
        // 100 Hz apart from 100 Hz; band 3 is already at 400 Hz, and a new cut is still expected
        // there.
        for (int i = 0; i < numBands; ++i)
            put (i, i < c.used ? test::band (bell, 100.0f + 100.0f * (float) i, 1.0f, 1.0f) : BandSettings {});
        const auto before = allBands();

        tool->toggle();
        // With all 24 bands used the toggle starts nothing, and this returns without pushing a
        // sample.
        play (sixResonances());
        ASSERT_FALSE (tool->isCollecting());

        EXPECT_EQ (usedBands(), c.used + c.cuts) << c.used;
        EXPECT_TRUE (statuses.strings.getLast().startsWith (c.status)) << statuses.strings.getLast();
        for (int i = 0; i < c.used; ++i)
            EXPECT_TRUE (test::sameBand (get (i), before[(size_t) i])) << "band " << i << " is left alone";
        // Counts the tool's step alone, which requires that put leaves no undo step of its own.
        EXPECT_EQ (undoAll(), c.cuts > 0 ? 1 : 0);
        EXPECT_TRUE (test::sameBands (allBands(), before));
    }
}

TEST_F (ResonanceToolTest, WithEveryBandInUseTheFirstClickSaysSoAndListensToNothing)
{
    for (int i = 0; i < numBands; ++i)
        put (i, test::band (bell, 100.0f + 100.0f * (float) i, 1.0f, 1.0f));

    tool->toggle();
    // Compares the whole list, so a second status would fail as well.
    EXPECT_EQ (statuses, juce::StringArray ("Resonances: no free band left")) << "at once, not after 8 s";
    EXPECT_FALSE (tool->isCollecting());
    EXPECT_FALSE (processor.resonanceTap.enabled.load()) << "nothing to listen for";
    EXPECT_FALSE (tool->isTimerRunning());
    EXPECT_EQ (stateChanges, 0) << "it never started";
    EXPECT_FALSE (processor.stateManager.canUndo());

    // A band freed, and the next click listens.
    put (7, BandSettings {});
    tool->toggle();
    EXPECT_TRUE (tool->isCollecting());
    EXPECT_EQ (statuses.strings.getLast(), "Resonances: play the material (0.0 of 8 s)");
    play (sixResonances());
    EXPECT_EQ (usedBands(), numBands);
    EXPECT_TRUE (statuses.strings.getLast().startsWith ("Resonances: 1 cuts added at ")) << statuses.strings.getLast();
}

TEST_F (ResonanceToolTest, ASecondClickAnalysesAtOnceButUnderTwoSecondsIsTooShort)
{
    const auto material = sixResonances();

    tool->toggle();
    play (material, 0, (size_t) rate);
    tool->toggle();
    EXPECT_FALSE (tool->isCollecting());
    EXPECT_FALSE (processor.resonanceTap.enabled.load());
    EXPECT_EQ (statuses.strings.getLast(), "Resonances: too short, play at least 2 s");
    EXPECT_EQ (usedBands(), 0);
    EXPECT_FALSE (processor.stateManager.canUndo());

    tool->toggle();
    play (material, 0, (size_t) (3.0 * rate));
    // The tool must still be collecting here, at 3 of 8 s; otherwise this toggle would start a run
    // instead of ending one.
    tool->toggle();
    EXPECT_FALSE (tool->isCollecting());
    EXPECT_GT (usedBands(), 0) << "three seconds are enough";
    EXPECT_EQ (undoAll(), 1);
}

TEST_F (ResonanceToolTest, NoAudioForMoreThanASecondAndAHalfAsksForPlayAndTheCountGoesOn)
{
    const auto material = sixResonances();
    tool->toggle();
    play (material, 0, (size_t) rate);

    // The last audio was taken at 2000 ms on the test's clock. Fifteen empty ticks bring it to
    // 3500, exactly 1.5 s later, which is not yet over the limit.
    for (int tick = 0; tick < 15; ++tick)
    {
        nowMs += 100;
        static_cast<juce::Timer&> (*tool).timerCallback();
    }
    EXPECT_EQ (statuses.strings.getLast(), "Resonances: play the material (1.0 of 8 s)") << "1.5 s is still patient";

    // Now 1600 ms without audio, the first tick past the limit.
    nowMs += 100;
    static_cast<juce::Timer&> (*tool).timerCallback();
    EXPECT_EQ (statuses.strings.getLast(), "Resonances: no audio, press Play");
    EXPECT_TRUE (tool->isCollecting());

    // Goes on from the second already counted: the pause adds nothing to the count and does not
    // reset it.
    play (material, (size_t) rate, (size_t) (2.0 * rate));
    EXPECT_EQ (statuses.strings.getLast(), "Resonances: play the material (2.0 of 8 s)");
}

TEST_F (ResonanceToolTest, WhatTheTapHeldBeforeTheStartIsNotCountedAndTheEndSwitchesItOff)
{
    auto material = silence (1.0);
    // Switched on by hand, before the tool does it, so that the tap has a second of audio waiting
    // when the run starts.
    processor.resonanceTap.enabled.store (true);
    const float* channels[] { material.data() };
    processor.resonanceTap.push (channels, 1, (int) material.size());

    tool->toggle();
    // Without this tick the count would be zero even if the old audio were still in the tap.
    static_cast<juce::Timer&> (*tool).timerCallback();
    EXPECT_EQ (tool->getDetector().getTotalSamples(), 0);

    // Destroyed in the middle of a run, while the tap is still on.
    tool.reset();
    EXPECT_FALSE (processor.resonanceTap.enabled.load()) << "a destroyed tool leaves its tap off";
}

TEST_F (ResonanceToolTest, NoiseAloneAddsNothing)
{
    auto material = silence (8.5);
    PinkNoise { 0.05 }.addTo (material, 12);
    tool->toggle();
    play (material);
    EXPECT_FALSE (tool->isCollecting());
    EXPECT_EQ (statuses.strings.getLast(), "Resonances: none found (nothing stands out by 4.5 dB or more)");
    EXPECT_EQ (usedBands(), 0);
    EXPECT_FALSE (processor.stateManager.canUndo());
}

// While the material plays into the finder, its status counts the seconds and asks for nothing
// the user has done already: in no language does it ask to start the playback.
TEST_F (ResonanceToolTest, WhileAudioArrivesTheStatusNeverAsksToStartThePlayback)
{
    // The language outlives the test, and other tests compare English texts. A destructor restores
    // it even when an ASSERT leaves the function early.
    struct EnglishAfterwards { ~EnglishAfterwards() { i18n::setLanguage ("en", false); } } englishAfterwards;
    struct Case
    {
        const char* language;
        std::vector<juce::String> asksToPlay;
    } cases[] = {
        { "en", { "press Play", "start playback" } },
        { "ru", { juce::String::fromUTF8 ("включите"), juce::String::fromUTF8 ("нажмите"), juce::String::fromUTF8 ("запустите") } },
        { "es", { "pulsa", juce::String::fromUTF8 ("inicia la reproducción") } },
    };

    const auto material = sixResonances();
    for (const auto& c : cases)
    {
        i18n::setLanguage (c.language, false);
        // Drops the result of the previous run, which was reported in the previous language.
        statuses.clear();
        tool->toggle();
        play (material, 0, (size_t) (3.0 * rate));
        ASSERT_TRUE (tool->isCollecting());
        // Three seconds make 30 ticks; this makes sure that the loop below has statuses to check.
        ASSERT_GT (statuses.size(), 20);
        for (const auto& status : statuses)
            for (const auto& words : c.asksToPlay)
                EXPECT_FALSE (status.containsIgnoreCase (words)) << c.language << ": " << status;
        // Ends the run so that the next language's toggle starts one. The cuts added here stay,
        // and the next run needs at least one band still free.
        tool->toggle();
    }
}
