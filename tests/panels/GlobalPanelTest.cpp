/*
 * Checks the panel with the gain knobs, the character box and the Auto Gain and Level Match
 * switches. Its rules are tested first as plain functions: the switch texts, when the gain scale
 * matters, the box ids and the layout. The rig then joins a real processor to a panel; play sends
 * noise through the processor so that the engine has a correction to report, and the panel shows
 * it after a refresh or a timer poll. Auto Gain and the character are parameters with undo steps,
 * whereas Level Match is a flag on the processor and leaves none.
 */
#include "engine/EqEngine.h"
#include "panels/GlobalPanel.h"
#include "PanelTestSupport.h"
#include "plugin/VorantAudioProcessor.h"
#include "processor/ParameterLayout.h"
#include "processor/ValueTexts.h"
#include "settings/Translations.h"
#include "support/BandMaker.h"
#include "theme/Fonts.h"
#include "theme/ToggleSwitch.h"

#include <gtest/gtest.h>

using namespace vorant;

namespace
{
struct GlobalPanelRig : ::testing::Test
{
    GlobalPanelRig() { panel.setSize (274, 159); }

    // The id must name an existing parameter, since JUCE returns a null pointer for an unknown
    // one.
    float raw (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }
    void set (const char* id, float value) { setParameterValue (processor.parameters, id, value); }
    void put (int band, const BandSettings& b) { writeBand (processor.parameters, band, b); }

    juce::Button& autoGain() { return test::control<juce::Button> (panel, "global.autoGain"); }
    juce::Button& levelMatch() { return test::control<juce::Button> (panel, "global.levelMatch"); }
    ParameterKnob& scale() { return test::control<ParameterKnob> (panel, "global.scale"); }
    juce::ComboBox& character() { return test::control<juce::ComboBox> (panel, "global.character"); }

    /** Seconds of noise through the processor, as a host plays it. */
    void play (double seconds)
    {
        processor.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // A fixed seed gives the same noise on each call, so the measured corrections can be
        // repeated.
        juce::Random random (7);
        // Whole blocks are played, so the time is rounded up: 0.1 s is 4800 samples and takes 10
        // blocks, or 5120 samples, while 8 s takes exactly 750.
        for (int done = 0; done < (int) (seconds * 48000.0); done += 512)
        {
            // The buffer is filled anew for each block because processBlock writes its output into
            // the same buffer. The noise lies between -0.3 and 0.3.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
            processor.processBlock (buffer, midi);
        }
    }

    // Declared first and therefore destroyed last, after the panel and the processor. The
    // processor in turn outlives the panel that refers to it.
    test::EnglishAfterwards english;
    VorantAudioProcessor processor;
    GlobalPanel panel { processor };
};
} // namespace

TEST (GlobalPanelRules, SwitchTextsCarryTheCorrectionInForce)
{
    test::EnglishAfterwards english;
    // While the switch is off the correction is ignored, so -3 dB does not appear. When it is on,
    // the value has one decimal and a sign, except for zero: -1.54 becomes -1.5 and 2 becomes
    // +2.0.
    EXPECT_EQ (autoGainText (false, -3.0f), "Auto Gain");
    EXPECT_EQ (autoGainText (true, -1.54f), "Auto Gain -1.5 dB");
    EXPECT_EQ (autoGainText (true, 2.0f), "Auto Gain +2.0 dB");
    EXPECT_EQ (autoGainText (true, 0.0f), "Auto Gain 0.0 dB");
    EXPECT_EQ (levelMatchText (false, -6.0f), "Level Match");
    // The active text uses the shorter word Match in place of Level Match.
    EXPECT_EQ (levelMatchText (true, -6.04f), "Match -6.0 dB");

    i18n::setLanguage ("ru", false);
    EXPECT_EQ (levelMatchText (true, 3.0f), i18n::translate ("Match {db}", { { "db", "+3.0 dB" } }));
    EXPECT_TRUE (autoGainText (true, 1.0f).startsWith (i18n::translate ("Auto Gain") + " +1.0"));
}

TEST (GlobalPanelRules, GainScaleMattersOnlyWithAUsedEnabledGainBand)
{
    struct Case
    {
        int type;
        bool used, on, affects;
    };
    // Only types with a gain count, and only when the band is both used and on. The last two cases
    // each take away one of these conditions from a bell that would otherwise count.
    const Case cases[] = {
        { bell, true, true, true },        { lowShelf, true, true, true },  { highShelf, true, true, true },
        { tiltShelf, true, true, true },   { flatTilt, true, true, true },  { lowCut, true, true, false },
        { highCut, true, true, false },    { notch, true, true, false },    { bandPass, true, true, false },
        { allPass, true, true, false },    { bell, true, false, false },    { bell, false, true, false },
    };
    for (const auto& c : cases)
    {
        BandSettings bands[numBands];
        initDefaultBands (bands);
        bands[5] = test::band (c.type, 500.0f, 3.0f);
        // The flags are set after the band is assigned, because the assignment replaces the whole
        // struct.
        bands[5].used = c.used;
        bands[5].on = c.on;
        // A second active band without gain is present in each case and must not change the
        // answer.
        bands[9] = test::band (notch, 2000.0f);
        EXPECT_EQ (gainScaleAffectsAnyBand (bands), c.affects) << c.type << " " << c.used << " " << c.on;
    }
}

TEST (GlobalPanelRules, TheCharacterBoxIdIsTheValuePlusOne)
{
    // The value is rounded and kept within 0 to 2 before one is added: 1.4 gives 1 and id 2, -1
    // gives id 1, and 7 gives id 3. Ids start at 1 because JUCE uses 0 for no selection.
    for (const auto& [value, id] : { std::pair { 0.0f, 1 }, { 1.0f, 2 }, { 2.0f, 3 }, { 1.4f, 2 }, { -1.0f, 1 }, { 7.0f, 3 } })
        EXPECT_EQ (characterBoxId (value), id) << value;
}

TEST (GlobalPanelRules, KnobsSitBetweenTheHeaderAndTheWidenedSwitchRow)
{
    // The switches reach further out than the rest, from 10 to 264, and share those 254 px as 127
    // each. The knobs stay between 18 and 255 at 79 px each.
    const auto g = globalPanelGeometry (274, 159);
    EXPECT_EQ (test::rectangles ({ g.title, g.character, g.in, g.out, g.scale, g.autoGain, g.levelMatch }),
               test::rectangles ({ { 18, 12, 80, 22 }, { 146, 12, 96, 22 }, { 18, 36, 79, 83 }, { 97, 36, 79, 83 },
                                   { 176, 36, 79, 83 }, { 10, 124, 127, 22 }, { 137, 124, 127, 22 } }));

    // Too narrow for a title and a box: the switches still share the row.
    const auto n = globalPanelGeometry (40, 100);
    // A width of 40 less 10 on either side leaves 20 px, which gives each switch 10.
    EXPECT_EQ (n.title.getWidth(), 0);
    EXPECT_EQ (n.character.getWidth(), 0);
    EXPECT_EQ (n.autoGain.getWidth(), 10);
    EXPECT_EQ (n.levelMatch.getWidth(), 10);

    for (const auto& [w, h] : { std::pair { 0, 0 }, { 40, 30 }, { 40, 100 }, { 120, 40 } })
    {
        const auto s = globalPanelGeometry (w, h);
        EXPECT_TRUE (test::insidePanel ({ s.title, s.character, s.in, s.out, s.scale, s.autoGain, s.levelMatch }, w, h))
            << w << " x " << h;
    }
}

// The Global card is never narrower than its preferred 302 px: there, in every language, each
// switch holds the widest text it can show (the engine's largest corrections), the Auto Gain
// caption ending at least 6 px before the Level Match switch.
TEST (GlobalPanelRules, TheSwitchesHoldTheirWidestTextsAtTheCardsPreferredWidthInEveryLanguage)
{
    struct EnglishAfterwards { ~EnglishAfterwards() { i18n::chooseLanguage ("en", false); } } english;
    const auto font = theme::uiFont (13.0f);
    for (const auto& language : i18n::languageList())
    {
        i18n::chooseLanguage (language.code, false);
        // Both states are measured, because the longer text need not be the one with the number in
        // every language. The switch has to hold whichever is wider.
        const float autoGain = juce::jmax (theme::textWidth (font, autoGainText (false, 0.0f)), theme::textWidth (font, widestAutoGainText()));
        const float levelMatch = juce::jmax (theme::textWidth (font, levelMatchText (false, 0.0f)), theme::textWidth (font, widestLevelMatchText()));
        ASSERT_TRUE (widestAutoGainText().endsWith ("+24.0 dB")) << widestAutoGainText();
        ASSERT_TRUE (widestLevelMatchText().contains ("+18.1 dB")) << widestLevelMatchText();
        for (const int height : { 150, 172 })
        {
            // The measured widths are passed in so that the row can be divided unevenly when one
            // caption needs more than half. The checks below still require the switches to meet
            // without a gap and to end at 292.
            const auto g = globalPanelGeometry (302, height, autoGain, levelMatch);
            const auto a = theme::toggleSwitchLayout (g.autoGain.getWidth(), g.autoGain.getHeight());
            const auto m = theme::toggleSwitchLayout (g.levelMatch.getWidth(), g.levelMatch.getHeight());
            EXPECT_GE ((float) a.caption.getWidth(), autoGain + 6.0f) << language.code;
            EXPECT_GE ((float) m.caption.getWidth(), levelMatch) << language.code;
            EXPECT_EQ (g.autoGain.getRight(), g.levelMatch.getX());
            EXPECT_EQ (g.levelMatch.getRight(), 302 - 10);
        }
    }

    // Halves, as long as they hold the captions.
    const auto wide = globalPanelGeometry (400, 159, 60.0f, 60.0f);
    EXPECT_EQ (wide.autoGain.getWidth(), wide.levelMatch.getWidth());
}

TEST_F (GlobalPanelRig, AutoGainIsOneUndoStepAndItsTextCarriesTheGain)
{
    BandSettings bands[numBands];
    initDefaultBands (bands);
    // The same band settings go to the parameters and into the expected value, so the panel is
    // compared with the engine's own curve calculation.
    bands[0] = test::band (bell, 1000.0f, 6.0f);
    put (0, bands[0]);
    ASSERT_EQ (autoGain().getButtonText(), "Auto Gain");

    test::click (autoGain());
    EXPECT_EQ (raw ("autoGain"), 1.0f);
    EXPECT_TRUE (autoGain().getToggleState());

    // The text gets its number from the engine, so audio has to run before the refresh.
    play (0.1);
    panel.refresh();
    const double expected = EqEngine::curveAutoGainDb (bands, 48000.0);
    // A 6 dB boost must call for a clear reduction. Without this check a correction of zero would
    // pass the text comparison as well.
    EXPECT_LT (expected, -0.5);
    EXPECT_EQ (autoGain().getButtonText(), "Auto Gain " + formatDecibels (expected, 1, true));

    processor.stateManager.undo();
    EXPECT_EQ (raw ("autoGain"), 0.0f);
    // The click is the only step recorded: storing the band through put left none.
    EXPECT_FALSE (processor.stateManager.canUndo());
    panel.refresh();
    EXPECT_FALSE (autoGain().getToggleState());
    EXPECT_EQ (autoGain().getButtonText(), "Auto Gain");
}

TEST_F (GlobalPanelRig, LevelMatchShowsTheMeasuredCorrectionAndRecordsNoStep)
{
    // The output is 6 dB louder than the input, so the measured correction should come close to -6
    // dB. The tolerance of 0.5 allows for the measurement.
    set ("outputGain", 6.0f);

    test::click (levelMatch());
    EXPECT_TRUE (processor.levelMatchEnabled.load());
    EXPECT_TRUE (levelMatch().getToggleState());
    // The text changes with the click itself, before any audio has been measured, so only its
    // beginning is checked.
    EXPECT_TRUE (levelMatch().getButtonText().startsWith ("Match ")) << levelMatch().getButtonText();
    EXPECT_FALSE (processor.stateManager.canUndo());

    play (8.0);
    panel.refresh();
    const float correction = processor.engine.getLevelMatchDb();
    EXPECT_NEAR (correction, -6.0f, 0.5f);
    EXPECT_EQ (levelMatch().getButtonText(), "Match " + formatDecibels (correction, 1, true));

    test::click (levelMatch());
    EXPECT_FALSE (processor.levelMatchEnabled.load());
    EXPECT_EQ (levelMatch().getButtonText(), "Level Match");
    EXPECT_FALSE (processor.stateManager.canUndo());
}

TEST_F (GlobalPanelRig, ScaleIsInactiveWithOnlyCutsAndSaysWhy)
{
    put (0, test::band (lowCut, 60.0f));
    put (1, test::band (notch, 3000.0f));
    auto quietBell = test::band (bell, 1000.0f, 4.0f);
    // This bell has a gain but is switched off, so it must not make the knob active. The cut and
    // the notch have none.
    quietBell.on = false;
    put (2, quietBell);
    panel.refresh();

    EXPECT_FALSE (scale().isEnabled());
    EXPECT_EQ (scale().slider.getTooltip(), "Gain scale affects Bell, Shelf and Tilt bands. There are none at the moment.");

    // Adding an active bell is enough. The test does not call refresh here, but lets the message
    // loop run until the knob has come on.
    put (3, test::band (bell, 1000.0f, 4.0f));
    EXPECT_TRUE (test::runMessagesUntil ([&] { return scale().isEnabled(); })); // the panel's own timer
    EXPECT_TRUE (scale().slider.getTooltip().startsWith ("Gain scale: scales the gain")) << scale().slider.getTooltip();
}

TEST_F (GlobalPanelRig, TheCharacterBoxShowsTheValueAndAChoiceIsOneStep)
{
    set ("character", 2.0f);
    panel.refresh();
    EXPECT_EQ (character().getSelectedId(), 3);
    // Setting the parameter directly is not an undo step, so the one undone below can only come
    // from the choice in the box.
    EXPECT_FALSE (processor.stateManager.canUndo());

    character().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (raw ("character"), 1.0f);
    processor.stateManager.undo();
    EXPECT_EQ (raw ("character"), 2.0f);
    EXPECT_FALSE (processor.stateManager.canUndo());
}

// A choice from the box's menu is told a turn of the message loop later: a refresh in between
// keeps it, and the choice is what the parameter takes.
TEST_F (GlobalPanelRig, ARefreshBeforeTheCharacterChoiceIsToldKeepsIt)
{
    panel.refresh();
    ASSERT_EQ (character().getSelectedId(), 1);
    // Without a second argument JUCE posts the notification instead of sending it at once. The box
    // already shows id 3 while the parameter is still 0, and a refresh that copied the parameter
    // back would lose the choice.
    character().setSelectedId (3);
    panel.refresh();
    test::deliverPostedMessages();
    EXPECT_EQ (raw ("character"), 2.0f);
    EXPECT_EQ (character().getSelectedId(), 3);
}

TEST_F (GlobalPanelRig, TheKnobsAreBoundToTheGains)
{
    struct Case
    {
        const char* id;
        const char* parameter;
        float value;
    };
    for (const auto& c : { Case { "global.in", "inputGain", -4.5f }, Case { "global.out", "outputGain", 3.0f },
                           Case { "global.scale", "gainScale", 50.0f } })
    {
        auto& knob = test::control<ParameterKnob> (panel, c.id);
        ASSERT_TRUE (knob.isAttached()) << c.id;
        set (c.parameter, c.value);
        // The slider follows the parameter through the message loop, hence the wait. The small
        // tolerance covers the conversion between the parameter's float and the slider's double.
        EXPECT_TRUE (test::runMessagesUntil ([&] { return std::abs (knob.slider.getValue() - c.value) < 1.0e-3; })) << c.id;
    }
}

TEST_F (GlobalPanelRig, SilenceFlowingSlowsThePollsAndACorrectionThatMovesShowsOnTheNextPoll)
{
    set ("outputGain", 6.0f);
    test::click (levelMatch());
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    juce::MidiBuffer midi;

    // The first poll takes in the settings; eight more over blocks of silence move nothing.
    for (int poll = 0; poll < 9; ++poll)
    {
        processor.processBlock (silence, midi);
        // The callback is called directly, so the number of polls is exact and does not depend on
        // the clock. A block is processed before each one to keep audio flowing.
        panel.timerCallback();
    }
    EXPECT_TRUE (panel.getTicks().isSlow()) << "audio that moves no correction moves nothing here";

    // Music moves the level match correction, with no setting changed.
    const auto before = levelMatch().getButtonText();
    play (8.0);
    // A single poll must both notice the new correction and end the slow pace.
    panel.timerCallback();
    EXPECT_FALSE (panel.getTicks().isSlow());
    EXPECT_NE (levelMatch().getButtonText(), before);
    EXPECT_EQ (levelMatch().getButtonText(), "Match " + formatDecibels (processor.engine.getLevelMatchDb(), 1, true));
}
