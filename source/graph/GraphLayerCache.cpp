#include "GraphLayerCache.h"

#include <algorithm>
#include <cmath>

namespace vorant
{

namespace
{
    /** The parts of image that hold anything: rows of 32 px tiles, each row cut to runs of
        tiles with a pixel that is not fully transparent. Compositing a layer costs only what
        these cover, and much of a plot is transparent. */
    std::vector<juce::Rectangle<int>> opaqueRuns (const juce::Image& image)
    {
        constexpr int tile = 32;
        std::vector<juce::Rectangle<int>> runs;
        const int w = image.getWidth(), h = image.getHeight();
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        std::vector<bool> used ((size_t) ((w + tile - 1) / tile));
        for (int top = 0; top < h; top += tile)
        {
            std::fill (used.begin(), used.end(), false);
            const int bottom = std::min (h, top + tile);
            for (int y = top; y < bottom; ++y)
            {
                const auto* row = reinterpret_cast<const juce::uint32*> (pixels.getLinePointer (y));
                for (size_t t = 0; t < used.size(); ++t)
                {
                    const int end = std::min (w, (int) (t + 1) * tile);
                    for (int x = (int) t * tile; ! used[t] && x < end; ++x)
                        used[t] = row[x] != 0;
                }
            }

            for (size_t t = 0; t < used.size();)
            {
                if (! used[t])
                {
                    ++t;
                    continue;
                }
                const size_t first = t;
                while (t < used.size() && used[t])
                    ++t;
                const int x0 = (int) first * tile, x1 = std::min (w, (int) t * tile);
                runs.push_back ({ x0, top, x1 - x0, bottom - top });
            }
        }
        return runs;
    }

    /** Draws image, rendered at scale, with its top-left pixel at device pixel origin: composited
        pixel for pixel without resampling, the fastest way software rendering draws an image. */
    void blit (juce::Graphics& g, const juce::Image& image, juce::Point<int> origin, float scale)
    {
        g.setOpacity (1.0f);
        g.drawImageTransformed (image, juce::AffineTransform::translation ((float) origin.x, (float) origin.y).scaled (1.0f / scale));
    }

    /** blit for the runs of image that opaqueRuns found. */
    void blitRuns (juce::Graphics& g, const juce::Image& image, const std::vector<juce::Rectangle<int>>& runs, juce::Point<int> origin, float scale)
    {
        for (const auto& run : runs)
            blit (g, image.getClippedImage (run), origin + run.getPosition(), scale);
    }

    float displayScaleOf (juce::Graphics& g) { return g.getInternalContext().getPhysicalPixelScaleFactor(); }
} // namespace

void GraphLayerCache::drawStatic (juce::Graphics& g, StaticKey key, const Painter& paint)
{
    if (g.isVectorDevice())
    {
        paint (g);
        return;
    }

    key.scale = displayScaleOf (g);
    const int w = juce::roundToInt ((float) key.width * key.scale), h = juce::roundToInt ((float) key.height * key.scale);
    if (w <= 0 || h <= 0)
        return;

    if (staticLayer.isNull() || ! (key == staticKey))
    {
        staticKey = key;
        staticLayer = juce::Image (juce::Image::ARGB, w, h, true);
        {
            juce::Graphics layer (staticLayer);
            layer.addTransform (juce::AffineTransform::scale (key.scale));
            paint (layer);
        }
        staticRuns = opaqueRuns (staticLayer);
        ++renders.staticLayer;
    }

    blitRuns (g, staticLayer, staticRuns, {}, key.scale);
}

void GraphLayerCache::drawCurves (juce::Graphics& g, juce::Rectangle<int> clip, CurveKey lower, const Painter& paintLower,
                                  CurveKey upper, const Painter& paintUpper, bool upperMoving)
{
    if (g.isVectorDevice())
    {
        paintLower (g);
        paintUpper (g);
        return;
    }

    const float scale = displayScaleOf (g);
    const auto area = (clip.toFloat() * scale).getSmallestIntegerContainer();
    if (area.isEmpty() || ! (scale > 0.0f))
        return;
    lower.area = upper.area = area;
    lower.scale = upper.scale = scale;

    const auto render = [&area, scale] (juce::Image& image, std::vector<juce::Rectangle<int>>& runs, const Painter& paint)
    {
        if (image.getWidth() == area.getWidth() && image.getHeight() == area.getHeight())
            image.clear (image.getBounds());
        else
            image = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics layer (image);
            layer.addTransform (juce::AffineTransform::scale (scale).translated ((float) -area.getX(), (float) -area.getY()));
            paint (layer);
        }
        runs = opaqueRuns (image);
    };

    if (lowerLayer.isNull() || ! (lower == lowerKey))
    {
        lowerKey = lower;
        render (lowerLayer, lowerRuns, paintLower);
        ++renders.lowerCurves;
    }
    blitRuns (g, lowerLayer, lowerRuns, area.getPosition(), scale);

    // While the upper part changes on every paint (a drag), keeping it would cost a clear, a
    // scan and a blit on top of the painting: it is painted directly then.
    if (upperMoving)
    {
        ++renders.upperCurves;
        paintUpper (g);
        return;
    }
    if (upperLayer.isNull() || ! (upper == upperKey))
    {
        upperKey = upper;
        render (upperLayer, upperRuns, paintUpper);
        ++renders.upperCurves;
    }
    blitRuns (g, upperLayer, upperRuns, area.getPosition(), scale);
}

void GraphLayerCache::drawHandle (juce::Graphics& g, juce::Point<float> centre, const HandleKey& key, float extent, const HandlePainter& paint)
{
    const float scale = displayScaleOf (g);
    const auto skin = theme::currentSkinIndex();
    if (! (scale > 0.0f) || scale > 8.0f)
    {
        paint (g, centre);
        return;
    }
    if (scale != spriteScale || skin != spriteSkin)
    {
        sprites.clear();
        spriteScale = scale;
        spriteSkin = skin;
    }

    auto it = std::find_if (sprites.begin(), sprites.end(), [&] (const Sprite& s) { return s.key == key; });
    if (it == sprites.end())
    {
        Sprite s { key, 0, {} };
        s.size = 2 * (int) std::ceil (extent * scale);
        s.image = juce::Image (juce::Image::ARGB, s.size, s.size, true);
        juce::Graphics sg (s.image);
        sg.addTransform (juce::AffineTransform::scale (scale).translated ((float) s.size / 2.0f, (float) s.size / 2.0f));
        paint (sg, {});
        it = sprites.insert (sprites.end(), std::move (s));
    }

    // At the nearest device pixel: a shift of at most half a pixel, which a 7.5 px handle does not show.
    const juce::Point<int> origin { juce::roundToInt (centre.x * scale) - it->size / 2, juce::roundToInt (centre.y * scale) - it->size / 2 };
    blit (g, it->image, origin, scale);
}

} // namespace vorant
