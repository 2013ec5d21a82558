/*
 * Checks the icons from two sides: the shape iconShape builds for an area, split into stroked,
 * separately stroked and filled paths, and the pixels drawIcon leaves in an image. Both work in
 * the largest square centred in the area, so most expected numbers follow from that square's side
 * and not from the area's width.
 */
#include "ThemeTestSupport.h"
#include "theme/Icons.h"

namespace vorant::theme
{
namespace
{
using Icons = test::ClassicSkin;

TEST_F (Icons, EveryIconDrawsInsideTheSquareCentredInItsArea)
{
    // In a 40 x 20 area the square spans x 10 to 30, so ink in the side strips is caught. Top and
    // bottom coincide with the image's edges, where an overflow would be clipped, so only x is
    // checked.
    for (int icon = 0; icon < Icon::numIcons; ++icon)
    {
        const auto image = test::render (40, 20, [&] (juce::Graphics& g) {
            drawIcon (g, icon, { 0, 0, 40, 20 }, juce::Colours::white);
        });
        const auto drawn = test::drawnBounds (image);
        EXPECT_FALSE (drawn.isEmpty()) << icon;
        EXPECT_GE (drawn.getX(), 10) << icon;
        EXPECT_LE (drawn.getRight(), 30) << icon;
    }
    // The side is the shorter dimension and the spare length is halved: x = 5 + (40 - 20) / 2 =
    // 15, and in the tall area y = (30 - 10) / 2 = 10.
    EXPECT_EQ (centredSquare ({ 5, 7, 40, 20 }), juce::Rectangle<float> (15, 7, 20, 20));
    EXPECT_EQ (centredSquare ({ 0, 0, 10, 30 }), juce::Rectangle<float> (0, 10, 10, 10));
}

TEST_F (Icons, StrokeIsElevenPercentOfTheSquareButNeverThinnerThanOnePointTwo)
{
    // 0.11 x 8 = 0.88 is raised to 1.2, while 0.11 x 20 = 2.2 stands. The 100 x 20 area gives 2.2
    // as well, since its square's side is 20.
    EXPECT_FLOAT_EQ (iconStrokeThickness (8.0f), 1.2f);
    EXPECT_FLOAT_EQ (iconStrokeThickness (20.0f), 2.2f);
    EXPECT_FLOAT_EQ (iconShape (Icon::minus, { 0, 0, 100, 20 }).strokeThickness, 2.2f);

    // The minus is one horizontal line: its painted height is the stroke.
    const auto image = test::render (200, 200, [] (juce::Graphics& g) {
        drawIcon (g, Icon::minus, { 0, 0, 200, 200 }, juce::Colours::white);
    });
    // The stroke is 0.11 x 200 = 22 px; the line is 0.6 x 200 = 120 long and each cap adds half a
    // stroke, 11 px.
    const auto drawn = test::drawnBounds (image, 128);
    EXPECT_NEAR (drawn.getHeight(), 22, 1);
    EXPECT_NEAR (drawn.getWidth(), 120 + 22, 2);   // 0.2 .. 0.8 plus the rounded caps
}

TEST_F (Icons, OutOfRangeIconsDrawNothingButStillSetTheColour)
{
    // The first test wants ink from every index below numIcons, so 32 must stay outside that range
    // for both tests to hold.
    for (int icon : { -1, 32, 1000 })
    {
        const auto image = test::render (20, 20, [&] (juce::Graphics& g) {
            drawIcon (g, icon, { 0, 0, 20, 20 }, juce::Colours::red);
        });
        EXPECT_TRUE (test::drawnBounds (image).isEmpty()) << icon;

        // fillAll without an argument uses the current colour, so a red pixel proves that drawIcon
        // set it even though it drew nothing.
        const auto filled = test::render (4, 4, [&] (juce::Graphics& g) {
            drawIcon (g, icon, { 0, 0, 4, 4 }, juce::Colours::red);
            g.fillAll();
        });
        EXPECT_EQ (filled.getPixelAt (1, 1), juce::Colours::red) << icon;
    }
}

TEST_F (Icons, RedoMirrorsUndoAndTheFilledHeartFillsTheOutline)
{
    const juce::Rectangle<float> area (0, 0, 64, 64);
    const auto undo = test::render (64, 64, [&] (juce::Graphics& g) { drawIcon (g, Icon::undo, area, juce::Colours::white); });
    const auto redo = test::render (64, 64, [&] (juce::Graphics& g) { drawIcon (g, Icon::redo, area, juce::Colours::white); });
    // Column x of undo is compared with column 63 - x of redo; the alpha threshold and the four
    // pixels allowed leave room for edge smoothing.
    int mismatches = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            mismatches += std::abs (undo.getPixelAt (x, y).getAlpha() - redo.getPixelAt (63 - x, y).getAlpha()) > 40 ? 1 : 0;
    EXPECT_LE (mismatches, 4);

    const auto outline = iconShape (Icon::heart, area), filled = iconShape (Icon::heartFilled, area);
    EXPECT_TRUE (outline.filled.isEmpty());
    EXPECT_TRUE (filled.stroked.isEmpty());
    // Equal path strings mean the two hearts share one outline, which only moves from the stroked
    // to the filled path.
    EXPECT_EQ (outline.stroked.toString(), filled.filled.toString());
}

TEST_F (Icons, FilledAndStrokedPartsFollowTheTable)
{
    struct Case
    {
        int icon;
        // Absence is checked as strictly as presence: play, with only filled set, fails if any
        // stroke appears.
        bool stroked, separately, filled;
    };
    const Case cases[] = { { Icon::play, false, false, true },   { Icon::help, true, false, true },
                           { Icon::speaker, true, true, false }, { Icon::reset, true, true, false },
                           { Icon::headphones, true, false, true }, { Icon::more, false, false, true },
                           { Icon::settings, true, false, false } };
    for (const auto& c : cases)
    {
        const auto shape = iconShape (c.icon, { 0, 0, 20, 20 });
        EXPECT_EQ (! shape.stroked.isEmpty(), c.stroked) << c.icon;
        EXPECT_EQ (! shape.strokedSeparately.isEmpty(), c.separately) << c.icon;
        EXPECT_EQ (! shape.filled.isEmpty(), c.filled) << c.icon;
    }
}
} // namespace
} // namespace vorant::theme
