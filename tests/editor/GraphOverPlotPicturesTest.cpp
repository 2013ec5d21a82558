// What the graph draws over its plot, in the standalone editor as a new user first meets it:
// a file loaded and paused, so the getting-started card sits over the middle of the graph,
// with bands under it; and the banners (zoom, solo, sketch, frozen analyser, a notice) over a
// zoomed graph. In every skin, with pixel probes; the pictures, for a look by eye, go to
// graph-over-plot-pictures/ beside the test program.

#include "editor/VorantAudioProcessorEditor.h"
#include "graph/GraphBanners.h"
#include "OverlayTestSupport.h"
#include "plugin/VorantAudioProcessor.h"
#include "processor/ParameterLayout.h"
#include "standalone/AudioFixtures.h"
#include "standalone/FilePlayer.h"
#include "standalone/StandaloneBar.h"
#include "standalone/StandalonePlayers.h"
#include "support/BandMaker.h"
#include "support/JuceWindowPictures.h"
#include "support/PaintedTexts.h"
#include "support/PictureProbes.h"
#include "support/PngFiles.h"
#include "support/StandaloneProcessor.h"
#include "support/TemporaryDocuments.h"
#include "theme/Contrast.h"
#include "theme/Skins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace vorant;

namespace
{
/** graph-over-plot-pictures/ beside the test program, created. */
juce::File picturesFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("graph-over-plot-pictures");
    EXPECT_TRUE (folder.createDirectory().wasOk());
    return folder;
}

int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

/** The standalone application's editor at its opening size, 1440 x 962, with a file loaded
    and paused, and bands: a low shelf, a bell at 1 kHz under the card (its handle on the
    second line's words), a cut at 3 kHz; or none, as a new user first sees it. */
struct PausedStandalone
{
    explicit PausedStandalone (bool bands = true)
    {
        processor = test::standaloneProcessor();
        if (bands)
        {
            writeBand (processor->parameters, 0, test::band (lowShelf, 120.0f, 3.0f, 0.7f));
            writeBand (processor->parameters, 1, test::band (bell, 1000.0f, 5.0f, 1.0f));
            writeBand (processor->parameters, 2, test::band (bell, 3000.0f, -4.0f, 2.0f));
        }

        editor = std::make_unique<VorantAudioProcessorEditor> (*processor, processor->presetManager, processor->players.get());
        editor->setSize (1440, 962);
        EXPECT_TRUE (test::writeWav (song, 8000.0, 1, 8000 * 4, [] (int, juce::int64) { return 0.1f; }, 16));
        EXPECT_NE (editor->getStandaloneBar(), nullptr);
        EXPECT_TRUE (editor->getStandaloneBar()->openFile (song));
        processor->players->filePlayer.pause();
        // The band list takes the bands on its timer: at once here, for the pictures.
        editor->getBandsPanel().refresh();
        graph().updateCurves (true);
        graph().timerCallback();
    }

    FrequencyGraph& graph() { return editor->getGraphPanel().getGraph(); }

    juce::Image picture() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    /** A point of the graph in the editor's pixels. */
    juce::Point<int> inEditor (juce::Point<float> p) { return editor->getLocalPoint (&graph(), p).roundToInt(); }
    juce::Rectangle<int> inEditor (juce::Rectangle<float> r) { return editor->getLocalArea (&graph(), r).getSmallestIntegerContainer(); }

    void hover (juce::Point<float> p)
    {
        const auto time = juce::Time::getCurrentTime();
        graph().mouseMove ({ juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &graph(),
                             &graph(), time, p, time, 0, false });
    }

    /** The hint as the graph shows it in this state. */
    GraphHint hint()
    {
        GraphBannerModel model;
        model.plot = graph().getPlotArea();
        model.fileWaiting = model.fileLoaded = model.anyBandUsed = true;
        return graphBanners (model).hint;
    }

    /** The card's line that begins with start, as the graph painted it. */
    test::PaintedText cardLine (const juce::String& start)
    {
        for (const auto& t : test::paintedTexts (*editor))
            if (t.painter == &graph() && t.text.startsWith (start))
                return t;
        ADD_FAILURE() << "no line of the card begins with " << start;
        return {};
    }

    /** Each text the graph draws straight on its plot (banners, hint, band label) with its
        contrast against what shows behind it in picture: at least 4.5 in every skin. */
    void expectReadableTexts (const juce::Image& picture, const juce::String& where, int atLeast)
    {
        const auto plot = editor->getLocalArea (&graph(), graph().getPlotArea());
        int texts = 0;
        for (const auto& t : test::paintedTexts (*editor))
        {
            if (t.painter != &graph() || ! plot.contains (t.bounds.getCentre()) || t.text.trim().isEmpty())
                continue;
            ++texts;
            const auto shown = test::textContrast (picture, t.bounds.getSmallestIntegerContainer());
            EXPECT_GE (shown.ratio, theme::readableContrast) << where << ": " << t.describe() << ": " << shown.describe();
        }
        EXPECT_GE (texts, atLeast) << where;
    }

    /** The card's own shade behind a line: the commonest colour round its words. */
    juce::Colour cardBackdrop (const juce::Image& picture, const test::PaintedText& line)
    {
        return test::textContrast (picture, line.bounds.getSmallestIntegerContainer()).background;
    }

    test::TemporaryDocuments documents;
    test::ScratchFolder scratch;
    juce::File song = scratch.file ("song.wav");
    std::unique_ptr<VorantAudioProcessor> processor;
    std::unique_ptr<VorantAudioProcessorEditor> editor;
};
} // namespace

// The card ("1   Press Play (Space) ...") over the middle of the graph lies under the bands:
// their handles and the curve show through it, and a hovered band's label keeps off its text.
TEST (GraphOverPlotPictures, TheGettingStartedCardLiesUnderTheBandsInEverySkin)
{
    const auto folder = picturesFolder();
    test::ClassicAfterwards classic;

    for (const auto& skin : theme::skinList())
    {
        SCOPED_TRACE (skin.id);
        theme::setSkin (skin.id, false);
        PausedStandalone shown;
        auto& graph = shown.graph();
        const auto hint = shown.hint();
        ASSERT_EQ (hint.style, GraphHint::Style::list);
        const auto card = shown.inEditor (hint.box);
        const auto handle = graph.handlePosition (1);
        ASSERT_TRUE (hint.box.reduced (12.0f).contains (handle)) << "the 1 kHz band lies under the card";

        const auto withCard = shown.picture();
        EXPECT_TRUE (test::writePng (withCard, folder.getChildFile ("card-" + skin.id + ".png")));

        // Without the card (the file plays) the same bands, for comparison.
        shown.processor->players->filePlayer.play();
        graph.timerCallback();
        const auto withoutCard = shown.picture();
        shown.processor->players->filePlayer.pause();
        graph.timerCallback();

        // The handle lies on the second line's words: the words keep their colours, and the
        // handle shows faintly through them.
        const auto centre = shown.inEditor (handle);
        const auto second = shown.cardLine ("2 ");
        ASSERT_TRUE (second.bounds.reduced (0.0f, 2.0f).contains (centre.toFloat())) << second.describe();
        const auto handleColour = withoutCard.getPixelAt (centre.x, centre.y);
        ASSERT_LT (distance (handleColour, theme::bandColour (1)), 200) << handleColour.toDisplayString (false);
        int asHandle = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                asHandle += distance (withCard.getPixelAt (centre.x + dx, centre.y + dy), handleColour) <= 48 ? 1 : 0;
        EXPECT_LE (asHandle, 2) << "pixels of the handle over the words";
        EXPECT_GT (distance (withCard.getPixelAt (centre.x, centre.y), shown.cardBackdrop (withCard, second)), 12) << "the handle shows through";

        // The summed curve inside the card, as it shows without the card, between the 1 kHz
        // and 3 kHz handles.
        const auto c = graph.coordinates();
        const auto& sum = graph.getCurves().placementCurves[ResponseCurves::mainSum];
        const float x = c.xForFrequency (1700.0);
        const int index = juce::jlimit (0, (int) sum.size() - 1,
                                        juce::roundToInt ((x - c.plot.getX()) / c.plot.getWidth() * (float) (sum.size() - 1)));
        const auto onCurve = shown.inEditor (juce::Point<float> (x, c.yForGain (sum[(size_t) index])));
        ASSERT_TRUE (card.contains (onCurve));
        const auto curveColour = withoutCard.getPixelAt (onCurve.x, onCurve.y);
        const auto around = juce::Rectangle<int> (16, 16).withCentre (onCurve);
        const int curveInk = test::inkPixels (withoutCard, around, curveColour);
        ASSERT_GT (curveInk, 4);
        EXPECT_GE (test::inkPixels (withCard, around, curveColour), curveInk / 2) << "the curve shows through the card";

        // Hovered, the band's label comes up off the card's text: not a pixel of the lines
        // changes but round the handle, which grows.
        shown.hover (handle);
        const auto hovered = shown.picture();
        EXPECT_TRUE (test::writePng (hovered, folder.getChildFile ("card-hovered-" + skin.id + ".png")));
        const auto text = shown.inEditor (hint.textArea());
        const auto handleInEditor = shown.inEditor (handle);
        int changed = 0, changedElsewhere = 0;
        for (int yy = 0; yy < hovered.getHeight(); ++yy)
            for (int xx = 0; xx < hovered.getWidth(); ++xx)
            {
                if (hovered.getPixelAt (xx, yy) == withCard.getPixelAt (xx, yy)
                    || handleInEditor.getDistanceFrom ({ xx, yy }) < 40.0f)
                    continue;
                (text.contains (xx, yy) ? changed : changedElsewhere)++;
            }
        EXPECT_EQ (changed, 0) << "pixels of the card's lines under the label";
        EXPECT_GT (changedElsewhere, 200) << "the label shows";

        shown.expectReadableTexts (hovered, "the card and the label", 5);
    }
}

// As a new user first meets it (no band yet), the flat curve runs along 0 dB through the
// card's fourth line: across the words it shows faintly, never as a stroke through them.
TEST (GraphOverPlotPictures, TheFlatCurveRunsBehindTheCardsWordsInEverySkin)
{
    const auto folder = picturesFolder();
    test::ClassicAfterwards classic;

    for (const auto& skin : theme::skinList())
    {
        SCOPED_TRACE (skin.id);
        theme::setSkin (skin.id, false);
        PausedStandalone shown (false);
        const auto picture = shown.picture();
        EXPECT_TRUE (test::writePng (picture, folder.getChildFile ("card-flat-" + skin.id + ".png")));

        const auto line = shown.cardLine ("Live input instead");
        const int y = shown.inEditor (juce::Point<float> (0.0f, shown.graph().coordinates().yForGain (0.0))).y;
        ASSERT_TRUE (line.bounds.contains ((float) line.bounds.getCentreX(), (float) y)) << line.describe() << " in " << line.bounds.toString() << " at " << y;

        // The curve's colour where it runs on the plot left of the card: the pixel of its rows
        // that differs most from the plot a few rows below.
        const auto card = shown.inEditor (shown.hint().box);
        const int outside = card.getX() - 24;
        const auto plotShade = picture.getPixelAt (outside, y + 10);
        juce::Colour curve = plotShade;
        for (int dy = -2; dy <= 2; ++dy)
            if (distance (picture.getPixelAt (outside, y + dy), plotShade) > distance (curve, plotShade))
                curve = picture.getPixelAt (outside, y + dy);
        const auto near = [&] (int x, int yy) { return distance (picture.getPixelAt (x, yy), curve) <= 48; };
        const auto runOf = [&] (int from, int to)
        {
            int n = 0;
            for (int x = from; x < to; ++x)
                n += near (x, y - 1) || near (x, y) || near (x, y + 1) ? 1 : 0;
            return n;
        };
        ASSERT_GE (runOf (outside - 40, outside), 36) << "the curve on the plot, " << curve.toDisplayString (false);

        const auto words = line.bounds.getSmallestIntegerContainer();
        EXPECT_LE (runOf (words.getX(), words.getRight()), words.getWidth() / 20) << "pixels of the curve across the words";
        shown.expectReadableTexts (picture, "the card over the flat curve", 4);
    }
}

// The zoom badge ("ZOOM  315 - 1.60k"), the SOLO and SKETCH banners, the frozen badge and a
// notice, each readable over the plot (in the Light skin the badge was lavender on lavender).
TEST (GraphOverPlotPictures, TheBannersReadInEverySkin)
{
    const auto folder = picturesFolder();
    test::ClassicAfterwards classic;

    for (const auto& skin : theme::skinList())
    {
        SCOPED_TRACE (skin.id);
        theme::setSkin (skin.id, false);
        PausedStandalone shown;
        auto& graph = shown.graph();
        shown.processor->players->filePlayer.play(); // the card away
        graph.setZoom (315.0, 1600.0);
        graph.setSketchMode (true);
        shown.processor->engine.setSoloBand (1);
        ui::write (shown.processor->uiState, ui::analyzerFreeze, true);
        graph.timerCallback();

        const auto picture = shown.picture();
        EXPECT_TRUE (test::writePng (picture, folder.getChildFile ("banners-" + skin.id + ".png")));
        shown.expectReadableTexts (picture, "the banners", 4);

        // A notice, the solo ended: below the SKETCH banner, which stays in view.
        shown.processor->engine.setSoloBand (-1);
        graph.notice = "Resonances: none found (nothing stands out by 4.5 dB or more)";
        graph.noticeTime = juce::Time::getMillisecondCounter();
        graph.timerCallback();

        const auto withNotice = shown.picture();
        EXPECT_TRUE (test::writePng (withNotice, folder.getChildFile ("banners-notice-" + skin.id + ".png")));
        shown.expectReadableTexts (withNotice, "the banners with a notice", 4);
    }
}

// A graph with no band shows one faint line straight on the plot, also in sketch mode, where
// it tells what a stroke does: readable on the plot's own shade.
TEST (GraphOverPlotPictures, TheEmptyGraphsHintReadsInEverySkin)
{
    const auto folder = picturesFolder();
    test::ClassicAfterwards classic;

    for (const auto& skin : theme::skinList())
    {
        SCOPED_TRACE (skin.id);
        theme::setSkin (skin.id, false);
        test::TemporaryDocuments documents;
        VorantAudioProcessor processor;
        VorantAudioProcessorEditor editor (processor, processor.presetManager, nullptr);
        editor.setSize (1440, 900);
        auto& graph = editor.getGraphPanel().getGraph();
        for (const bool sketch : { false, true })
        {
            graph.setSketchMode (sketch);
            graph.timerCallback();
            const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
            EXPECT_TRUE (test::writePng (picture, folder.getChildFile ("empty" + juce::String (sketch ? "-sketch-" : "-") + skin.id + ".png")));

            int hints = 0;
            for (const auto& t : test::paintedTexts (editor))
                if (t.painter == &graph && (t.text.startsWith ("Double-click anywhere") || t.text.startsWith ("Draw the curve")))
                {
                    ++hints;
                    const auto contrast = test::textContrast (picture, t.bounds.getSmallestIntegerContainer());
                    EXPECT_GE (contrast.ratio, theme::readableContrast) << t.describe() << ": " << contrast.describe();
                }
            EXPECT_EQ (hints, 1) << (sketch ? "sketch mode" : "");
        }
    }
}
