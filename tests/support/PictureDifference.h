#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>

namespace vorant::test
{
/** How far two pictures of one size lie apart: the largest difference of a channel (alpha
    included) at any pixel, where it is, and how many pixels differ by more than `beyond`. Two
    ways of painting the same picture, one compositing kept layers and one painting each stroke
    in its place, differ by the rounding of the blends (a few levels); a stroke or a fill that is
    missing, moved or stale differs by tens of levels. */
struct PictureDifference
{
    int worst = 0;
    juce::Point<int> at;
    int pixelsBeyond = 0;
};

inline PictureDifference pictureDifference (const juce::Image& a, const juce::Image& b, int beyond = 2)
{
    PictureDifference d;
    if (a.getBounds() != b.getBounds())
    {
        d.worst = 255;
        return d;
    }
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = pa.getPixelColour (x, y), q = pb.getPixelColour (x, y);
            const int diff = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                         std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
            d.pixelsBeyond += diff > beyond ? 1 : 0;
            if (diff > d.worst)
            {
                d.worst = diff;
                d.at = { x, y };
            }
        }
    return d;
}

inline std::ostream& operator<< (std::ostream& os, const PictureDifference& d)
{
    return os << "worst " << d.worst << " at " << d.at.x << ", " << d.at.y << "; " << d.pixelsBeyond << " pixels beyond";
}
} // namespace vorant::test
