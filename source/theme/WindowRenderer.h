#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace vorant::theme
{

/**
    The software renderer JUCE paints the editor's windows with (LookAndFeel's
    createGraphicsContext gives it to every window whose look-and-feel is a theme one): JUCE's
    own, with two things more.

    It copies an opaque picture row by row where the clip is a list of rectangles (as a
    window's repaint is), where JUCE blends every pixel of it as if it might be translucent:
    the graph's static layer and the editor's background, which a frame lays down before
    anything moves over them, then cost a memory copy.

    And it tells the frame pacing (FramePace) how long each paint took: from the renderer's
    making, just before JUCE paints the window's components into it, to its end, just after.
    Message thread.
*/
class WindowRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    WindowRenderer (const juce::Image& target, juce::Point<int> origin, const juce::RectangleList<int>& clip);
    ~WindowRenderer() override;

    /** Draws picture, opaque and made at scale, with its top-left pixel where the current
        transform puts at, by copying its rows into the target where the clip allows; false
        (nothing drawn) when the transform is not that scale and a translation, the clip is not
        made of rectangles, or the fill is not opaque. */
    bool copyOpaque (const juce::Image& picture, juce::Point<float> at, float scale);
    /** The same, within area (a path in the current coordinates) only: full pixels copied,
        the pixels along its edge blended by how much of each it covers, as JUCE fills a path
        with an image. */
    bool copyOpaqueWithin (const juce::Image& picture, juce::Point<float> at, float scale, const juce::Path& area);

private:
    /** Where picture goes in device pixels when it can be copied there, else nothing. */
    std::optional<juce::Rectangle<int>> copyArea (const juce::Image& picture, juce::Point<float> at, float scale) const;

    double startMs = 0.0;
};

/** Draws an opaque picture made at scale, its top-left pixel at device pixel origin of g's
    origin (rounded to the nearest device pixel where that falls between pixels): copied by a
    WindowRenderer when g draws into one, else composited pixel for pixel at low resampling
    quality, never resampled. Where the clip does not reach, nothing is drawn. With area, only
    within that path (of g's coordinates), its edge antialiased. */
void drawOpaqueImage (juce::Graphics& g, const juce::Image& picture, juce::Point<int> origin, float scale, const juce::Path* area = nullptr);

} // namespace vorant::theme
