/*
 * Checks which axis labels, grid lines and band label texts the graph functions return, and where
 * they place them, without painting a component. The axis tests go through plotOf(), which fixes
 * the plot and its zoom so that expected positions can be worked out by hand. The band tests build
 * BandSettings, compare the title and details strings, then pass a text width to placeBandLabel()
 * and check the box it returns. The card tests take their obstacles from graphBanners(), so the
 * label is checked against the real card layout and not against copied numbers.
 */
#include "dsp/FilterDesign.h"
#include "graph/BandLabel.h"
#include "graph/GraphBanners.h"
#include "graph/GraphLabels.h"
#include "support/BandMaker.h"
#include "theme/Fonts.h"

#include <gtest/gtest.h>

using namespace vorant;
using vorant::test::band;

namespace
{
// The plot starts at the origin, so an x position is also the distance from the left edge. The
// zoom runs from 10 Hz to 40 kHz, wider than the labelled 20 Hz to 20 kHz, which lets both outer
// labels fall inside the plot.
GraphCoordinates plotOf (float width, double rangeDb = 12.0, float floorDb = -90.0f)
{
    GraphCoordinates c;
    c.plot = { 0.0f, 0.0f, width, 300.0f };
    c.zoom = { 10.0, 40000.0 };
    c.rangeDb = rangeDb;
    c.floorDb = floorDb;
    return c;
}

// Labels come back in the order they were accepted, not by frequency, so a copy is sorted before
// its texts are compared. The caller's order stays untouched for the tests that look at the first
// label.
std::vector<juce::String> sortedTexts (const std::vector<FrequencyLabel>& labels)
{
    auto sorted = labels;
    std::sort (sorted.begin(), sorted.end(), [] (const auto& a, const auto& b) { return a.hz < b.hz; });
    std::vector<juce::String> texts;
    for (const auto& l : sorted)
        texts.push_back (l.text);
    return texts;
}
} // namespace

TEST (GraphLabels, FrequencyLabelsKeepFortyPixelsApart)
{
    const auto labels = frequencyLabels (plotOf (600.0f));
    EXPECT_EQ (sortedTexts (labels), (std::vector<juce::String> { "20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k" }));
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_GE (std::abs (labels[i].x - labels[j].x), 40.0f) << labels[i].text << " / " << labels[j].text;

    // A wide plot has room for the 3s as well; a narrow one keeps the multiples of 2 and 5 first.
    const auto wide = sortedTexts (frequencyLabels (plotOf (2400.0f)));
    EXPECT_NE (std::find (wide.begin(), wide.end(), "300"), wide.end());
    const auto narrow = frequencyLabels (plotOf (200.0f));
    ASSERT_FALSE (narrow.empty());
    // The unsorted front shows which label was placed first. A label accepted early takes its
    // space before later candidates, so on a tight plot this order decides which texts survive.
    EXPECT_EQ (narrow.front().text, "20");
    for (const auto& l : narrow)
        EXPECT_TRUE (l.x >= 12.0f && l.x <= 188.0f) << l.text;

    // Zoomed in to 1 .. 4 kHz: nothing outside 20 Hz .. 20 kHz or the plot.
    auto zoomed = plotOf (600.0f);
    // The zoom limits now fall on the plot edges: 1 kHz at x = 0 and 4 kHz at x = 600. A label
    // must keep 12 px from either side, so 1k is not expected although its frequency is in view.
    zoomed.zoom = { 1000.0, 4000.0 };
    EXPECT_EQ (sortedTexts (frequencyLabels (zoomed)), (std::vector<juce::String> { "2k", "3k" }));
}

TEST (GraphLabels, GainGridStepsByRange)
{
    struct Case { double range; double step; std::vector<juce::String> ends; };
    const Case cases[] { { 3.0, 1.0, { "-3", "+3" } }, { 6.0, 2.0, { "-6", "+6" } }, { 12.0, 3.0, { "-12", "+12" } }, { 30.0, 6.0, { "-30", "+30" } } };
    for (const auto& c : cases)
    {
        // The values run from -range to +range with both ends included, hence the extra one in the
        // count: a range of 12 with step 3 gives 2 * 12 / 3 + 1 = 9 values, and index 4 is the 0
        // dB line. Each step divides its range evenly, otherwise the ends or the zero would be
        // missed.
        SCOPED_TRACE (c.range);
        EXPECT_EQ (gainGridStep (c.range), c.step);
        const auto values = gainGridValues (c.range);
        ASSERT_EQ (values.size(), (size_t) juce::roundToInt (2.0 * c.range / c.step) + 1);
        EXPECT_EQ (gainLabelText (values.front()), c.ends[0]);
        EXPECT_EQ (gainLabelText (values.back()), c.ends[1]);
        EXPECT_EQ (gainLabelText (values[values.size() / 2]), "0");
    }
    EXPECT_TRUE (gainGridValues (0.0).empty());
}

TEST (GraphLabels, AnalyzerScaleAboveTheFloor)
{
    // The spacing depends on the depth of the scale: 20 dB for a floor of -120, 10 dB for floors
    // of -90 and -100. Neither 0 dB nor the floor gets a label.
    EXPECT_EQ (analyzerScaleLevels (-120.0f), (std::vector<int> { -20, -40, -60, -80, -100 }));
    EXPECT_EQ (analyzerScaleLevels (-90.0f), (std::vector<int> { -10, -20, -30, -40, -50, -60, -70, -80 }));
    EXPECT_EQ (analyzerScaleLevels (-100.0f).back(), -90) << "the floor itself is not labelled";
}

TEST (GraphLabels, NyquistShadeStartsAtHalfTheRate)
{
    const auto c = plotOf (600.0f);
    EXPECT_NEAR (nyquistShadeStart (c, 44100.0), c.xForFrequency (22050.0), 1.0e-3);
    EXPECT_LT (nyquistShadeStart (c, 44100.0), 600.0f);
    EXPECT_EQ (nyquistShadeStart (c, 96000.0), 600.0f) << "48 kHz lies beyond the plot";
    // A rate of 8 Hz puts half the rate at 4 Hz, below the 10 Hz left limit, so the start is
    // clamped to the left edge. The case before it clamps at the right edge, where a start equal
    // to the width leaves nothing to shade.
    EXPECT_EQ (nyquistShadeStart (c, 8.0), 0.0f) << "never left of the plot";
}

TEST (BandLabel, DetailsShowWhatActsOnTheResponse)
{
    auto dynamic = band (bell, 2000.0f, -2.0f, 4.0f);
    dynamic.dynamic = true;
    // Spectral is set on top of dynamic, so its case proves that the word "spectral" replaces the
    // "dyn" amount and does not follow it. The low cut below carries the dynamic flag too, but its
    // details must not mention it.
    auto spectral = dynamic;
    spectral.spectral = true;
    auto offDynamicCut = band (lowCut, 80.0f, 0.0f, 0.7f, 24);
    offDynamicCut.dynamic = true;

    struct Case { BandSettings settings; const char* text; };
    const Case cases[] {
        { band (bell, 1000.0f, 3.0f, 1.0f), "1.00k   +3.0   Q 1.00" },
        { band (lowCut, 30.0f, 0.0f, 0.7f, brickwallSlope), "30.0   1000 dB/oct" },
        { band (highCut, 12000.0f, 0.0f, 0.7f, 6), "12.0k   6 dB/oct" },
        { band (highCut, 12000.0f, 0.0f, 0.7f, 12), "12.0k   Q 0.70   12 dB/oct" },
        { band (lowShelf, 120.0f, 4.0f, 0.7f, 9), "120   +4.0   9 dB/oct" },
        { band (lowShelf, 120.0f, 4.0f, 0.7f, 12), "120   +4.0   Q 0.70   12 dB/oct" },
        { band (highShelf, 8000.0f, -2.5f, 0.7f, 6), "8.00k   -2.5   6 dB/oct" },
        { band (notch, 60.0f, 0.0f, 12.0f), "60.0   Q 12.0" },
        { band (flatTilt, 1000.0f, 2.0f), "1.00k   +2.0" },
        { dynamic, "2.00k   -2.0   Q 4.00   dyn -3.0" },
        { spectral, "2.00k   -2.0   Q 4.00   spectral" },
        { offDynamicCut, "80.0   Q 0.70   24 dB/oct" },
    };
    // The second argument is the dynamic amount, and it appears in the dynamic bell's text alone.
    // The other cases get the same -3.0 and must ignore it.
    for (const auto& c : cases)
        EXPECT_EQ (bandLabelDetails (c.settings, -3.0f), c.text);
}

TEST (BandLabel, ShowsQExactlyWhereQActs)
{
    // The label and the Q knob follow one rule for every type and slope.
    for (int type = 0; type < numBandTypes; ++type)
        for (int slope : slopeList)
        {
            // The search text includes the letter Q, so the frequency, written "1.00k", cannot be
            // mistaken for a Q of 1.00.
            const bool shown = bandLabelDetails (band (type, 1000.0f, 0.0f, 1.0f, slope), 0.0f).contains ("Q 1.00");
            EXPECT_EQ (shown, bandUsesQ (type, slope)) << "type " << type << ", slope " << slope;
        }
}

TEST (BandLabel, TitleNamesPlacementAndSelection)
{
    auto left = band (bell, 1000.0f);
    left.placement = placeLeft;
    // The band index counts from zero while the title counts from one, so index 2 reads "Band 3".
    // The selection note needs both a count above one and a band that belongs to the selection.
    EXPECT_EQ (bandLabelTitle (2, band (bell, 1000.0f), 1, true), "Band 3  Bell");
    EXPECT_EQ (bandLabelTitle (0, left, 4, true), "Band 1  Bell  Left   (4 selected)");
    EXPECT_EQ (bandLabelTitle (0, left, 4, false), "Band 1  Bell  Left") << "a band outside the selection";
}

TEST (BandLabel, TheBoxHoldsTheBoldTitleWhole)
{
    auto left = band (bell, 1000.0f);
    left.placement = placeLeft;
    const auto title = bandLabelTitle (1, left, 2, true);
    const auto details = bandLabelDetails (left, 0.0f);
    const juce::Rectangle<float> plot { 0.0f, 0.0f, 1300.0f, 480.0f };
    // The handle is far from the edges of a wide plot, so the box is not narrowed to fit and its
    // width comes from the text alone.
    const auto box = placeBandLabel ({ 400.0f, 300.0f }, plot, bandLabelTextWidth (title, details));
    // the title row is the box less 10 px on each side, drawn in bold 12.5
    EXPECT_GE (box.getWidth() - 20.0f, theme::textWidth (theme::uiFont (12.5f, juce::Font::bold), title));
    EXPECT_GE (box.getWidth() - 20.0f, theme::textWidth (theme::uiFont (12.5f), details));
}

TEST (BandLabel, PlacementStaysInsideThePlot)
{
    const juce::Rectangle<float> plot { 10.0f, 20.0f, 600.0f, 300.0f };
    // The box is the text width plus 20 and 40 high, kept 4 px inside the plot. Its usual place is
    // 14 px right of the handle with its bottom 12 px above it: handle (200, 200) gives x = 214
    // and y = 200 - 12 - 40 = 148. At x = 560 the right side would end at 694, past 606, so it
    // flips to 560 - 14 - 120 = 426. At y = 50 the top would be -2, so it goes below, to 50 + 14 =
    // 64.
    struct Case { juce::Point<float> handle; float textWidth; juce::Rectangle<float> box; };
    const Case cases[] {
        { { 200.0f, 200.0f }, 100.0f, { 214.0f, 148.0f, 120.0f, 40.0f } },    // right and above
        { { 560.0f, 200.0f }, 100.0f, { 426.0f, 148.0f, 120.0f, 40.0f } },    // near the right edge: left
        { { 200.0f, 50.0f }, 100.0f, { 214.0f, 64.0f, 120.0f, 40.0f } },      // near the top: below
        { { 200.0f, 318.0f }, 100.0f, { 214.0f, 266.0f, 120.0f, 40.0f } },    // at the bottom: above
        { { 15.0f, 25.0f }, 100.0f, { 29.0f, 39.0f, 120.0f, 40.0f } },        // top left corner
        { { 300.0f, 200.0f }, 900.0f, { 14.0f, 148.0f, 592.0f, 40.0f } },     // wider than the plot
    };
    for (const auto& c : cases)
    {
        const auto box = placeBandLabel (c.handle, plot, c.textWidth);
        EXPECT_EQ (box, c.box) << c.handle.toString();
        EXPECT_TRUE (plot.reduced (4.0f).contains (box)) << box.toString();
    }
    // Taking 4 px off both sides of a 6 px plot leaves less than nothing, so the size stops at
    // zero and does not turn negative.
    EXPECT_EQ (placeBandLabel ({ 5.0f, 5.0f }, { 0.0f, 0.0f, 6.0f, 6.0f }, 50.0f), (juce::Rectangle<float> { 4.0f, 4.0f, 0.0f, 0.0f }));
}

// Over the getting-started card (a file waits), a hovered band's label keeps off the card, or,
// where the plot leaves no room beside it, off its text; never on its own handle.
TEST (BandLabel, KeepsOffTheCardAndItsTextAndItsHandle)
{
    // The editor's plot at its opening size, the card of four lines laid out in it.
    GraphBannerModel model;
    model.plot = { 6.0f, 6.0f, 1244.0f, 292.0f };
    model.fileWaiting = model.fileLoaded = model.anyBandUsed = true;
    const auto hint = graphBanners (model).hint;
    ASSERT_EQ (hint.rows.size(), 4u);
    const auto card = hint.box, text = hint.textArea();
    // The whole card comes before its text, the stricter demand first. The text area matters when
    // no place clears the card.
    const std::vector<juce::Rectangle<float>> keepClear { card, text };
    constexpr float width = 150.0f;

    // The sweep starts outside the card and crosses it in uneven steps, so handles land on the
    // card, on its edges and around it.
    for (float y = card.getY() - 30.0f; y <= card.getBottom() + 30.0f; y += 9.0f)
        for (float x = card.getX() - 60.0f; x <= card.getRight() + 60.0f; x += 13.0f)
        {
            const juce::Point<float> handle { x, y };
            const auto box = placeBandLabel (handle, model.plot, width, keepClear);
            SCOPED_TRACE (handle.toString() + ": " + box.toString());
            EXPECT_FALSE (box.intersects (card)) << "on the card";
            EXPECT_FALSE (box.contains (handle)) << "on its handle";
            EXPECT_TRUE (model.plot.reduced (4.0f).contains (box));
            // The box must move away at its full size, 150 + 20 wide; shrinking it to miss the
            // card would cut the text.
            EXPECT_EQ (box.getWidth(), width + 20.0f);
            EXPECT_EQ (box.getHeight(), 40.0f);
            const auto usual = placeBandLabel (handle, model.plot, width);
            if (! usual.intersects (card))
                EXPECT_EQ (box, usual) << "a label that misses the card stays where it goes";
        }

    // A plot too low for the label above or below the card, and too narrow beside it: off
    // the card's text at least.
    GraphBannerModel low = model;
    low.plot = { 6.0f, 6.0f, 700.0f, 150.0f };
    const auto lowHint = graphBanners (low).hint;
    for (float x = lowHint.box.getX(); x <= lowHint.box.getRight(); x += 20.0f)
    {
        // Handles at the middle height of the text are the hardest case in a plot 150 px high. The
        // card may be covered here, so no check is made against its box.
        const juce::Point<float> handle { x, lowHint.textArea().getCentreY() };
        const auto box = placeBandLabel (handle, low.plot, width, { lowHint.box, lowHint.textArea() });
        SCOPED_TRACE (handle.toString() + ": " + box.toString());
        EXPECT_FALSE (box.intersects (lowHint.textArea()));
        EXPECT_FALSE (box.contains (handle));
        EXPECT_TRUE (low.plot.reduced (4.0f).contains (box));
    }

    // Nothing to keep off: the usual place.
    EXPECT_EQ (placeBandLabel ({ 300.0f, 200.0f }, model.plot, width, {}), placeBandLabel ({ 300.0f, 200.0f }, model.plot, width));
}
