#pragma once

// A combo box that shows a model's choice and takes the user's: the box follows the model.

#include <juce_gui_basics/juce_gui_basics.h>

#include <climits>

namespace vorant::theme
{
/**
    Shows a model's choice in a combo box that the user sets too, for a component that polls
    its model. JUCE tells of the user's choice on a later turn of the message loop; a poll that
    came first and set the box to the model's unchanged value took the choice back before
    anyone heard of it. So the box follows the model only when the model has moved since the
    box last showed it. Message thread.
*/
class ChoiceFollower
{
public:
    /** Shows the item id in box when id differs from the one shown last. */
    void follow (juce::ComboBox& box, int id)
    {
        if (id == shownId)
            return;
        shownId = id;
        if (box.getSelectedId() != id)
            box.setSelectedId (id, juce::dontSendNotification);
    }

    /** Shows the item at index in box when index differs from the one shown last. */
    void followIndex (juce::ComboBox& box, int index)
    {
        if (index == shownId)
            return;
        shownId = index;
        if (box.getSelectedItemIndex() != index)
            box.setSelectedItemIndex (index, juce::dontSendNotification);
    }

    /** The next follow shows the model's choice whatever was shown before (the box now
        stands for another model, a band of its own say). */
    void forget() noexcept { shownId = INT_MIN; }

private:
    int shownId = INT_MIN;
};
} // namespace vorant::theme
