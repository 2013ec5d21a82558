/*
 * Checks the rotary knob in two layers: knobLayout, which turns an area, a value and a sweep into
 * geometry, and drawRotarySlider, which paints it. The layout tests compare numbers, and the
 * drawing tests render off-screen and read single pixels. One test uses the layout to find the
 * pixels to probe, so a change in geometry moves both together. Values are proportions from 0 to
 * 1.
 */
#include "ThemeTestSupport.h"
#include "theme/LookAndFeel.h"
#include "theme/RotaryKnob.h"

namespace vorant::theme
{
namespace
{
using RotaryKnob = test::ClassicSkin;

constexpr float pi = juce::MathConstants<float>::pi;
// JUCE measures these angles clockwise from twelve o'clock, so the sweep covers 270 degrees from
// lower left to lower right, and its middle, 2 * pi, points straight up.
constexpr float sweepStart = 1.25f * pi, sweepEnd = 2.75f * pi;   // JUCE's default rotary sweep

std::vector<int> litDots (const KnobLayout& k)
{
    std::vector<int> lit;
    for (int i = 0; i < k.dotCount; ++i)
        if (k.dotLit (i))
            lit.push_back (i);
    return lit;
}

TEST_F (RotaryKnob, ScaleHasThirtyOneDotsAboveSeventyPixels)
{
    struct Case
    {
        float w, h;
        float d;
        int dots;
    };
    // The diameter is the shorter side less 4, never below 0, so a width of 3 gives 0. The change
    // to 31 dots comes strictly above 70: a side of 74 gives exactly 70 and keeps 21.
    const Case cases[] = { { 74, 74, 70, 21 }, { 75, 75, 71, 31 }, { 120, 60, 56, 21 }, { 3, 40, 0, 21 } };
    for (const auto& c : cases)
    {
        const auto k = knobLayout ({ 0, 0, c.w, c.h }, 0.5f, sweepStart, sweepEnd, false);
        EXPECT_FLOAT_EQ (k.d, c.d) << c.w << "x" << c.h;
        EXPECT_EQ (k.dotCount, c.dots) << c.w << "x" << c.h;
    }
}

TEST_F (RotaryKnob, ANonSquareAreaDrawsInTheCentredSquare)
{
    // The shorter side gives 64 - 4 = 60, and centring that in the area puts the left edge at 10 +
    // (124 - 60) / 2 = 42 and the top at 20 + 2 = 22.
    const auto k = knobLayout ({ 10, 20, 124, 64 }, 0.3f, sweepStart, sweepEnd, false);
    EXPECT_EQ (k.square, juce::Rectangle<float> (42, 22, 60, 60));
    EXPECT_EQ (k.centre, juce::Point<float> (72, 52));

    LookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    const auto image = test::render (144, 104, [&] (juce::Graphics& g) {
        lookAndFeel.drawRotarySlider (g, 10, 20, 124, 64, 0.3f, sweepStart, sweepEnd, slider);
    });
    const auto drawn = test::drawnBounds (image, 8);
    EXPECT_GE (drawn.getX(), 40);
    EXPECT_LE (drawn.getRight(), 104);
    EXPECT_GE (drawn.getY(), 20);
}

TEST_F (RotaryKnob, ValueArcRunsFromTheStartOrFromTheMiddleWhenBipolar)
{
    // One size on either side of the limit, so each check runs with both 21 and 31 dots.
    for (int size : { 74, 75 })
    {
        SCOPED_TRACE (size);
        const auto atMiddle = knobLayout ({ 0, 0, (float) size, (float) size }, 0.5f, sweepStart, sweepEnd, true);
        EXPECT_FALSE (atMiddle.hasValueArc());
        // Even without an arc, the dot at the resting point stays lit: number 10 of 21 or 15 of
        // 31.
        EXPECT_EQ (litDots (atMiddle), std::vector<int> { atMiddle.dotCount / 2 });

        const auto atStart = knobLayout ({ 0, 0, (float) size, (float) size }, 0.0f, sweepStart, sweepEnd, false);
        EXPECT_FALSE (atStart.hasValueArc());
        EXPECT_EQ (litDots (atStart), std::vector<int> { 0 });

        const auto full = knobLayout ({ 0, 0, (float) size, (float) size }, 1.0f, sweepStart, sweepEnd, false);
        EXPECT_EQ ((int) litDots (full).size(), full.dotCount);

        // Bipolar at a quarter: from the quarter up to the middle.
        const auto quarter = knobLayout ({ 0, 0, (float) size, (float) size }, 0.25f, sweepStart, sweepEnd, true);
        EXPECT_FLOAT_EQ (quarter.lo, sweepStart + 0.25f * (sweepEnd - sweepStart));
        EXPECT_FLOAT_EQ (quarter.hi, 2.0f * pi);
        const auto lit = litDots (quarter);
        // Integer division rounded up: with 21 dots 23 / 4 = 5, and with 31 dots 33 / 4 = 8, since
        // the quarter falls at 7.5 between two dots.
        EXPECT_EQ (lit.front(), (quarter.dotCount - 1 + 3) / 4);   // the first dot at or past the quarter
        EXPECT_EQ (lit.back(), quarter.dotCount / 2);
    }
}

TEST_F (RotaryKnob, DisabledKnobDrawsAtAThirdOfItsAlphaWithADimPointer)
{
    LookAndFeel lookAndFeel;
    auto paint = [&] (bool enabled) {
        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        // An opaque fill colour, so that any loss of alpha in a lit dot comes from the disabled
        // state.
        slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xFFFF0000u));
        slider.setEnabled (enabled);
        return test::render (100, 100, [&] (juce::Graphics& g) {
            lookAndFeel.drawRotarySlider (g, 0, 0, 100, 100, 1.0f, sweepStart, sweepEnd, slider);
        });
    };
    const auto on = paint (true), off = paint (false);
    const auto layout = knobLayout ({ 0, 0, 100, 100 }, 1.0f, sweepStart, sweepEnd, false);

    // The first scale dot is lit; its centre pixel carries the dot's alpha alone.
    const auto dot = layout.pointAt (layout.dotAngle (0), layout.radius - 1.5f).roundToInt();
    EXPECT_EQ (on.getPixelAt (dot.x, dot.y).getAlpha(), 255);
    EXPECT_NEAR (off.getPixelAt (dot.x, dot.y).getAlpha(), 0.32 * 255, 3);

    // The pointer's middle: white (knobPointer) when enabled, textDim when disabled.
    const float rk = 0.64f * layout.radius;
    const auto tip = layout.pointAt (layout.angle, 0.6f * rk).roundToInt();
    EXPECT_EQ (on.getPixelAt (tip.x, tip.y), currentPalette()[Role::knobPointer]);
    const auto dim = off.getPixelAt (tip.x, tip.y);
    const auto textDim = currentPalette()[Role::textDim];
    // Alpha is left out because the whole disabled knob is faded. Pixels are stored premultiplied
    // in 8 bits, and at such a low alpha the colour read back can be off by a level or two.
    EXPECT_NEAR (dim.getRed(), textDim.getRed(), 2);
    EXPECT_NEAR (dim.getGreen(), textDim.getGreen(), 2);
    EXPECT_NEAR (dim.getBlue(), textDim.getBlue(), 2);
}

TEST_F (RotaryKnob, EverySkinDrawsItsOwnBody)
{
    LookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    std::vector<juce::Colour> bodies;
    for (const auto& skin : skinList())
    {
        setSkin (skin.id, false);
        // The new palette has to be in the look-and-feel before the slider is told of the change
        // and drawn, or the body would keep the previous skin's colours.
        lookAndFeel.applyPalette();
        slider.sendLookAndFeelChange();
        const auto image = test::render (80, 80, [&] (juce::Graphics& g) {
            lookAndFeel.drawRotarySlider (g, 0, 0, 80, 80, 0.5f, sweepStart, sweepEnd, slider);
        });
        bodies.push_back (image.getPixelAt (32, 46));   // lower left of the body, off the pointer
    }
    // Compares each pair once. A skin added to skinList joins the test by itself and needs a body
    // colour of its own at this pixel.
    for (size_t i = 0; i < bodies.size(); ++i)
        for (size_t j = i + 1; j < bodies.size(); ++j)
            EXPECT_NE (bodies[i], bodies[j]) << i << " " << j;
}
} // namespace
} // namespace vorant::theme
