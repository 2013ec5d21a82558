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
    (backdrop, grid, labels, unlit piano keys), the curve layer (band curves and sums) and the
    handle bodies per colour, size and state (their radial glows are the costly part).

    The curve layer is kept in two parts: the bands under the primary one, which stay while a
    band is dragged, and the primary band with the sums over them, which change on every frame
    of a drag; only a part whose key changed is painted again. During a drag the upper part is
    painted directly over the lower one instead, since it changes on every frame.

    Each layer is rendered again only when the key it was rendered for changes; the caller fills
    in what the layer shows, the cache adds the display scale of the graphics it draws into.
    Layers are composited pixel for pixel without resampling, and only over the 32 px tiles
    that hold anything, since software rendering would otherwise spend most of every frame on
    them while nothing moves. Message thread only.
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
        bool operator== (const StaticKey& o) const
        {
            return width == o.width && height == o.height && scale == o.scale && skin == o.skin && neon == o.neon
                && piano == o.piano && analyzerScale == o.analyzerScale && zoom == o.zoom && rangeDb == o.rangeDb
                && sampleRate == o.sampleRate && floorDb == o.floorDb;
        }
    };

    /** What a part of the curve layer shows; area is the clip in device pixels. version counts
        the changes of the curves the part draws. */
    struct CurveKey
    {
        juce::Rectangle<int> area;
        float scale = 0.0f;
        int skin = -1;
        std::uint64_t version = 0;
        juce::Rectangle<float> plot;
        ZoomRange zoom;
        double rangeDb = 0.0;
        std::uint32_t selected = 0;
        int primary = -1;

        bool operator== (const CurveKey& o) const
        {
            return area == o.area && scale == o.scale && skin == o.skin && version == o.version && plot == o.plot
                && zoom == o.zoom && rangeDb == o.rangeDb && selected == o.selected && primary == o.primary;
        }
    };

    /** How often each layer was painted anew (tests: what a change costs). */
    struct Renders
    {
        int staticLayer = 0, lowerCurves = 0, upperCurves = 0;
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
        here), rendered with paint in component coordinates when it is not kept already. A
        vector device (a printer; a test's recorder of what is drawn) gets the layer painted
        into it directly, its labels as text rather than as pixels of a picture. */
    void drawStatic (juce::Graphics& g, StaticKey key, const Painter& paint);

    /** Draws the curve layer over clip: the lower part of lowerKey painted with paintLower, the
        upper part of upperKey with paintUpper over it (area and scale filled in here), each in
        component coordinates and painted only when it is not kept already. While upperMoving
        (a drag) the upper part is painted directly into g and not kept; into a vector device
        both are, as the static layer is. */
    void drawCurves (juce::Graphics& g, juce::Rectangle<int> clip, CurveKey lowerKey, const Painter& paintLower,
                     CurveKey upperKey, const Painter& paintUpper, bool upperMoving);

    /** Draws the handle body of key centred on centre, which paint draws within extent of its
        centre: kept per key at the display scale, painted directly at a scale above 8. */
    void drawHandle (juce::Graphics& g, juce::Point<float> centre, const HandleKey& key, float extent, const HandlePainter& paint);

private:
    StaticKey staticKey;
    juce::Image staticLayer;
    std::vector<juce::Rectangle<int>> staticRuns;

    CurveKey lowerKey, upperKey;
    juce::Image lowerLayer, upperLayer;
    std::vector<juce::Rectangle<int>> lowerRuns, upperRuns;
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
