/*
 * Checks category colours as ARGB values and category pictograms as rendered pixels. Named
 * pictures go through one helper that draws in white, so the images of two names differ only by
 * shape. Colours are checked with the fixture's skin first, then again after a switch to the light
 * one.
 */
#include "ThemeTestSupport.h"
#include "theme/CategoryIcons.h"
#include "theme/Icons.h"

namespace vorant::theme
{
namespace
{
using CategoryIcons = test::ClassicSkin;

juce::Image pictogram (const juce::String& name, int w = 40, int h = 40)
{
    return test::render (w, h, [&] (juce::Graphics& g) {
        drawCategoryIcon (g, name, { 0, 0, (float) w, (float) h }, juce::Colours::white);
    });
}

TEST_F (CategoryIcons, ColoursComeFromTheTableByExactName)
{
    struct Case
    {
        const char* name;
        juce::uint32 colour;
    };
    const Case cases[] = { { "Init", 0xFF2EE6FF },      { "Vocals", 0xFFC65CFF }, { "Piano & Keys", 0xFFFFD84A },
                           { "TV & Film", 0xFF8C7BFF }, { "Favorites", 0xFFFF5C8A }, { "R&B", 0xFFFF7EB3 },
                           { "Lo-fi", 0xFFC8A27A },     { "EDM", 0xFF69F0AE },    { "Mix Bus", 0xFF3EE08F } };
    for (const auto& c : cases)
        EXPECT_EQ (categoryColour (c.name).getARGB(), c.colour) << c.name;

    // Anything else follows the skin's accent, brightened a sixth of the way to white.
    auto brightened = [] (int c) { return (juce::uint32) (255.0 - (255 - c) / 1.2); };
    // 0x9B is 155, and 255 - 100 / 1.2 truncates to 171 (0xAB); 0x5C becomes 0x77 and 0xFF stays,
    // giving 0xFFAB77FF.
    const juce::uint32 classicAccentBrightened = 0xFF000000u | brightened (0x9B) << 16 | brightened (0x5C) << 8 | brightened (0xFF);
    for (const char* name : { "User", "User Presets", "init", "Init ", "" })
        EXPECT_EQ (categoryColour (name).getARGB(), classicAccentBrightened) << name;
    setSkin ("light", false);
    EXPECT_EQ (categoryColour ("User"), juce::Colour (0xFF7448EEu).brighter (0.2f));
    EXPECT_EQ (categoryColour ("Jazz").getARGB(), 0xFFE6C35Cu);
}

TEST_F (CategoryIcons, UnknownNamesDrawTheFilledHeart)
{
    const auto heart = test::render (40, 40, [] (juce::Graphics& g) {
        drawIcon (g, Icon::heartFilled, { 0, 0, 40, 40 }, juce::Colours::white);
    });
    // "Favorites" has a colour of its own in the table above, yet draws the same heart as an
    // unknown name.
    for (const char* name : { "Favorites", "init", "Init ", "Something else" })
        EXPECT_TRUE (test::samePixels (pictogram (name), heart)) << name;
    for (const char* name : { "Init", "User", "User Presets", "Rock", "Mix Bus", "Creative" })
        EXPECT_FALSE (test::samePixels (pictogram (name), heart)) << name;
    EXPECT_TRUE (test::samePixels (pictogram ("User"), pictogram ("User Presets")));
    EXPECT_TRUE (test::samePixels (pictogram ("Rap"), pictogram ("EDM")));
}

TEST_F (CategoryIcons, PictogramsDrawInTheCentredSquareWithTheirOwnStroke)
{
    // In an area of 30 by 20 the centred square has a side of 20, so it runs from x = 5 to 25.
    const auto drawn = test::drawnBounds (pictogram ("Synths", 30, 20));
    EXPECT_GE (drawn.getX(), 5);
    EXPECT_LE (drawn.getRight(), 25);
    EXPECT_FLOAT_EQ (categoryStrokeThickness (20.0f), 2.0f);
    // A tenth of the side, as for 20, would give 1.0 here: the stroke does not shrink in
    // proportion.
    EXPECT_FLOAT_EQ (categoryStrokeThickness (10.0f), 1.3f);
}
} // namespace
} // namespace vorant::theme
