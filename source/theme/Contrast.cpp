#include "Contrast.h"

#include "Drawing.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

juce::Colour readableOnAll (juce::Colour text, const std::vector<juce::Colour>& backgrounds, double minimumContrast)
{
    auto colour = text;
    // Each step moves the colour one way only (further from backgrounds alike), so it never
    // loses what an earlier step gained; a few suffice.
    for (size_t step = 0; step <= backgrounds.size(); ++step)
    {
        const juce::Colour* least = nullptr;
        double leastRatio = minimumContrast;
        for (const auto& background : backgrounds)
        {
            const auto base = background.withAlpha ((juce::uint8) 0xFF);
            const double ratio = contrastRatio (base.overlaidWith (colour), base);
            if (ratio < leastRatio)
            {
                leastRatio = ratio;
                least = &background;
            }
        }
        if (least == nullptr)
            break;
        const auto moved = readableOn (colour, *least, minimumContrast);
        if (moved == colour)
            break; // black or white and still short: as far as it goes
        colour = moved;
    }
    return colour;
}

namespace
{
    /** The colours readableOnFill found in the current skin: the few a paint asks for again and
        again (every row of a list), so that a paint finds them without measuring anew. */
    struct Readable
    {
        juce::Colour text, fill, shown;
    };

    juce::Colour keptReadableOnFill (juce::Colour text, juce::Colour fill)
    {
        // Kept for one skin only and without a lock: the message thread, which paints and
        // switches skins, is the only one to ask.
        JUCE_ASSERT_MESSAGE_THREAD
        static std::vector<Readable> kept;
        static int keptSkin = -1;
        constexpr size_t keptAtMost = 128;
        if (keptSkin != currentSkinIndex() || kept.size() >= keptAtMost)
        {
            kept.clear();
            keptSkin = currentSkinIndex();
        }
        for (const auto& k : kept)
            if (k.text == text && k.fill == fill)
                return k.shown;

        auto backdrops = panelBackdrops();
        // (Laid over even when transparent, overlaidWith darkens a colour by a 256th.)
        if (! fill.isTransparent())
            for (auto& b : backdrops)
                b = b.overlaidWith (fill);
        const auto shown = readableOnAll (text, backdrops);
        kept.push_back ({ text, fill, shown });
        return shown;
    }
} // namespace

juce::Colour readableText (juce::Colour text)
{
    return keptReadableOnFill (text, juce::Colours::transparentBlack);
}

juce::Colour readableOnFill (juce::Colour text, juce::Colour fill)
{
    return keptReadableOnFill (text, fill);
}

juce::Colour readableText (Role role)
{
    return readableText (paletteColour (role));
}
} // namespace vorant::theme
