#pragma once

#include "GraphCoordinates.h"
#include "theme/Skins.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace vorant
{

/**
    What the frequency graph keeps between paints, drawn at the display scale: the static layer
    (what lies behind the graph, backdrop, grid, labels, unlit piano keys), the curve layer and
    the handle bodies per colour, size and state (their radial glows are the costly part).

    The curve layer is a stack of items in paint order (each band's curves, its live curve, the
    trigger range, the sums, the legend). Items that move of their own accord (live curves, the
    sums they enter) or changed in the last few paints (a band being dragged) are painted
    directly on every paint; each run of settled items between them is kept as one picture and
    composited in its place, so the stack looks exactly as if every item were painted in order.
    A settled run is painted again only when one of its items changed; a band's curve moving
    paints its own item and the sums, not the bands around it.

    Kept pictures are composited pixel for pixel at the nearest device pixel, never resampled:
    without blur, and the fastest way software rendering draws an image. A picture keeps only
    its 16 px tiles that hold anything, since much of a plot is transparent and compositing
    costs what it covers; only the part inside the clip of a paint is composited. The static
    layer is opaque when the graph has an opaque component behind it: it then holds what that
    component paints there, and the graph is painted over nothing. A vector device (a printer;
    a test's recorder of what is drawn) gets everything painted into it directly, its labels as
    text rather than as pixels of a picture. Message thread only.
*/
class GraphLayerCache
{
public:
    using Painter = std::function<void (juce::Graphics&)>;
    /** Draws a handle body centred on the point. */
    using HandlePainter = std::function<void (juce::Graphics&, juce::Point<float>)>;

    /** What the static layer shows. */
    struct StaticKey
    {
        int width = 0, height = 0;
        float scale = 0.0f;
        int skin = -1;
        bool neon = false, piano = false, analyzerScale = false;
        ZoomRange zoom;
        double rangeDb = 0.0, sampleRate = 0.0;
        float floorDb = 0.0f;
        /** Where the graph lies in the opaque component behind it, whose picture the layer
            holds; empty when nothing opaque lies behind (the layer is transparent then). */
        juce::Rectangle<float> behind;

        bool operator== (const StaticKey& o) const
        {
            return width == o.width && height == o.height && scale == o.scale && skin == o.skin && neon == o.neon
                && piano == o.piano && analyzerScale == o.analyzerScale && zoom == o.zoom && rangeDb == o.rangeDb
                && sampleRate == o.sampleRate && floorDb == o.floorDb && behind == o.behind;
        }
    };

    /** What every item of the curve layer is drawn with; area is the clip in device pixels. */
    struct CurveKey
    {
        juce::Rectangle<int> area;
        float scale = 0.0f;
        int skin = -1;
        juce::Rectangle<float> plot;
        ZoomRange zoom;
        double rangeDb = 0.0;
        std::uint32_t selected = 0;
        int primary = -1;

        bool operator== (const CurveKey& o) const
        {
            return area == o.area && scale == o.scale && skin == o.skin && plot == o.plot && zoom == o.zoom
                && rangeDb == o.rangeDb && selected == o.selected && primary == o.primary;
        }
    };

    /** One item of the curve layer. */
    struct CurveItem
    {
        int id = 0;                  // what it is, the same from paint to paint (0 .. maxItems - 1)
        std::uint64_t version = 0;   // moves whenever what the item draws changes
        bool live = false;           // moves of its own accord: always painted directly
        Painter paint;
    };
    static constexpr int maxItems = 64;
    /** Paints after its last change for which an item is still painted directly. */
    static constexpr int settlePaints = 3;

    /** How often each layer was painted anew (tests: what a change costs). */
    struct Renders
    {
        int staticLayer = 0, coveredLayer = 0;
        /** Runs of settled curve items painted into a kept picture, and items painted directly. */
        int curveRuns = 0, directItems = 0;
    };
    const Renders& getRenders() const noexcept { return renders; }

    /** One handle body as the sprite cache tells them apart. */
    struct HandleKey
    {
        juce::Colour colour;
        float radius = 0.0f;
        bool selected = false, on = false;
        bool operator== (const HandleKey& o) const
        {
            return colour == o.colour && radius == o.radius && selected == o.selected && on == o.on;
        }
    };

    /** Draws the static layer of key (width and height in component pixels, scale filled in
        here), rendered with paint in component coordinates when it is not kept already. */
    void drawStatic (juce::Graphics& g, StaticKey key, const Painter& paint);

    /** Draws, within area (a path in component pixels), the static layer with paintOver
        painted over all of it: from a kept picture of the two, made once per static layer, so
        that a translucent fill over most of the plot costs a copy rather than a blend of every
        pixel. Only right after drawStatic drew an opaque layer (which the picture replaces
        within area); false, with nothing drawn, otherwise. */
    bool drawStaticCovered (juce::Graphics& g, const juce::Path& area, const Painter& paintOver);

    /** Draws the curve layer's items over clip (component pixels) in order: the live and the
        recently changed ones painted directly, the runs of settled ones from their kept
        pictures, each painted into its picture only when it is not kept already. */
    void drawCurves (juce::Graphics& g, juce::Rectangle<int> clip, CurveKey key, const std::vector<CurveItem>& items);

    /** Draws the handle body of key centred on centre, which paint draws within extent of its
        centre: kept per key at the display scale, painted directly at a scale above 8. */
    void drawHandle (juce::Graphics& g, juce::Point<float> centre, const HandleKey& key, float extent, const HandlePainter& paint);

    /** Off, the static and the curve layer are painted directly in their places on every
        paint (as into a vector device), and nothing of them is kept: the picture the kept
        layers stand for. Handle bodies come from their sprites either way. On by default. */
    void setKeeping (bool on);

private:
    /** A kept picture's tile runs, each a picture of its own, in device pixels from the
        origin of the picture. */
    struct Run
    {
        juce::Point<int> origin;
        juce::Image image;
    };
    struct Kept
    {
        std::vector<std::pair<int, std::uint64_t>> items;
        std::vector<Run> runs;
        bool used = false;
    };

    bool keeping = true;

    StaticKey staticKey;
    juce::Image staticLayer, coveredLayer;
    std::vector<Run> staticRuns;

    CurveKey curveKey;
    std::vector<Kept> kept;
    juce::Image scratch;
    struct ItemState
    {
        std::uint64_t version = 0;
        int changedAt = 0;
        bool seen = false;
    };
    ItemState itemStates[maxItems];
    int paints = 0;
    Renders renders;

    struct Sprite
    {
        HandleKey key;
        int size = 0;
        juce::Image image;
    };
    std::vector<Sprite> sprites;
    int spriteSkin = -1;
    float spriteScale = 0.0f;
};

} // namespace vorant
