/*
 * Puts opaque pictures on a window's software surface by copying rows instead of compositing, and
 * times each paint for the frame pacing. drawOpaqueImage is the way in: it asks the WindowRenderer
 * behind the Graphics to copy, and draws through JUCE when there is none or it declines. Both copy
 * methods first let copyArea check the fill, formats, clip and transform at the top of the
 * renderer's state stack, and they rely on that check for their casts. The result false means
 * nothing was drawn, so the caller can still draw the picture another way.
 */
#include "WindowRenderer.h"

#include "FramePace.h"

#include <cstring>

namespace vorant::theme
{
namespace
{
    using RectangleRegion = juce::RenderingHelpers::ClipRegions<juce::RenderingHelpers::SoftwareRendererSavedState>::RectangleListRegion;

    /** Copies width pixels of a row from one format to another; the same format is a memcpy. */
    void copyRow (juce::uint8* dest, juce::Image::PixelFormat destFormat, const juce::uint8* src, juce::Image::PixelFormat srcFormat, int width)
    {
        if (destFormat == srcFormat)
        {
            // Three bytes is right for RGB only, so a single-channel image must never get here;
            // copyable keeps those out.
            std::memcpy (dest, src, (size_t) width * (destFormat == juce::Image::ARGB ? 4 : 3));
            return;
        }
        // Going to ARGB, set fills in full alpha; going to RGB it drops the alpha, which loses
        // nothing as the picture is opaque.
        if (destFormat == juce::Image::ARGB)
        {
            auto* d = reinterpret_cast<juce::PixelARGB*> (dest);
            const auto* s = reinterpret_cast<const juce::PixelRGB*> (src);
            for (int i = 0; i < width; ++i)
                d[i].set (s[i]);
        }
        else
        {
            auto* d = reinterpret_cast<juce::PixelRGB*> (dest);
            const auto* s = reinterpret_cast<const juce::PixelARGB*> (src);
            for (int i = 0; i < width; ++i)
                d[i].set (s[i]);
        }
    }

    bool copyable (juce::Image::PixelFormat format) { return format == juce::Image::ARGB || format == juce::Image::RGB; }
} // namespace

WindowRenderer::WindowRenderer (const juce::Image& target, juce::Point<int> origin, const juce::RectangleList<int>& clip)
    : juce::LowLevelGraphicsSoftwareRenderer (target, origin, clip), startMs (juce::Time::getMillisecondCounterHiRes())
{
}

WindowRenderer::~WindowRenderer()
{
    // Runs before the base class is torn down, so the time covers the painting and not the
    // renderer's own clean-up.
    FramePace::get().painted (juce::Time::getMillisecondCounterHiRes() - startMs);
}

// A result also promises that the clip is either null or a RectangleRegion, which is what makes
// the static_casts in copyOpaque and copyOpaqueWithin valid. Loosen the clip test and those casts
// break.
std::optional<juce::Rectangle<int>> WindowRenderer::copyArea (const juce::Image& picture, juce::Point<float> at, float scale) const
{
    const auto& state = *stack;
    if (state.fillType.colour.getAlpha() != 0xff || ! copyable (picture.getFormat()) || ! copyable (state.image.getFormat()))
        return std::nullopt;
    if (state.clip != nullptr && dynamic_cast<RectangleRegion*> (state.clip.get()) == nullptr)
        return std::nullopt;

    // Only a scale of the picture's own and a translation: each picture pixel on one device
    // pixel, the translation rounded as JUCE rounds an image's.
    const auto t = state.transform.getTransform();
    // Shear must be exactly zero, but the scale may be off by 0.0001 for float rounding: over 1000
    // units that moves a pixel by a tenth at most.
    if (t.mat01 != 0.0f || t.mat10 != 0.0f || std::abs (t.mat00 - scale) > 1.0e-4f || std::abs (t.mat11 - scale) > 1.0e-4f)
        return std::nullopt;
    const auto device = at.transformedBy (t);
    // Rounds in 1/256 pixel steps: 10.5 becomes 2688, plus 128 is 2816, shifted down gives 11,
    // while 10.4 gives 10. The shift rounds towards minus infinity, so -0.6 lands on -1 and
    // positions left of the target round the same way.
    const int x = ((int) (device.x * 256.0f) + 128) >> 8, y = ((int) (device.y * 256.0f) + 128) >> 8;
    return juce::Rectangle<int> (x, y, picture.getWidth(), picture.getHeight());
}

bool WindowRenderer::copyOpaque (const juce::Image& picture, juce::Point<float> at, float scale)
{
    const auto area = copyArea (picture, at, scale);
    if (! area)
        return false;
    auto& state = *stack;
    // A null clip means everything is clipped away: there is nothing to draw, and true keeps the
    // caller from trying again.
    if (state.clip == nullptr)
        return true;

    const juce::Image::BitmapData src (picture, juce::Image::BitmapData::readOnly);
    // Opened for reading too, as only parts of the target are replaced and the pixels around them
    // must survive.
    const juce::Image::BitmapData dest (state.image, juce::Image::BitmapData::readWrite);
    for (const auto& r : static_cast<RectangleRegion&> (*state.clip).clip)
    {
        // Cutting to both the picture and the target keeps every row inside both buffers. With the
        // picture at x 10 and a clip rectangle from x 25, reading starts at picture column 15; an
        // empty part copies no rows.
        const auto part = r.getIntersection (*area).getIntersection (state.image.getBounds());
        for (int row = part.getY(); row < part.getBottom(); ++row)
            copyRow (dest.getPixelPointer (part.getX(), row), dest.pixelFormat, src.getPixelPointer (part.getX() - area->getX(), row - area->getY()),
                     src.pixelFormat, part.getWidth());
    }
    return true;
}

namespace
{
    /** An EdgeTable's runs over a target: full runs copied, partly covered pixels blended by
        their level, as JUCE's image fill does for an opaque picture. */
    template <typename Dest, typename Src>
    struct CopyWithin
    {
        const juce::Image::BitmapData& dest;
        const juce::Image::BitmapData& src;
        juce::Point<int> offset;   // the picture's top-left in the target
        juce::Image::PixelFormat destFormat, srcFormat;
        Dest* line = nullptr;
        const Src* srcLine = nullptr;

        // The table calls this before the runs of each row, so line and srcLine hold for the calls
        // that follow. Rows and columns come in target coordinates; offset turns them into the
        // picture's.
        void setEdgeTableYPos (int y) noexcept
        {
            line = reinterpret_cast<Dest*> (dest.getLinePointer (y));
            srcLine = reinterpret_cast<const Src*> (src.getLinePointer (y - offset.y));
        }
        const Src& at (int x) const noexcept { return srcLine[x - offset.x]; }
        void handleEdgeTablePixel (int x, int level) const noexcept { line[x].blend (at (x), (juce::uint32) level); }
        void handleEdgeTablePixelFull (int x) const noexcept { line[x].blend (at (x)); }
        void handleEdgeTableLine (int x, int width, int level) const noexcept
        {
            // Coverage of 0xfe or 0xff counts as full, so such a run is copied rather than
            // blended.
            if (level < 0xfe)
                for (int i = 0; i < width; ++i)
                    line[x + i].blend (at (x + i), (juce::uint32) level);
            else
                handleEdgeTableLineFull (x, width);
        }
        void handleEdgeTableLineFull (int x, int width) const noexcept
        {
            copyRow (reinterpret_cast<juce::uint8*> (line + x), destFormat, reinterpret_cast<const juce::uint8*> (&at (x)), srcFormat, width);
        }
    };

    template <typename Dest, typename Src>
    void copyWithin (const juce::EdgeTable& table, const juce::Image::BitmapData& dest, const juce::Image::BitmapData& src, juce::Point<int> offset)
    {
        CopyWithin<Dest, Src> fill { dest, src, offset, dest.pixelFormat, src.pixelFormat };
        table.iterate (fill);
    }
} // namespace

bool WindowRenderer::copyOpaqueWithin (const juce::Image& picture, juce::Point<float> at, float scale, const juce::Path& within)
{
    const auto area = copyArea (picture, at, scale);
    if (! area)
        return false;
    auto& state = *stack;
    if (state.clip == nullptr)
        return true;

    const auto& rectangles = static_cast<RectangleRegion&> (*state.clip).clip;
    // The table can't give a run outside these bounds, so CopyWithin needs no range checks of its
    // own.
    const auto bounds = rectangles.getBounds().getIntersection (*area).getIntersection (state.image.getBounds());
    if (bounds.isEmpty())
        return true;
    juce::EdgeTable table (bounds, within, state.transform.getTransform());
    // One rectangle is already exact in bounds. Several may leave gaps: spans 0 to 10 and 20 to 30
    // have bounds 0 to 30, and this clip takes 10 to 20 out again.
    if (rectangles.getNumRectangles() > 1)
        table.clipToEdgeTable (juce::EdgeTable (rectangles));

    const juce::Image::BitmapData src (picture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dest (state.image, juce::Image::BitmapData::readWrite);
    const auto offset = area->getPosition();
    // The pixel types are chosen once here, not per pixel; copyArea has let through only these two
    // formats.
    const bool argbDest = dest.pixelFormat == juce::Image::ARGB, argbSrc = src.pixelFormat == juce::Image::ARGB;
    if (argbDest && argbSrc)
        copyWithin<juce::PixelARGB, juce::PixelARGB> (table, dest, src, offset);
    else if (argbDest)
        copyWithin<juce::PixelARGB, juce::PixelRGB> (table, dest, src, offset);
    else if (argbSrc)
        copyWithin<juce::PixelRGB, juce::PixelARGB> (table, dest, src, offset);
    else
        copyWithin<juce::PixelRGB, juce::PixelRGB> (table, dest, src, offset);
    return true;
}

void drawOpaqueImage (juce::Graphics& g, const juce::Image& picture, juce::Point<int> origin, float scale, const juce::Path* within)
{
    // From device pixels to g's units, which g's scale undoes: origin 30 at scale 1.5 is 20 units,
    // and lands on pixel 30 again.
    const auto topLeft = origin.toFloat() / scale;
    const juce::Rectangle<float> area (topLeft.x, topLeft.y, (float) picture.getWidth() / scale, (float) picture.getHeight() / scale);
    if (! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;
    const juce::Graphics::ScopedSaveState saved (g);
    // Must come before the copy is tried, as copyArea refuses a fill that is not fully opaque. The
    // saved state gives the caller its own opacity back.
    g.setOpacity (1.0f);
    if (auto* renderer = dynamic_cast<WindowRenderer*> (&g.getInternalContext()); renderer != nullptr
        && (within != nullptr ? renderer->copyOpaqueWithin (picture, topLeft, scale, *within) : renderer->copyOpaque (picture, topLeft, scale)))
        return;
    // Only for the fallback: clipping to a path earlier would leave a clip that is no longer a
    // list of rectangles, and the copy would be refused.
    if (within != nullptr)
        g.reduceClipRegion (*within);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (picture, juce::AffineTransform::translation ((float) origin.x, (float) origin.y).scaled (1.0f / scale));
}
} // namespace vorant::theme
