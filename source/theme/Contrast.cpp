#include "Contrast.h"

#include <algorithm>
#include <cmath>

namespace vorant::theme
{
double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c)
    {
        const auto linear = [] (juce::uint8 channel)
        {
            const double v = channel / 255.0;
            return v <= 0.04045 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    };
    const double la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

juce::Colour readableOn (juce::Colour text, juce::Colour background, double minimumContrast)
{
    const auto base = background.withAlpha ((juce::uint8) 0xFF);
    const auto shown = base.overlaidWith (text);
    if (contrastRatio (shown, base) >= minimumContrast)
        return text;

    const auto black = juce::Colour (0xFF000000), white = juce::Colour (0xFFFFFFFF);
    const auto towards = contrastRatio (black, base) >= contrastRatio (white, base) ? black : white;
    if (contrastRatio (towards, base) < minimumContrast)
        return towards;

    // The least step towards black or white that reads, in the 8-bit colours drawn.
    float low = 0.0f, high = 1.0f;
    for (int i = 0; i < 24; ++i)
    {
        const float mid = 0.5f * (low + high);
        (contrastRatio (shown.interpolatedWith (towards, mid), base) >= minimumContrast ? high : low) = mid;
    }
    return shown.interpolatedWith (towards, high);
}
} // namespace vorant::theme
