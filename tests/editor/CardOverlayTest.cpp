/*
 * Runs the behaviour that the help and about overlays share as CardOverlays: keys, presses outside
 * the card, the close button, stacking order and painting. showEach describes both overlays of a
 * host as rows of one table, and the tests loop over the rows, calling show before they act
 * because an earlier step may have closed the overlay. The rows refer into the host, so they are
 * of use only while it lives. The focus frames flag and the skin outlast a single host, so the
 * tests that touch them put them back or hold a guard.
 */
#include "OverlayTestSupport.h"
#include "theme/FocusFrames.h"

#include <gtest/gtest.h>

using namespace vorant;
using vorant::test::OverlayHost;

namespace
{
/** One of the host's two overlays, shown, with what a test needs to reach in it. */
struct Shown
{
    // Used only in failure messages; show() tells the overlays apart by address.
    const char* name;
    CardOverlay& overlay;
    juce::Component& focusTarget; // where the keyboard focus may sit inside it
    juce::Button& closeButton;
    // Computed from the host's size when the row is made, so it would not follow a later resize.
    juce::Rectangle<int> card;
};

// Makes neither overlay visible: it only collects references and card bounds, and the caller opens
// a row with show().
std::vector<Shown> showEach (OverlayHost& host)
{
    return {
        { "help", host.help, host.help.getTextBox(), host.help.getCloseButton(), helpOverlayLayout (host.getWidth(), host.getHeight()).card },
        { "about", host.about, host.about.getWebsiteLink(), host.about.getCloseButton(),
          aboutOverlayLayout (host.getWidth(), host.getHeight()).card },
    };
}

// The help overlay is opened through the host and the about overlay directly, so the row's overlay
// is compared by address to choose the way.
void show (OverlayHost& host, const Shown& shown)
{
    if (&shown.overlay == &host.help)
        host.showHelp();
    else
        host.about.show();
}
} // namespace

TEST (CardOverlay, OnlyPlainEscapeClosesAndEveryOtherKeyButTabGoesOnToTheWindow)
{
    struct Case
    {
        juce::KeyPress key;
        // Two separate outcomes: Tab is consumed without closing, while Escape with a modifier
        // does neither and so is left for the window.
        bool closes, consumed;
    };
    const auto escape = juce::KeyPress::escapeKey;
    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;
    const Case cases[] = {
        { juce::KeyPress (escape), true, true },
        { juce::KeyPress (escape, ctrl, 0), false, false },
        { juce::KeyPress (escape, shift, 0), false, false },
        { juce::KeyPress (escape, juce::ModifierKeys::altModifier, 0), false, false },
        { juce::KeyPress (escape, ctrl | shift, 0), false, false },
        { juce::KeyPress ('a', {}, 'a'), false, false },
        { juce::KeyPress ('z', ctrl, 0), false, false },
        { juce::KeyPress (juce::KeyPress::F11Key), false, false },
        { juce::KeyPress (juce::KeyPress::deleteKey), false, false },
        { juce::KeyPress (juce::KeyPress::tabKey), false, true },
        { juce::KeyPress (juce::KeyPress::tabKey, shift, 0), false, true },
    };

    OverlayHost host;
    for (const auto& shown : showEach (host))
    {
        // Keys are sent both from a child and from the overlay itself, since either may hold the
        // focus. The cast gives the two pointers one type, which the braced list needs.
        for (juce::Component* focus : { &shown.focusTarget, static_cast<juce::Component*> (&shown.overlay) })
        {
            for (const auto& c : cases)
            {
                // Plain Escape, the first case, hides the overlay, so it has to be opened again
                // before the next key.
                show (host, shown);
                const bool consumed = test::pressKey (*focus, c.key);
                // Anything the key handler posted must have run before visibility is read, or a
                // late close would be missed.
                test::deliverPostedMessages();

                const auto what = juce::String (shown.name) + ", " + c.key.getTextDescription() + " at "
                                  + (focus == &shown.overlay ? "the overlay" : "its child");
                EXPECT_EQ (consumed, c.consumed) << what;
                EXPECT_EQ (shown.overlay.isVisible(), ! c.closes) << what;
            }
        }
    }
    // Tab turns this global flag on; left set, it would carry over into later tests in the same
    // process.
    focusFramesVisible = false;
}

TEST (CardOverlay, TabAndShiftTabGoRoundTheControlsFromNoneToTheFirstOrTheLast)
{
    struct Case
    {
        int current, count;
        bool forward;
        int next;
    };
    // A current index of -1 means that nothing has the focus: forward then gives 0 and back gives
    // count - 1, here 2. Steps past either end wrap round, an empty list gives -1, and an index
    // beyond the count (5 of 3) must still lead to a valid one.
    const Case cases[] = {
        { -1, 3, true, 0 },  { -1, 3, false, 2 }, { 0, 3, true, 1 },  { 2, 3, true, 0 },  { 0, 3, false, 2 },
        { 1, 3, false, 0 },  { 0, 1, true, 0 },   { 0, 1, false, 0 }, { -1, 0, true, -1 }, { 5, 3, true, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (nextFocusIndex (c.current, c.count, c.forward), c.next)
            << c.current << " of " << c.count << (c.forward ? " forward" : " back");
}

TEST (CardOverlay, APressOnTheDimmedAreaClosesAndOneOnTheCardDoesNot)
{
    for (const auto size : { juce::Point<int> (1100, 680), juce::Point<int> (1920, 1200) })
    {
        OverlayHost host (size.x, size.y);
        for (const auto& shown : showEach (host))
        {
            const auto card = shown.card;
            const auto middle = card.getCentreY();
            // The presses lie on both sides of the card's edges. getRight() and getBottom() are
            // the first pixels outside: an about card at x 310 and 480 wide has its right edge at
            // 790, so a press at 790 closes and one at 789 does not.
            const struct
            {
                juce::Point<int> at;
                bool closes;
            } presses[] = {
                { { 3, 3 }, true },
                { { size.x - 2, size.y - 2 }, true },
                { { card.getX() - 1, middle }, true },
                { { card.getRight(), middle }, true },
                { { card.getCentreX(), card.getBottom() }, true },
                { { card.getX(), middle }, false },
                { { card.getRight() - 1, card.getBottom() - 1 }, false },
                { { card.getX() + 4, card.getY() + 4 }, false },
                { card.getCentre(), false },
            };

            for (const auto& press : presses)
            {
                show (host, shown);
                test::pressMouse (shown.overlay, press.at);
                EXPECT_EQ (shown.overlay.isVisible(), ! press.closes)
                    << shown.name << " at " << size.toString() << ", press at " << press.at.toString();
            }
        }
    }
}

TEST (CardOverlay, TheCloseButtonHidesAndShowingBringsTheOverlayToTheFront)
{
    OverlayHost host;
    juce::Component content;
    // Z-order 0 puts the content at the back, so the checks on the last child show that an overlay
    // really came in front of something.
    host.addAndMakeVisible (content, 0);

    for (const auto& shown : showEach (host))
    {
        show (host, shown);
        EXPECT_TRUE (shown.overlay.isVisible());
        EXPECT_EQ (host.getChildren().getLast(), &shown.overlay) << shown.name;
        EXPECT_EQ (shown.closeButton.getTooltip(), "Close");

        // The click is posted as a message, so the overlay is still visible right after this call
        // and the test has to run messages until it hides.
        shown.closeButton.triggerClick();
        EXPECT_TRUE (test::runMessagesUntil ([&] { return ! shown.overlay.isVisible(); })) << shown.name;
    }

    // With both overlays already visible, opening one must still change the stacking order, not
    // just the visibility.
    host.help.setVisible (true);
    host.about.setVisible (true);
    host.showHelp();
    EXPECT_EQ (host.getChildren().getLast(), &host.help);
    host.about.show();
    EXPECT_EQ (host.getChildren().getLast(), &host.about);
    EXPECT_EQ (host.getChildren().getFirst(), &content);
}

TEST (CardOverlay, DimsTheWindowAndFillsTheCardInEverySkin)
{
    test::ClassicAfterwards classic;
    for (const auto& skin : theme::skinList())
    {
        theme::setSkin (skin.id, false);
        const auto& p = theme::currentPalette();
        // Painting the shadow colour at dimAlpha over opaque white gives white moved dimAlpha /
        // 255 of the way towards it; an alpha of 51, for example, would move it one fifth. The
        // float divisor keeps the fraction.
        const auto dimmed = juce::Colours::white.interpolatedWith (p[theme::Role::shadow], CardOverlay::dimAlpha / 255.0f);

        OverlayHost host;
        for (const auto& shown : showEach (host))
        {
            // The overlay of the previous row would otherwise stay visible and dim the corners a
            // second time.
            host.help.setVisible (false);
            host.about.setVisible (false);
            show (host, shown);
            // At scale 1 the image's pixels match the host's coordinates, so the card's bounds can
            // be used to pick them.
            const auto image = host.createComponentSnapshot (host.getLocalBounds(), true, 1.0f);
            const auto card = shown.card;
            const auto what = skin.id + " " + shown.name;

            // Far from the card's shadow: white dimmed by the shadow colour.
            EXPECT_TRUE (test::coloursNear (image.getPixelAt (4, 4), dimmed, 2)) << what;
            EXPECT_TRUE (test::coloursNear (image.getPixelAt (host.getWidth() - 5, host.getHeight() - 5), dimmed, 2)) << what;

            // Inside the card, clear of texts and controls: the field colour that covers the panel.
            const juce::Point<int> inside (card.getCentreX(), card.getBottom() - 8);
            // The point is 8 above the bottom edge: in the 364 high about card that is 356 down,
            // well below the support row, which ends at 247. The tolerance is 24 here against 2
            // for the corners, so the colour need only be close.
            EXPECT_TRUE (test::coloursNear (image.getPixelAt (inside.x, inside.y), p[theme::Role::surfaceLow], 24)) << what;
        }
    }
}
