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
    anyone heard of it. So until the box has told its choice, the box follows the model only
    when the model has moved since the box last showed it. Once told, the next poll shows what
    the model holds, so a choice the model refused (or changed) is taken back. The follower
    listens to the box it follows (one box each). Message thread.
*/
class ChoiceFollower final : private juce::ComboBox::Listener
{
public:
    ChoiceFollower() = default;
    ~ChoiceFollower() override
    {
        if (watched != nullptr)
            watched->removeListener (this);
    }

    /** Shows the item id in box when id differs from the one shown last, or once the box has
        told a choice of the user's. */
    void follow (juce::ComboBox& box, int id)
    {
        if (! shouldShow (box, id))
            return;
        if (box.getSelectedId() != id)
            box.setSelectedId (id, juce::dontSendNotification);
    }

    /** Shows the item at index in box when index differs from the one shown last, or once the
        box has told a choice of the user's. */
    void followIndex (juce::ComboBox& box, int index)
    {
        if (! shouldShow (box, index))
            return;
        if (box.getSelectedItemIndex() != index)
            box.setSelectedItemIndex (index, juce::dontSendNotification);
    }

    /** The next follow shows the model's choice whatever was shown before (the box now
        stands for another model, a band of its own say). */
    void forget() noexcept { shownId = INT_MIN; }

private:
    bool shouldShow (juce::ComboBox& box, int value)
    {
        watch (box);
        const bool told = choiceTold;
        choiceTold = false;
        if (value == shownId && ! told)
            return false;
        shownId = value;
        return true;
    }

    void watch (juce::ComboBox& box)
    {
        if (watched == &box)
            return;
        if (watched != nullptr)
            watched->removeListener (this);
        watched = &box;
        box.addListener (this);
    }

    // JUCE tells the listeners right before the box's onChange, which takes the choice to
    // the model.
    void comboBoxChanged (juce::ComboBox*) override { choiceTold = true; }

    int shownId = INT_MIN;
    bool choiceTold = false;
    juce::Component::SafePointer<juce::ComboBox> watched;

    JUCE_DECLARE_NON_COPYABLE (ChoiceFollower)
};
} // namespace vorant::theme
