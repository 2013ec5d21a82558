/*
 * Drives the band editor without a window: tests write a band's parameters, show it, call the
 * controls' callbacks and read back the parameters, tooltips and status texts. The editor takes
 * its state from the processor on refresh, so a test that changes parameters or levels refreshes
 * before it looks. Edits go out through the shared BandActions to the selected bands, and undoAll
 * counts the steps they recorded. Learn levels and live gain are fed in by hand, and time comes
 * from a settable clock.
 */
#include "bands/EQBandComponent.h"

#include "bands/BandEditorRules.h"
#include "editor/OverlayTestSupport.h"
#include "BandRig.h"
#include "theme/Retranslation.h"
#include "theme/Skins.h"
#include "settings/Translations.h"

#include <algorithm>

using namespace vorant;

namespace
{
// The editor refers to the processor and actions of the base class, which are built before it and
// destroyed after it.
struct BandEditorRig : test::BandRig
{
    EQBandComponent editor { processor, actions };
    std::vector<int> asked;
    // Milliseconds. Tests move it forward themselves, so messages that expire can be checked
    // without waiting.
    juce::uint32 now = 100000;

    BandEditorRig()
    {
        // Only records the request and does not show the band, so the editor stays where it was
        // until a test calls setBand.
        editor.onSelectBand = [this] (int b) { asked.push_back (b); };
        editor.clock = [this] { return now; };
        editor.setBounds (0, 0, 700, 220);
        editor.getDynamicPanel().setBounds (0, 0, 440, 220);
    }

    // put records no undo step, so undo counts taken later contain the editor's own edits only.
    void show (int index, const BandSettings& b)
    {
        put (index, b);
        editor.setBand (index);
        editor.refresh();
    }

    BandProcessor& bandProcessor (int index) { return processor.engine.getBandProcessor (index); }

    /** Feeds Learn blocks of 20 ms at a level, as the audio thread would. */
    void hear (int index, double levelDb, double seconds)
    {
        // 960 samples are 20 ms at 48 kHz, hence 50 blocks a second: 1.5 s makes 75 calls.
        for (int i = 0; i < juce::roundToInt (seconds * 50.0); ++i)
            bandProcessor (index).addLearnLevel (levelDb, 960);
    }
};

/** The slope box's item of a slope in dB/oct. */
int slopeItem (int slope)
{
    return (int) (std::find (slopeList.begin(), slopeList.end(), slope) - slopeList.begin());
}

BandSettings dynamicBell()
{
    auto b = test::band (bell, 1000.0f, 3.0f);
    b.dynamic = true;
    return b;
}
} // namespace

TEST_F (BandEditorRig, StepButtonsFollowTheWidthRule)
{
    show (3, test::band (bell, 1000.0f));
    // 670 pixels is the first width with room for the step buttons, so both sides of the limit are
    // tried.
    editor.setSize (669, 220);
    EXPECT_FALSE (editor.previousButton.isVisible());
    EXPECT_FALSE (editor.nextButton.isVisible());
    editor.setSize (670, 220);
    EXPECT_TRUE (editor.previousButton.isVisible());
    EXPECT_TRUE (editor.nextButton.isVisible());
    EXPECT_TRUE (editor.getCurveView().isVisible());

    // -1 means no band. The controls must disappear and the knobs let go of their parameters
    // without waiting for a refresh.
    editor.setBand (-1);
    EXPECT_FALSE (editor.previousButton.isVisible());
    EXPECT_FALSE (editor.shapeBox.isVisible());
    EXPECT_FALSE (editor.thresholdKnob.isVisible());
    EXPECT_FALSE (editor.freqKnob.isAttached());
}

TEST_F (BandEditorRig, SlopeBoxAndKnobReasonsFollowTheShape)
{
    show (0, test::band (lowShelf, 200.0f, 3.0f, 1.0f, 12));
    EXPECT_TRUE (editor.slopeBox.isEnabled());
    for (size_t i = 0; i < slopeList.size(); ++i)
    {
        const auto s = slopeList[i];
        // isItemEnabled takes an id, which is the index plus 1. A shelf allows multiples of 6 up
        // to 96 dB/oct, so 3 dB/oct is off here although a cut offers it.
        EXPECT_EQ (editor.slopeBox.isItemEnabled ((int) i + 1), s % 6 == 0 && s <= 96) << s;
    }

    show (0, test::band (bell, 1000.0f, 3.0f));
    EXPECT_FALSE (editor.slopeBox.isEnabled());
    EXPECT_EQ (editor.slopeBox.getTooltip(), "Bell has no slope setting");
    EXPECT_TRUE (editor.gainKnob.isEnabled());

    show (0, test::band (notch, 1000.0f));
    EXPECT_FALSE (editor.gainKnob.isEnabled());
    EXPECT_EQ (editor.gainKnob.slider.getTooltip(), "Notch has no gain: it only removes or isolates frequencies");

    // A 6 dB/oct cut is a first-order filter, which has no resonance for Q to shape.
    show (0, test::band (lowCut, 80.0f, 0.0f, 0.7071f, 6));
    EXPECT_FALSE (editor.qKnob.isEnabled());
    EXPECT_EQ (editor.qKnob.slider.getTooltip(), "Q has no effect on this shape at 6 dB/oct");
    EXPECT_EQ (editor.shapeBox.getSelectedItemIndex(), (int) lowCut);
    EXPECT_TRUE (editor.slopeBox.isItemEnabled (1)); // 3 dB/oct on a cut

    // 0.04 dB is not exactly zero but must still be reported as no gain.
    auto quiet = test::band (bell, 1000.0f, 0.04f);
    show (0, quiet);
    EXPECT_EQ (editor.getBandStatus(), "Gain is 0 dB: this band does not change the sound yet");
    // The callback is called directly in place of a mouse click. The gain is still near zero, so
    // this also shows that the solo message takes precedence.
    editor.soloButton.onClick();
    EXPECT_EQ (processor.engine.getSoloBand(), 0);
    EXPECT_EQ (editor.getBandStatus(), "Solo: you hear only the region of this band");
}

// A choice from a box's menu is told a turn of the message loop later: a refresh in between
// (the editor refreshes on every tick) keeps it, and the band takes the choice.
TEST_F (BandEditorRig, ARefreshBeforeAShapeSlopeOrPlacementChoiceIsToldKeepsIt)
{
    show (0, test::band (lowCut, 80.0f, 0.0f, 0.7071f, 12));
    // Without a notification argument the box tells its listeners asynchronously. The parameter
    // therefore still says lowCut during the refresh, and copying it back into the box would lose
    // the choice.
    editor.shapeBox.setSelectedItemIndex ((int) highCut);
    editor.refresh();
    test::deliverPostedMessages();
    EXPECT_EQ (processor.getBand (0).type, (int) highCut);

    editor.slopeBox.setSelectedItemIndex (slopeItem (24));
    editor.refresh();
    test::deliverPostedMessages();
    EXPECT_EQ (processor.getBand (0).slope, 24);

    editor.placementBox.setSelectedItemIndex ((int) placeSide);
    editor.refresh();
    test::deliverPostedMessages();
    EXPECT_EQ (processor.getBand (0).placement, (int) placeSide);

    // A band shown anew shows its own choices, whatever the boxes showed before.
    put (1, test::band (lowCut, 80.0f, 0.0f, 0.7071f, 12));
    editor.setBand (1);
    EXPECT_EQ (editor.shapeBox.getSelectedItemIndex(), (int) lowCut);
    EXPECT_EQ (editor.slopeBox.getSelectedItemIndex(), slopeItem (12));
    EXPECT_EQ (editor.placementBox.getSelectedItemIndex(), 0);
}

TEST_F (BandEditorRig, SteppingAsksForTheNextUsedBand)
{
    show (3, test::band (bell, 1000.0f));
    // Band 3 is the only used band, so there is nowhere to step and no request may go out.
    editor.stepBand (1);
    editor.stepBand (-1);
    EXPECT_TRUE (asked.empty());

    put (20, test::band (bell, 5000.0f));
    // Going down from 3 wraps round to 20, and going up reaches 20 as well. Both steps start from
    // band 3 because the request does not change the shown band.
    editor.stepBand (-1);
    editor.stepBand (1);
    EXPECT_EQ (asked, (std::vector<int> { 20, 20 }));
}

TEST_F (BandEditorRig, EditsReachEverySelectedBand)
{
    put (7, test::band (bell, 3000.0f, 2.0f));
    show (2, test::band (bell, 500.0f, 1.0f));
    actions.selection.set ({ 2, 7 }, 2);
    editor.refresh();
    EXPECT_EQ (editor.getTargetCount(), 2);
    EXPECT_EQ (editor.deleteButton.getTooltip(), "Delete the 2 selected bands");

    // A synchronous notification writes the edit before the call returns, so both bands can be
    // read on the next lines.
    editor.shapeBox.setSelectedItemIndex (highCut, juce::sendNotificationSync);
    EXPECT_EQ (get (2).type, (int) highCut);
    EXPECT_EQ (get (7).type, (int) highCut);
    // Changing to a cut also resets Q, and the band that is not shown must get the new Q too.
    EXPECT_NEAR (get (7).q, 0.7071f, 1.0e-4f);
    // Counts the steps and also puts both bells back at 500 and 3000 Hz, where the knob turn below
    // starts.
    EXPECT_EQ (undoAll(), 1);

    // a knob turn moves the other band along by the same ratio, in one undo step
    editor.refresh();
    {
        // Sends the drag start here and the drag end when the block closes, as a mouse drag would.
        // The block has to end before the undo steps are counted.
        juce::Slider::ScopedDragNotification drag (editor.freqKnob.slider);
        editor.freqKnob.slider.setValue (1000.0, juce::sendNotificationSync);
    }
    // 500 to 1000 Hz is a factor of 2, so band 7 goes from 3000 to 6000 Hz. Adding the same 500 Hz
    // would give 3500.
    EXPECT_NEAR (get (2).freq, 1000.0f, 0.5f);
    EXPECT_NEAR (get (7).freq, 6000.0f, 3.0f);
    EXPECT_EQ (undoAll(), 1);

    // the "Editing 2 bands together" text is painted in the status line, in its own colour
    juce::Image image (juce::Image::ARGB, 700, 220, true);
    {
        juce::Graphics g (image);
        editor.paint (g);
    }
    const auto layout = bandCardLayout (700, 220);
    int editingPixels = 0;
    // The image starts out transparent, so pixels with clear opacity at the left end of the status
    // line come from the text. The low count needed keeps the check independent of the font's
    // exact shapes.
    for (int y = layout.status.getY(); y < layout.status.getBottom(); ++y)
        for (int x = layout.status.getX(); x < layout.status.getX() + 60; ++x)
            editingPixels += image.getPixelAt (x, y).getAlpha() > 100 ? 1 : 0;
    EXPECT_GT (editingPixels, 20);
}

TEST_F (BandEditorRig, DeletingTheShownBandFreesTheWholeSelection)
{
    put (4, test::band (bell, 300.0f));
    put (9, test::band (bell, 3000.0f));
    show (6, test::band (bell, 1000.0f));
    actions.selection.set ({ 4, 6, 9 }, 6);
    editor.refresh();
    EXPECT_EQ (editor.getTargetCount(), 3);

    editor.deleteButton.onClick();
    EXPECT_FALSE (get (4).used);
    EXPECT_FALSE (get (6).used);
    EXPECT_FALSE (get (9).used);
    // One request for no band, not one for each band deleted.
    EXPECT_EQ (asked, (std::vector<int> { -1 }));
    EXPECT_EQ (undoAll(), 1);
}

TEST_F (BandEditorRig, DynamicsControlsFollowTheRules)
{
    show (0, test::band (bell, 1000.0f, 3.0f));
    EXPECT_TRUE (editor.dynamicSwitch.isEnabled());
    EXPECT_FALSE (editor.thresholdKnob.isEnabled());
    EXPECT_EQ (editor.attackKnob.slider.getTooltip(), "Switch Dynamic EQ on to use this control");
    // Learn stays available while dynamics are off, because applying its result switches them on.
    EXPECT_TRUE (editor.learnButton.isEnabled());
    EXPECT_EQ (editor.getDynamicStatus(), "Off. Switch on to make this band react to the level.");

    editor.dynamicSwitch.onClick();
    editor.refresh();
    EXPECT_TRUE (get (0).dynamic);
    EXPECT_TRUE (editor.dynamicSwitch.getToggleState());
    EXPECT_TRUE (editor.thresholdKnob.isEnabled());
    EXPECT_EQ (editor.getDynamicStatus(), "No gain change: the signal is below THRESH (or nothing is playing)");

    // the free trigger range brings LOW and HIGH into the knob row
    EXPECT_FALSE (editor.lowKnob.isVisible());
    editor.freeButton.onClick();
    editor.refresh();
    EXPECT_TRUE (editor.lowKnob.isVisible());
    EXPECT_TRUE (editor.highKnob.isVisible());
    // LOW and HIGH bring the row to six knobs that share 400 of the panel's 440 pixels, 66 each
    // after integer division.
    EXPECT_EQ (editor.thresholdKnob.getWidth(), 400 / 6);

    auto cut = test::band (highCut, 8000.0f, 0.0f, 0.7071f, 24);
    show (1, cut);
    EXPECT_FALSE (editor.dynamicSwitch.isEnabled());
    EXPECT_FALSE (editor.learnButton.isEnabled());
    EXPECT_FALSE (editor.sidechainButton.isEnabled());
    EXPECT_EQ (editor.thresholdKnob.slider.getTooltip(), "Dynamics work on Bell, Shelf and Tilt bands");
    EXPECT_EQ (editor.getDynamicStatus(), "Not available for High Cut (Bell, Shelf and Tilt only)");

    auto sc = dynamicBell();
    sc.sidechain = true;
    show (2, sc);
    EXPECT_EQ (editor.sidechainButton.getTooltip(), "No sidechain signal is routed to VORANT in the host: the band uses its own input");
}

TEST_F (BandEditorRig, LearnSetsThresholdFromTheHistogram)
{
    show (5, test::band (bell, 1000.0f, 3.0f));
    editor.toggleLearn();
    ASSERT_EQ (editor.getLearningBand(), 5);
    // Equal time at -40 and -20 dB puts the learned threshold midway, at -30. Together they make 3
    // of the 6 seconds, hence the 50% on the button.
    hear (5, -40.0, 1.5);
    hear (5, -20.0, 1.5);
    editor.refresh();
    EXPECT_EQ (editor.learnButton.getButtonText(), "LEARN 50%");
    EXPECT_TRUE (editor.learnButton.getToggleState());
    EXPECT_EQ (editor.getDynamicStatus(), "Learning: keep playing the material (3.0 of 6 s)");
    // While Learn runs it only collects levels. Nothing is written to the parameters until it is
    // applied.
    EXPECT_FALSE (processor.stateManager.canUndo());

    editor.toggleLearn(); // second click applies
    EXPECT_EQ (editor.getLearningBand(), -1);
    EXPECT_FLOAT_EQ (get (5).threshold, -30.0f);
    EXPECT_TRUE (get (5).dynamic);
    EXPECT_EQ (editor.learnButton.getButtonText(), "LEARN");
    EXPECT_EQ (editor.getDynamicStatus(), "THRESH set to -30.0 dB from 3.0 s of audio");

    // The result message stays for 8000 ms: it is still there at 7999 and gone one millisecond
    // later.
    now += 7999;
    editor.refresh();
    EXPECT_EQ (editor.getDynamicStatus(), "THRESH set to -30.0 dB from 3.0 s of audio");
    now += 1;
    editor.refresh();
    EXPECT_EQ (editor.getDynamicStatus(), "No gain change: the signal is below THRESH (or nothing is playing)");
    // The threshold and the dynamic switch were written together, so one undo takes back both.
    EXPECT_EQ (undoAll(), 1);
}

TEST_F (BandEditorRig, LearnEndsAtSixSecondsAndNeedsOneSecond)
{
    auto b = test::band (bell, 1000.0f, 3.0f);
    show (5, b);

    editor.toggleLearn();
    // 45 blocks, just under the one second Learn needs, so stopping now must leave the band and
    // the undo history alone.
    hear (5, -30.0, 0.9);
    editor.toggleLearn();
    EXPECT_FLOAT_EQ (get (5).threshold, b.threshold);
    EXPECT_FALSE (get (5).dynamic);
    EXPECT_FALSE (processor.stateManager.canUndo());
    EXPECT_EQ (editor.getDynamicStatus(), "Learn needs at least 1 s of audio in this band's range. Start playback and try again.");

    editor.toggleLearn();
    hear (5, -12.0, 6.0);
    editor.refresh(); // the refresh timer's work: Learn finishes by itself
    EXPECT_EQ (editor.getLearningBand(), -1);
    EXPECT_FLOAT_EQ (get (5).threshold, -12.0f);
    // The undo also restores the original threshold, which the cancel check below compares
    // against.
    EXPECT_EQ (undoAll(), 1);

    // showing another band cancels without writing
    put (6, b);
    editor.toggleLearn();
    // Three seconds would be enough for a result, so an unchanged threshold shows that changing
    // bands discards the levels rather than applying them.
    hear (5, -20.0, 3.0);
    editor.setBand (6);
    EXPECT_EQ (editor.getLearningBand(), -1);
    EXPECT_FALSE (bandProcessor (5).isLearning());
    EXPECT_FLOAT_EQ (get (5).threshold, b.threshold);
    EXPECT_FALSE (processor.stateManager.canUndo());
}

TEST_F (BandEditorRig, ListeningEndsWithTheShownBand)
{
    show (3, dynamicBell());
    editor.listenButton.onClick();
    EXPECT_EQ (processor.engine.getTriggerListenBand(), 3);
    EXPECT_TRUE (editor.listenButton.getToggleState());
    EXPECT_EQ (editor.getDynamicStatus(), "Listening to what the dynamics react to");
    // Band 4 is dynamic as well, so listening could carry on there, but it has to stop and not
    // move along.
    put (4, dynamicBell());
    editor.setBand (4);
    EXPECT_EQ (processor.engine.getTriggerListenBand(), -1);
}

TEST_F (BandEditorRig, MeterFillsByLiveGainOverRange)
{
    auto b = dynamicBell();
    b.range = -6.0f;
    show (2, b);
    // Stands in for the audio side, which reports the gain it is applying at the moment.
    bandProcessor (2).publishGainDb (-3.0f);
    editor.refresh();
    EXPECT_EQ (editor.getDynamicStatus(), "Cutting +3.0 dB");

    auto& panel = editor.getDynamicPanel();
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    {
        juce::Graphics g (image);
        editor.paintDynamicPanel (g);
    }
    // The false asks for the layout without the free trigger range, which is how this band is set.
    const auto line = dynamicPanelLayout (panel.getWidth(), panel.getHeight(), false).bottomLine;
    const auto y = line.getCentreY();
    const auto colour = theme::bandColour (2);
    const auto isBand = [&] (int x) { return image.getPixelAt (x, y) == colour; };
    // -3 dB of a -6 dB range fills half the line. The samples place the end of the fill between 50
    // and 60 pixels from its left edge.
    EXPECT_TRUE (isBand (line.getX() + 10));
    EXPECT_TRUE (isBand (line.getX() + 50));
    EXPECT_FALSE (isBand (line.getX() + 60));
    EXPECT_FALSE (isBand (line.getX() + 100));
}

TEST_F (BandEditorRig, CurveViewFollowsLiveGainOnlyPastTheThreshold)
{
    auto b = dynamicBell();
    b.range = -6.0f;
    show (2, b);
    const auto& view = editor.getCurveView();

    // Each value is compared with the shown gain, not with the one published before it. From -3.04
    // to -2.96 is a step of 0.08 dB, yet -2.96 is only 0.04 from the shown -3.0 and is ignored. At
    // -3.06 the distance is 0.06, so the view follows.
    const struct { float published, shown; } steps[] = {
        { -3.0f, -3.0f },  // a real change is taken
        { -3.04f, -3.0f }, // under 0.05 dB: no new curve, no repaint
        { -2.96f, -3.0f },
        { -3.06f, -3.06f }, // past it from the shown value
        { -3.06f, -3.06f },
    };
    for (const auto& step : steps)
    {
        bandProcessor (2).publishGainDb (step.published);
        editor.refresh();
        EXPECT_FLOAT_EQ (view.liveGainDb, step.shown) << step.published;
    }

    // a parameter change redraws at once, whatever the live gain does
    auto moved = b;
    moved.freq = 2000.0f;
    // The live gain stays at -3.06, so only the changed settings can cause this redraw.
    put (2, moved);
    editor.refresh();
    EXPECT_NEAR (view.cached.freq, 2000.0f, 0.01f);
}

TEST_F (BandEditorRig, TooltipsFollowTheLanguage)
{
    put (4, test::band (bell, 300.0f));
    put (9, test::band (bell, 3000.0f));
    // The shown band is a 6 dB/oct cut inside a selection of three, so its tooltips include a
    // reason for a disabled knob and a text with a number in it, both of which must change
    // language.
    show (6, test::band (lowCut, 80.0f, 0.0f, 0.7071f, 6));
    actions.selection.set ({ 4, 6, 9 }, 6);
    editor.refresh();
    ASSERT_EQ (editor.deleteButton.getTooltip(), "Delete the 3 selected bands");

    i18n::setLanguage ("ru", false);
    i18n::retranslate (editor, 0);
    editor.refresh(); // what the editor's timer does next
    // The literals hold UTF-8 bytes, and a juce::String built straight from a char pointer expects
    // plain ASCII.
    const auto utf8 = [] (const char* s) { return juce::String::fromUTF8 (s); };
    EXPECT_EQ (editor.onButton.getTooltip(), utf8 ("Полоса вкл. / выкл. (обход полосы)"));
    EXPECT_EQ (editor.shapeBox.getTooltip(), utf8 ("Форма фильтра"));
    EXPECT_EQ (editor.deleteButton.getTooltip(), utf8 ("Удалить выбранные полосы (3)"));
    EXPECT_EQ (editor.qKnob.slider.getTooltip(), utf8 ("При крутизне 6 дБ/окт Q не влияет на эту форму"));

    // The language outlives this test's editor, and other tests compare English texts, so it is
    // set back here. The checks below also show that the Russian texts do not stick.
    i18n::setLanguage ("en", false);
    i18n::retranslate (editor, 1);
    editor.refresh();
    EXPECT_EQ (editor.onButton.getTooltip(), "Band on / off (bypass this band)");
    EXPECT_EQ (editor.qKnob.slider.getTooltip(), "Q has no effect on this shape at 6 dB/oct");
}
