#include "GraphLayerCache.h"

#include "theme/WindowRenderer.h"

#include <algorithm>
#include <cmath>

namespace vorant
{

namespace
{
    constexpr int tile = 16;

    /** The parts of image that hold anything: rows of tiles, each row cut to runs of tiles
        with a pixel that is not fully transparent, each copied out as a picture of its own. */
    template <typename Add>
    void forEachOpaqueRun (const juce::Image& image, Add&& add)
    {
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
                add (juce::Rectangle<int> (x0, top, x1 - x0, bottom - top));
            }
        }
    }

    float displayScaleOf (juce::Graphics& g) { return g.getInternalContext().getPhysicalPixelScaleFactor(); }

    /** Draws image, rendered at scale, with its top-left pixel at device pixel origin (of the
        graph's own origin there): composited pixel for pixel, at the nearest device pixel where
        the graph's origin falls between pixels, rather than resampled. Nothing is drawn where
        the paint's clip does not reach. */
    void blit (juce::Graphics& g, const juce::Image& image, juce::Point<int> origin, float scale)
    {
        const juce::Rectangle<float> area (juce::Rectangle<int> (origin.x, origin.y, image.getWidth(), image.getHeight()).toFloat() / scale);
        if (! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
            return;
        g.drawImageTransformed (image, juce::AffineTransform::translation ((float) origin.x, (float) origin.y).scaled (1.0f / scale));
    }

    /** The clip's state around blits: opaque, and low resampling quality, which makes the
        software renderer round a translation that is off by a fraction of a pixel instead of
        resampling the picture (a blur and several times the cost). */
    struct BlitState
    {
        explicit BlitState (juce::Graphics& graphics) : g (graphics)
        {
            g.saveState();
            g.setOpacity (1.0f);
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        }
        ~BlitState() { g.restoreState(); }
        juce::Graphics& g;
    };
} // namespace

void GraphLayerCache::setKeeping (bool on)
{
    keeping = on;
    staticLayer = {};
    coveredLayer = {};
    staticRuns.clear();
    kept.clear();
    sprites.clear();
}

void GraphLayerCache::drawStatic (juce::Graphics& g, StaticKey key, const Painter& paint)
{
    if (g.isVectorDevice() || ! keeping)
    {
        paint (g);
        return;
    }

    key.scale = displayScaleOf (g);
    const int w = juce::roundToInt ((float) key.width * key.scale), h = juce::roundToInt ((float) key.height * key.scale);
    if (w <= 0 || h <= 0)
        return;

    const bool opaque = ! key.behind.isEmpty();
    if (staticLayer.isNull() || ! (key == staticKey))
    {
        staticKey = key;
        // ARGB when opaque too: the windows' images are, and a row of the same format is copied.
        staticLayer = juce::Image (juce::Image::ARGB, w, h, true);
        {
            juce::Graphics layer (staticLayer);
            layer.addTransform (juce::AffineTransform::scale (key.scale));
            paint (layer);
        }
        staticRuns.clear();
        coveredLayer = {};
        if (! opaque)
            forEachOpaqueRun (staticLayer, [this] (juce::Rectangle<int> run)
                              { staticRuns.push_back ({ run.getPosition(), staticLayer.getClippedImage (run) }); });
        ++renders.staticLayer;
    }

    if (opaque)
    {
        theme::drawOpaqueImage (g, staticLayer, {}, key.scale);
        return;
    }
    const BlitState state (g);
    for (const auto& run : staticRuns)
        blit (g, run.image, run.origin, key.scale);
}

bool GraphLayerCache::drawStaticCovered (juce::Graphics& g, const juce::Path& area, const Painter& paintOver)
{
    if (g.isVectorDevice() || ! keeping || staticLayer.isNull() || staticKey.behind.isEmpty() || displayScaleOf (g) != staticKey.scale)
        return false;

    if (coveredLayer.isNull())
    {
        coveredLayer = staticLayer.createCopy();
        juce::Graphics layer (coveredLayer);
        layer.addTransform (juce::AffineTransform::scale (staticKey.scale));
        paintOver (layer);
        ++renders.coveredLayer;
    }
    theme::drawOpaqueImage (g, coveredLayer, {}, staticKey.scale, &area);
    return true;
}

void GraphLayerCache::drawCurves (juce::Graphics& g, juce::Rectangle<int> clip, CurveKey key, const std::vector<CurveItem>& items)
{
    if (g.isVectorDevice() || ! keeping)
    {
        for (const auto& item : items)
            item.paint (g);
        return;
    }

    const float scale = displayScaleOf (g);
    const auto area = (clip.toFloat() * scale).getSmallestIntegerContainer();
    if (area.isEmpty() || ! (scale > 0.0f))
        return;
    key.area = area;
    key.scale = scale;
    if (! (key == curveKey))
    {
        curveKey = key;
        kept.clear();
    }

    // An item counts as changed when its version moved since the last paint; the first paint
    // that shows it is no change.
    ++paints;
    const auto direct = [this] (const CurveItem& item)
    {
        auto& s = itemStates[juce::jlimit (0, maxItems - 1, item.id)];
        if (! s.seen || s.version != item.version)
        {
            s.changedAt = s.seen ? paints : paints - settlePaints;
            s.version = item.version;
            s.seen = true;
        }
        return item.live || paints - s.changedAt < settlePaints;
    };

    for (auto& k : kept)
        k.used = false;

    std::vector<std::pair<int, std::uint64_t>> run;
    const auto drawRun = [&] (size_t first, size_t end)
    {
        run.clear();
        for (size_t i = first; i < end; ++i)
            run.emplace_back (items[i].id, items[i].version);

        auto it = std::find_if (kept.begin(), kept.end(), [&run] (const Kept& k) { return ! k.used && k.items == run; });
        if (it == kept.end())
        {
            if (scratch.getWidth() == area.getWidth() && scratch.getHeight() == area.getHeight())
                scratch.clear (scratch.getBounds());
            else
                scratch = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
            {
                juce::Graphics layer (scratch);
                layer.addTransform (juce::AffineTransform::scale (scale).translated ((float) -area.getX(), (float) -area.getY()));
                for (size_t i = first; i < end; ++i)
                    items[i].paint (layer);
            }
            Kept k;
            k.items = run;
            forEachOpaqueRun (scratch, [&] (juce::Rectangle<int> r)
                              { k.runs.push_back ({ area.getPosition() + r.getPosition(), scratch.getClippedImage (r).createCopy() }); });
            it = kept.insert (kept.end(), std::move (k));
            ++renders.curveRuns;
        }
        it->used = true;

        const BlitState state (g);
        for (const auto& r : it->runs)
            blit (g, r.image, r.origin, scale);
    };

    size_t first = 0;
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (! direct (items[i]))
            continue;
        if (first < i)
            drawRun (first, i);
        items[i].paint (g);
        ++renders.directItems;
        first = i + 1;
    }
    if (first < items.size())
        drawRun (first, items.size());

    kept.erase (std::remove_if (kept.begin(), kept.end(), [] (const Kept& k) { return ! k.used; }), kept.end());
}

void GraphLayerCache::drawHandle (juce::Graphics& g, juce::Point<float> centre, const HandleKey& key, float extent, const HandlePainter& paint)
{
    const float scale = displayScaleOf (g);
    const auto skin = theme::currentSkinIndex();
    if (g.isVectorDevice() || ! (scale > 0.0f) || scale > 8.0f)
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
    const BlitState state (g);
    blit (g, it->image, origin, scale);
}

} // namespace vorant
