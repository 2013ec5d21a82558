/*
 * Checks the panel in two layers: the free functions that map box ids, format the status line and
 * place the parts, then a live panel on a real processor. In the rig a choice or a click travels
 * from the control to its parameter, and a choice also becomes an undo step of the processor. The
 * other way, parameter values reach the controls through refresh() or the panel's own timer, so
 * the tests of that way call refresh() or run the message loop before they look.
 */
#include "panels/ProcessingPanel.h"
#include "PanelTestSupport.h"
#include "plugin/VorantAudioProcessor.h"
#include "processor/ParameterLayout.h"
#include "settings/Translations.h"

#include <gtest/gtest.h>

using namespace vorant;

namespace
{
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

struct ProcessingPanelRig : ::testing::Test
{
    ProcessingPanelRig() { panel.setSize (186, 135); }

    // In the parameter's own units: Linear Phase reads 2.0 here, not the normalised 1.0.
    float raw (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }
    void set (const char* id, float value) { setParameterValue (processor.parameters, id, value); }

    /** The user picks an entry of the mode box, as its pop-up menu does. */
    void choose (int id) { modeBox().setSelectedId (id, juce::sendNotificationSync); }
    juce::ComboBox& modeBox() { return test::control<juce::ComboBox> (panel, "processing.mode"); }

    // Members are destroyed in reverse, so this one goes last. The panel is built from the
    // processor and has to stay below it.
    test::EnglishAfterwards english;
    VorantAudioProcessor processor;
    ProcessingPanel panel { processor };
};
} // namespace

TEST (ProcessingPanelRules, TheBoxShowsModeAndResolutionAndEachEntryWritesItsOwn)
{
    struct Case
    {
        float mode, lpres;
        int id;
    };
    // The resolution counts in Linear Phase only: mode 0 gives id 1 with lpres 0 and with 2.
    // Fractions go to the nearest choice, so 1.6 and 1.4 become 2 and 1, which is id 4.
    const Case shown[] = { { 0, 0, 1 }, { 0, 2, 1 }, { 1, 2, 2 }, { 2, 0, 3 }, { 2, 1, 4 }, { 2, 2, 5 }, { 1.6f, 1.4f, 4 } };
    for (const auto& c : shown)
        EXPECT_EQ (processingModeId (c.mode, c.lpres), c.id) << c.mode << " " << c.lpres;

    // The ids run from 1 to 5; a ComboBox uses 0 for no selection.
    EXPECT_FALSE (processingModeItemFor (0).has_value());
    EXPECT_FALSE (processingModeItemFor (6).has_value());
    for (const auto& item : processingModeItems())
    {
        const auto found = processingModeItemFor (item.id);
        ASSERT_TRUE (found.has_value());
        EXPECT_EQ (processingModeId ((float) choiceIndex (found->mode),
                                     (float) choiceIndex (found->resolution.value_or (LinearResolution::low))),
                   item.id);
        // An entry without a resolution is what lets a choice leave lpres alone.
        EXPECT_EQ (found->resolution.has_value(), found->mode == ProcessingMode::linearPhase);
    }
}

TEST (ProcessingPanelRules, StatusTextsGiveLatencyRateAndSidechain)
{
    test::EnglishAfterwards english;
    struct Case
    {
        int samples;
        double rate;
        const char* latency;
        const char* rateText;
    };
    // 17424 samples at 96 kHz are 181.5 ms and round up to 182; 22 at 44.1 kHz are 0.499 ms and
    // round down.
    const Case cases[] = {
        { 0, 48000.0, "0 ms", "48.0 kHz" },
        { 1296, 48000.0, "27 ms", "48.0 kHz" },
        { 17424, 96000.0, "182 ms", "96.0 kHz" },
        { 22, 44100.0, "0 ms", "44.1 kHz" },     // not zero samples, but under half a millisecond
        { 5, 0.0, "5000 ms", "not running" },  // without a rate the division is by 1
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (latencyText (c.samples, c.rate), c.latency) << c.samples;
        EXPECT_EQ (sampleRateText (c.rate), c.rateText) << c.rate;
    }
    EXPECT_EQ (processingStatusLine ("0 ms", "48.0 kHz", sidechainText (false)), utf8 ("0 ms \xc2\xb7 48.0 kHz \xc2\xb7 no SC"));
    EXPECT_EQ (sidechainText (true), "SC in");

    i18n::setLanguage ("ru", false);
    // Two checks, because an untranslated text would pass the first one.
    EXPECT_EQ (sampleRateText (0.0), i18n::translate ("not running"));
    EXPECT_NE (sampleRateText (0.0), "not running");
}

TEST (ProcessingPanelRules, SwitchesStackFromTheBottomUnderBoxAndStatus)
{
    // The width is 186 less 18 on either side. The switches are 22 apart, and the lowest ends at
    // 147, 12 above the bottom edge.
    const auto g = processingPanelGeometry (186, 159);
    EXPECT_EQ (test::rectangles ({ g.title, g.mode, g.status, g.analog, g.gainQ, g.invert }),
               test::rectangles ({ { 18, 12, 150, 22 }, { 18, 36, 150, 24 }, { 18, 60, 150, 21 }, { 18, 83, 150, 20 },
                                   { 18, 105, 150, 20 }, { 18, 127, 150, 20 } }));

    for (const auto& [w, h] : { std::pair { 0, 0 }, { 40, 30 }, { 100, 60 } })
    {
        const auto s = processingPanelGeometry (w, h);
        EXPECT_TRUE (test::insidePanel ({ s.title, s.mode, s.status, s.analog, s.gainQ, s.invert }, w, h)) << w << " x " << h;
    }
}

TEST_F (ProcessingPanelRig, LinearPhaseHighFromZeroLatencyIsOneUndoStepSettingBoth)
{
    ASSERT_EQ (raw ("mode"), 0.0f);
    ASSERT_EQ (raw ("lpres"), 1.0f);

    choose (5);
    EXPECT_EQ (raw ("mode"), 2.0f);
    EXPECT_EQ (raw ("lpres"), 2.0f);
    EXPECT_TRUE (processor.stateManager.canUndo());

    // One undo has to bring back both values and leave nothing more to undo; two separate writes
    // would need two.
    processor.stateManager.undo();
    EXPECT_EQ (raw ("mode"), 0.0f);
    EXPECT_EQ (raw ("lpres"), 1.0f);
    EXPECT_FALSE (processor.stateManager.canUndo());
}

TEST_F (ProcessingPanelRig, NaturalPhaseKeepsTheLinearResolution)
{
    set ("mode", 2.0f);
    set ("lpres", 0.0f);

    choose (2);
    EXPECT_EQ (raw ("mode"), 1.0f);
    EXPECT_EQ (raw ("lpres"), 0.0f);
}

TEST_F (ProcessingPanelRig, ATimerTickSelectsWhatTheProcessorHoldsWithoutWriting)
{
    set ("mode", 2.0f);
    set ("lpres", 1.0f);
    int changes = 0;
    auto& box = modeBox();
    // The panel's own handler is kept and still called, so a notification sent by refresh() would
    // be counted and could also write to the parameters.
    const auto handler = box.onChange;
    box.onChange = [&] { ++changes; handler(); };

    panel.refresh();
    EXPECT_EQ (box.getSelectedId(), 4);
    EXPECT_EQ (changes, 0);
    EXPECT_FALSE (processor.stateManager.canUndo());

    set ("mode", 1.0f);
    EXPECT_TRUE (test::runMessagesUntil ([&] { return box.getSelectedId() == 2; })); // the panel's own timer
    EXPECT_EQ (changes, 0);
    EXPECT_FALSE (processor.stateManager.canUndo());
}

TEST_F (ProcessingPanelRig, TheStatusLineShowsLatencyRateAndSidechain)
{
    EXPECT_EQ (panel.getStatusText(), utf8 ("0 ms \xc2\xb7 48.0 kHz \xc2\xb7 no SC"));

    choose (3);
    // Linear Phase low is 5120 samples, about 107 ms at 48 kHz. The line has to be right without a
    // refresh() after the choice.
    const auto expected = latencyText (processor.computeLatency(), 48000.0);
    EXPECT_NE (expected, "0 ms");
    EXPECT_TRUE (panel.getStatusText().startsWith (expected + " ")) << panel.getStatusText();

    processor.sidechainActive = true;
    panel.refresh();
    EXPECT_TRUE (panel.getStatusText().endsWith ("SC in")) << panel.getStatusText();

    i18n::setLanguage ("es", false);
    panel.languageChanged();
    EXPECT_TRUE (panel.getStatusText().endsWith (i18n::translate ("SC in"))) << panel.getStatusText();
}

TEST_F (ProcessingPanelRig, TheSwitchesFollowTheirParametersBothWays)
{
    struct Case
    {
        const char* id;
        const char* parameter;
    };
    for (const auto& c : { Case { "processing.invert", "invert" }, Case { "processing.analog", "analog" },
                           Case { "processing.gainQ", "gainQ" } })
    {
        auto& toggle = test::control<juce::Button> (panel, c.id);
        const bool before = raw (c.parameter) >= 0.5f;
        EXPECT_EQ (toggle.getToggleState(), before) << c.id;

        test::click (toggle);
        EXPECT_EQ (raw (c.parameter) >= 0.5f, ! before) << c.id;

        // Back to the starting value, whichever it was, this time from the parameter; the button
        // follows once messages run.
        set (c.parameter, before ? 1.0f : 0.0f);
        EXPECT_TRUE (test::runMessagesUntil ([&] { return toggle.getToggleState() == before; })) << c.id;
    }
}
