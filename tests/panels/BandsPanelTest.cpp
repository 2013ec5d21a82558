/*
 * Checks the panel that lists the used bands as clickable chips, along with its Add and Clear
 * buttons. The first tests call the layout and text functions directly; the others store bands
 * with put, call refresh so the panel takes a new snapshot, and then send mouse events to the
 * chips. The panel reports clicks through onBandClicked, which the rig records in clicked, while
 * Ctrl and Shift clicks change the shared selection in actions. Band indices count from 0, but the
 * texts shown to the user count from 1. Add and Clear must each leave exactly one undo step.
 */
#include "PanelTestSupport.h"
#include "panels/BandsPanel.h"
#include "bands/BandRig.h"
#include "settings/Translations.h"
#include "support/PaintedTexts.h"
#include "theme/Drawing.h"
#include "theme/Fonts.h"
#include "theme/Retranslation.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vorant;

namespace
{
/** Every chip text 70 px wide, so each chip is 100 px. */
int seventy (const juce::String&) { return 70; }

// The base rig supplies the processor, the actions and the helpers for storing, reading and
// undoing bands. This one adds the panel and a record of the bands it reports.
struct BandsPanelRig : test::BandRig
{
    BandsPanelRig()
    {
        panel.setSize (275, 135);
        panel.onBandClicked = [this] (int band) { clicked.push_back (band); };
    }

    std::vector<int> chipBands() const
    {
        std::vector<int> bands;
        for (const auto& chip : panel.getChips())
            bands.push_back (chip.band);
        return bands;
    }

    juce::Point<int> centreOfChipFor (int band) const
    {
        for (const auto& chip : panel.getChips())
            if (chip.band == band)
                return chip.bounds.getCentre();
        // ADD_FAILURE is used because an ASSERT cannot stand in a function that returns a value.
        // The test goes on with the point (0, 0).
        ADD_FAILURE() << "no chip for band " << band;
        return {};
    }

    // Gives a position in the list of chips, not a band number: with band 9 as the only used band,
    // its chip has index 0.
    int chipIndex (juce::Point<int> p) const { return chipIndexAt (panel.getChips(), p); }

    BandsPanel panel { processor, actions };
    std::vector<int> clicked;
};
} // namespace

TEST (BandsPanelRules, ChipsFlowInRowsAndTheRestIsCountedAsMore)
{
    BandSettings bands[numBands];
    initDefaultBands (bands);
    // Bands 0, 3, 6 up to 18 get 700 Hz down to 100 Hz. Index order is thus the reverse of
    // frequency order, and a layout that forgot to sort would fail.
    for (int i = 0; i < 7; ++i)
        bands[i * 3] = test::band (bell, 100.0f * (float) (7 - i));

    struct Case
    {
        juce::Rectangle<int> list;
        int chips, more;
        juce::Rectangle<int> last;
    };
    // Chips are 100 by 24 with gaps of 6. A width of 220 holds two, since 100 + 6 + 100 = 206 and
    // a third would need 312; a width of 440 holds four in 418. Two rows need 24 + 6 + 24 = 54 px,
    // and seven rows need 204. Chips and more always add up to the seven used bands.
    const Case cases[] = {
        { { 0, 0, 220, 54 }, 4, 3, { 106, 30, 100, 24 } },      // two rows of two; the third row would end at 84
        { { 0, 0, 220, 84 }, 6, 1, { 106, 60, 100, 24 } },      // taller: a third row
        { { 10, 5, 440, 54 }, 7, 0, { 222, 35, 100, 24 } },     // wider: four and three
        { { 0, 0, 99, 204 }, 7, 0, { 0, 180, 100, 24 } },       // narrower than a chip: one a row, cut at the edge
        { { 0, 0, 220, 23 }, 0, 7, {} },                         // lower than a chip
    };

    for (const auto& c : cases)
    {
        const auto layout = layoutBandChips (bands, c.list, seventy);
        EXPECT_EQ ((int) layout.chips.size(), c.chips) << c.list.toString();
        EXPECT_EQ (layout.moreCount, c.more) << c.list.toString();
        EXPECT_EQ (layout.chips.empty() ? juce::Rectangle<int>() : layout.chips.back().bounds, c.last) << c.list.toString();
    }

    // Lowest frequency first: band 19 (100 Hz) leads, band 1 (700 Hz) comes last.
    const auto all = layoutBandChips (bands, { 0, 0, 1000, 1000 }, seventy);
    ASSERT_EQ (all.chips.size(), 7u);
    EXPECT_EQ (all.chips.front().band, 18);
    EXPECT_EQ (all.chips.back().band, 0);
}

TEST (BandsPanelRules, ChipTextsNameNumberTypeAndFrequency)
{
    struct Case
    {
        int band, type;
        float freq;
        const char* text;
    };
    // The number is the index plus one and the frequency has three digits. Type 42 has no name, so
    // its text keeps the two separators next to each other, four spaces in a row.
    const Case cases[] = {
        { 1, lowCut, 80.0f, "2  Low Cut  80.0 Hz" },
        { 4, bell, 200.0f, "5  Bell  200 Hz" },
        { 8, highShelf, 3000.0f, "9  High Shelf  3.00 kHz" },
        { 23, flatTilt, 12500.0f, "24  Flat Tilt  12.5 kHz" },
        { 0, 42, 1000.0f, "1    1.00 kHz" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bandChipText (c.band, test::band (c.type, c.freq)), c.text);
}

TEST (BandsPanelRules, TheHeaderKeepsTheCardButtonFreeAndNothingGoesNegative)
{
    // Clear ends at 169 + 74 = 243, which leaves 32 px of the 275 for the card's own button. The
    // list ends at 48 + 75 = 123, 12 px above the bottom.
    const auto g = bandsPanelGeometry (275, 135);
    EXPECT_EQ (test::rectangles ({ g.title, g.add, g.clear, g.list }),
               test::rectangles ({ { 18, 12, 63, 26 }, { 89, 12, 74, 26 }, { 169, 12, 74, 26 }, { 18, 48, 239, 75 } }));

    for (const auto& [w, h] : { std::pair { 0, 0 }, { 40, 30 }, { 60, 40 }, { 1000, 30 } })
    {
        const auto s = bandsPanelGeometry (w, h);
        EXPECT_TRUE (test::insidePanel ({ s.title, s.add, s.clear, s.list }, w, h)) << w << " x " << h;
    }
}

TEST_F (BandsPanelRig, UsedBandsBecomeChipsByFrequencyAtTheNextTick)
{
    put (4, test::band (bell, 200.0f));
    put (1, test::band (lowCut, 80.0f, 0.0f, 0.7071f, 24));
    put (8, test::band (bell, 3000.0f));
    EXPECT_TRUE (panel.getChips().empty()); // the snapshot is read by the timer

    panel.refresh();
    EXPECT_EQ (chipBands(), (std::vector<int> { 1, 4, 8 }));
    EXPECT_EQ (panel.getChips().front().text, "2  Low Cut  80.0 Hz");

    // A band that is switched off is still used, so it keeps its chip and only the chip's on flag
    // changes. At 3000 Hz it remains the last one.
    auto off = get (8);
    off.on = false;
    put (8, off);
    panel.refresh();
    EXPECT_FALSE (panel.getChips().back().on);
}

TEST_F (BandsPanelRig, ChipsThatDoNotFitReturnWhenThePanelGrows)
{
    for (int i = 0; i < 12; ++i)
        put (i, test::band (bell, 100.0f + 50.0f * (float) i));
    panel.refresh();

    // The number that fits depends on the real font, so it is taken from the panel and not written
    // down. What must hold is that visible and hidden chips add up to 12.
    const int shown = (int) panel.getChips().size();
    EXPECT_GT (panel.getMoreCount(), 0);
    EXPECT_EQ (shown + panel.getMoreCount(), 12);
    for (const auto& chip : panel.getChips())
        EXPECT_LE (chip.bounds.getBottom(), panel.getHeight() - 12);

    // No refresh follows the resize: the layout has to be redone from the bands the panel already
    // knows, including those it had no room for.
    panel.setSize (900, 135);
    EXPECT_EQ (panel.getMoreCount(), 0);
    EXPECT_EQ ((int) panel.getChips().size(), 12);

    panel.setSize (275, 135);
    EXPECT_EQ ((int) panel.getChips().size(), shown);
}

TEST_F (BandsPanelRig, AClickEditsTheBandAndCtrlOrShiftClickTogglesItInTheSelection)
{
    put (2, test::band (bell, 500.0f));
    put (6, test::band (bell, 2000.0f));
    panel.refresh();

    test::releaseMouse (panel, centreOfChipFor (6));
    EXPECT_EQ (clicked, (std::vector<int> { 6 }));
    EXPECT_EQ (actions.selection.count(), 0); // the editor selects; the panel only reports

    // The primary chip is tinted; a Ctrl-click takes it out of the selection and the tint goes.
    const auto tintAt = [this] (int band)
    {
        const auto centre = centreOfChipFor (band);
        const int left = chipIndex (centre) >= 0 ? panel.getChips()[(size_t) chipIndex (centre)].bounds.getX() : 0;
        // Paints the panel and reads the alpha of one pixel, 4 px inside the chip's left edge at
        // half its height. Alpha works as a measure because the snapshot starts out transparent,
        // so a tint adds to it.
        return panel.createComponentSnapshot (panel.getLocalBounds()).getPixelAt (left + 4, centre.y).getAlpha();
    };
    // Measured while nothing is selected, as the level to which the chip must return later.
    const auto untinted = tintAt (6);
    actions.selection.set ({ 2, 6 }, 6);
    EXPECT_GT (tintAt (6), untinted + 30);

    test::releaseMouse (panel, centreOfChipFor (6), juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);
    EXPECT_FALSE (actions.selection.contains (6));
    // Taking out the primary band hands that role to the one still selected, band 2. The
    // Shift-click below puts band 6 back and makes it primary again.
    EXPECT_EQ (actions.selection.primary, 2);
    EXPECT_EQ (tintAt (6), untinted);

    test::releaseMouse (panel, centreOfChipFor (6), juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE (actions.selection.contains (6));
    EXPECT_EQ (actions.selection.primary, 6);
    // Still the one entry from the plain click, so clicks with a modifier are not reported as a
    // wish to edit.
    EXPECT_EQ (clicked.size(), 1u);

    test::releaseMouse (panel, { 2, 2 }); // beside every chip
    EXPECT_EQ (clicked.size(), 1u);
    EXPECT_FALSE (processor.stateManager.canUndo());
}

TEST_F (BandsPanelRig, HoveringAChipNamesItsBandInTheTooltip)
{
    put (9, test::band (bell, 500.0f));
    panel.refresh();

    test::moveMouse (panel, centreOfChipFor (9));
    // The hovered chip is an index into the list, here 0, while the tooltip names band 9 as 10.
    // Away from the chips the index is -1 and the tooltip is empty.
    EXPECT_EQ (panel.getHoveredChip(), 0);
    EXPECT_TRUE (panel.getTooltip().startsWith ("Click to edit band 10.")) << panel.getTooltip();

    test::moveMouse (panel, { 1, 1 });
    EXPECT_EQ (panel.getHoveredChip(), -1);
    EXPECT_EQ (panel.getTooltip(), "");
}

TEST_F (BandsPanelRig, AddPutsABellAt1kHzAsOneStepAndDoesNothingWhenAllAreUsed)
{
    auto& add = test::control<juce::Button> (panel, "bands.add");
    put (0, test::band (lowCut, 40.0f));

    test::click (add);
    // Band 0 is taken, so the new bell goes to the first free band, 1, and is reported just as a
    // click on its chip would be.
    EXPECT_EQ (clicked, (std::vector<int> { 1 }));
    EXPECT_TRUE (test::sameBand (get (1), BandActions::defaultBandAt (1000.0, 0.0)));
    // Counts the steps while undoing them. The put above is not among them, so the only step is
    // the one made by the button.
    EXPECT_EQ (undoAll(), 1);

    // All bands are filled to leave Add no free one. It must then report nothing, change nothing
    // and leave no empty undo step behind.
    for (int i = 0; i < numBands; ++i)
        put (i, test::band (notch, 100.0f + (float) i));
    const auto before = allBands();
    clicked.clear();

    test::click (add);
    EXPECT_TRUE (clicked.empty());
    EXPECT_TRUE (test::sameBands (allBands(), before));
    EXPECT_FALSE (processor.stateManager.canUndo());
}

TEST_F (BandsPanelRig, ClearFreesEveryBandAsOneUndoStep)
{
    put (3, test::band (bell, 300.0f, 4.0f));
    put (7, test::band (highCut, 9000.0f));
    put (20, test::band (tiltShelf, 1200.0f, -2.0f));
    const auto before = allBands();
    actions.selection.set ({ 3, 7 }, 3);

    test::click (test::control<juce::Button> (panel, "bands.clear"));
    // A band of -1 tells the listener that no band is left to edit.
    EXPECT_EQ (clicked, (std::vector<int> { -1 }));
    for (int i = 0; i < numBands; ++i)
        EXPECT_FALSE (get (i).used) << i;

    panel.refresh();
    EXPECT_TRUE (panel.getChips().empty());

    processor.stateManager.undo();
    // One undo brings back all three bands, including 20, which was not part of the selection:
    // Clear works on the whole set, whatever is selected.
    EXPECT_TRUE (test::sameBands (allBands(), before));
    EXPECT_FALSE (processor.stateManager.canUndo());
}

// In Russian the title ПОЛОСЫ is wide: at every width a card gives the panel it keeps apart from
// "+ Полоса", as the title of every language does from its button.
TEST_F (BandsPanelRig, TheTitleKeepsApartFromTheAddButtonInEveryLanguage)
{
    struct EnglishAfterwards { ~EnglishAfterwards() { i18n::setLanguage ("en", false); } } english;
    for (const auto& language : i18n::languageList())
    {
        i18n::setLanguage (language.code, false);
        i18n::translateTree (panel);
        const auto title = theme::toUpper (i18n::translate ("Bands"));
        // Steps of 5 px cover the change from a title cut short to one painted whole, wherever it
        // falls for a given language.
        for (int width = 200; width <= 420; width += 5)
        {
            panel.setSize (width, 135);
            // The title is the first text the panel paints: whole, or cut short where it is narrow.
            const auto painted = test::paintedTexts (panel);
            ASSERT_FALSE (painted.empty());
            const auto& shown = painted.front();
            // Makes sure the measured text really is the title before its right edge is compared
            // with the button. A title cut short no longer equals the full text, so the flag
            // stands in for the comparison.
            ASSERT_TRUE (shown.painter == &panel && (shown.text == title || shown.cutShort)) << language.code << " at " << width << ": " << shown.describe();
            const auto add = test::control<juce::Button> (panel, "bands.add").getBounds().toFloat();
            EXPECT_GE (add.getX() - shown.bounds.getRight(), 6.0f) << language.code << " at " << width << ": " << shown.describe();
        }
    }
}
