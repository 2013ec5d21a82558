#include "support/PictureProbes.h"
#include "support/PngFiles.h"

#include <gtest/gtest.h>

using namespace vorant::test;

namespace
{
const juce::Colour ground (0xff202040), ink (0xffeef0ff);

juce::Image picture (const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, 400, 200, true);
    juce::Graphics g (image);
    g.fillAll (ground);
    paint (g);
    return image;
}
} // namespace

// The checks the galleries and window tests make of their pictures: what a broken paint path
// leaves (nothing, one colour, a gradient) fails both; a line of text passes both.
TEST (PictureChecks, ABlankOrGradientPictureHasNoContentAndNoInk)
{
    struct Case
    {
        const char* what;
        std::function<void (juce::Graphics&)> paint;
        bool content;
    };
    const Case cases[] {
        { "blank", [] (juce::Graphics&) {}, false },
        { "ink everywhere", [] (juce::Graphics& g) { g.fillAll (ink); }, false },
        { "gradient", [] (juce::Graphics& g)
          {
              g.setGradientFill (juce::ColourGradient (ground, 0.0f, 0.0f, ink, 400.0f, 200.0f, false));
              g.fillAll();
          }, false },
        { "text", [] (juce::Graphics& g)
          {
              g.setColour (ink);
              g.setFont (14.0f);
              for (int line = 0; line < 8; ++line)
                  g.drawText ("Double-click anywhere to add a band", 10, 10 + 22 * line, 380, 20, juce::Justification::left);
          }, true },
    };
    for (const auto& c : cases)
    {
        const auto image = picture (c.paint);
        EXPECT_EQ (hasContent (image), c.content) << c.what;
        EXPECT_EQ (inkPixels (image, image.getBounds(), ink) > 200, c.content) << c.what;
    }
}
