#pragma once

#include "Skins.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorant::theme
{
/** A row of mutually exclusive text segments in a rounded body; the selected one sits on
    a pill in accent. Clicking a segment selects it and calls onChange. Message thread. */
class SegmentedControl : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit SegmentedControl (juce::StringArray items);

    /** Called with the new index after a selection change that is to be notified. */
    std::function<void (int)> onChange;

    juce::StringArray items;    // the captions, left to right, already translated
    int selectedIndex = 0;      // always within 0..max(items - 1, 0)
    int hoveredIndex = -1;      // the segment under the mouse, -1 for none
    Tint accent = Role::accent; // the selected pill's colour, looked up when painting

    /** The segment under p, or -1 (none there, or no items). */
    int segmentAt (juce::Point<int> p) const;

    /** The area of segment i. */
    juce::Rectangle<float> segmentBounds (int i) const;

    /** Selects index clamped into the items (a negative index selects 0); a change repaints
        and, unless notification is dontSendNotification, calls onChange. */
    void setSelectedIndex (int index, juce::NotificationType notification);

    /** Replaces the captions and clamps the selection, without calling onChange. */
    void setItems (juce::StringArray newItems);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    /** Disabled, the segments are painted faded: a change of that repaints them. */
    void enablementChanged() override;

private:
    float segmentWidth() const;
};
} // namespace vorant::theme
