/*
 * Pins the rules behind the band editor: which controls a band can use and the reason shown when
 * it cannot, which status line wins, how stepping moves between bands, and where both cards place
 * their parts. The rules take plain values and return plain values, so no editor is built here.
 * Most tests are tables of settings and expected results, and many rows meet several conditions at
 * once to fix which one comes first. Expected texts are English, so the last test, which goes
 * through all languages, has to switch back when it ends.
 */
#include "bands/BandEditorRules.h"

#include "processor/ValueTexts.h"
#include "settings/Translations.h"
#include "support/BandMaker.h"
#include "theme/Fonts.h"

#include <gtest/gtest.h>

using namespace vorant;

namespace
{
// The rules take a position in slopeList, not a slope in dB/oct, so this turns one into the other.
// A slope that is not listed gives -1, which is no valid item.
int slopeIndexOf (int slope)
{
    for (size_t i = 0; i < slopeList.size(); ++i)
        if (slopeList[i] == slope)
            return (int) i;
    return -1;
}
} // namespace

TEST (BandEditorRules, SlopeItemsPerType)
{
    for (int i = 0; i < (int) slopeList.size(); ++i)
    {
        const auto slope = slopeList[(size_t) i];
        // Shelves accept multiples of 6 up to 96: 72 leaves no remainder and is on, 9 leaves 3 and
        // is off. Cuts accept every item in the list.
        const bool sixes = slope % 6 == 0 && slope <= 96;
        EXPECT_EQ (slopeItemEnabled (lowShelf, i), sixes) << slope;
        EXPECT_EQ (slopeItemEnabled (tiltShelf, i), sixes) << slope;
        EXPECT_TRUE (slopeItemEnabled (lowCut, i)) << slope;
        EXPECT_TRUE (slopeItemEnabled (highCut, i)) << slope;
    }
    // These slopes are written out instead of computed, so a mistake in the formula above cannot
    // hide itself.
    for (int off : { 3, 9, 15, brickwallSlope })
        EXPECT_FALSE (slopeItemEnabled (lowShelf, slopeIndexOf (off))) << off;
    for (int on : { 6, 12, 18, 24, 30, 36, 48, 72, 96 })
        EXPECT_TRUE (slopeItemEnabled (lowShelf, slopeIndexOf (on))) << on;

    EXPECT_EQ (slopeTooltip (lowShelf), "Slope of cut and shelf filters");
    EXPECT_EQ (slopeTooltip (bell), "Bell has no slope setting");
}

TEST (BandEditorRules, GainAndQReasons)
{
    struct Case { BandSettings band; KnobRule gain, q; };
    // An empty KnobRule stands for a usable knob with no reason to show. The two rules are
    // independent: Notch loses its gain but keeps Q, Flat Tilt the reverse. For a cut, Q depends
    // on the slope: Low Cut has none at 6 dB/oct and has it at 24.
    const Case cases[] = {
        { test::band (bell, 1000.0f), {}, {} },
        { test::band (notch, 1000.0f), { false, "Notch has no gain: it only removes or isolates frequencies" }, {} },
        { test::band (lowCut, 100.0f, 0.0f, 0.7071f, 6), { false, "Low Cut has no gain: it only removes or isolates frequencies" },
          { false, "Q has no effect on this shape at 6 dB/oct" } },
        { test::band (highCut, 9000.0f, 0.0f, 0.7071f, brickwallSlope), { false, "High Cut has no gain: it only removes or isolates frequencies" },
          { false, "Brickwall has a fixed shape: Q has no effect" } },
        { test::band (flatTilt, 1000.0f, 3.0f), {}, { false, "Flat Tilt has no Q: it tilts the whole spectrum, GAIN / 10 dB per octave" } },
        { test::band (lowCut, 100.0f, 0.0f, 0.7071f, 24), { false, "Low Cut has no gain: it only removes or isolates frequencies" }, {} },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (gainKnobRule (c.band), c.gain) << c.band.type << " " << gainKnobRule (c.band).reason;
        EXPECT_EQ (qKnobRule (c.band), c.q) << c.band.type << " " << qKnobRule (c.band).reason;
    }
}

TEST (BandEditorRules, BandStatusFirstRuleThatHolds)
{
    // The limit for "0 dB" lies between 0.04 and 0.06. The copy that is switched off stays quiet
    // as well, so with solo set it meets three rules at once.
    auto quiet = test::band (bell, 1000.0f, 0.04f);
    auto off = quiet;
    off.on = false;
    struct Case { BandSettings band; bool solo, dynamicsActive; const char* expected; };
    // The first three rows peel the rules off one by one: off beats solo, and solo beats the 0 dB
    // note. Active dynamics silence that note, since the band can then change the sound without a
    // static gain.
    const Case cases[] = {
        { off, true, false, "Band is off: switch it on with the power button" },
        { quiet, true, false, "Solo: you hear only the region of this band" },
        { quiet, false, false, "Gain is 0 dB: this band does not change the sound yet" },
        { quiet, false, true, "" },
        { test::band (bell, 1000.0f, 0.06f), false, false, "" },
        { test::band (allPass, 1000.0f), false, false, "All Pass changes only the phase, not the level" },
        { test::band (notch, 1000.0f), false, false, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bandStatusText (c.band, c.solo, c.dynamicsActive), c.expected);
}

TEST (BandEditorRules, DynamicsControlRules)
{
    const juce::String switchOn ("Switch Dynamic EQ on to use this control"), notHere ("Dynamics work on Bell, Shelf and Tilt bands"),
        autoOn ("AUTO timing is on: attack and release follow the material");

    auto plainBell = test::band (bell, 1000.0f, 3.0f);
    auto dynamicBell = plainBell;
    dynamicBell.dynamic = true;
    auto autoBell = dynamicBell;
    autoBell.autoTiming = true;
    auto spectralBell = dynamicBell;
    spectralBell.spectral = true;
    auto cut = test::band (highCut, 8000.0f, 0.0f, 0.7071f, 24);
    cut.dynamic = true; // a stored flag the type cannot use

    // Some columns serve several controls: learn is also expected of listen, and active also of
    // the auto and sidechain buttons. A control that gets a rule of its own needs its own column.
    struct Case { const char* name; BandSettings band; bool active, switchOn, learn, free; KnobRule level, timing; };
    // Learn stays usable while the dynamics are off, as the plain bell shows. For the High Cut the
    // type decides before the stored flag, so its reason names the usable types and not the
    // switch. AUTO blocks just the timing knobs, and a spectral band loses just the free trigger.
    const Case cases[] = {
        { "plain bell", plainBell, false, true, true, false, { false, switchOn }, { false, switchOn } },
        { "high cut", cut, false, false, false, false, { false, notHere }, { false, notHere } },
        { "dynamic bell", dynamicBell, true, true, true, true, {}, {} },
        { "auto timing", autoBell, true, true, true, true, {}, { false, autoOn } },
        { "spectral", spectralBell, true, true, true, false, {}, {} },
    };
    for (const auto& c : cases)
    {
        const auto r = dynamicRules (c.band);
        EXPECT_EQ (r.active, c.active) << c.name;
        EXPECT_EQ (r.switchEnabled, c.switchOn) << c.name;
        EXPECT_EQ (r.learnEnabled, c.learn) << c.name;
        EXPECT_EQ (r.listenEnabled, c.learn) << c.name;
        EXPECT_EQ (r.freeEnabled, c.free) << c.name;
        EXPECT_EQ (r.autoEnabled, c.active) << c.name;
        EXPECT_EQ (r.sidechainEnabled, c.active) << c.name;
        EXPECT_EQ (r.levelKnobs, c.level) << c.name;
        EXPECT_EQ (r.timingKnobs, c.timing) << c.name;
    }
}

TEST (BandEditorRules, DynamicsStatusLine)
{
    auto plain = test::band (bell, 1000.0f, 3.0f);
    auto dynamic = plain;
    dynamic.dynamic = true;
    auto spectral = dynamic;
    spectral.spectral = true;
    auto free = dynamic;
    free.freeTrigger = true;
    // The limits are reversed on purpose: the expected text reads 300 Hz - 4.00 kHz, so the status
    // has to sort them.
    free.triggerLow = 4000.0f;
    free.triggerHigh = 300.0f;

    struct Case { BandSettings band; DynamicStatusInput in; const char* expected; };
    // Learning comes first, then a fresh message, then listening, then the gain. The fourth value
    // of the input says whether the message is fresh: the same "THRESH set" wins in the second row
    // and is passed over in the third. A gain of -0.09 dB still counts as no change. Cuts are
    // worded as such and print their size without the minus, so -3.0 becomes "Cutting +3.0 dB".
    const Case cases[] = {
        { dynamic, { true, 2.46, "old", true, true, -3.0f }, "Learning: keep playing the material (2.5 of 6 s)" },
        { dynamic, { false, 0.0, "THRESH set", true, true, 0.0f }, "THRESH set" },
        { free, { false, 0.0, "THRESH set", false, true, 0.0f }, "Listening to the trigger range 300 Hz - 4.00 kHz" },
        { dynamic, { false, 0.0, {}, false, true, 0.0f }, "Listening to what the dynamics react to" },
        { test::band (highCut, 8000.0f), {}, "Not available for High Cut (Bell, Shelf and Tilt only)" },
        { dynamic, { false, 0.0, {}, false, false, -0.09f }, "No gain change: the signal is below THRESH (or nothing is playing)" },
        { dynamic, { false, 0.0, {}, false, false, -3.0f }, "Cutting +3.0 dB" },
        { dynamic, { false, 0.0, {}, false, false, 2.0f }, "Boosting +2.0 dB" },
        { spectral, { false, 0.0, {}, false, false, -4.2f }, "Cutting +4.2 dB where single frequencies pass THRESH" },
        { plain, {}, "Off. Switch on to make this band react to the level." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (dynamicStatusText (c.band, c.in), c.expected);

    EXPECT_EQ (learnCaption (false, 0.0), "LEARN");
    // The percentage is the share of the 6 seconds Learn needs: 3.0 of 6 is 50%, and 0.05 of 6 is
    // 0.83%, shown as 1%.
    EXPECT_EQ (learnCaption (true, 3.0), "LEARN 50%");
    EXPECT_EQ (learnCaption (true, 0.05), "LEARN 1%");
}

TEST (BandEditorRules, SteppingWrapsOverUsedBands)
{
    std::array<bool, numBands> used {};
    // A band that is the sole one in use has no other to step to, which is reported as -1 and not
    // as the band itself.
    used[3] = true;
    EXPECT_EQ (steppedBand (used, 3, 1), -1);
    EXPECT_EQ (steppedBand (used, 3, -1), -1);
    used[20] = true;
    EXPECT_EQ (steppedBand (used, 3, 1), 20);
    EXPECT_EQ (steppedBand (used, 3, -1), 20);
    used[10] = true;
    // With 3, 10 and 20 in use, a step forward from 3 takes the nearest, 10, while a step back
    // runs past index 0 and comes round to 20. From 20 forward it wraps to 3.
    EXPECT_EQ (steppedBand (used, 3, 1), 10);
    EXPECT_EQ (steppedBand (used, 3, -1), 20);
    EXPECT_EQ (steppedBand (used, 20, 1), 3);
}

TEST (BandEditorRules, BandCardLayout)
{
    // the step buttons need 620 px of usable header: 18 + 18 px margins and the 14 px card button strip
    EXPECT_FALSE (bandCardLayout (669, 200).stepButtonsShown);
    // 670 - 18 - 18 - 14 is exactly 620, so one pixel less hides the buttons. The header is filled
    // from the right: delete ends at 638, and each button further left ends a fixed gap before its
    // neighbour, so widening one moves all those to its left.
    const auto wide = bandCardLayout (670, 200);
    ASSERT_TRUE (wide.stepButtonsShown);
    EXPECT_EQ (wide.deleteButton.getRight(), 670 - 18 - 14);
    EXPECT_EQ (wide.nextButton.getRight(), wide.deleteButton.getX() - 10);
    EXPECT_EQ (wide.previousButton.getRight(), wide.nextButton.getX() - 2);
    EXPECT_EQ (wide.onButton.getRight(), wide.previousButton.getX() - 10);
    EXPECT_LE (wide.slopeBox.getRight(), wide.soloButton.getX());
    EXPECT_EQ (wide.badge, juce::Rectangle<int> (18, 12, 38, 34));

    // boxes, knobs, curve and status line never overlap
    for (int width : { 300, 500, 670, 900 })
    {
        // The widths lie on both sides of 670, so the header is checked with and without the step
        // buttons.
        const auto l = bandCardLayout (width, 220);
        EXPECT_FALSE (l.shapeBox.intersects (l.placementBox)) << width;
        EXPECT_FALSE (l.placementBox.intersects (l.slopeBox)) << width;
        EXPECT_FALSE (l.slopeBox.intersects (l.soloButton)) << width;
        EXPECT_FALSE (l.knobs[2].intersects (l.curve)) << width;
        EXPECT_LE (l.knobs[0].getBottom(), l.status.getY()) << width;
        EXPECT_LE (l.status.getBottom(), 220 - 12) << width;
    }
    // The width is the same in both lines, so it is the height that limits the knobs here: 60 px
    // less height makes them 40 px narrower.
    EXPECT_EQ (bandCardLayout (900, 220).knobs[0].getWidth(), 130);
    EXPECT_EQ (bandCardLayout (900, 160).knobs[0].getWidth(), 90);
}

TEST (BandEditorRules, DynamicPanelLayoutTakesSixKnobsWithTheFreeTrigger)
{
    const auto four = dynamicPanelLayout (440, 220, false);
    const auto six = dynamicPanelLayout (440, 220, true);
    EXPECT_EQ (four.knobCount, 4);
    EXPECT_EQ (six.knobCount, 6);
    // Margins of 20 px leave 400 of the 440 px for the knobs. Four get 100 each; six get 400 / 6,
    // rounded down to 66, so the sixth ends at 416, 4 px before the margin.
    EXPECT_EQ (four.knobs[0].getWidth(), 100);
    EXPECT_EQ (six.knobs[0].getWidth(), 66);
    EXPECT_EQ (six.knobs[5].getRight(), 20 + 6 * 66);
    EXPECT_LE (six.knobs[0].getBottom(), 220 - 12 - 24);
    EXPECT_EQ (four.learn.getWidth(), 84);
    // The sum walks along the button row: widths of 84, 60, 60 and 84, each followed by a gap of
    // 6, put listen at 332. A change to one width moves what follows it.
    EXPECT_EQ (four.listen.getX(), 20 + 84 + 6 + 60 + 6 + 60 + 6 + 84 + 6);
    EXPECT_EQ (four.sidechain.getRight(), 20 + 400 - 14);
    EXPECT_FALSE (four.dynamicSwitch.intersects (four.sidechain));
}

TEST (BandEditorRules, ALongerTranslatedDynamicTitleWidensItsAreaAndTheSwitchMovesOn)
{
    const auto english = dynamicPanelLayout (440, 220, false);
    // The last argument is the width the title asks for. It is a wish with limits: 60 still gets
    // the minimum of 100, and 140 is granted in full and pushes the switch 40 px on.
    const auto russian = dynamicPanelLayout (440, 220, false, 140);
    const auto huge = dynamicPanelLayout (440, 220, false, 1000);
    EXPECT_EQ (english.title.getWidth(), 100);
    EXPECT_EQ (dynamicPanelLayout (440, 220, false, 60).title.getWidth(), 100);
    EXPECT_EQ (russian.title.getWidth(), 140);
    EXPECT_EQ (russian.dynamicSwitch.getX(), english.dynamicSwitch.getX() + 40);
    // The width of 1000 exceeds the whole card, so it cannot be granted: title and switch have to
    // stop before the sidechain control.
    for (const auto& l : { english, russian, huge })
    {
        EXPECT_FALSE (l.dynamicSwitch.intersects (l.sidechain));
        EXPECT_FALSE (l.title.intersects (l.dynamicSwitch));
    }
}

// The Dynamic EQ card is never narrower than its preferred 400 px: there every status text,
// in every language, wraps into the two lines the status has, none of it cut short.
TEST (BandEditorRules, EveryDynamicsStatusFitsTwoLinesOfTheNarrowestCardInEveryLanguage)
{
    // The destructor restores English on every way out, including the early return of a failed
    // ASSERT, so later tests still find their English texts.
    struct EnglishAfterwards { ~EnglishAfterwards() { i18n::chooseLanguage ("en", false); } } english;
    const auto layout = dynamicPanelLayout (400, 200, false);
    const auto font = theme::uiFont (12.0f);
    // Two lines are a fair limit just when the status area can hold them, so these checks come
    // first and end the test if they fail.
    ASSERT_GE ((float) layout.status.getHeight(), 2.0f * font.getHeight());
    ASSERT_FALSE (layout.status.intersects (layout.meter));

    auto dynamicBell = test::band (bell, 1000.0f, 3.0f);
    dynamicBell.dynamic = true;
    auto spectral = dynamicBell;
    spectral.spectral = true;
    auto freeTrigger = dynamicBell;
    freeTrigger.freeTrigger = true;
    struct Case
    {
        BandSettings band;
        DynamicStatusInput in;
    };
    const auto input = [] (bool learning, bool listening, float gainDb)
    {
        // The message is left at its default, so it does not take the place of the state being
        // measured. The 2.4 seconds matter just to the learning case.
        DynamicStatusInput in;
        in.learning = learning;
        in.learnedSeconds = 2.4;
        in.listening = listening;
        in.liveGainDb = gainDb;
        return in;
    };
    // The cases reach the different status texts: off, wrong type, no change, cut and boost with
    // and without spectral, listening with and without a free trigger, and learning. Gains of two
    // digits make the numbers wide. A new status text needs a row here to be measured.
    const Case cases[] = {
        { test::band (bell, 1000.0f, 3.0f), input (false, false, 0.0f) },  { test::band (highShelf, 9000.0f), input (false, false, 0.0f) },
        { test::band (highCut, 9000.0f), input (false, false, 0.0f) },     { dynamicBell, input (false, false, 0.0f) },
        { dynamicBell, input (false, false, -12.5f) },                      { dynamicBell, input (false, false, 12.5f) },
        { spectral, input (false, false, -12.5f) },                         { spectral, input (false, false, 12.5f) },
        { freeTrigger, input (false, true, 0.0f) },                         { dynamicBell, input (false, true, 0.0f) },
        { dynamicBell, input (true, false, 0.0f) },
    };
    for (const auto& language : i18n::languageList())
    {
        // The language is chosen before the texts are built, because they are translated at the
        // moment they are made.
        i18n::chooseLanguage (language.code, false);
        juce::StringArray texts;
        for (const auto& c : cases)
            texts.add (dynamicStatusText (c.band, c.in));
        // What Learn reports, shown in the status while it is fresh.
        texts.add (i18n::translate ("THRESH set to {db} from {s} s of audio", { { "db", "-32.5 dB" }, { "s", "6.0" } }));
        texts.add (i18n::translate ("Learn needs at least 1 s of audio in this band's range. Start playback and try again."));
        for (const auto& text : texts)
        {
            const auto lines = theme::wrapText (font, text, (float) layout.status.getWidth());
            EXPECT_LE (lines.size(), 2) << language.code << ": " << text << "\n" << lines.joinIntoString ("\n");
            // The count of lines alone could let through a single word wider than the status, as
            // wrapping between words cannot shorten it. So each line is measured as well.
            for (const auto& line : lines)
                EXPECT_LE (theme::textWidth (font, line), (float) layout.status.getWidth()) << language.code << ": " << line;
        }
    }
}
