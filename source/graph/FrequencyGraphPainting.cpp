// What FrequencyGraph::paint draws, layer by layer. The layers that change only with the size,
// the scale, the skin, the zoom, the gain range or the sample rate are rendered once into an
// image; everything that moves (analyser, instances, curves, handles, banners, the band label)
// is drawn over it on every paint.

#include "FrequencyGraph.h"

#include "BandActions.h"
#include "BandLabel.h"
#include "GraphLabels.h"
#include "InstanceOverlay.h"
#include "audio/MatchGrid.h"
#include "audio/ValueTexts.h"
#include "audio/EqProcessor.h"
#include "theme/Drawing.h"
#include "theme/Fonts.h"
#include "settings/Translations.h"

#include <algorithm>
#include <cmath>

namespace vorant
{

namespace
{
    using Role = theme::Palette::Role;

    juce::Colour role (int r) { return theme::paletteColour (r); }
    juce::Colour role (int r, juce::uint8 alpha) { return theme::paletteColour (r).withAlpha (alpha); }
    juce::Colour role (int r, float alpha) { return theme::paletteColour (r).withAlpha (alpha); }

    juce::Colour scaledAlpha (juce::Colour c, float factor)
    {
        return c.withAlpha ((juce::uint8) std::min (255, juce::roundToInt (c.getAlpha() * factor)));
    }

    bool isBlackKey (int note) { const int k = note % 12; return k == 1 || k == 3 || k == 6 || k == 8 || k == 10; }

    juce::String upper (const juce::String& text) { return theme::toUpper (text); }
}

//==============================================================================
namespace
{
    /** A handle's glow, body, highlight and rim (or, for a band that is off, its hollow body
        and rim) centred on centre. */
    void drawHandleBody (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour, float r, bool selected, bool on)
    {
        const float x = centre.x, y = centre.y;
        const juce::Rectangle<float> box (x - r, y - r, 2.0f * r, 2.0f * r);
        if (on)
        {
            const float glowRadius = (selected ? 3.6f : 2.6f) * r;
            g.setGradientFill (juce::ColourGradient (colour.withAlpha (selected ? 0.55f : 0.35f), x, y,
                                                     colour.withAlpha (0.0f), x + glowRadius, y, true));
            g.fillEllipse (juce::Rectangle<float> (2.0f * glowRadius, 2.0f * glowRadius).withCentre (centre));
            g.setGradientFill (juce::ColourGradient (colour.brighter (0.5f), box.getX(), box.getY(),
                                                     colour.darker (0.2f), box.getRight(), box.getBottom(), false));
            g.fillEllipse (box);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xD9));
            g.fillEllipse (juce::Rectangle<float> (0.6f * r, 0.6f * r).withCentre ({ x - 0.25f * r, y - 0.25f * r }));
        }
        else
        {
            g.setColour (role (Role::bgBottom));
            g.fillEllipse (box);
            g.setColour (role (Role::textDim));
            g.drawEllipse (box, 1.5f);
        }

        g.setColour (role (Role::shadow, (juce::uint8) 0x8C));
        g.drawEllipse (box, 1.0f);
    }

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
        g.setColour (juce::Colours::black);
        g.drawImageTransformed (image, juce::AffineTransform::translation ((float) origin.x, (float) origin.y).scaled (1.0f / scale));
    }

    /** blit for the runs of image that opaqueRuns found. */
    void blitRuns (juce::Graphics& g, const juce::Image& image, const std::vector<juce::Rectangle<int>>& runs, juce::Point<int> origin, float scale)
    {
        for (const auto& run : runs)
            blit (g, image.getClippedImage (run), origin + run.getPosition(), scale);
    }
}

/** What painting keeps between paints, drawn at the display scale: the band curves with the
    sums (redrawn when a curve, the selection, the skin or the geometry changed) and the handle
    bodies per colour, size and state (their radial glows are the costly part). Software
    rendering would otherwise spend most of every frame on them while nothing moves. */
struct FrequencyGraph::PaintCache
{
    struct CurveKey
    {
        juce::Rectangle<int> area;
        float scale = 0.0f;
        theme::Palette palette;
        std::uint64_t curvesVersion = 0;
        juce::Rectangle<float> plot;
        ZoomRange zoom;
        double rangeDb = 0.0;
        std::uint32_t selected = 0;
        int primary = -1;

        bool operator== (const CurveKey& o) const
        {
            return area == o.area && scale == o.scale && palette == o.palette && curvesVersion == o.curvesVersion && plot == o.plot
                && zoom == o.zoom && rangeDb == o.rangeDb && selected == o.selected && primary == o.primary;
        }
    };
    CurveKey curveKey;
    juce::Image curveLayer;
    std::vector<juce::Rectangle<int>> curveRuns, staticRuns;

    struct Sprite
    {
        juce::Colour colour;
        float radius = 0.0f;
        bool selected = false, on = false;
        int size = 0;
        juce::Image image;
    };
    std::vector<Sprite> sprites;
    theme::Palette spritePalette;
    float spriteScale = 0.0f;

    void drawHandleBody (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour, float r, bool selected, bool on)
    {
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const auto palette = theme::currentPalette();
        if (! (scale > 0.0f) || scale > 8.0f)
        {
            vorant::drawHandleBody (g, centre, colour, r, selected, on);
            return;
        }
        if (scale != spriteScale || palette != spritePalette)
        {
            sprites.clear();
            spriteScale = scale;
            spritePalette = palette;
        }

        auto it = std::find_if (sprites.begin(), sprites.end(), [&] (const Sprite& s)
                                { return s.colour == colour && s.radius == r && s.selected == selected && s.on == on; });
        if (it == sprites.end())
        {
            Sprite s { colour, r, selected, on, 0, {} };
            const float extent = (on ? (selected ? 3.6f : 2.6f) * r : r) + 2.0f;
            s.size = 2 * (int) std::ceil (extent * scale);
            s.image = juce::Image (juce::Image::ARGB, s.size, s.size, true);
            juce::Graphics sg (s.image);
            sg.addTransform (juce::AffineTransform::scale (scale).translated ((float) s.size / 2.0f, (float) s.size / 2.0f));
            vorant::drawHandleBody (sg, {}, colour, r, selected, on);
            it = sprites.insert (sprites.end(), std::move (s));
        }

        // At the nearest device pixel: a shift of at most half a pixel, which a 7.5 px handle does not show.
        const juce::Point<int> origin { juce::roundToInt (centre.x * scale) - it->size / 2, juce::roundToInt (centre.y * scale) - it->size / 2 };
        blit (g, it->image, origin, scale);
    }
};

void FrequencyGraph::paintCurveLayer (juce::Graphics& g, juce::Rectangle<int> clip)
{
    auto& cache = *paintCache;
    PaintCache::CurveKey key;
    key.scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    key.area = (clip.toFloat() * key.scale).getSmallestIntegerContainer();
    if (key.area.isEmpty() || ! (key.scale > 0.0f))
        return;
    key.palette = theme::currentPalette();
    key.curvesVersion = curvesVersion;
    key.plot = layout.plot;
    key.zoom = zoom;
    key.rangeDb = displayRangeDb();
    key.selected = bandActions.selection.bits;
    key.primary = bandActions.selection.primary;

    if (cache.curveLayer.isNull() || ! (key == cache.curveKey))
    {
        cache.curveKey = key;
        if (cache.curveLayer.getWidth() == key.area.getWidth() && cache.curveLayer.getHeight() == key.area.getHeight())
            cache.curveLayer.clear (cache.curveLayer.getBounds());
        else
            cache.curveLayer = juce::Image (juce::Image::ARGB, key.area.getWidth(), key.area.getHeight(), true);

        {
            juce::Graphics layer (cache.curveLayer);
            layer.addTransform (juce::AffineTransform::scale (key.scale).translated ((float) -key.area.getX(), (float) -key.area.getY()));
            paintCurves (layer);
        }
        cache.curveRuns = opaqueRuns (cache.curveLayer);
    }

    blitRuns (g, cache.curveLayer, cache.curveRuns, key.area.getPosition(), key.scale);
}

//==============================================================================
void FrequencyGraph::paint (juce::Graphics& g)
{
    if (paintCache == nullptr)
        paintCache = std::make_shared<PaintCache>();

    paintStaticLayer (g);
    paintPianoHighlight (g);

    const auto& plot = layout.plot;
    const auto clip = plot.expanded (0.0f, 6.0f).toNearestInt();
    g.saveState();
    g.reduceClipRegion (clip);
    paintAnalyzer (g);
    paintInstances (g);
    paintCurveLayer (g, clip);
    paintHoverPreview (g, coordinates());

    const int primary = bandActions.selection.primary;
    for (int i = 0; i < numBands; ++i)
        if (i != primary)
            paintHandle (g, i);
    if (primary >= 0 && primary < numBands)
        paintHandle (g, primary);

    if (rubberBanding)
    {
        g.setColour (role (Role::cyan, (juce::uint8) 0x14));
        g.fillRoundedRectangle (rubberBand, 3.0f);
        g.setColour (role (Role::cyan, (juce::uint8) 0xB2));
        g.drawRoundedRectangle (rubberBand, 3.0f, 1.0f);
    }

    if (sketchPoints.size() >= 2)
    {
        juce::Path stroke;
        stroke.startNewSubPath (sketchPoints.front());
        for (size_t i = 1; i < sketchPoints.size(); ++i)
            stroke.lineTo (sketchPoints[i]);
        theme::strokeWithGlow (g, stroke, role (Role::ink), 2.0f, 6.0f);
    }
    g.restoreState();

    paintBanners (g);

    const int labelled = dragBand >= 0 ? dragBand : hoverBand;
    if (labelled >= 0 && labelled < numBands && curves.bands[(size_t) labelled].used)
        paintBandLabel (g, labelled);
}

void FrequencyGraph::paintStaticLayer (juce::Graphics& g)
{
    StaticKey key;
    key.width = getWidth();
    key.height = getHeight();
    key.scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    key.palette = theme::currentPalette();
    key.neon = theme::currentSkin().neon;
    key.piano = pianoVisible;
    key.analyzerScale = analyzer.mode != AnalyzerMode::off;
    key.zoom = zoom;
    key.rangeDb = displayRangeDb();
    key.sampleRate = processor.getSampleRate();
    key.floorDb = analyzerFloorDb;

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
            paintBackdrop (layer);
            paintGrid (layer);
            paintPiano (layer);
        }
        paintCache->staticRuns = opaqueRuns (staticLayer);
    }

    blitRuns (g, staticLayer, paintCache->staticRuns, {}, key.scale);
}

void FrequencyGraph::paintBackdrop (juce::Graphics& g)
{
    const auto& plot = layout.plot;
    if (plot.isEmpty())
        return;

    g.setGradientFill (juce::ColourGradient (role (Role::shadow, (juce::uint8) 0x29), 0.0f, plot.getY(),
                                             role (Role::shadow, (juce::uint8) 0x57), 0.0f, plot.getBottom(), false));
    g.fillRoundedRectangle (plot, 8.0f);

    const float cx = plot.getX() + 0.5f * plot.getWidth(), cy = plot.getY() + 0.4f * plot.getHeight();
    g.setGradientFill (juce::ColourGradient (role (Role::accent, (juce::uint8) 0x17), cx, cy,
                                             role (Role::accent, (juce::uint8) 0), plot.getRight(), plot.getBottom(), true));
    g.fillRoundedRectangle (plot, 8.0f);

    if (theme::currentSkin().neon)
    {
        g.saveState();
        g.reduceClipRegion (plot.toNearestInt());
        const std::tuple<int, float, float> glows[] { { Role::teal, 0.22f, 0.18f }, { Role::accent, 0.30f, 0.42f },
                                                      { Role::teal, 0.20f, 0.64f }, { Role::magenta, 0.24f, 0.86f } };
        for (const auto& [r, a, b] : glows)
        {
            const float xc = plot.getX() + b * plot.getWidth(), yt = plot.getY() + 0.08f * plot.getHeight();
            g.setGradientFill (juce::ColourGradient (role (r, (juce::uint8) 0x29), xc, yt,
                                                     role (r, (juce::uint8) 0), xc + a * plot.getWidth(), yt, true));
            const float ew = 2.0f * a * plot.getWidth(), eh = 0.7f * plot.getHeight();
            g.fillEllipse (juce::Rectangle<float> (ew, eh).withCentre ({ xc, yt + 0.05f * plot.getHeight() }));
        }
        g.restoreState();
    }
}

void FrequencyGraph::paintGrid (juce::Graphics& g)
{
    const auto& plot = layout.plot;
    if (plot.isEmpty())
        return;
    const auto c = coordinates();

    const float shade = nyquistShadeStart (c, processor.getSampleRate());
    if (shade < plot.getRight())
    {
        g.setColour (role (Role::shadow, (juce::uint8) 0x59));
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (shade, plot.getY(), plot.getRight(), plot.getBottom()));
    }

    for (double decade : { 10.0, 100.0, 1000.0, 10000.0 })
        for (int m = 1; m <= 9; ++m)
        {
            const float x = c.xForFrequency (m * decade);
            if (x < plot.getX() || x > plot.getRight())
                continue;
            g.setColour (role (m == 1 ? Role::gridMajor : Role::gridMinor));
            g.fillRect (juce::Rectangle<float> ((float) juce::roundToInt (x), plot.getY(), 1.0f, plot.getHeight()));
        }

    g.setFont (theme::uiFont (11.5f));
    g.setColour (role (Role::textDim));
    const auto& scale = layout.frequencyScale;
    for (const auto& label : frequencyLabels (c))
        g.drawText (label.text, juce::Rectangle<float> (label.x - 20.0f, scale.getY() + scale.getHeight() / 2.0f - 9.0f, 40.0f, 18.0f),
                    juce::Justification::centred, true);

    const double range = c.rangeDb;
    for (double gain : gainGridValues (range))
    {
        const float y = (float) juce::roundToInt (c.yForGain (gain));
        const bool zero = std::abs (gain) < 1.0e-6;
        g.setColour (zero ? scaledAlpha (role (Role::gridMajor), 2.2f) : scaledAlpha (role (Role::gridMinor), 1.5f));
        g.fillRect (juce::Rectangle<float> (plot.getX(), y, plot.getWidth(), 1.0f));

        g.setColour (zero ? role (Role::text, (juce::uint8) 0xD9)
                          : role (std::abs (gain - range) < 1.0e-6 ? Role::orange : Role::textSecondary));
        g.drawText (gainLabelText (gain), juce::Rectangle<float> (plot.getRight() + 4.0f, y - 8.0f, 26.0f, 16.0f),
                    juce::Justification::centredLeft, true);
    }

    if (analyzer.mode != AnalyzerMode::off)
    {
        g.setColour (role (Role::textDim, (juce::uint8) 0xCC));
        for (int level : analyzerScaleLevels (analyzerFloorDb))
            g.drawText (juce::String (level), juce::Rectangle<float> (plot.getRight() + 30.0f, c.yForLevel ((float) level) - 8.0f, 30.0f, 16.0f),
                        juce::Justification::centredLeft, true);
    }

    g.setColour (role (Role::ink, (juce::uint8) 0x12));
    g.drawRoundedRectangle (plot, 8.0f, 1.0f);
}

int FrequencyGraph::pianoBand() const
{
    const int shown = dragBand >= 0 ? dragBand : hoverBand >= 0 ? hoverBand : bandActions.selection.primary;
    return shown >= 0 && shown < numBands && curves.bands[(size_t) shown].used ? shown : -1;
}

void FrequencyGraph::paintPiano (juce::Graphics& g)
{
    // Every key unlit; the highlighted note is drawn over this on each paint.
    const auto& strip = layout.piano;
    if (strip.getWidth() <= 0.0f || strip.getHeight() <= 0.0f)
        return;
    const auto c = coordinates();

    g.setColour (role (Role::shadow, (juce::uint8) 0x59));
    g.fillRoundedRectangle (strip, 3.0f);

    const auto cColour = juce::Colours::black.withAlpha ((juce::uint8) 0x99);
    for (int n = 0; n <= 135; ++n)
    {
        const float x0 = c.xForFrequency (noteFrequency (n - 0.5)), x1 = c.xForFrequency (noteFrequency (n + 0.5));
        if (x1 < strip.getX() || x0 > strip.getRight())
            continue;
        const float left = std::max (x0, strip.getX()), right = std::min (x1, strip.getRight());

        if (isBlackKey (n))
        {
            g.setColour (juce::Colour (0xFF0D0F22));
            g.fillRect (juce::Rectangle<float> (left, strip.getY(), right - left, std::max (0.0f, strip.getHeight() * 0.65f)));
        }
        else
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x8C));
            g.fillRect (juce::Rectangle<float> (left, strip.getY() + 0.5f, right - left, strip.getHeight() - 1.0f));
        }

        if (n % 12 == 0)
        {
            g.setColour (cColour);
            g.fillRect (juce::Rectangle<float> (left, strip.getY(), 1.0f, strip.getHeight()));
            if (x1 - x0 > 5.0f)
            {
                g.setFont (theme::uiFont (9.0f, juce::Font::bold));
                g.drawText ("C" + juce::String (n / 12 - 1), juce::Rectangle<float> (left + 2.0f, strip.getY(), 24.0f, strip.getHeight()),
                            juce::Justification::centredLeft, false);
            }
        }
    }
}

void FrequencyGraph::paintPianoHighlight (juce::Graphics& g)
{
    const auto& strip = layout.piano;
    const int band = pianoBand();
    if (band < 0 || strip.getWidth() <= 0.0f || strip.getHeight() <= 0.0f)
        return;

    const double freq = curves.bands[(size_t) band].freq;
    if (! (freq > 0.0))
        return;
    const int n = nearestNote (freq);
    if (n < 0 || n > 135)
        return;

    const auto c = coordinates();
    const float x0 = c.xForFrequency (noteFrequency (n - 0.5)), x1 = c.xForFrequency (noteFrequency (n + 0.5));
    if (x1 < strip.getX() || x0 > strip.getRight())
        return;
    const float left = std::max (x0, strip.getX()), right = std::min (x1, strip.getRight());
    g.setColour (theme::bandColour (band).withAlpha ((juce::uint8) 0xE6));
    g.fillRect (juce::Rectangle<float> (left, strip.getY() + 0.5f, right - left, strip.getHeight() - 1.0f));
}

//==============================================================================
void FrequencyGraph::paintCurves (juce::Graphics& g)
{
    const auto& plot = layout.plot;
    const auto c = coordinates();
    const int primary = bandActions.selection.primary;

    for (int i = 0; i < numBands; ++i)
        if (i != primary)
            paintBandCurve (g, i);
    if (primary >= 0 && primary < numBands)
        paintBandCurve (g, primary);

    if (primary >= 0 && primary < numBands)
    {
        const auto& b = curves.bands[(size_t) primary];
        if (b.used && b.dynamic && isGainType (b.type) && ! b.spectral && b.freeTrigger)
        {
            const auto clampX = [&plot] (float x) { return juce::jlimit (plot.getX(), std::max (plot.getX(), plot.getRight()), x); };
            const float lo = clampX (c.xForFrequency (std::min (b.triggerLow, b.triggerHigh)));
            const float hi = clampX (c.xForFrequency (std::max (b.triggerLow, b.triggerHigh)));
            const auto colour = theme::bandColour (primary);
            const juce::Rectangle<float> bar (lo, plot.getBottom() - 18.0f, std::max (hi - lo, 2.0f), 18.0f);
            g.setColour (colour.withAlpha (0.18f));
            g.fillRect (bar);
            g.setColour (colour.withAlpha ((juce::uint8) 0x73));
            for (float x : { lo, hi })
            {
                juce::Path line;
                line.startNewSubPath (x, plot.getY());
                line.lineTo (x, plot.getBottom());
                theme::strokeDashed (g, line, 3.0f, 4.0f, 1.0f);
            }
            g.setFont (theme::uiFont (10.0f, juce::Font::bold).withExtraKerningFactor (0.1f));
            g.setColour (colour.brighter (0.3f));
            g.drawText (upper (i18n::translate ("TRIGGER")), bar, juce::Justification::centred, false);
        }
    }

    const std::tuple<int, int, juce::Colour> sums[] { { ResponseCurves::sideSum, ResponseCurves::shownSide, role (Role::magenta) },
                                                      { ResponseCurves::leftSum, ResponseCurves::shownLeft, role (Role::blue) },
                                                      { ResponseCurves::rightSum, ResponseCurves::shownRight, juce::Colour (0xFFF47C6A) } };
    for (const auto& [sum, shown, colour] : sums)
    {
        if (! curves.placementShown[(size_t) shown] || curves.placementCurves[(size_t) sum].empty())
            continue;
        g.setColour (colour.withAlpha ((juce::uint8) 0xE6));
        g.strokePath (c.curvePath (curves.placementCurves[(size_t) sum]), juce::PathStrokeType (1.5f));
    }

    const auto& shownFlags = curves.placementShown;
    if (shownFlags[ResponseCurves::shownSide] || shownFlags[ResponseCurves::shownLeft] || shownFlags[ResponseCurves::shownRight]
        || shownFlags[ResponseCurves::shownMid])
    {
        g.setFont (theme::uiFont (10.5f, juce::Font::bold));
        float y = plot.getY() + 10.0f;
        const float x = plot.getX() + 12.0f;
        const auto row = [&] (juce::Colour colour, const juce::String& text)
        {
            g.setColour (colour);
            g.fillRoundedRectangle (x, y + 6.0f, 14.0f, 2.5f, 1.0f);
            g.setColour (role (Role::textSecondary));
            g.drawText (text, juce::Rectangle<float> (x + 20.0f, y, 100.0f, 14.0f), juce::Justification::centredLeft, true);
            y += 16.0f;
        };
        if (shownFlags[ResponseCurves::shownMain])
            row (role (Role::curveTop), shownFlags[ResponseCurves::shownMid] ? "STEREO + MID" : "STEREO / MID");
        if (shownFlags[ResponseCurves::shownSide])
            row (role (Role::magenta).withAlpha ((juce::uint8) 0xE6), "SIDE");
        if (shownFlags[ResponseCurves::shownLeft])
            row (role (Role::blue).withAlpha ((juce::uint8) 0xE6), "LEFT");
        if (shownFlags[ResponseCurves::shownRight])
            row (juce::Colour (0xE6F47C6A), "RIGHT");
    }

    const auto& main = curves.placementCurves[ResponseCurves::mainSum];
    if (! main.empty())
    {
        const auto path = c.curvePath (main);
        for (const auto& [thickness, alpha] : { std::pair { 14.0f, 0.05f }, { 8.0f, 0.10f }, { 4.5f, 0.20f }, { 2.2f, 1.0f } })
        {
            juce::ColourGradient gradient (role (Role::curveTop, alpha), plot.getX(), 0.0f, role (Role::curveBottom, alpha), plot.getRight(), 0.0f, false);
            gradient.addColour (0.5, role (Role::curveMid, alpha));
            g.setGradientFill (gradient);
            g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }
}

void FrequencyGraph::paintHoverPreview (juce::Graphics& g, const GraphCoordinates& c)
{
    // The band a drag from the pointer would create: its curve, a marker where it would start
    // and a bubble that says what the drag does.
    if (hoverTarget == PressTarget::empty || dragBand >= 0 || rubberBanding || hoverPreviewCurve.size() != curves.grid.size()
        || hoverPreviewCurve.empty())
        return;

    const auto& plot = layout.plot;
    const bool peak = hoverTarget == PressTarget::spectrumPeak;
    g.setColour (role (Role::ink, (juce::uint8) 0x8C));
    theme::strokeDashed (g, c.curvePath (hoverPreviewCurve), 4.0f, 3.0f, 1.4f);

    const float x = c.xForFrequency (hoverPreviewBand.freq);
    const float y = peak ? c.yForGain (0.0) : lastMousePosition.y;
    const auto marker = juce::Rectangle<float> (14.0f, 14.0f).withCentre ({ x, y });
    g.setColour (role (Role::ink, (juce::uint8) 0x2E));
    g.fillEllipse (marker);
    g.setColour (role (Role::ink, (juce::uint8) 0xCC));
    g.drawEllipse (marker, 1.0f);
    g.drawLine (x - 3.5f, y, x + 3.5f, y, 1.0f);
    g.drawLine (x, y - 3.5f, x, y + 3.5f, 1.0f);

    const float bx = plot.getX() > x + 12.0f ? plot.getX() : std::min (plot.getRight() - 190.0f, x + 12.0f);
    g.setColour (role (Role::surface, (juce::uint8) 0xD9));
    g.fillRoundedRectangle (juce::Rectangle<float> (bx, y - 26.0f, 190.0f, 18.0f), 6.0f);

    const auto& names = bandTypeNames();
    const auto shape = juce::isPositiveAndBelow (hoverPreviewBand.type, names.size()) ? names[hoverPreviewBand.type] : juce::String();
    const auto text = peak ? i18n::translate ("Grab peak: {shape} at {freq}",
                                              { { "shape", shape }, { "freq", formatFrequency (hoverPreviewBand.freq, false) } })
                           : i18n::translate ("Drag to add {shape}", { { "shape", shape } });
    g.setFont (theme::uiFont (11.5f, juce::Font::bold));
    g.setColour (role (Role::text));
    g.drawText (text, juce::Rectangle<float> (bx + 8.0f, y - 26.0f, 174.0f, 18.0f), juce::Justification::centredLeft, true);
}

void FrequencyGraph::paintBandCurve (juce::Graphics& g, int i)
{
    const auto& b = curves.bands[(size_t) i];
    const auto& curve = curves.bandCurves[(size_t) i];
    if (! b.used || curve.empty())
        return;

    const auto& plot = layout.plot;
    const auto c = coordinates();
    const auto colour = theme::bandColour (i);
    const bool selected = bandActions.selection.contains (i);
    const auto path = c.curvePath (curve);

    if (! b.on)
    {
        g.setColour (role (Role::textDim, (juce::uint8) 0x99));
        theme::strokeDashed (g, path, 4.0f, 4.0f, 1.0f);
        return;
    }

    float peak = 0.0f;
    for (float v : curve)
        if (std::abs (v) > std::abs (peak))
            peak = v;
    float y0 = c.yForGain (0.0);
    const float yp = juce::jlimit (plot.getY(), std::max (plot.getY(), plot.getBottom()), c.yForGain (peak));
    if (std::abs (yp - y0) < 1.0f)
        y0 += 1.0f;
    juce::ColourGradient fill (colour.withAlpha (selected ? 0.66f : 0.36f), 0.0f, yp, colour.withAlpha ((juce::uint8) 0x08), 0.0f, y0, false);
    fill.addColour (0.55, colour.withAlpha (selected ? 0.30f : 0.14f));
    g.setGradientFill (fill);
    g.fillPath (c.fillPath (curve));

    if (selected)
    {
        theme::strokeWithGlow (g, path, colour.withAlpha ((juce::uint8) 0xF2), 1.8f, 6.0f);
    }
    else
    {
        g.setColour (colour.withAlpha ((juce::uint8) 0x99));
        g.strokePath (path, juce::PathStrokeType (1.3f));
    }

    const auto& range = curves.rangeCurves[(size_t) i];
    if (b.dynamic && isGainType (b.type) && range.size() == curves.grid.size())
    {
        g.setColour (colour.withAlpha (selected ? 0.14f : 0.06f));
        g.fillPath (c.fillPath (range, &curve));
        g.setColour (colour.withAlpha ((juce::uint8) 0x80));
        theme::strokeDashed (g, c.curvePath (range), 2.0f, 3.0f, 1.0f);

        const auto& live = curves.liveCurves[(size_t) i];
        if (live.size() == curves.grid.size())
        {
            g.setColour (colour.brighter (0.4f).withAlpha ((juce::uint8) 0xF2));
            g.strokePath (c.curvePath (live), juce::PathStrokeType (1.6f));
        }
    }
}

//==============================================================================
void FrequencyGraph::paintHandle (juce::Graphics& g, int i)
{
    const auto& b = curves.bands[(size_t) i];
    if (! b.used)
        return;

    const auto& plot = layout.plot;
    const auto c = coordinates();
    const auto pos = handlePosition (i);
    const float x = pos.x, y = pos.y;
    const auto colour = theme::bandColour (i);
    const float r = (i == hoverBand || i == dragBand) ? 9.0f : 7.5f;
    const bool selected = bandActions.selection.contains (i);
    const auto clampY = [&plot] (float v) { return juce::jlimit (plot.getY(), std::max (plot.getY(), plot.getBottom()), v); };

    if (b.dynamic && isGainType (b.type) && b.on)
    {
        const float ye = clampY (c.yForGain (b.gain + b.range));
        const float yl = clampY (c.yForGain (b.gain + curves.lastLiveGainDb[(size_t) i]));
        g.setColour (colour.withAlpha ((juce::uint8) 0x59));
        g.drawLine (x, y, x, ye, 1.0f);
        g.setColour (colour.brighter (0.3f));
        g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre ({ x, yl }));
        g.drawEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre ({ x, ye }), 1.0f);
    }

    const juce::Rectangle<float> box (x - r, y - r, 2.0f * r, 2.0f * r);
    paintCache->drawHandleBody (g, pos, colour, r, selected, b.on);

    if (selected)
    {
        const auto ring = box.expanded (3.5f);
        if (i == bandActions.selection.primary)
        {
            g.setColour (role (Role::ink, 0.9f));
            g.drawEllipse (ring, 1.5f);
        }
        else
        {
            juce::Path ellipse;
            ellipse.addEllipse (ring);
            g.setColour (role (Role::ink, 0.6f));
            theme::strokeDashed (g, ellipse, 3.0f, 2.5f, 1.4f);
        }
    }

    if (i == processor.engine.getSoloBand())
    {
        g.setColour (role (Role::orange));
        g.drawEllipse (box.expanded (6.0f), 1.5f);
    }

    static const char* const letters[] { "", "L", "R", "M", "S" };
    if (b.placement > placeStereo && b.placement < numPlacements)
    {
        g.setFont (theme::uiFont (10.5f, juce::Font::bold));
        g.setColour (colour.brighter (0.4f));
        g.drawText (letters[b.placement], juce::Rectangle<float> (x - 8.0f, y - r - 15.0f, 16.0f, 12.0f), juce::Justification::centred, true);
    }
}

//==============================================================================
void FrequencyGraph::paintBanners (juce::Graphics& g)
{
    const auto& plot = layout.plot;
    soloLevelArea = {};

    const int solo = processor.engine.getSoloBand();
    if (solo >= 0)
    {
        soloLevelArea = { plot.getX() + plot.getWidth() / 2.0f - 100.0f, plot.getY() + 7.0f, 200.0f, 22.0f };
        g.setColour (role (Role::orange, 0.18f));
        g.fillRoundedRectangle (soloLevelArea, 11.0f);
        g.setColour (role (Role::orange));
        g.drawRoundedRectangle (soloLevelArea, 11.0f, 1.0f);
        g.setFont (theme::uiFont (12.0f, juce::Font::bold));
        g.drawText (i18n::translate ("SOLO  BAND {n}", { { "n", juce::String (solo + 1) } }) + "   "
                        + formatDecibels (processor.engine.getSoloLevelDb(), 1, false),
                    soloLevelArea, juce::Justification::centred, true);
    }

    if (sketchMode)
    {
        const juce::Rectangle<float> box (plot.getX() + plot.getWidth() / 2.0f - 150.0f, plot.getY() + 7.0f + (solo >= 0 ? 28.0f : 0.0f), 300.0f, 22.0f);
        g.setColour (role (Role::cyan, 0.16f));
        g.fillRoundedRectangle (box, 11.0f);
        g.setColour (role (Role::cyan));
        g.drawRoundedRectangle (box, 11.0f, 1.0f);
        g.setFont (theme::uiFont (12.0f, juce::Font::bold));
        g.drawText (i18n::translate ("SKETCH  -  draw the curve you want"), box, juce::Justification::centred, true);
    }

    if (zoom.low > 10.1 || zoom.high < 39600.0)
    {
        const juce::Rectangle<float> box (plot.getX() + 8.0f, plot.getBottom() - 28.0f, 170.0f, 20.0f);
        g.setColour (role (Role::accent, 0.2f));
        g.fillRoundedRectangle (box, 10.0f);
        g.setFont (theme::uiFont (11.0f, juce::Font::bold));
        g.setColour (role (Role::accent).brighter (0.4f));
        g.drawText ("ZOOM  " + formatFrequency (zoom.low, false) + " - " + formatFrequency (zoom.high, false), box,
                    juce::Justification::centred, true);
    }

    if (analyzer.frozen && analyzer.mode != AnalyzerMode::off)
    {
        const juce::Rectangle<float> box (plot.getRight() - 100.0f, plot.getY() + 8.0f, 90.0f, 20.0f);
        g.setColour (role (Role::cyan, (juce::uint8) 0x26));
        g.fillRoundedRectangle (box, 10.0f);
        g.setFont (theme::uiFont (11.0f, juce::Font::bold));
        g.setColour (role (Role::cyan));
        g.drawText (i18n::translate ("FROZEN"), box, juce::Justification::centred, true);
    }

    if (notice.isNotEmpty() && juce::Time::getMillisecondCounter() - noticeTime < 8000)
    {
        const auto font = theme::uiFont (12.0f, juce::Font::bold);
        const float w = std::min (theme::textWidth (font, notice) + 28.0f, plot.getWidth() - 40.0f);
        const juce::Rectangle<float> box (plot.getX() + plot.getWidth() / 2.0f - w / 2.0f, plot.getY() + 10.0f, w, 24.0f);
        g.setColour (role (Role::surface, 0.92f));
        g.fillRoundedRectangle (box, 12.0f);
        g.setColour (role (Role::orange, 0.8f));
        g.drawRoundedRectangle (box, 12.0f, 1.0f);
        g.setFont (font);
        g.setColour (role (Role::text));
        g.drawFittedText (notice, box.reduced (12.0f, 0.0f).toNearestInt(), juce::Justification::centred, 1, 0.8f);
    }

    paintHints (g);
}

void FrequencyGraph::paintHints (juce::Graphics& g)
{
    const auto& plot = layout.plot;
    juce::StringArray lines;
    bool list = false;

    if (const auto file = fileInput ? fileInput() : FileInput {}; file.waiting)
    {
        list = true;
        lines.add ("1   " + (file.hasFile ? i18n::translate ("Press Play (Space) in the bar below to hear the file")
                                               : i18n::translate ("Drag an audio file onto this window, or click the folder in the bar below")));
        lines.add ("2   " + i18n::translate ("Double-click the curve to add a band, then drag it to change the sound"));
        lines.add ("3   " + i18n::translate ("Bypass (power button, top right) compares with the original"));
        lines.add (i18n::translate ("Live input instead of a file: choose \"Live input\" in the bar below"));
    }
    else
    {
        bool anyUsed = false;
        for (const auto& b : curves.bands)
            anyUsed = anyUsed || b.used;
        if (anyUsed)
            return;
        lines.add (i18n::translate ("Double-click anywhere to add a band"));
    }

    const float h = 24.0f * (float) lines.size() + 24.0f;
    const float w = std::min (plot.getWidth() - 40.0f, 620.0f);
    const juce::Rectangle<float> box (plot.getX() + plot.getWidth() / 2.0f - w / 2.0f, plot.getY() + 0.36f * plot.getHeight() - h / 2.0f, w, h);
    if (list)
    {
        g.setColour (role (Role::surface, (juce::uint8) 0xEB));
        g.fillRoundedRectangle (box, 10.0f);
        g.setColour (role (Role::accent, (juce::uint8) 0x80));
        g.drawRoundedRectangle (box, 10.0f, 1.0f);
    }

    float y = box.getY() + 12.0f;
    float left = h - 24.0f;
    for (int i = 0; i < lines.size(); ++i)
    {
        const float rowHeight = std::min (24.0f, left);
        const juce::Rectangle<float> row (box.getX() + 20.0f, y, std::max (w - 40.0f, 0.0f), rowHeight);
        const bool last = i == lines.size() - 1;
        if (! list)
        {
            g.setFont (theme::uiFont (14.5f));
            g.setColour (role (Role::text, 0.6f));
        }
        else if (last)
        {
            g.setFont (theme::uiFont (12.5f));
            g.setColour (role (Role::textDim));
        }
        else
        {
            g.setFont (theme::uiFont (14.5f, juce::Font::bold));
            g.setColour (role (Role::text, 0.95f));
        }
        g.drawFittedText (lines[i], row.toNearestInt(), list ? juce::Justification::centredLeft : juce::Justification::centred, 1, 0.85f);
        y += rowHeight;
        left -= rowHeight;
    }
}

void FrequencyGraph::paintBandLabel (juce::Graphics& g, int i)
{
    const auto& b = curves.bands[(size_t) i];
    const auto& selection = bandActions.selection;
    const auto title = bandLabelTitle (i, b, selection.count(), selection.contains (i));
    const auto details = bandLabelDetails (b, curves.lastLiveGainDb[(size_t) i]);

    const auto plain = theme::uiFont (12.5f), bold = theme::uiFont (12.5f, juce::Font::bold);
    const auto box = placeBandLabel (handlePosition (i), layout.plot, bandLabelTextWidth (title, details));

    g.setColour (role (Role::surface, (juce::uint8) 0xF0));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (theme::bandColour (i).withAlpha ((juce::uint8) 0xB2));
    g.drawRoundedRectangle (box.reduced (0.5f), 6.0f, 1.0f);

    const juce::Rectangle<float> titleRow (box.getX() + 10.0f, box.getY() + 4.0f, box.getWidth() - 20.0f, std::min (box.getHeight() - 8.0f, 16.0f));
    g.setFont (bold);
    g.setColour (role (Role::text));
    g.drawText (title, titleRow, juce::Justification::centredLeft, true);
    g.setFont (plain);
    g.setColour (role (Role::textSecondary));
    g.drawText (details, titleRow.translated (0.0f, 16.0f).withHeight (16.0f), juce::Justification::centredLeft, true);
}

//==============================================================================
void FrequencyGraph::paintInstances (juce::Graphics& g)
{
    if (! instancesSubscribed)
        return;

    const auto& plot = layout.plot;
    const auto c = coordinates();

    for (size_t i = 0; i < collisions.size(); ++i)
    {
        const auto alphas = collisionAlphas (collisions[i]);
        if (! alphas)
            continue;
        const double f = matchGridFrequency ((int) i);
        const float x0 = c.xForFrequency (f * std::pow (2.0, -1.0 / 48.0)), x1 = c.xForFrequency (f * std::pow (2.0, 1.0 / 48.0));
        g.setColour (role (Role::red, alphas->column));
        g.fillRect (juce::Rectangle<float> (x0, plot.getY(), x1 - x0 + 0.5f, plot.getHeight()));
        g.setColour (role (Role::red, alphas->bar));
        g.fillRect (juce::Rectangle<float> (x0, plot.getBottom() - 5.0f, x1 - x0 + 0.5f, 5.0f));
    }

    std::vector<const InstanceRegistry::Instance*> shown;
    for (const auto& instance : instances)
        if (shownInstances.count (instance.id) > 0)
            shown.push_back (&instance);

    for (const auto* instance : shown)
    {
        const auto colour = juce::Colour (instance->colour);
        const auto trace = [&] (const std::vector<float>& values, bool gain)
        {
            juce::Path path;
            for (size_t j = 0; j < values.size(); ++j)
            {
                const juce::Point<float> p { c.xForFrequency (matchGridFrequency ((int) j)), gain ? c.yForGain (values[j]) : c.yForLevel (values[j]) };
                if (j == 0)
                    path.startNewSubPath (p);
                else
                    path.lineTo (p);
            }
            return path;
        };
        g.setColour (colour.withAlpha ((juce::uint8) 0xB2));
        g.strokePath (trace (instance->spectrum, false), juce::PathStrokeType (1.2f));
        g.setColour (colour.withAlpha ((juce::uint8) 0xCC));
        theme::strokeDashed (g, trace (instance->curve, true), 5.0f, 4.0f, 1.3f);
    }

    const auto font = theme::uiFont (11.5f);
    g.setFont (font);
    float x = plot.getX() + 10.0f;
    const float y = plot.getY() + 8.0f;
    const float h = std::min (std::max (plot.getHeight() - 16.0f, 0.0f), 16.0f);
    float widthLeft = std::max (plot.getWidth() - 20.0f, 0.0f);
    for (const auto* instance : shown)
    {
        const float e = std::min (widthLeft, theme::textWidth (font, instance->name) + 22.0f);
        g.setColour (juce::Colour (instance->colour));
        g.fillRoundedRectangle (juce::Rectangle<float> (x, y + h / 2.0f - 1.5f, 10.0f, 3.0f), 1.5f);
        g.setColour (role (Role::textSecondary));
        g.drawText (instance->name, juce::Rectangle<float> (x + 15.0f, y, std::max (e - 15.0f, 0.0f), h), juce::Justification::centredLeft, false);
        x += e;
        widthLeft -= e;
    }

    if (showCollisions)
    {
        g.setColour (role (Role::red, (juce::uint8) 0xE6));
        const auto caption = collisionSources < 1 ? i18n::translate ("Collisions: no other VORANT instance")
                                                  : i18n::translate ("Collisions with tracks: {n}", { { "n", juce::String (collisionSources) } });
        g.drawText (caption, juce::Rectangle<float> (x, y, widthLeft, h), juce::Justification::centredLeft, false);
    }
}

} // namespace vorant
