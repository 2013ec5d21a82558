#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorant
{
/** A panel whose controls come later: it paints its title in the title row of an option
    panel (18 px in from the left, 12 px from the top, the right-most 14 px left free for a
    card's button) and a faint frame over the rest, so the window shows where the panel
    goes and what it is. Transparent; what lies behind it paints the panel's body.
    Message thread. */
class StandInPanel : public juce::Component
{
public:
    explicit StandInPanel (juce::String englishTitle);

    void paint (juce::Graphics& g) override;

    /** The title to paint: the English title (the section label translates it), or a
        text already in the current language. */
    virtual juce::String paintedTitle() const;

    /** The title row and the frame below it, for a panel of width x height. */
    static juce::Rectangle<float> titleRow (int width, int height);
    static juce::Rectangle<float> frameArea (int width, int height);

protected:
    const juce::String title;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandInPanel)
};
} // namespace vorant
