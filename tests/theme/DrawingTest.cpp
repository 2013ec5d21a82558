/*
 * Exercises the theme's drawing helpers by rendering into small images and reading back single
 * pixels or the bounds of what was painted. Plain results such as the star list, the wordmark's
 * font and the picture's bounds are also asked for directly, so the geometry can be compared with
 * what lands in the image. The helpers draw for the current skin, which is shared state, so a test
 * that needs a particular skin selects it with setSkin before it paints; the classic wordmark's
 * test selects none and relies on the one the fixture leaves set.
 */
#include "ThemeTestSupport.h"
#include "theme/Drawing.h"
#include "theme/Fonts.h"

namespace vorant::theme
{
namespace
{
using Drawing = test::ClassicSkin;

TEST_F (Drawing, ToUpperCoversLatinOneAndCyrillicInAnyLocale)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // The third row holds characters that must stay: ÷ sits among the small Latin-1 letters
    // without being one, and ß, ÿ and µ have no single capital inside Latin-1. The ѐџ row covers
    // the Cyrillic letters whose capitals lie 0x50 below them, where а to я lie 0x20 below. The
    // emoji checks that a character beyond 16 bits passes through whole.
    const Case cases[] = {
        { "ёлка", "ЁЛКА" },
        { "été", "ÉTÉ" },
        { "÷ ß ÿ µ", "÷ ß ÿ µ" },
        { "àþ", "ÀÞ" },
        { "ѐџ", "ЀЏ" },
        { "Frequency 1 kHz", "FREQUENCY 1 KHZ" },
        { "Ганancia", "ГАНANCIA" },
        { "ñandú €", "ÑANDÚ €" },
        { "😀a", "😀A" },
        { "", "" },
    };
    // The literals are UTF-8 bytes, and juce::String's plain char constructor takes only ASCII, so
    // both sides go through fromUTF8.
    for (const auto& c : cases)
        EXPECT_EQ (toUpper (juce::String::fromUTF8 (c.in)), juce::String::fromUTF8 (c.out)) << c.in;
}

TEST_F (Drawing, StarFieldIsTheSameAtEveryPaintAndLiesInsideTheArea)
{
    // The area starts away from the origin, so stars placed without its offset would fall outside
    // and fail.
    const juce::Rectangle<float> area (10, 20, 100, 100);
    const auto stars = starField (area), again = starField (area);
    ASSERT_EQ (stars.size(), 220u);
    for (size_t i = 0; i < stars.size(); ++i)
    {
        EXPECT_TRUE (area.contains (stars[i].centre)) << i;
        EXPECT_GE (stars[i].diameter, 0.6f);
        EXPECT_LE (stars[i].diameter, 2.4f);
        EXPECT_GE (stars[i].alpha, 0.08f);
        EXPECT_LE (stars[i].alpha, 0.43f);
        EXPECT_EQ (stars[i].centre, again[i].centre);
    }

    setSkin ("neon", false);
    // The lambda names no skin: it paints in whichever is current when it is called, so the same
    // one serves neon and classic.
    auto paint = [] { return test::render (200, 150, [] (juce::Graphics& g) { drawBackground (g, { 0, 0, 200, 150 }); }); };
    const auto first = paint(), second = paint();
    EXPECT_TRUE (test::samePixels (first, second));

    // The stars are what the neon background adds: without them Dark's layout shows none.
    setSkin ("classic", false);
    const auto plain = paint();
    setSkin ("neon", false);
    int brighter = 0;
    // Only large, fairly opaque stars are sampled, as a small or faint one may hardly change the
    // pixel at its centre. A centre that rounds to x 200 or y 150 is outside the image, where
    // getPixelAt gives transparent black for both pictures and so counts as not brighter.
    for (const auto& star : starField ({ 0, 0, 200, 150 }))
        if (star.diameter > 1.5f && star.alpha > 0.25f)
        {
            const auto p = star.centre.roundToInt();
            brighter += first.getPixelAt (p.x, p.y).getBrightness() > plain.getPixelAt (p.x, p.y).getBrightness() + 0.05f ? 1 : 0;
        }
    EXPECT_GT (brighter, 0);
}

TEST_F (Drawing, PanelWithoutElevationDrawsNothingOutsideItsArea)
{
    auto outside = [] (float elevation) {
        const auto image = test::render (200, 200, [&] (juce::Graphics& g) {
            drawPanel (g, { 50, 50, 100, 80 }, 10.0f, elevation, juce::Colours::cyan);
        });
        return test::drawnBounds (image);
    };
    // Only the border's outer half pixel lies outside.
    EXPECT_TRUE (juce::Rectangle<int> (49, 49, 102, 82).contains (outside (0.0f)));
    // The panel covers x 50 to 150 and y 50 to 130, so the shadow must reach more than 10 px to
    // the left and more than 20 px below.
    const auto raised = outside (2.0f);
    EXPECT_LT (raised.getX(), 40);
    EXPECT_GT (raised.getBottom(), 150);
}

TEST_F (Drawing, GlowStrokeIsInvisibleForATransparentColour)
{
    juce::Path line;
    line.startNewSubPath (10, 10);
    line.lineTo (90, 10);
    const auto clear = test::render (100, 20, [&] (juce::Graphics& g) {
        strokeWithGlow (g, line, juce::Colours::transparentWhite, 2.0f, 6.0f);
    });
    EXPECT_TRUE (test::drawnBounds (clear).isEmpty());

    const auto glowing = test::render (100, 20, [&] (juce::Graphics& g) { strokeWithGlow (g, line, juce::Colours::white, 2.0f, 6.0f); });
    // The 2 px line covers y 9 to 11, so row 10 is solid. The 8 px pass covers y 6 to 14 and just
    // takes in row 13, which the bare line leaves empty.
    EXPECT_EQ (glowing.getPixelAt (50, 10).getAlpha(), 255);
    const int faint = glowing.getPixelAt (50, 13).getAlpha();   // in the widest pass only (t + b = 8 px)
    EXPECT_GT (faint, 0);
    EXPECT_LT (faint, 40);
    const auto bare = test::render (100, 20, [&] (juce::Graphics& g) { strokeWithGlow (g, line, juce::Colours::white, 2.0f, 0.0f); });
    EXPECT_EQ (bare.getPixelAt (50, 13).getAlpha(), 0);
}

TEST_F (Drawing, ClassicWordmarkShrinksToFitAndReturnsTheAreaWidth)
{
    const juce::Rectangle<float> narrow (0, 0, 20, 40);
    const auto font = wordmarkFont (narrow);
    EXPECT_LT (font.getHeight(), 0.66f * 40.0f);
    EXPECT_LE (textWidth (font, "VORANT"), 20.0f + 0.01f);
    // With room to spare the height is 0.66 x 40 = 26.4; the 20 px area above forces it below
    // that.
    EXPECT_NEAR (wordmarkFont ({ 0, 0, 600, 40 }).getHeight(), 26.4f, 1e-4f);

    float width = 0.0f;
    // The image is 60 wide although the area is 20, so ink beyond the area is measured rather than
    // clipped away.
    const auto image = test::render (60, 40, [&] (juce::Graphics& g) { width = drawWordmark (g, narrow); });
    EXPECT_FLOAT_EQ (width, 20.0f);
    EXPECT_LE (test::drawnBounds (image).getRight(), 24);
}

TEST_F (Drawing, PictureWordmarkIsLeftAlignedAtEightTenthsOfTheHeight)
{
    // The height is 0.8 x 40 = 32, the width 32 x 510 / 93 = 175.48, and the 8 px left over are
    // split into 4 above and 4 below. An area of 100 caps the width at 100.
    const auto bounds = wordmarkPictureBounds ({ 0, 0, 300, 40 }, 510, 93);
    EXPECT_FLOAT_EQ (bounds.getHeight(), 32.0f);
    EXPECT_NEAR (bounds.getWidth(), 175.48f, 0.01f);
    EXPECT_FLOAT_EQ (bounds.getX(), 0.0f);
    EXPECT_FLOAT_EQ (bounds.getY(), 4.0f);
    EXPECT_FLOAT_EQ (wordmarkPictureBounds ({ 0, 0, 100, 40 }, 510, 93).getWidth(), 100.0f);

    const auto picture = wordmarkPicture();
    EXPECT_EQ (picture.getWidth(), 510);
    EXPECT_EQ (picture.getHeight(), 93);
    EXPECT_EQ (logoPicture().getWidth(), 171);
    EXPECT_EQ (logoPicture().getHeight(), 184);

    setSkin ("dark", false);
    float width = 0.0f;
    const auto image = test::render (300, 40, [&] (juce::Graphics& g) {
        g.setColour (juce::Colours::white.withAlpha (0.05f));   // a faint colour left set does not dim the picture
        width = drawWordmark (g, { 0, 0, 300, 40 });
    });
    // The picture's own width comes back here, not the area's 300 as the classic wordmark would
    // return.
    EXPECT_NEAR (width, 175.48f, 0.01f);
    const auto drawn = test::drawnBounds (image, 200);
    EXPECT_GE (drawn.getY(), 4);
    EXPECT_LE (drawn.getBottom(), 36);
    EXPECT_LE (drawn.getRight(), 176);
}

TEST_F (Drawing, LogoMarkDrawsInTheCentredSquareAndTheClassicGlowReachesThreePixelsBeyond)
{
    for (const char* id : { "classic", "neon", "light" })
    {
        SCOPED_TRACE (id);
        setSkin (id, false);
        const auto image = test::render (80, 60, [] (juce::Graphics& g) { drawLogoMark (g, { 10, 10, 60, 40 }); });
        const auto drawn = test::drawnBounds (image);
        // The square runs from x 20 to 60; the classic glow and the picture skins' margins lie
        // within 0.15 R and 0.12 s of it.
        EXPECT_GE (drawn.getX(), 20 - 5);
        EXPECT_LE (drawn.getRight(), 60 + 5);
        // With s = 40 and R = 20 the margins are 4.8 and 3 px: the first rounds up to the 5
        // allowed above, the second puts the classic edge at 20 - 3 = 17.
        if (juce::String (id) == "classic")
        {
            EXPECT_EQ (drawn.getX(), 17);   // the glow is centred left of the mark, so it shows on the left
        }
    }
}
} // namespace
} // namespace vorant::theme
