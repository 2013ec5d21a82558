/*
 * Feeds hand-filled GraphBannerModel values to graphBanners and compares the banners and hint it
 * returns with literal pixel boxes and texts, so nothing is painted. The first and third tests
 * walk tables of cases: each case starts from quiet(), a model with a band in use, and changes
 * just the fields it is about. The second test runs through the combinations of the other banners
 * and checks where the notice lands. Expected boxes follow from the shared plot rectangle, so a
 * change to that rectangle means working out the numbers again.
 */
#include "graph/GraphBanners.h"

#include "theme/Fonts.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace vorant;

namespace
{
// Spans x 10 to 810 and y 20 to 320, with its centre at x 410. The uneven origin matters: a layout
// that forgot to add the plot's own position would miss the expected boxes, which a plot at 0, 0
// would not reveal.
const juce::Rectangle<float> plot { 10.0f, 20.0f, 800.0f, 300.0f };

// The baseline shows neither banner nor hint. anyBandUsed has to be true here, because an empty
// graph brings up a hint of its own.
GraphBannerModel quiet()
{
    GraphBannerModel m;
    m.plot = plot;
    m.anyBandUsed = true;
    return m;
}

// One expected banner. The comparison goes by position in the list, so the order of entries within
// a case is part of what is tested.
struct Expected
{
    BannerKind kind;
    juce::Rectangle<float> box;
    juce::String text;
};
} // namespace

TEST (GraphBanners, EachBannerHasItsPlaceAndText)
{
    const juce::String notice = "Preset loaded";
    // Measured with the font the notice is expected to use, so the expected box fits whatever
    // metrics the font has on this machine. The 28 px are 14 px of padding either side of the
    // centred text.
    const float noticeWidth = theme::textWidth (theme::uiFont (12.0f, juce::Font::bold), notice) + 28.0f;

    struct Case
    {
        const char* name;
        std::function<void (GraphBannerModel&)> set;
        std::vector<Expected> banners;
    };
    // Centred banners sit about x 410: SOLO is 200 px wide, so it starts at 310, and SKETCH is 300
    // px wide, so it starts at 260. Stacked ones keep 6 px between them: SOLO covers y 27 to 49,
    // which puts SKETCH at 55. ZOOM keeps 8 px from the left and bottom edges (320 - 8 - 20 =
    // 292), FROZEN 10 px from the right edge (810 - 10 - 90 = 710). Band indices count from 0 and
    // are shown from 1.
    const Case cases[] = {
        { "nothing going on", [] (GraphBannerModel&) {}, {} },
        { "solo", [] (GraphBannerModel& m) { m.soloBand = 2; m.soloLevelDb = -3.5f; },
          { { BannerKind::solo, { 310.0f, 27.0f, 200.0f, 22.0f }, "SOLO  BAND 3   -3.5" } } },
        { "sketch alone at the top", [] (GraphBannerModel& m) { m.sketchMode = true; },
          { { BannerKind::sketch, { 260.0f, 27.0f, 300.0f, 22.0f }, "SKETCH  -  draw the curve you want" } } },
        { "sketch below solo", [] (GraphBannerModel& m) { m.soloBand = 0; m.sketchMode = true; },
          { { BannerKind::solo, { 310.0f, 27.0f, 200.0f, 22.0f }, "SOLO  BAND 1   0.0" },
            { BannerKind::sketch, { 260.0f, 55.0f, 300.0f, 22.0f }, "SKETCH  -  draw the curve you want" } } },
        { "zoomed in", [] (GraphBannerModel& m) { m.zoom = { 50.0, 12000.0 }; },
          { { BannerKind::zoom, { 18.0f, 292.0f, 170.0f, 20.0f }, "ZOOM  50.0 - 12.0k" } } },
        { "the full range within the rounding of a drag", [] (GraphBannerModel& m) { m.zoom = { 10.1, 39600.0 }; }, {} },
        { "the top just below 39.6 kHz", [] (GraphBannerModel& m) { m.zoom = { 10.0, 39500.0 }; },
          { { BannerKind::zoom, { 18.0f, 292.0f, 170.0f, 20.0f }, "ZOOM  10.0 - 39.5k" } } },
        { "frozen with the analyser off", [] (GraphBannerModel& m) { m.analyzerFrozen = true; }, {} },
        { "frozen analyser", [] (GraphBannerModel& m) { m.analyzerFrozen = m.analyzerOn = true; },
          { { BannerKind::frozen, { 710.0f, 28.0f, 90.0f, 20.0f }, "FROZEN" } } },
        { "a stale notice", [notice] (GraphBannerModel& m) { m.notice = notice; }, {} },
        { "a fresh notice, as wide as its text", [notice] (GraphBannerModel& m) { m.notice = notice; m.noticeFresh = true; },
          { { BannerKind::notice, { 410.0f - noticeWidth / 2.0f, 30.0f, noticeWidth, 24.0f }, notice } } },
        { "a long notice within the plot", [] (GraphBannerModel& m) { m.notice = juce::String::repeatedString ("long words ", 40); m.noticeFresh = true; },
          { { BannerKind::notice, { 30.0f, 30.0f, 760.0f, 24.0f }, juce::String::repeatedString ("long words ", 40) } } },
        { "all at once, in drawing order",
          [notice] (GraphBannerModel& m)
          {
              // With everything showing, the notice goes under the whole centre stack: SOLO ends
              // at 49, SKETCH runs from 55 to 77, and 6 px further down is 83. Index 23 is the
              // last band and reads as BAND 24; a positive level gets its plus sign.
              m.soloBand = 23;
              m.soloLevelDb = 6.0f;
              m.sketchMode = m.analyzerOn = m.analyzerFrozen = m.noticeFresh = true;
              m.zoom = { 100.0, 1000.0 };
              m.notice = notice;
          },
          { { BannerKind::solo, { 310.0f, 27.0f, 200.0f, 22.0f }, "SOLO  BAND 24   +6.0" },
            { BannerKind::sketch, { 260.0f, 55.0f, 300.0f, 22.0f }, "SKETCH  -  draw the curve you want" },
            { BannerKind::zoom, { 18.0f, 292.0f, 170.0f, 20.0f }, "ZOOM  100 - 1.00k" },
            { BannerKind::frozen, { 710.0f, 28.0f, 90.0f, 20.0f }, "FROZEN" },
            { BannerKind::notice, { 410.0f - noticeWidth / 2.0f, 83.0f, noticeWidth, 24.0f }, notice } } },
        { "a notice below the sketch banner", [notice] (GraphBannerModel& m) { m.sketchMode = m.noticeFresh = true; m.notice = notice; },
          { { BannerKind::sketch, { 260.0f, 27.0f, 300.0f, 22.0f }, "SKETCH  -  draw the curve you want" },
            { BannerKind::notice, { 410.0f - noticeWidth / 2.0f, 55.0f, noticeWidth, 24.0f }, notice } } },
        { "a long notice below the frozen badge",
          [] (GraphBannerModel& m)
          {
              // A long notice is cut to 760 px, 20 px less than the plot on either side, and so
              // reaches to x 790, under the badge that starts at 710. It therefore moves below the
              // badge: 28 + 20 + 6 = 54 instead of the usual 30.
              m.analyzerFrozen = m.analyzerOn = m.noticeFresh = true;
              m.notice = juce::String::repeatedString ("long words ", 40);
          },
          { { BannerKind::frozen, { 710.0f, 28.0f, 90.0f, 20.0f }, "FROZEN" },
            { BannerKind::notice, { 30.0f, 54.0f, 760.0f, 24.0f }, juce::String::repeatedString ("long words ", 40) } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto model = quiet();
        // Applied to a fresh model for each case, so no setting leaks from one case into the next.
        c.set (model);
        const auto shown = graphBanners (model);
        // Fatal on purpose: the loop below indexes both lists by the expected size, which would
        // read past the end of a shorter result.
        ASSERT_EQ (shown.banners.size(), c.banners.size());
        for (size_t i = 0; i < c.banners.size(); ++i)
        {
            EXPECT_EQ (shown.banners[i].kind, c.banners[i].kind) << i;
            EXPECT_EQ (shown.banners[i].box, c.banners[i].box) << i;
            EXPECT_EQ (shown.banners[i].text, c.banners[i].text) << i;
        }
        // soloLevelArea has to be the SOLO banner's own box, or an empty rectangle when no band is
        // soloed. SOLO comes first in the list whenever it shows, so front() is the right entry,
        // and it is not evaluated for the cases that expect no banners.
        EXPECT_EQ (shown.soloLevelArea(), model.soloBand >= 0 ? c.banners.front().box : juce::Rectangle<float>());
        EXPECT_EQ (shown.hint.style, GraphHint::Style::none) << "bands are used and no file waits";
    }
}

// A notice never hides another banner: whatever else shows, its box lies in the plot and
// overlaps none of the others (the SOLO and SKETCH banners above all).
TEST (GraphBanners, ANoticeLeavesEveryOtherBannerInView)
{
    // The four bits of shown switch SOLO, SKETCH, FROZEN and ZOOM on or off, giving 16
    // combinations, each with a short and a long notice. For example 5 is SOLO with FROZEN: two
    // other banners, so three in all.
    for (int shown = 0; shown < 16; ++shown)
        for (const auto& notice : { juce::String ("Preset loaded"), juce::String::repeatedString ("long words ", 40) })
        {
            auto model = quiet();
            model.soloBand = (shown & 1) != 0 ? 4 : -1;
            model.sketchMode = (shown & 2) != 0;
            // The badge needs both flags; frozen with the analyser off shows nothing.
            model.analyzerOn = model.analyzerFrozen = (shown & 4) != 0;
            if ((shown & 8) != 0)
                model.zoom = { 100.0, 1000.0 };
            model.notice = notice;
            model.noticeFresh = true;

            const size_t others = (size_t) (((shown & 1) != 0) + ((shown & 2) != 0) + ((shown & 4) != 0) + ((shown & 8) != 0));
            const auto banners = graphBanners (model).banners;
            // Thirteen characters hold all of "Preset loaded" and enough of the long text to tell
            // the two apart in a failure message.
            SCOPED_TRACE (juce::String (shown) + ", " + notice.substring (0, 13));
            ASSERT_FALSE (banners.empty());
            // The notice is last in drawing order, which is what lets the test pick it out with
            // back() and treat all entries before it as the others.
            ASSERT_EQ (banners.back().kind, BannerKind::notice);
            const auto box = banners.back().box;
            EXPECT_TRUE (model.plot.contains (box)) << box.toString();
            ASSERT_EQ (banners.size(), others + 1);
            // Stops one short of the end, since the last entry is the notice itself and would
            // overlap its own box.
            for (size_t i = 0; i + 1 < banners.size(); ++i)
                EXPECT_FALSE (banners[i].box.intersects (box)) << "banner " << (int) banners[i].kind << " at " << banners[i].box.toString();
        }
}

// A waiting file takes precedence over the state of the bands: it gives the numbered list even
// when bands are in use. Without one, a hint appears just while the graph is empty, as a single
// line whose wording depends on sketch mode.
TEST (GraphBanners, HintsForAnEmptyGraphAndAWaitingFile)
{
    struct Case
    {
        const char* name;
        bool anyBandUsed, fileWaiting, fileLoaded;
        bool sketchMode;
        GraphHint::Style style;
        std::vector<juce::String> rows;
    };
    const juce::String step2 = "2   Double-click the curve to add a band, then drag it to change the sound";
    const juce::String step3 = "3   Bypass (power button, top right) compares with the original";
    const juce::String footnote = "Live input instead of a file: choose \"Live input\" in the bar below";
    // fileLoaded changes the first step alone, from fetching a file to playing it; the other three
    // rows stay the same.
    const Case cases[] = {
        { "bands, nothing waits", true, false, false, false, GraphHint::Style::none, {} },
        { "bands in sketch mode", true, false, false, true, GraphHint::Style::none, {} },
        { "an empty graph", false, false, false, false, GraphHint::Style::line, { "Double-click anywhere to add a band" } },
        // Where a drag draws, the hint says what a stroke does.
        { "an empty graph in sketch mode", false, false, false, true, GraphHint::Style::line,
          { "Draw the curve you want with the mouse: bands follow it when you let go" } },
        { "no file yet", false, true, false, false, GraphHint::Style::list,
          { "1   Drag an audio file onto this window, or click the folder in the bar below", step2, step3, footnote } },
        { "a file that is not playing, even with bands", true, true, true, false, GraphHint::Style::list,
          { "1   Press Play (Space) in the bar below to hear the file", step2, step3, footnote } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto model = quiet();
        model.anyBandUsed = c.anyBandUsed;
        model.fileWaiting = c.fileWaiting;
        model.fileLoaded = c.fileLoaded;
        model.sketchMode = c.sketchMode;
        const auto hint = graphBanners (model).hint;
        EXPECT_EQ (hint.style, c.style);
        ASSERT_EQ (hint.rows.size(), c.rows.size());
        // With no hint there is no box or row worth checking; the style has been compared already.
        if (c.rows.empty())
            continue;

        // A box 620 px wide (the plot less 40 px when narrower), 24 px per line and 24 more,
        // centred at 36 % of the plot's height; rows 24 px high from 12 px inside it.
        const float h = 24.0f * (float) c.rows.size() + 24.0f;
        // The centre lies at 20 + 0.36 * 300 = 128. One row gives h = 48 and a top of 104; four
        // rows give h = 120 and a top of 68, so the list grows equally up and down.
        EXPECT_EQ (hint.box, juce::Rectangle<float> (100.0f, 20.0f + 108.0f - h / 2.0f, 620.0f, h));
        for (size_t i = 0; i < c.rows.size(); ++i)
        {
            EXPECT_EQ (hint.rows[i].text, c.rows[i]) << i;
            // Rows are inset 20 px on each side, hence x 120 and width 580. In the four-row list
            // they start at y 80, 104, 128 and 152.
            EXPECT_EQ (hint.rows[i].area, juce::Rectangle<float> (120.0f, hint.box.getY() + 12.0f + 24.0f * (float) i, 580.0f, 24.0f)) << i;
        }
    }

    auto narrow = quiet();
    // Too narrow for the 620 px box: 300 - 40 leaves 260. One row is 48 px high about 0.36 * 100 =
    // 36, which puts the top at 12 and the row at 24.
    narrow.plot = { 0.0f, 0.0f, 300.0f, 100.0f };
    narrow.anyBandUsed = false;
    const auto hint = graphBanners (narrow).hint;
    EXPECT_EQ (hint.box, juce::Rectangle<float> (20.0f, 12.0f, 260.0f, 48.0f)) << "the plot less 20 px either side";
    EXPECT_EQ (hint.rows[0].area, juce::Rectangle<float> (40.0f, 24.0f, 220.0f, 24.0f));
}
