#include "editor/OverlayTestSupport.h"
#include "theme/ChoiceFollower.h"

#include <gtest/gtest.h>

using namespace vorant;

// A choice from the box's menu reaches its owner a turn of the message loop later, as JUCE
// tells it: a poll of the model in between leaves the box alone, and the owner hears the
// user's choice, not the model's old value. A model moved meanwhile shows in the box.
TEST (ChoiceFollower, APollBeforeTheChoiceIsToldKeepsTheUsersChoice)
{
    struct Case
    {
        const char* what;
        bool byIndex;
    } cases[] = { { "by id", false }, { "by index", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::ComboBox box;
        box.addItemList ({ "Off", "Pre", "Post", "Pre + Post" }, 1);
        int model = 2; // ids 1..4, indices 0..3
        theme::ChoiceFollower shown;
        const auto poll = [&]
        {
            if (c.byIndex)
                shown.followIndex (box, model - 1);
            else
                shown.follow (box, model);
        };
        box.onChange = [&] { model = box.getSelectedId(); };

        poll();
        ASSERT_EQ (box.getSelectedId(), 2);

        box.setSelectedId (4); // as the box's menu does: the change is told later
        poll();
        test::deliverPostedMessages();
        EXPECT_EQ (model, 4) << "the user's choice";
        poll();
        EXPECT_EQ (box.getSelectedId(), 4);

        model = 1; // undo, a preset, the host
        poll();
        EXPECT_EQ (box.getSelectedId(), 1) << "the model's own change";

        shown.forget();
        box.setSelectedId (3, juce::dontSendNotification);
        poll();
        EXPECT_EQ (box.getSelectedId(), 1) << "a forgotten box shows the model again";
    }
}
