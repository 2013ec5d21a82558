#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace vorant::test
{
/**
    What a window shows of a component, picture after picture: as a window's peer does, each
    picture paints anew only the areas the component asked to have repainted since the one
    before (JUCE's own cached image of the component keeps the rest), so an area that changed
    without a repaint still shows its earlier paint. The component goes into a holder of its
    size, visible, for as long as this lives. Message thread.
*/
class ShownPicture
{
public:
    explicit ShownPicture (juce::Component& shownComponent) : shown (shownComponent)
    {
        holder.setSize (shown.getWidth(), shown.getHeight());
        holder.addAndMakeVisible (shown);
        shown.setBufferedToImage (true);
    }

    ~ShownPicture()
    {
        shown.setBufferedToImage (false);
        holder.removeChildComponent (&shown);
    }

    /** What the window shows now, in the component's coordinates. */
    juce::Image take()
    {
        holder.setSize (shown.getRight(), shown.getBottom());
        return holder.createComponentSnapshot (shown.getBounds(), true, 1.0f);
    }

    /** Whether a picture the component paints anew shows in area what picture (a take)
        shows there, each channel within tolerance. */
    static bool showsTheSame (const juce::Image& picture, const juce::Image& painted, juce::Rectangle<int> area, int tolerance = 6)
    {
        const auto r = area.getIntersection (picture.getBounds()).getIntersection (painted.getBounds());
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
            {
                const auto a = picture.getPixelAt (x, y), b = painted.getPixelAt (x, y);
                if (std::abs (a.getRed() - b.getRed()) > tolerance || std::abs (a.getGreen() - b.getGreen()) > tolerance
                    || std::abs (a.getBlue() - b.getBlue()) > tolerance)
                    return false;
            }
        return true;
    }

private:
    juce::Component& shown;
    juce::Component holder;

    JUCE_DECLARE_NON_COPYABLE (ShownPicture)
};
} // namespace vorant::test
