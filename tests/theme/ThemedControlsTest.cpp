/*
 * Checks the geometry, states and callbacks of the toggle switch, the segmented control and the
 * icon button. Layout and look are tested as plain functions of sizes and flags, with exact
 * numbers; painting is tested only through snapshots, by asking where pixels were drawn. Most
 * tests run in Classic through the fixture, because the expected ink comes from the current
 * palette.
 */
#include "ThemeTestSupport.h"
#include "theme/IconButton.h"
#include "theme/Icons.h"
#include "theme/SegmentedControl.h"
#include "theme/ToggleSwitch.h"

#include <cmath>

namespace vorant::theme
{
namespace
{
using ThemedControls = test::ClassicSkin;

// The track is 2 px lower than the control but at most 18 px, centred vertically, and 1.9 times as
// wide as high. The knob is 4 px smaller than the track's height.
TEST_F (ThemedControls, ToggleSwitchTrackIsCappedAtEighteenPixels)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<float> track;
        float knobOnX, knobOffX, knob;
        int captionX;
    };
    // Height 10 gives a track of 8 by 15.2, a knob of 4, and knob centres at 1 + 4 = 5 and 16.2 -
    // 4 = 12.2. Height 40 stops at 18, so y is (40 - 18) / 2 = 11. The last case is narrower than
    // its track: the track keeps its size.
    const Case cases[] = {
        { 100, 10, { 1.0f, 1.0f, 15.2f, 8.0f }, 12.2f, 5.0f, 4.0f, 24 },
        { 200, 40, { 1.0f, 11.0f, 34.2f, 18.0f }, 26.2f, 10.0f, 14.0f, 43 },
        { 20, 24, { 1.0f, 3.0f, 34.2f, 18.0f }, 26.2f, 10.0f, 14.0f, 43 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.h);
        const auto layout = toggleSwitchLayout (c.w, c.h);
        EXPECT_NEAR (layout.track.getX(), c.track.getX(), 1e-4f);
        EXPECT_NEAR (layout.track.getY(), c.track.getY(), 1e-4f);
        EXPECT_NEAR (layout.track.getWidth(), c.track.getWidth(), 1e-4f);
        EXPECT_NEAR (layout.track.getHeight(), c.track.getHeight(), 1e-4f);
        EXPECT_NEAR (layout.knobOn.x, c.knobOnX, 1e-4f);
        EXPECT_NEAR (layout.knobOff.x, c.knobOffX, 1e-4f);
        EXPECT_NEAR (layout.knobOn.y, c.track.getCentreY(), 1e-4f);
        EXPECT_NEAR (layout.knobDiameter, c.knob, 1e-4f);
        EXPECT_EQ (layout.caption.getX(), c.captionX);
        // At width 20 the caption would start at 43, so its width is held at 0 and does not go
        // negative.
        EXPECT_EQ (layout.caption.getWidth(), juce::jmax (c.w - c.captionX, 0));
    }
}

TEST_F (ThemedControls, ToggleSwitchTogglesOnClickAndAnEmptyCaptionDrawsNothingRightOfTheTrack)
{
    ToggleSwitch withCaption ("Auto gain", Role::accent), bare ("", Role::accent);
    EXPECT_TRUE (withCaption.getClickingTogglesState());
    withCaption.setToggleState (true, juce::dontSendNotification);

    for (auto* sw : { &withCaption, &bare })
    {
        sw->setSize (160, 24);
        const auto image = sw->createComponentSnapshot (sw->getLocalBounds(), false);
        const auto drawn = test::drawnBounds (image);
        // At height 24 the track ends at 35.2 and a caption starts at 43, so x = 40 lies between
        // them: only a drawn caption can reach past it.
        EXPECT_EQ (drawn.getRight() > 40, sw == &withCaption);
    }
}

TEST (ToggleSwitch, ASwitchOfTheWidthForItsCaptionShowsAllOfIt)
{
    for (const int height : { 10, 20, 22, 40 })
        for (const float caption : { 0.0f, 15.3f, 99.6f })
        {
            // Rounded up, because a component has whole pixels and rounding down could cut the end
            // of the caption.
            const int width = (int) std::ceil (toggleSwitchWidthFor (caption, height));
            EXPECT_GE ((float) toggleSwitchLayout (width, height).caption.getWidth(), caption) << height << " " << caption;
        }
}

// An index out of range is clamped, and onChange runs only when the clamped index differs from the
// current one and a notification was asked for.
TEST_F (ThemedControls, SegmentedSelectionClampsAndNotifiesOnlyOnChange)
{
    SegmentedControl control ({ "Low", "Medium", "High" });
    std::vector<int> calls;
    control.onChange = [&] (int i) { calls.push_back (i); };

    struct Step
    {
        int request;
        juce::NotificationType notification;
        int selected;
        std::vector<int> calls;
    };
    // The steps share one control and one list of calls, so their order matters and each expected
    // list holds all calls so far. In the last step sendNotification, too, must have called back
    // before setSelectedIndex returns.
    const Step steps[] = {
        { 99, juce::sendNotificationSync, 2, { 2 } },
        { 2, juce::sendNotificationSync, 2, { 2 } },   // the current index again: nothing
        { -3, juce::sendNotificationSync, 0, { 2, 0 } },
        { 1, juce::dontSendNotification, 1, { 2, 0 } },
        { 0, juce::sendNotification, 0, { 2, 0, 0 } },
    };
    for (const auto& step : steps)
    {
        control.setSelectedIndex (step.request, step.notification);
        EXPECT_EQ (control.selectedIndex, step.selected) << step.request;
        EXPECT_EQ (calls, step.calls) << step.request;
    }

    // Selects the last segment quietly, so that the shorter list leaves the index out of range. It
    // must fall back to 0 without a callback: the count of calls stays at 3.
    control.setSelectedIndex (2, juce::dontSendNotification);
    control.setItems ({ "On" });
    EXPECT_EQ (control.selectedIndex, 0);
    EXPECT_EQ (calls.size(), 3u);
}

// With no segments the index is still 0, so it does not prove that an item exists. No point hits a
// segment, no callback runs, and painting must still draw something.
TEST_F (ThemedControls, EmptySegmentedControlSelectsNothing)
{
    SegmentedControl control ({});
    bool called = false;
    control.onChange = [&] (int) { called = true; };
    control.setSize (120, 30);
    EXPECT_EQ (control.segmentAt ({ 60, 15 }), -1);
    control.setSelectedIndex (5, juce::sendNotificationSync);
    EXPECT_EQ (control.selectedIndex, 0);
    EXPECT_FALSE (called);
    EXPECT_NE (test::drawnBounds (control.createComponentSnapshot (control.getLocalBounds(), false)), juce::Rectangle<int>());
}

TEST_F (ThemedControls, SegmentsSplitTheInnerWidthAndTheMarginBelongsToNone)
{
    SegmentedControl control ({ "A", "B", "C", "D" });
    // The margin is 2 px on each side: (164 - 2 * 2) / 4 = 40.
    control.setSize (164, 30);   // segments of 40 px from x = 2, y from 2 to 28
    EXPECT_EQ (control.segmentBounds (1), juce::Rectangle<float> (42, 2, 40, 26));
    struct Case
    {
        juce::Point<int> p;
        int segment;
    };
    // Edges are half-open: x = 41 is still segment 0, 42 is segment 1, and 162 is already margin.
    // The same holds for y, where 27 is inside and 28 is not.
    const Case cases[] = { { { 1, 15 }, -1 },  { { 2, 15 }, 0 },   { { 41, 15 }, 0 },  { { 42, 15 }, 1 }, { { 161, 15 }, 3 },
                           { { 162, 15 }, -1 }, { { 50, 1 }, -1 }, { { 50, 2 }, 1 },   { { 50, 27 }, 1 }, { { 50, 28 }, -1 } };
    for (const auto& c : cases)
        EXPECT_EQ (control.segmentAt (c.p), c.segment) << c.p.toString();
}

TEST_F (ThemedControls, IconButtonShowsItsBackgroundOnlyWhenFramedHoveredPressedOrOn)
{
    const auto colour = juce::Colour (0xFF9BA1C8u);
    const auto ink = currentPalette()[Role::ink];
    struct Case
    {
        bool framed, highlighted, down, on, enabled;
        int fillAlpha, borderAlpha;
        juce::Colour icon;
    };
    // A toggled-on button looks the same hovered or not. Pressing raises only the fill, from 18 to
    // 26, and being disabled fades only the icon: fill and border stay at 9 and 20.
    const Case cases[] = {
        { false, false, false, false, true, 0, 0, colour },
        { false, true, false, false, true, 18, 41, colour.brighter (0.4f) },
        { false, true, true, false, true, 26, 41, colour.brighter (0.4f) },
        { true, false, false, false, true, 9, 20, colour },
        { false, false, false, true, true, 46, 178, colour.brighter (0.3f) },
        { false, true, false, true, true, 46, 178, colour.brighter (0.3f) },
        { true, false, false, false, false, 9, 20, colour.withMultipliedAlpha (0.35f) },
    };
    for (const auto& c : cases)
    {
        const auto look = iconButtonLook (colour, c.framed, c.highlighted, c.down, c.on, c.enabled);
        EXPECT_EQ ((int) look.fill.getAlpha(), c.fillAlpha);
        EXPECT_EQ ((int) look.border.getAlpha(), c.borderAlpha);
        EXPECT_EQ (look.icon, c.icon);
        if (c.fillAlpha > 0 && ! c.on)
        {
            // Apart from the toggled-on state the fill is the skin's ink at a low alpha; raising
            // it to 255 brings the ink back for comparison.
            EXPECT_EQ (look.fill.withAlpha ((juce::uint8) 255), ink);
        }
    }

    // Painted: an idle unframed button leaves its corners empty, a toggled-on one fills them.
    IconButton button (Icon::close, Role::textSecondary);
    button.setSize (28, 28);
    // Takes a new snapshot on each call, so it sees the state of that moment. The point is 3 px
    // from the left edge at half the height, where the icon itself leaves the picture empty.
    auto corner = [&] { return button.createComponentSnapshot (button.getLocalBounds(), false).getPixelAt (3, 14).getAlpha(); };
    EXPECT_EQ (corner(), 0);
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_GT (corner(), 0);
}
} // namespace
} // namespace vorant::theme
