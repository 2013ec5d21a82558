/*
 * Checks the theme's rules for buttons, combo boxes, tooltips, sliders, labels, colours and fonts
 * in two ways: free functions are compared with tables of worked numbers, and drawing methods
 * paint into an off-screen image whose pixels are then probed. Tests that need a LookAndFeel build
 * their own and call its methods directly. The current palette and the focusFramesVisible flag are
 * shared state outside that object. A LookAndFeel holds its own colour ids, so a skin switch has
 * to be followed by applyPalette before they are read.
 */
#include "ThemeTestSupport.h"
#include "theme/FocusFrames.h"
#include "theme/Fonts.h"
#include "theme/LookAndFeel.h"

namespace vorant::theme
{
namespace
{
using LookAndFeelTest = test::ClassicSkin;

TEST_F (LookAndFeelTest, TextButtonsRoundAndSizeTheirFontByHeight)
{
    struct Case
    {
        int height;
        float radius, fontHeight;
    };
    // The rows fit a radius of 0.32 * (height - 1) held between 0 and 9, and a font of half the
    // height up to 13.5. Height 28 gives 0.32 * 27 = 8.64 and a half height of 14, cut to 13.5;
    // height 40 would give 12.48 and is cut to 9.
    const Case cases[] = { { 20, 6.08f, 10.0f }, { 40, 9.0f, 13.5f }, { 28, 8.64f, 13.5f }, { 1, 0.0f, 0.5f }, { 0, 0.0f, 0.0f } };
    LookAndFeel lookAndFeel;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        EXPECT_NEAR (buttonCornerRadius ((float) c.height), c.radius, 1e-5f);
        juce::TextButton button ("Save");
        const auto font = lookAndFeel.getTextButtonFont (button, c.height);
        // JUCE holds font heights at 0.1 or more, so the button of height 0 reports 0.1 and not
        // the table's 0.
        EXPECT_FLOAT_EQ (font.getHeight(), juce::jmax (c.fontHeight, 0.1f));
        EXPECT_TRUE (font.isBold());
    }
}

TEST_F (LookAndFeelTest, ACaptionTooWideForItsButtonShrinksToThreeQuartersAtMost)
{
    // Fitting 200 into 100 would halve the font to 6.75, but the floor stops it at 10.125. At 110
    // into 100 the ratio of 0.909 lies above the floor and applies in full.
    EXPECT_FLOAT_EQ (shrunkButtonFontHeight (13.5f, 200.0f, 100.0f), 0.75f * 13.5f);   // twice as wide
    EXPECT_FLOAT_EQ (shrunkButtonFontHeight (12.0f, 110.0f, 100.0f), 12.0f * 100.0f / 110.0f);
    // An empty caption has no width to divide by and keeps its height.
    EXPECT_FLOAT_EQ (shrunkButtonFontHeight (12.0f, 0.0f, 100.0f), 12.0f);
}

TEST_F (LookAndFeelTest, ComboOutlineShowsFocusOnlyWhileFocusFramesAreVisible)
{
    const auto accent = currentPalette()[Role::accent];
    const auto ink = currentPalette()[Role::ink];
    struct Case
    {
        bool over, focused, frames, enabled;
        bool isAccent;
        int alpha;
    };
    // Alpha is 28 at rest and 178 with the accent; a disabled box has 0.45 of that, so 28 becomes
    // 13 and 178 becomes 80. The sixth row differs from the fifth in the frames flag alone.
    const Case cases[] = {
        { false, false, false, true, false, 28 }, { false, false, false, false, false, 13 },
        { true, false, false, true, true, 178 },  { true, false, false, false, true, 80 },
        { false, true, false, true, false, 28 },  { false, true, true, true, true, 178 },
        { false, false, true, true, false, 28 },
    };
    for (const auto& c : cases)
    {
        // comboBoxOutlineColour reads this global and does not take it as an argument, so it has
        // to be set before the call. It goes back to false after the loop, or later tests would
        // start with frames showing.
        focusFramesVisible = c.frames;
        const auto colour = comboBoxOutlineColour (c.over, c.focused, c.enabled);
        EXPECT_EQ (colour.withAlpha ((juce::uint8) 255), c.isAccent ? accent : ink);
        EXPECT_EQ ((int) colour.getAlpha(), c.alpha);
    }
    focusFramesVisible = false;
}

TEST_F (LookAndFeelTest, TooltipsGoAwayFromTheParentsCentre)
{
    const juce::Rectangle<int> parent (0, 0, 1000, 800);
    struct Case
    {
        juce::Point<int> mouse;
        juce::Point<int> topLeft;
    };
    // To the right and below, the tip starts 24 and 6 px from the mouse. On the other sides its
    // own size counts too: 900 - 100 - 12 = 788 and 700 - 50 - 6 = 644.
    const Case cases[] = {
        { { 100, 100 }, { 124, 106 } },  // upper left: right and below
        { { 900, 100 }, { 788, 106 } },  // upper right: left
        { { 100, 700 }, { 124, 644 } },  // lower left: above
        { { 900, 700 }, { 788, 644 } },  // lower right
        { { 500, 400 }, { 524, 406 } },  // on the centre lines: right and below (strict tests)
        { { 995, 795 }, { 883, 739 } },
        { { 990, 10 }, { 878, 16 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tooltipPlacement (100, 50, c.mouse, parent).getPosition(), c.topLeft) << c.mouse.toString();

    // Kept within the parent.
    EXPECT_EQ (tooltipPlacement (100, 50, { 960, 10 }, { 0, 0, 1000, 800 }).getRight() <= 1000, true);
    EXPECT_EQ (tooltipPlacement (300, 50, { 10, 10 }, { 0, 0, 200, 100 }).getX(), 0);

    LookAndFeel lookAndFeel;
    const auto bounds = lookAndFeel.getTooltipBounds ("Band 3", { 100, 100 }, parent);
    EXPECT_EQ (bounds.getPosition(), juce::Point<int> (124, 106));
    EXPECT_GT (bounds.getWidth(), 20);
    EXPECT_LE (bounds.getWidth(), 420);
    EXPECT_GT (bounds.getHeight(), 12);
}

TEST_F (LookAndFeelTest, LinearSliderFillsFromZeroWhenTheRangeCrossesIt)
{
    LookAndFeel lookAndFeel;
    struct Case
    {
        double lo, hi, value;
        float fillStart, fillEnd;   // as fractions of the track
    };
    const Case cases[] = { { -12.0, 12.0, 6.0, 0.5f, 0.75f }, { 0.0, 10.0, 5.0, 0.0f, 0.5f }, { -12.0, 12.0, -6.0, 0.25f, 0.5f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&lookAndFeel);
        // The range comes before the value: a new JUCE slider runs from 0 to 10 and would clamp -6
        // to 0.
        slider.setRange (c.lo, c.hi);
        slider.setValue (c.value, juce::dontSendNotification);
        EXPECT_FLOAT_EQ (linearSliderOrigin (slider, 10.0f, 200.0f), 10.0f + 200.0f * (c.lo < 0.0 ? 0.5f : 0.0f));

        const float position = 10.0f + 200.0f * (float) slider.valueToProportionOfLength (c.value);
        const auto image = test::render (220, 20, [&] (juce::Graphics& g) {
            lookAndFeel.drawLinearSlider (g, 10, 0, 200, 20, position, 10.0f, 210.0f, juce::Slider::LinearHorizontal, slider);
        });
        // Row y = 9 lies inside the 4 px bar; the accent fill is saturated, the track is a faint wash.
        auto filled = [&] (float fraction) {
            return image.getPixelAt ((int) (10.0f + 200.0f * fraction), 9).getSaturation() > 0.3f;
        };
        // The probes stand 0.08 of the track, 16 px, inside and outside each end of the fill,
        // clear of its edges. For the value 6 the fill runs from x = 110 to 160.
        EXPECT_TRUE (filled (c.fillStart + 0.08f));
        EXPECT_TRUE (filled (c.fillEnd - 0.08f));
        // When the fill starts at the track's left end, a probe before it would land at x = -6,
        // outside the image, and prove nothing; a point at 0.95, far past the fill, is tested in
        // its place.
        EXPECT_FALSE (filled (c.fillStart - 0.08f < 0.0f ? 0.95f : c.fillStart - 0.08f));
        EXPECT_FALSE (filled (c.fillEnd + 0.08f));
        slider.setLookAndFeel (nullptr);
    }
}

TEST_F (LookAndFeelTest, SliderValueBoxTakesItsFontHeightFromTheSlider)
{
    LookAndFeel lookAndFeel;
    juce::Slider plain, sized;
    sized.getProperties().set ("valueFont", 11.5);
    std::unique_ptr<juce::Label> a (lookAndFeel.createSliderTextBox (plain)), b (lookAndFeel.createSliderTextBox (sized));
    EXPECT_FLOAT_EQ (a->getFont().getHeight(), 13.0f);
    EXPECT_FLOAT_EQ (b->getFont().getHeight(), 11.5f);
    EXPECT_EQ (a->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (a->findColour (juce::Label::outlineWhenEditingColourId), currentPalette()[Role::accent]);
    EXPECT_EQ (a->getFont().getTypefaceName(), uiFontFamily);
}

TEST_F (LookAndFeelTest, DisabledLabelDrawsItsTextAtFortyFivePercent)
{
    LookAndFeel lookAndFeel;
    auto maxAlpha = [&] (bool enabled) {
        juce::Label label ("", "IIIIII");
        label.setFont (uiFont (18.0f, juce::Font::bold));
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setSize (80, 24);
        label.setEnabled (enabled);
        const auto image = test::render (80, 24, [&] (juce::Graphics& g) { lookAndFeel.drawLabel (g, label); });
        int best = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 80; ++x)
                best = juce::jmax (best, (int) image.getPixelAt (x, y).getAlpha());
        return best;
    };
    EXPECT_EQ (maxAlpha (true), 255);
    EXPECT_NEAR (maxAlpha (false), 0.45 * 255, 2);
}

TEST_F (LookAndFeelTest, SkinSwitchReachesTheColourIdsThroughApplyPalette)
{
    LookAndFeel lookAndFeel;
    // The constructor alone has already filled in the colour ids; applyPalette is needed only once
    // the skin changes afterwards.
    EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::textColourOnId), juce::Colours::white);
    EXPECT_EQ (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId).getARGB(), 0xFF05060Fu);
    setSkin ("light", false);
    lookAndFeel.applyPalette();
    EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::textColourOnId).getARGB(), 0xFF1B1F3Eu);
    EXPECT_EQ (lookAndFeel.findColour (juce::ScrollBar::thumbColourId), juce::Colour (0xFF262E60u).withAlpha (0.16f));
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xFF262E60u).withAlpha (0.05f));
}

TEST_F (LookAndFeelTest, FontsAreTheBuiltInFacesWithLatinOneAndCyrillic)
{
    const auto plain = uiFont (14.0f), bold = uiFont (14.0f, juce::Font::bold | juce::Font::italic | juce::Font::underlined);
    EXPECT_EQ (plain.getTypefaceName(), "Inter");
    EXPECT_FALSE (plain.isBold());
    EXPECT_TRUE (bold.isBold());
    EXPECT_TRUE (bold.isItalic());
    EXPECT_TRUE (bold.isUnderlined());
    EXPECT_EQ (bold.getTypefacePtr()->getStyle(), "Bold Italic");
    EXPECT_EQ (monoFont (12.0f).getTypefaceName(), "JetBrains Mono");
    EXPECT_FLOAT_EQ (monoFont (12.0f).getHeight(), 12.0f);

    // Every letter of the interface languages has an outline of its own.
    const auto letters = juce::String::fromUTF8 ("AzÉéñÑüßЁёЖжЯяЫы");
    for (const auto& font : { plain, bold, monoFont (12.0f) })
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, letters, 0, 0);
        // One glyph for each letter, so the index in a failure message below points to the letter
        // at that place in the string.
        ASSERT_EQ (glyphs.getNumGlyphs(), letters.length());
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        {
            juce::Path outline;
            glyphs.getGlyph (i).createPath (outline);
            EXPECT_FALSE (outline.isEmpty()) << font.getTypefaceName() << " " << i;
        }
    }

    // A font restyled by name resolves to the built-in faces through the look-and-feel.
    LookAndFeel lookAndFeel;
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (uiFontFamily, 12.0f, juce::Font::bold))->getStyle(), "Bold");
    // A font made without a name carries JUCE's default sans-serif placeholder, and the next check
    // uses the monospaced one; both have to map to built-in faces, or such text would fall back to
    // a system font.
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (12.0f))->getName(), "Inter");
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, 0))->getName(),
               "JetBrains Mono");
    EXPECT_NEAR (textWidth (plain, "VORANT"), plain.getStringWidthFloat ("VORANT"), 1e-4);
}
} // namespace
} // namespace vorant::theme
