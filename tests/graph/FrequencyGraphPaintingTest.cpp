#include "bands/BandRig.h"

#include "dsp/BandResponse.h"
#include "graph/FrequencyGraph.h"
#include "processor/ValueTexts.h"
#include "settings/Translations.h"
#include "support/JuceWindowPictures.h"
#include "support/PictureDifference.h"
#include "support/PngFiles.h"
#include "theme/Retranslation.h"
#include "theme/Skins.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vorant;
using vorant::test::band;

namespace
{
struct FrequencyGraphPaintingTest : vorant::test::BandRig
{
    std::unique_ptr<FrequencyGraph> graph;

    void open (int w = 700, int h = 300)
    {
        graph = std::make_unique<FrequencyGraph> (processor, actions);
        graph->setSize (w, h);
    }

    void refresh() { graph->updateCurves (true); }

    juce::Image render()
    {
        juce::Image image (juce::Image::ARGB, graph->getWidth(), graph->getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (theme::paletteColour (theme::Role::surface));   // the graph panel behind it
        graph->paintEntireComponent (g, false);
        return image;
    }

    /** Where the pictures of these tests go, to be looked at. */
    static juce::File pictureFolder()
    {
        const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vorant-graph-painting");
        dir.createDirectory();
        return dir;
    }

    static int distance (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    }
};
} // namespace

TEST_F (FrequencyGraphPaintingTest, ShadesAboveNyquist)
{
    ui::write (processor.uiState, ui::analyzerMode, ui::AnalyzerMode::off);
    put (0, band (bell, 100.0f, 3.0f));
    open();
    const auto c = graph->coordinates();
    const int y = (int) (c.plot.getY() + 0.8f * c.plot.getHeight());
    const int above = (int) c.xForFrequency (31000.0), below = (int) c.xForFrequency (15000.0);

    processor.sampleRate.store (96000.0);
    const auto open96 = render();
    processor.sampleRate.store (44100.0);
    refresh();
    const auto shaded = render();

    EXPECT_LT (shaded.getPixelAt (above, y).getBrightness() + 0.02f, open96.getPixelAt (above, y).getBrightness())
        << "above 22.05 kHz is darker at 44.1 kHz";
    EXPECT_EQ (shaded.getPixelAt (below, y), open96.getPixelAt (below, y)) << "below Nyquist nothing changes";
}

TEST_F (FrequencyGraphPaintingTest, BandOffHasNoFillAndPrimaryHandleIsOnTop)
{
    ui::write (processor.uiState, ui::analyzerMode, ui::AnalyzerMode::off);
    put (1, band (bell, 200.0f, -6.0f));   // keeps the graph from showing its empty-graph hint
    auto loud = band (bell, 3000.0f, 12.0f, 0.7f);
    put (0, loud);
    open();
    const auto c = graph->coordinates();
    const juce::Point<int> inFill { (int) c.xForFrequency (3300.0), (int) c.yForGain (5.0) };

    const auto on = render();
    loud.on = false;
    put (0, loud);
    refresh();
    const auto off = render();
    loud.used = false;
    put (0, loud);
    refresh();
    const auto absent = render();

    EXPECT_GT (distance (on.getPixelAt (inFill.x, inFill.y), absent.getPixelAt (inFill.x, inFill.y)), 20) << "a band that is on fills under its curve";
    EXPECT_EQ (off.getPixelAt (inFill.x, inFill.y), absent.getPixelAt (inFill.x, inFill.y)) << "a band that is off fills nothing";

    // Two handles on one spot: the primary band's is drawn over the other whatever its index.
    put (0, band (bell, 1000.0f, 6.0f));
    put (2, band (bell, 1000.0f, 6.0f));
    refresh();
    const auto centre = graph->handlePosition (0).translated (3.0f, 3.0f).toInt();
    for (int primary : { 0, 2 })
    {
        SCOPED_TRACE (primary);
        graph->selectBand (primary);
        const auto px = render().getPixelAt (centre.x, centre.y);
        const int other = 2 - primary;
        EXPECT_LT (distance (px, theme::bandColour (primary)), distance (px, theme::bandColour (other)));
    }
}

TEST_F (FrequencyGraphPaintingTest, SixBandsInEverySkin)
{
    put (0, band (lowCut, 40.0f, 0.0f, 0.7f, 24));
    put (1, band (lowShelf, 120.0f, 4.0f, 0.7f, 12));
    auto dynamicBell = band (bell, 450.0f, -5.0f, 1.5f);
    dynamicBell.dynamic = true;
    dynamicBell.range = 6.0f;
    put (2, dynamicBell);
    auto offNotch = band (notch, 1500.0f, 0.0f, 6.0f);
    offNotch.on = false;
    put (3, offNotch);
    auto side = band (highShelf, 6000.0f, 3.0f, 0.7f, 12);
    side.placement = placeSide;
    put (4, side);
    put (5, band (highCut, 16000.0f, 0.0f, 0.7f, 48));
    processor.sampleRate.store (44100.0);
    open (1230, 420);
    graph->setPianoVisible (true);
    graph->selectBand (2);
    graph->hoverBand = 1;

    const auto dir = pictureFolder();
    for (const auto& skin : theme::skinList())
    {
        SCOPED_TRACE (skin.id.toStdString());
        theme::setSkin (skin.id, false);
        const auto image = render();
        EXPECT_TRUE (test::writePng (image, dir.getChildFile ("graph-six-bands-" + skin.id + ".png")));
        EXPECT_TRUE (test::hasContent (image));

        // The selected band's handle in its own colour.
        const auto handle = graph->handlePosition (2).translated (3.0f, 3.0f).toInt();
        EXPECT_LT (distance (image.getPixelAt (handle.x, handle.y), theme::bandColour (2)), 120);
    }
    theme::setSkin ("classic", false);
    EXPECT_TRUE (graph->getSoloLevelArea().isEmpty()) << "no solo band, no SOLO banner";
}

namespace
{
/** The pixel moved towards colour from before to after by more than a little. */
::testing::AssertionResult movedTowards (juce::Colour before, juce::Colour after, juce::Colour colour)
{
    const auto d = [] (juce::Colour a, juce::Colour b)
    { return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()); };
    if (d (after, colour) + 12 < d (before, colour))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << after.toDisplayString (true) << " is no nearer to " << colour.toDisplayString (true)
                                         << " than " << before.toDisplayString (true);
}
} // namespace

TEST_F (FrequencyGraphPaintingTest, BannersAndSoloRing)
{
    using Role = theme::Role;
    ui::write (processor.uiState, ui::analyzerMode, ui::AnalyzerMode::off);
    put (0, band (bell, 1000.0f, 6.0f));
    open (900, 360);
    const auto plot = graph->getPlotArea();
    const float cx = plot.getCentreX();
    const auto orange = theme::paletteColour (Role::orange), cyan = theme::paletteColour (Role::cyan);
    const auto plain = render();

    // Left ends of the banners, clear of their text.
    const auto at = [] (const juce::Image& image, float x, float y) { return image.getPixelAt ((int) x, (int) y); };
    const float soloY = plot.getY() + 18.0f, sketchY = plot.getY() + 18.0f, sketchBelowSoloY = plot.getY() + 46.0f;
    const float soloX = cx - 94.0f, sketchX = cx - 144.0f;

    processor.engine.setSoloBand (0);
    const auto solo = render();
    EXPECT_EQ (graph->getSoloLevelArea(), juce::Rectangle<float> (cx - 100.0f, plot.getY() + 7.0f, 200.0f, 22.0f));
    EXPECT_TRUE (movedTowards (at (plain, soloX, soloY), at (solo, soloX, soloY), orange)) << "SOLO banner";

    // The solo ring, 6 px outside the 7.5 px handle, right of its centre.
    const auto handle = graph->handlePosition (0);
    const float ringX = handle.x + 7.5f + 6.0f;
    EXPECT_TRUE (movedTowards (at (plain, ringX, handle.y), at (solo, ringX, handle.y), orange)) << "solo ring";

    graph->setSketchMode (true);
    const auto both = render();
    EXPECT_TRUE (test::writePng (both, pictureFolder().getChildFile ("graph-solo-and-sketch-banners.png")));
    EXPECT_TRUE (movedTowards (at (plain, sketchX, sketchBelowSoloY), at (both, sketchX, sketchBelowSoloY), cyan))
        << "SKETCH banner below the SOLO one";
    EXPECT_TRUE (movedTowards (at (plain, soloX, soloY), at (both, soloX, soloY), orange));

    processor.engine.setSoloBand (-1);
    const auto sketch = render();
    EXPECT_TRUE (graph->getSoloLevelArea().isEmpty());
    EXPECT_TRUE (movedTowards (at (plain, sketchX, sketchY), at (sketch, sketchX, sketchY), cyan)) << "SKETCH banner on top";
    EXPECT_EQ (at (sketch, sketchX, sketchBelowSoloY), at (plain, sketchX, sketchBelowSoloY));
    EXPECT_EQ (at (sketch, ringX, handle.y), at (plain, ringX, handle.y)) << "no solo, no ring";
    graph->setSketchMode (false);

    // Zoom badge at the bottom left, frozen badge at the top right (only with the analyser on).
    const float zoomX = plot.getX() + 11.0f, zoomY = plot.getBottom() - 18.0f;
    const float frozenX = plot.getRight() - 96.0f, frozenY = plot.getY() + 18.0f;
    graph->setZoom (100.0, 10000.0);
    const auto zoomedPlain = render();
    EXPECT_TRUE (movedTowards (at (plain, zoomX, zoomY), at (zoomedPlain, zoomX, zoomY), theme::paletteColour (Role::accent)))
        << "zoom badge";
    graph->setZoom (10.0, 40000.0);

    ui::write (processor.uiState, ui::analyzerFreeze, true);
    graph->syncAnalyzerSettings();
    EXPECT_EQ (at (render(), frozenX, frozenY), at (plain, frozenX, frozenY)) << "the analyser is off";
    ui::write (processor.uiState, ui::analyzerMode, ui::AnalyzerMode::post);
    graph->syncAnalyzerSettings();
    const auto frozen = render();
    ui::write (processor.uiState, ui::analyzerFreeze, false);
    graph->syncAnalyzerSettings();
    const auto running = render();
    EXPECT_TRUE (movedTowards (at (running, frozenX, frozenY), at (frozen, frozenX, frozenY), cyan)) << "FROZEN badge";
}

TEST_F (FrequencyGraphPaintingTest, HoverPreviewOfTheBandADragWouldCreate)
{
    using Target = FrequencyGraph::PressTarget;
    ui::write (processor.uiState, ui::analyzerMode, ui::AnalyzerMode::off);
    processor.sampleRate.store (48000.0);
    put (0, band (lowCut, 30.0f, 0.0f, 0.7f, 12));
    open (900, 360);
    const auto c = graph->coordinates();
    const auto plot = c.plot;
    const auto none = render();

    // Pixels that differ clearly between two pictures inside area.
    const auto changed = [] (const juce::Image& a, const juce::Image& b, juce::Rectangle<float> area)
    {
        int n = 0;
        const auto r = area.getSmallestIntegerContainer().getIntersection (a.getBounds());
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                n += distance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > 40 ? 1 : 0;
        return n;
    };
    const auto around = [] (float x, float y) { return juce::Rectangle<float> (18.0f, 18.0f).withCentre ({ x, y }); };

    struct Case
    {
        const char* name;
        Target target;
        float freq;
        bool bubbleLeft;   // the bubble keeps inside the plot near its right edge
    };
    const float pointerY = c.yForGain (-4.0), zeroY = c.yForGain (0.0);
    for (const auto& k : { Case { "curve: marker at the pointer", Target::curve, 1000.0f, false },
                           Case { "peak: marker on 0 dB", Target::spectrumPeak, 1000.0f, false },
                           Case { "near the right edge", Target::curve, 16000.0f, true } })
    {
        SCOPED_TRACE (k.name);
        graph->hoverTarget = k.target;
        graph->hoverPreviewBand = band (bell, k.freq, 6.0f, 1.0f);
        bandResponse (graph->hoverPreviewBand, 6.0, graph->getCurves().grid, 48000.0, graph->hoverPreviewCurve);
        const float x = c.xForFrequency (k.freq);
        graph->lastMousePosition = { x + 30.0f, pointerY };
        const float markerY = k.target == Target::spectrumPeak ? zeroY : pointerY;
        const float otherY = k.target == Target::spectrumPeak ? pointerY : zeroY;
        const auto shown = render();
        if (k.target == Target::spectrumPeak)
        {
            EXPECT_TRUE (test::writePng (shown, pictureFolder().getChildFile ("graph-hover-preview-peak.png")));
            i18n::setLanguage ("ru", false);
            EXPECT_TRUE (test::writePng (render(), pictureFolder().getChildFile ("graph-hover-preview-peak-ru.png")));
            i18n::setLanguage ("en", false);
        }

        EXPECT_GT (changed (none, shown, around (x, markerY)), 20) << "the marker";
        EXPECT_EQ (changed (none, shown, around (x, otherY)), 0) << "one marker only";

        const float bx = k.bubbleLeft ? plot.getRight() - 190.0f : x + 12.0f;
        const juce::Rectangle<float> bubble (bx + 8.0f, markerY - 26.0f, 170.0f, 18.0f);
        EXPECT_GT (changed (none, shown, bubble), 60) << "the bubble's text";
        EXPECT_EQ (changed (none, shown, bubble.translated (0.0f, 40.0f)), 0);
    }

    // No preview while a band is dragged, nor with a curve that is not on the current grid, nor
    // without a target.
    graph->hoverTarget = Target::curve;
    const auto area = around (graph->lastMousePosition.x - 30.0f, pointerY);
    graph->dragBand = 0;
    EXPECT_EQ (changed (none, render(), area), 0);
    graph->dragBand = -1;
    graph->hoverPreviewCurve.pop_back();
    EXPECT_EQ (changed (none, render(), area), 0);
    graph->hoverPreviewCurve.push_back (0.0f);
    EXPECT_GT (changed (none, render(), area), 20);
    graph->hoverTarget = Target::empty;
    EXPECT_EQ (changed (none, render(), area), 0);
}

TEST_F (FrequencyGraphPaintingTest, ALitCKeepsItsOctaveLineAndLabelReadable)
{
    // The lit key of a band on C4 is filled in the band's colour; the "C4" label and the line
    // at the key's left edge stay on top of that fill, in every skin and band colour. The
    // label stays inside the lit key: where it runs on over the C sharp beside it, that key
    // looks as it does when no key is lit.
    ui::write (processor.uiState, ui::analyzerMode, ui::AnalyzerMode::off);
    const double c4 = noteFrequency (60.0), c4Edge = noteFrequency (59.5);
    constexpr double readable = 3.0;   // WCAG 2's least contrast for bold text and graphics
    open (1230, 420);
    graph->setPianoVisible (true);

    struct View
    {
        const char* name;
        double low, ratio;   // at about the full range the label runs on over the C sharp key
    };
    const View views[] { { "about the full range", 10.0, 3900.0 }, { "zoomed in", 100.0, 10.0 } };
    const auto dir = pictureFolder();
    for (const auto& view : views)
    {
        // The key's left edge on a pixel boundary, so that the line is one whole column and no
        // edge shared with the B key's blends into it.
        const float width = graph->getPlotArea().getWidth();
        const double edgePixels = std::floor (width * std::log (c4Edge / view.low) / std::log (view.ratio));
        const double low = c4Edge / std::pow (view.ratio, edgePixels / width);
        graph->setZoom (low, low * view.ratio);
        const auto c = graph->coordinates();
        ASSERT_NEAR (c.zoom.low, low, 1.0e-9);

        const auto strip = graph->getPianoArea();
        const float left = c.xForFrequency (c4Edge), right = c.xForFrequency (noteFrequency (60.5));
        ASSERT_GT (right - left, 5.0f) << "a key wide enough for its label";
        const int top = (int) std::ceil (strip.getY() + 1.0f), bottom = (int) (strip.getBottom() - 1.0f);
        // The label from 2 px right of the line to the key's right edge; the line in the rows
        // above the label's glyphs.
        const int edge = juce::roundToInt (left);
        ASSERT_NEAR (left, (float) edge, 0.01f);
        const auto label = juce::Rectangle<int>::leftTopRightBottom (edge + 2, top, (int) right, bottom);
        const auto line = juce::Rectangle<int> (edge, top, 1, 2);

        // The keys right of the lit one, as far as the label's box reaches, over the strip's
        // height; the column the lit fill's edge shares with them left out.
        const auto beside = juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (right) + 1, (int) strip.getY(),
                                                                       edge + 2 + 24, (int) std::ceil (strip.getBottom()));

        for (const auto& skin : theme::skinList())
        {
            theme::setSkin (skin.id, false);
            for (int i = 0; i < 8; ++i)
                put (i, i == 0 ? band (bell, (float) c4, 6.0f) : BandSettings {});
            refresh();
            graph->hoverBand = -1;
            actions.selection.set ({}, -1);
            const auto unlit = render();

            for (int colour = 0; colour < 8; ++colour)
                for (const bool hovered : { true, false })
                {
                    SCOPED_TRACE (juce::String (view.name) + ", " + skin.id + ", band " + juce::String (colour + 1)
                                  + (hovered ? ", hovered" : ", selected"));
                    for (int i = 0; i < 8; ++i)
                        put (i, i == colour ? band (bell, (float) c4, 6.0f) : BandSettings {});
                    refresh();
                    graph->hoverBand = hovered ? colour : -1;
                    actions.selection.set ({}, -1);
                    if (! hovered)
                        graph->selectBand (colour);

                    const auto image = render();
                    if (colour == 0 && hovered)
                    {
                        const auto name = juce::String ("graph-piano-c4-") + (view.low > 10.0 ? "zoomed-" : "") + skin.id + ".png";
                        EXPECT_TRUE (test::writePng (image, dir.getChildFile (name)));
                    }

                    const auto text = test::textContrast (image, label);
                    EXPECT_LT (distance (text.background, theme::bandColour (colour)), 60) << "the key is lit: " << text.describe();
                    EXPECT_GE (text.ratio, readable) << "the label: " << text.describe();

                    double darkest = 1.0;
                    for (int y = line.getY(); y < line.getBottom(); ++y)
                        darkest = std::min (darkest, test::relativeLuminance (image.getPixelAt (line.getX(), y)));
                    EXPECT_GE ((test::relativeLuminance (text.background) + 0.05) / (darkest + 0.05), readable) << "the line";

                    int changedBeside = 0;
                    for (int y = beside.getY(); y < beside.getBottom(); ++y)
                        for (int x = beside.getX(); x < beside.getRight(); ++x)
                            changedBeside += distance (image.getPixelAt (x, y), unlit.getPixelAt (x, y)) > 6 ? 1 : 0;
                    EXPECT_EQ (changedBeside, 0) << "pixels of the keys beside the lit one changed";
                }
        }
    }
    theme::setSkin ("classic", false);
}

TEST_F (FrequencyGraphPaintingTest, KeptLayersFollowEveryChangeOfWhatTheyShow)
{
    // A graph that has painted before must paint exactly what a new one paints in the same state.
    ui::write (processor.uiState, ui::analyzerMode, ui::AnalyzerMode::off);
    put (0, band (bell, 1000.0f, 9.0f, 0.7f));
    put (1, band (lowShelf, 100.0f, -6.0f, 0.7f, 12));
    put (2, band (highCut, 12000.0f, 0.0f, 0.7f, 24));
    open (800, 320);

    const auto renderAt = [] (FrequencyGraph& shown, int scale)
    {
        juce::Image image (juce::Image::ARGB, shown.getWidth() * scale, shown.getHeight() * scale, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        shown.paintEntireComponent (g, false);
        return image;
    };
    // The kept one composites what it keeps, the new one paints what it has not kept yet: the
    // same picture up to the rounding of the blends, which a stack of two dozen translucent
    // strokes along the 0 dB line takes to a few levels. What was not painted again differs by tens.
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        const auto d = vorant::test::pictureDifference (a, b);
        if (d.worst > 12)
            return ::testing::AssertionFailure() << d;
        return ::testing::AssertionSuccess();
    };

    struct Step
    {
        const char* name;
        std::function<void()> change;
        int scale;
    };
    const Step steps[] {
        { "first paint", [] {}, 1 },
        { "a band selected", [&] { graph->selectBand (0); }, 1 },
        { "another primary band", [&] { actions.selection.set ({ 0, 1 }, 1); }, 1 },
        { "one more selected, the same primary", [&] { actions.selection.set ({ 0, 1, 2 }, 1); }, 1 },
        { "a band's gain", [&] { put (0, band (bell, 1000.0f, -4.0f, 0.7f)); refresh(); }, 1 },
        { "a band switched off", [&] { auto b = band (lowShelf, 100.0f, -6.0f, 0.7f, 12); b.on = false; put (1, b); refresh(); }, 1 },
        { "hover and solo", [&] { graph->hoverBand = 2; processor.engine.setSoloBand (2); }, 1 },
        { "another skin", [] { theme::setSkin ("neon", false); }, 1 },
        { "display scale 2", [] {}, 2 },
        { "zoomed", [&] { graph->setZoom (50.0, 5000.0); }, 2 },
        { "display range", [&] { ui::write (processor.uiState, ui::displayRange, ui::DisplayRange::db3); refresh(); }, 2 },
        { "back to scale 1 and resized", [&] { graph->setSize (760, 300); }, 1 },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.change();
        const auto kept = renderAt (*graph, step.scale);
        FrequencyGraph fresh (processor, actions);
        fresh.setSize (graph->getWidth(), graph->getHeight());
        fresh.hoverBand = graph->hoverBand;
        EXPECT_TRUE (same (kept, renderAt (fresh, step.scale)));
    }
    theme::setSkin ("classic", false);
}
