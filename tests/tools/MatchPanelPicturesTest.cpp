/*
 * Draws the match panel inside a card for every combination of look, size and state, writes each
 * picture to disk, and makes rough pixel checks on it. A look is a skin with a language, and both
 * are set before the panel is built. Each combination gets a fresh panel, which is driven through
 * its own methods into the wanted state and then captured without a window. The checks count
 * pixels: cyan ones in the preview area, and ones that stand out from the ground in a status area.
 * The pictures themselves are judged by eye.
 */
#include "tools/MatchPanel.h"

#include "bands/BandRig.h"
#include "meters/SampleFifo.h"
#include "support/PngFiles.h"
#include "theme/Drawing.h"
#include "theme/LookAndFeel.h"
#include "theme/Retranslation.h"
#include "theme/Skins.h"
#include "tools/MatchEngine.h"

#include <cmath>

using namespace vorant;

namespace
{
/** The panel in a module card on the editor's background. */
struct Card : juce::Component
{
    MatchPanel& panel;

    Card (MatchPanel& p, int w, int h) : panel (p)
    {
        // The panel sits 10 pixels in from each edge, so a 469 x 172 panel makes a 489 x 192 card.
        setSize (w + 20, h + 20);
        addAndMakeVisible (panel);
        panel.setBounds (10, 10, w, h);
    }

    void paint (juce::Graphics& g) override
    {
        theme::drawBackground (g, getLocalBounds().toFloat());
        theme::drawPanel (g, panel.getBounds().toFloat().reduced (0.5f), 14.0f, 0.0f, theme::paletteColour (theme::Role::accent));
    }
};

/** Pixels of the area close to colour. */
int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // The differences of the three channels are added up, so a pixel 13 off in each (39)
            // still counts and one 14 off in each (42) does not. That tolerance takes in slightly
            // blended edges of a line.
            n += std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen())
                         + std::abs (p.getBlue() - colour.getBlue()) < 40 ? 1 : 0;
        }
    return n;
}

/** Pixels of the area that differ clearly from its top-left pixel: text or a drawing. */
int inkedPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    // The corner pixel stands for the bare ground, so the area must not begin on a glyph or a
    // line.
    const auto ground = image.getPixelAt (area.getX(), area.getY());
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // Brightness runs from 0 to 1. The threshold lets a soft background gradient pass
            // without being counted as ink.
            n += std::abs (p.getBrightness() - ground.getBrightness()) > 0.12f ? 1 : 0;
        }
    return n;
}

enum class Shown { idle, learning, preview };

using MatchPictures = test::BandRig;
} // namespace

/** Renders the panel idle, learning and with a preview, in the card size of a full-screen
    editor and in a wide card that has room for the preview, in every skin and in Russian,
    into match-panel-pictures/ beside the test program, for a look by eye. */
TEST_F (MatchPictures, PanelInEverySkinAndInRussian)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getSiblingFile ("match-panel-pictures");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    struct Size { const char* name; int w, h; };
    const Size sizes[] = { { "small", 322, 151 }, { "card", 469, 172 }, { "wide", 760, 172 } };
    struct State { const char* name; Shown shown; };
    const State states[] = { { "idle", Shown::idle }, { "learning", Shown::learning }, { "preview", Shown::preview } };

    struct Look { juce::String skin, language; };
    std::vector<Look> looks;
    for (const auto& skin : theme::skinList())
        looks.push_back ({ skin.id, "en" });
    // The loop above covers each skin in English; the other languages are drawn in one skin each.
    looks.push_back ({ "classic", "ru" });
    looks.push_back ({ "neon", "es" });

    theme::LookAndFeel lookAndFeel;
    for (const auto& look : looks)
    {
        theme::setSkin (look.skin, false);
        i18n::setLanguage (look.language, false);
        lookAndFeel.applyPalette(); // no window is on the desktop for the skin switch to reach

        for (const auto& size : sizes)
            for (const auto& state : states)
            {
                MatchPanel panel (processor, actions);
                // A clock held by the test makes the learning time the same in every run, however
                // long the drawing takes.
                juce::uint32 now = 1000;
                panel.clock = [&now] { return now; };
                Card card (panel, size.w, size.h);
                // The child panel takes its look from the card, so setting it here is enough for
                // both.
                card.setLookAndFeel (&lookAndFeel);
                i18n::translateTree (panel);

                if (state.shown == Shown::learning)
                {
                    panel.setGenreTarget (0);
                    panel.startLearning (LearnMode::currentFromInput);
                    std::vector<float> block (2400, 0.1f);
                    const float* channels[] = { block.data() };
                    // Each pass hands over one block and moves the clock on 50 ms before the tick,
                    // so learning has lasted 68 x 50 = 3400 ms when the picture is taken. It is
                    // left running, since stopping would end the state to be drawn.
                    for (int i = 0; i < 68; ++i)
                    {
                        processor.matchInputTap.push (channels, 1, (int) block.size());
                        now += 50;
                        panel.timerCallback();
                    }
                }
                else if (state.shown == Shown::preview)
                {
                    // The current spectrum is genre 0 with a ripple of up to 2 either way,
                    // repeating about every 57 grid points. Set against the reference of genre 8
                    // it gives a curve that visibly bends.
                    auto current = genreTarget (0);
                    for (int i = 0; i < matchGridSize; ++i)
                        current[(size_t) i] += 2.0f * (float) std::sin (i / 9.0);
                    panel.getSession().setCurrent (current, MatchStatus::filled ("{s} s learned from the input", "s", "12.4"));
                    panel.setGenreTarget (8);
                }

                const auto image = card.createComponentSnapshot (card.getLocalBounds(), true, 1.0f);
                card.setLookAndFeel (nullptr);
                const auto where = look.skin + " " + look.language + " " + size.name + " " + state.name;
                EXPECT_TRUE (test::hasContent (image)) << where;

                // The panel reports its areas in its own coordinates, while the picture is of the
                // whole card, hence the shift by the panel's position.
                const auto preview = panel.getPreviewArea() + panel.getPosition();
                // A card without room for the preview has an empty area and counts 0, so it takes
                // the branch below that expects almost no cyan, even in the preview state.
                const int cyan = preview.isEmpty() ? 0 : pixelsNear (image, preview, theme::paletteColour (theme::Role::cyan));
                if (state.shown == Shown::preview && ! preview.isEmpty())
                    EXPECT_GT (cyan, 150) << where;
                else
                    EXPECT_LT (cyan, 10) << where;

                // The idle panel is checked at the reference status; the other states are checked
                // at the current one, which is where learning and the made-up spectrum show their
                // text.
                const auto status = (state.shown == Shown::idle ? panel.getReferenceStatusArea() : panel.getCurrentStatusArea())
                                    + panel.getPosition();
                EXPECT_GT (inkedPixels (image, status), 20) << where;

                EXPECT_TRUE (test::writePng (image, folder.getChildFile ("match-" + look.skin + "-" + look.language + "-"
                                                                         + size.name + "-" + state.name + ".png")));
            }
    }

    // Skin and language are shared by the whole program, so they are put back for the tests that
    // run after this one.
    i18n::setLanguage ("en", false);
    theme::setSkin ("classic", false);
}
