#include "editor/OverlayTestSupport.h"
#include "theme/ChoiceFollower.h"

#include <gtest/gtest.h>

using namespace vorant;

namespace
{
/** A box of four choices (ids 1..4, indices 0..3) shown by a follower from a model that
    holds an id. */
struct FollowedBox
{
    explicit FollowedBox (bool followsIndex) : byIndex (followsIndex)
    {
        box.addItemList ({ "Off", "Pre", "Post", "Pre + Post" }, 1);
    }

    /** As the owner's timer polls the model. */
    void poll()
    {
        if (byIndex)
            shown.followIndex (box, model - 1);
        else
            shown.follow (box, model);
    }

    const bool byIndex;
    juce::ComboBox box;
    int model = 2;
    theme::ChoiceFollower shown;
};
} // namespace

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
        FollowedBox followed (c.byIndex);
        auto& box = followed.box;
        auto& model = followed.model;
        auto& shown = followed.shown;
        const auto poll = [&] { followed.poll(); };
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

// A choice the model does not take (a host's automation that writes the value back, a value
// the model keeps in its own steps) is taken back from the box at the first poll after the
// box told it: the box shows what the model holds.
TEST (ChoiceFollower, AChoiceTheModelRefusedShowsWhatTheModelHolds)
{
    struct Case
    {
        const char* what;
        bool byIndex;
        int heldAfterChoice; // what the model holds once told of the choice of id 4
    } cases[] = {
        { "refused, by id", false, 2 },
        { "refused, by index", true, 2 },
        { "taken as another, by id", false, 3 },
        { "taken as another, by index", true, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FollowedBox followed (c.byIndex);
        auto& box = followed.box;
        auto& model = followed.model;
        const auto poll = [&] { followed.poll(); };
        box.onChange = [&] { model = c.heldAfterChoice; };

        poll();
        box.setSelectedId (4);
        poll();
        EXPECT_EQ (box.getSelectedId(), 4) << "not told yet: the user's choice stays";
        test::deliverPostedMessages();
        ASSERT_EQ (model, c.heldAfterChoice);
        poll();
        EXPECT_EQ (box.getSelectedId(), c.heldAfterChoice) << "what the model holds";
        poll();
        EXPECT_EQ (box.getSelectedId(), c.heldAfterChoice);
    }
}
