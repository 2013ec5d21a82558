/*
 * Drives a loudness view over a meter built in the test, whose published values are mostly written
 * straight into its members instead of being measured from audio. A value set on the meter reaches
 * the view's getters and its picture on a tick, so the order is set, tick, then check. Tests that
 * stop the timer call timerCallback themselves and keep the view's own ticks out. One test leaves
 * the timer running and turns the message loop instead. Two tests render snapshots and judge the
 * pixels.
 */
#include "editor/LoudnessView.h"

#include "OverlayTestSupport.h"

#include "support/RepaintCounter.h"
#include "theme/Skins.h"

#include <gtest/gtest.h>

using namespace vorant;

TEST (LoudnessView, AClickAsksTheMeterToStartAgain)
{
    LoudnessMeter meter;
    LoudnessView view (meter);
    view.setSize (34, 200);
    ASSERT_EQ (meter.resetRequested.load(), 0);

    test::pressMouse (view, { 10, 50 });
    EXPECT_EQ (meter.resetRequested.load(), 1);

    // The audio thread takes the request before its next block and clears the results.
    meter.momentary = -18.0f;
    // A value other than noValue has to stand here first. The view starts at noValue, so without
    // it the check after the tick would pass even if process cleared nothing.
    meter.integrated = -20.0f;
    const float silence[480] {};
    const float* channels[] { silence, silence };
    meter.process (channels, 2, 480);
    EXPECT_EQ (meter.resetRequested.load(), 0);
    view.timerCallback();
    EXPECT_FLOAT_EQ (view.getIntegrated(), LoudnessMeter::noValue);
    EXPECT_EQ (LoudnessView::integratedText (view.getIntegrated()), "-inf");
}

TEST (LoudnessView, ReadsThePublishedResultsOnItsTimer)
{
    LoudnessMeter meter;
    LoudnessView view (meter);
    // With the timer stopped, the tick below is the only one, and the check before it shows that
    // the getters return the view's own copy, not the meter's live values.
    view.stopTimer();
    meter.momentary = -14.0f;
    meter.shortTerm = -16.5f;
    meter.integrated = -23.0f;
    EXPECT_FLOAT_EQ (view.getShortTerm(), LoudnessMeter::noValue) << "nothing before the tick";

    view.timerCallback();
    EXPECT_FLOAT_EQ (view.getMomentary(), -14.0f);
    EXPECT_FLOAT_EQ (view.getShortTerm(), -16.5f);
    EXPECT_FLOAT_EQ (view.getIntegrated(), -23.0f);
}

TEST (LoudnessView, NumberAndScale)
{
    // The scale runs from -60 to 0 LUFS and is clamped at both ends: -23.04 gives (60 - 23.04) /
    // 60 = 0.616, and 3.0 gives 1. The text is not clamped: -70 has an empty bar but still reads
    // "-70.0", and noValue is the case here that reads "-inf".
    struct Case { float lufs, proportion; const char* text; };
    for (const auto c : { Case { LoudnessMeter::noValue, 0.0f, "-inf" }, Case { -70.0f, 0.0f, "-70.0" },
                          Case { -60.0f, 0.0f, "-60.0" }, Case { -23.04f, 36.96f / 60.0f, "-23.0" },
                          Case { -14.0f, 46.0f / 60.0f, "-14.0" }, Case { 0.0f, 1.0f, "0.0" }, Case { 3.0f, 1.0f, "3.0" } })
    {
        EXPECT_FLOAT_EQ (LoudnessView::loudnessProportion (c.lufs), c.proportion) << c.lufs;
        EXPECT_EQ (LoudnessView::integratedText (c.lufs), c.text) << c.lufs;
    }
}

TEST (LoudnessView, TheAmberMarkAndNumberOnlyFromMinusSixtyLufsUp)
{
    LoudnessMeter meter;
    LoudnessView view (meter);
    view.stopTimer();
    view.setSize (34, 200);

    const auto orange = theme::paletteColour (theme::Role::orange);
    // Counts the pixels of area that are close to the orange of the palette, in a fresh snapshot
    // on each call, so a call after a tick sees what that tick changed.
    const auto orangePixels = [&view, orange] (juce::Rectangle<int> area)
    {
        const auto image = view.createComponentSnapshot (view.getLocalBounds());
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // The three channel differences are added up, so a pixel off by 12, 15 and 10 (37)
                // counts and one off by 41 in all does not. The tolerance lets slightly blended
                // edge pixels in.
                n += std::abs (p.getRed() - orange.getRed()) + std::abs (p.getGreen() - orange.getGreen())
                             + std::abs (p.getBlue() - orange.getBlue()) < 40 && p.getAlpha() > 200 ? 1 : 0;
            }
        return n;
    };
    // The mark sits right of the 14 px bar (x 10 .. 24), the number in the bottom 16 px.
    const juce::Rectangle<int> markColumn (24, 14, 4, 170), numberStrip (0, 184, 34, 16);

    meter.shortTerm = -30.0f;
    meter.integrated = -70.0f;
    view.timerCallback();
    EXPECT_EQ (orangePixels (markColumn), 0) << "-70 LUFS: no mark";
    EXPECT_EQ (orangePixels (numberStrip), 0) << "-70.0 in the secondary text colour";

    meter.integrated = -20.0f;
    view.timerCallback();
    EXPECT_GE (orangePixels (markColumn), 6);
    EXPECT_GT (orangePixels (numberStrip), 10);
}

TEST (LoudnessView, KeepsItsSixtySixMillisecondTickWhileTheResultsStandStillAndShowsTheNextOneOnIt)
{
    LoudnessMeter meter;
    LoudnessView view (meter);
    meter.shortTerm = -16.5f;
    // Many ticks without a new result come first, so a view that slowed or stopped its timer when
    // idle would fail the interval check below.
    for (int i = 0; i < 100; ++i)
        view.timerCallback();
    ASSERT_TRUE (view.isTimerRunning());
    EXPECT_EQ (view.getTimerInterval(), 66);
    EXPECT_FLOAT_EQ (view.getShortTerm(), -16.5f) << "the result stays shown";

    // The running timer takes the next result by itself.
    meter.shortTerm = -12.0f;
    EXPECT_TRUE (test::runMessagesUntil ([&] { return view.getShortTerm() == -12.0f; }));
    EXPECT_EQ (view.getTimerInterval(), 66);
}

namespace
{
// Compares over the size of a, so b must be at least as large. Both pictures here are snapshots of
// the same view at the same size.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST (LoudnessView, ATickRepaintsWhenWhatItShowsChangedAndOnlyThen)
{
    // Each tick of the table after the last: whether what the view shows changed, judged on
    // its picture before and after, and whether the tick asked for a repaint must agree. The
    // integrated number counts on its own: "-16.4" to "-16.5" with the bars and the mark where
    // they were is a change to paint.
    LoudnessMeter meter;
    LoudnessView view (meter);
    view.stopTimer();
    view.setSize (34, 200);
    // JUCE drops the repaint requests of an invisible component, so without this the counter would
    // stay at 0 in every row.
    view.setVisible (true);

    struct Case
    {
        const char* name;
        float momentary, shortTerm, integrated;
        bool shows;
    };
    // The rows build on each other: each is compared with the state the row before it left.
    // -16.4499 reads "-16.4" and -16.4501 reads "-16.5", while the step to -16.4502 changes
    // neither the text nor a pixel of the mark. Going from -70 to -75 stays at proportion 0.
    const Case cases[] {
        { "the first results", -70.0f, -20.0f, -16.4499f, true },
        { "nothing new", -70.0f, -20.0f, -16.4499f, false },
        { "the integrated number alone", -70.0f, -20.0f, -16.4501f, true },
        { "the integrated loudness by less than its number and mark show", -70.0f, -20.0f, -16.4502f, false },
        { "the momentary loudness under the bar's floor", -75.0f, -20.0f, -16.4502f, false },
        { "the short-term bar", -75.0f, -19.0f, -16.4502f, true },
        { "the momentary line up from the floor", -30.0f, -19.0f, -16.4502f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = view.createComponentSnapshot (view.getLocalBounds());
        meter.momentary = c.momentary;
        meter.shortTerm = c.shortTerm;
        meter.integrated = c.integrated;

        auto* repaints = new test::RepaintCounter();
        view.setCachedComponentImage (repaints); // the view owns it from here
        repaints->whole = repaints->parts = 0;   // installing it repainted once
        view.timerCallback();
        // Has to be read before the next line, which deletes the counter and itself asks for a
        // repaint.
        const bool repainted = repaints->whole + repaints->parts > 0;
        view.setCachedComponentImage (nullptr);

        EXPECT_EQ (! samePixels (before, view.createComponentSnapshot (view.getLocalBounds())), c.shows) << "the picture";
        EXPECT_EQ (repainted, c.shows) << "the repaint";
    }
}
