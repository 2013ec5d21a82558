#include "BandRig.h"

#include "graph/FrequencyGraph.h"
#include "support/PngFiles.h"
#include "theme/Skins.h"

#include <gtest/gtest.h>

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
        g.fillAll (theme::paletteColour (theme::Palette::surface));   // the graph panel behind it
        graph->paintEntireComponent (g, false);
        return image;
    }

    static int distance (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    }
};
} // namespace

TEST_F (FrequencyGraphPaintingTest, ShadesAboveNyquist)
{
    processor.uiState.setProperty ("analyzerMode", 0, nullptr);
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
    processor.uiState.setProperty ("analyzerMode", 0, nullptr);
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

    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vorant-graph-painting");
    dir.createDirectory();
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
