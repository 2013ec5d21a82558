#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorant::test
{
/** Stands in for a component's image cache (setCachedComponentImage: the component owns it
    from there): counts the repaints asked of the whole component and of parts of it (a
    child's repaint reaches it as a part), draws nothing. A component without a window counts
    too, once it is visible. */
struct RepaintCounter : juce::CachedComponentImage
{
    int whole = 0, parts = 0;
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++whole;
        return false;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++parts;
        return false;
    }
    void releaseResources() override {}
};
} // namespace vorant::test
