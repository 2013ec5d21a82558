/*
 * Checks a plugin editor's header strip: where its parts sit at given widths, and how its buttons
 * follow the processor's undo history, A/B slot, bypass and current preset. Most tests change the
 * processor or the actions, then call a timerCallback by hand or let messages run, and read what
 * the header shows. Clicks go the other way, from a button through the message queue to the
 * processor. Two tests put the header on the desktop and feed mouse events to its window, while
 * the layout tables call plain functions with sizes.
 */
#include "OverlayTestSupport.h"
#include "browser/PresetActions.h"
#include "browser/PresetBrowser.h"
#include "editor/HeaderBar.h"
#include "editor/HeaderBarLayout.h"
#include "plugin/VorantAudioProcessor.h"
#include "support/RepaintCounter.h"
#include "support/TemporaryDocuments.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vorant;

namespace
{
// Gives each test a fresh processor with its own actions and header, so an undo step or a loaded
// preset never carries over between tests.
struct Header : ::testing::Test
{
    Header()
    {
        // Errors are swallowed and the callback is dropped, so a failing action cannot hold up the
        // run with a box. Tests have to check the result themselves.
        actions.showErrorBox = [] (const juce::String&, std::function<void()>) {};
        header.setSize (1412, 64);
    }

    // Looks at direct children only. A missing id records a failure but still returns a component,
    // the header itself, so callers can dereference the result without a null check and the test
    // goes on.
    juce::Component* byId (const juce::String& id)
    {
        for (auto* child : header.getChildren())
            if (child->getComponentID() == id)
                return child;
        ADD_FAILURE() << "no " << id;
        return &header;
    }

    /** A mouse event at a point of the preset control, given to the header's window as the
        windowing system gives it, so JUCE calls every mouse listener it calls for a user. */
    void mouseAt (juce::Point<int> inControl, juce::ModifierKeys buttons = {})
    {
        // There is a peer only after addToDesktop, so a test must call that before mouseAt or
        // click. The assertion leaves just this helper; the calling test carries on.
        auto* peer = header.getPeer();
        ASSERT_NE (peer, nullptr) << "the header is on the desktop";
        // The window takes positions relative to its own component, so the point is converted from
        // the preset control's coordinates. Points outside the control, even negative ones, are
        // valid.
        const auto at = peer->getComponent().getLocalPoint (&header.getPresetBrowser(), inControl).toFloat();
        // This state is global to JUCE and is set along with the event, so code that asks for the
        // current modifiers sees the same buttons as the event carries.
        juce::ModifierKeys::currentModifiers = buttons;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    // Moves without a button, presses, then releases at the same point. The first move puts the
    // mouse over the target before the press.
    void click (juce::Point<int> inControl)
    {
        mouseAt (inControl);
        mouseAt (inControl, juce::ModifierKeys::leftButtonModifier);
        mouseAt (inControl);
    }

    test::TemporaryDocuments documents;
    test::EnglishAfterwards english;
    // Members are built in this order and destroyed in reverse. The actions refer to the processor
    // and the parent, and the header to the processor and the actions, so each must come after
    // what it uses.
    VorantAudioProcessor processor;
    juce::Component parent;
    PresetActions actions { processor, processor.presetManager, parent };
    HeaderBar header { processor, actions };
};
} // namespace

TEST_F (Header, At1412PixelsEveryPartHasItsPlace)
{
    EXPECT_EQ (header.getTitleArea(), juce::Rectangle<int> (66, 0, 440, 64));
    EXPECT_EQ (header.getPresetBrowser().getBounds(), juce::Rectangle<int> (514, 12, 420, 40));
    EXPECT_EQ (test::rectangles ({ byId ("header.presets")->getBounds(), byId ("header.undo")->getBounds(),
                                   byId ("header.redo")->getBounds(), byId ("header.reset")->getBounds(),
                                   byId ("header.ab")->getBounds(), byId ("header.abCopy")->getBounds(),
                                   byId ("header.settings")->getBounds(), byId ("header.help")->getBounds(),
                                   byId ("header.bypass")->getBounds() }),
               test::rectangles ({ { 16, 14, 36, 36 }, { 962, 14, 36, 36 }, { 1004, 14, 36, 36 }, { 1046, 14, 36, 36 },
                                   { 1102, 15, 110, 34 }, { 1218, 15, 34, 34 }, { 1272, 14, 36, 36 },
                                   { 1316, 14, 36, 36 }, { 1360, 14, 36, 36 } }));
}

// The title widths fit (width - 82) / 3, rounded down, with a ceiling of 440 and a floor of 0:
// 1000 gives 918 / 3 = 306, while 1412 would give 443 and stops at 440. At 700 the title ends at
// 66 + 206 = 272 and undo's right edge is 700 - 414 = 286, which leaves undo 14 pixels.
TEST_F (Header, ANarrowHeaderShrinksTheMiddleFirst)
{
    struct Case
    {
        int width;
        int titleWidth, presetControlWidth, undoWidth;
    } cases[] = {
        { 1412, 440, 420, 36 },
        { 1000, 306, 158, 36 },   // the title takes a third, the preset control what is left
        { 800, 239, 25, 36 },
        { 700, 206, 0, 14 },      // the preset control is gone, then undo shrinks
        { 400, 106, 0, 0 },
        { 0, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto layout = headerLayout (c.width, 64);
        EXPECT_EQ (layout.title.getWidth(), c.titleWidth) << c.width;
        EXPECT_EQ (layout.presetControl.getWidth(), c.presetControlWidth) << c.width;
        EXPECT_EQ (layout.undo.getWidth(), c.undoWidth) << c.width;
        // The margin of 16 holds on both sides: at width 0 the right edge stays at 16 instead of
        // going to -16.
        EXPECT_EQ (layout.bypass.getRight(), juce::jmax (16, c.width - 16)) << c.width;
        EXPECT_GE (layout.presetControl.getX(), layout.title.getRight()) << c.width;
        // A preset control squeezed to nothing may start to the right of undo. The limit is then
        // its own left edge, so the check asks only that its width is 0.
        EXPECT_LE (layout.presetControl.getRight(), juce::jmax (layout.presetControl.getX(), layout.undo.getX())) << c.width;
    }
}

TEST_F (Header, UndoAndRedoAreDisabledInAFreshInstanceAndFollowTheHistory)
{
    EXPECT_FALSE (header.undoButton.isEnabled());
    EXPECT_FALSE (header.redoButton.isEnabled());

    // The undo step is stored before the change, so undoing brings back the gain of 0 that is
    // expected at the end.
    processor.stateManager.pushUndo();
    setParameterValue (processor.parameters, "inputGain", 4.0f);
    header.timerCallback();
    EXPECT_TRUE (header.undoButton.isEnabled());
    EXPECT_FALSE (header.redoButton.isEnabled());

    header.undoButton.triggerClick();
    // triggerClick only posts a message, so the undo has not happened until the queue is run. The
    // tick after it then refreshes the enabled states.
    test::deliverPostedMessages();
    header.timerCallback();
    EXPECT_FALSE (header.undoButton.isEnabled());
    EXPECT_TRUE (header.redoButton.isEnabled());
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("inputGain")->load(), 0.0f);
}

TEST_F (Header, KeepsItsHundredMillisecondTickAtRestAndShowsUndoAndTheSlotOnIt)
{
    // The header's own timer: quiet ticks leave it at 100 ms, so an undo step or a slot
    // switch made while the editor rests shows within one tick.
    for (int i = 0; i < 50; ++i)
        header.timerCallback();
    ASSERT_TRUE (header.isTimerRunning());
    EXPECT_EQ (header.getTimerInterval(), 100);

    processor.stateManager.pushUndo();
    setParameterValue (processor.parameters, "inputGain", 4.0f);
    // Here timerCallback is not called by hand: the message loop runs and the header's real timer
    // has to bring the change in.
    EXPECT_TRUE (test::runMessagesUntil ([&] { return header.undoButton.isEnabled(); }));
    processor.stateManager.selectSlot (1);
    EXPECT_TRUE (test::runMessagesUntil ([&] { return header.abControl.selectedIndex == 1; }));
    EXPECT_EQ (header.getTimerInterval(), 100);
}

TEST_F (Header, TheABTooltipsTellWhatEachSlotHolds)
{
    const juce::String intro = "A/B comparison: two independent sets of settings, each with its own preset and undo history.";
    EXPECT_EQ (header.abControl.getTooltip(), intro + "\nA: Init  (playing)\nB: not used yet (starts as a copy of A)");
    EXPECT_EQ (header.copyButton.getTooltip(), "Copy A to B");

    auto& model = processor.presetManager;
    ASSERT_TRUE (actions.load (model.indexOfId (model.presets[5].id)));
    // Kept as a copy because currentName changes with the slot and with the next load, while slot
    // A's tooltip line must still show this name.
    const auto first = model.currentName;
    // The notification matters: it lets the header pass the choice on to the state manager, which
    // the next line confirms.
    header.abControl.setSelectedIndex (1, juce::sendNotification);
    EXPECT_EQ (processor.stateManager.getCurrentSlot(), 1);
    // Slot B is current now, so this preset goes there and A keeps the one loaded before.
    ASSERT_TRUE (actions.load (8));
    header.timerCallback();
    EXPECT_EQ (header.abControl.getTooltip(), intro + "\nA: " + first + "\nB: " + model.currentName + "  (playing)");
    EXPECT_EQ (header.copyButton.getTooltip(), "Copy B to A");

    // A slot switched from elsewhere (a shortcut, undo of a host) shows on the next tick.
    processor.stateManager.selectSlot (0);
    header.timerCallback();
    EXPECT_EQ (header.abControl.selectedIndex, 0);

    // Nothing else changes here, so the tick alone has to rebuild the texts in the new language.
    // Slot A is playing again, hence the copy direction from A to B.
    i18n::setLanguage ("ru", false);
    header.timerCallback();
    EXPECT_TRUE (header.abControl.getTooltip().endsWith (juce::String::fromUTF8 ("  (звучит)\nB: ") + model.presets[8].name))
        << header.abControl.getTooltip();
    EXPECT_EQ (header.copyButton.getTooltip(), juce::String::fromUTF8 ("Копировать A в B"));
}

TEST_F (Header, ASlotNeverVisitedIsDescribedAsACopyOfTheOther)
{
    // The arguments are the current slot, then for A and B whether the slot is used and its preset
    // name. The introduction, up to the first line break, is cut off before comparing.
    EXPECT_EQ (abTooltip (1, { false, "" }, { true, "Wide" }).fromFirstOccurrenceOf ("\n", false, false),
               "A: not used yet (starts as a copy of B)\nB: Wide  (playing)");
    // A used slot with an empty name reads as Init; only the flag decides whether it counts as not
    // used yet.
    EXPECT_EQ (abTooltip (0, { true, "" }, { true, "Keys" }).fromFirstOccurrenceOf ("\n", false, false),
               "A: Init  (playing)\nB: Keys");
}

TEST_F (Header, HostAutomationOfBypassShowsAtOnce)
{
    auto* bypass = processor.parameters.getParameter ("bypass");
    ASSERT_FALSE (header.bypassButton.getToggleState());

    // On the message thread the button follows before any timer could tick.
    bypass->setValueNotifyingHost (1.0f);
    // No message is delivered between the change and this check, so it passes only if the button
    // is updated inside the setValueNotifyingHost call.
    EXPECT_TRUE (header.bypassButton.getToggleState());

    // From a host thread it follows through the message queue.
    std::thread host ([bypass] { bypass->setValueNotifyingHost (0.0f); });
    // Joining first means the change is complete before messages are run, so the wait below covers
    // only the queued update.
    host.join();
    EXPECT_TRUE (test::runMessagesUntil ([this] { return ! header.bypassButton.getToggleState(); }));

    header.bypassButton.triggerClick();
    test::deliverPostedMessages();
    EXPECT_FLOAT_EQ (bypass->getValue(), 1.0f);
}

// At 420 wide, margins of 4 leave 412; three buttons of 32 and a gap of 4 before save take 100, so
// the name gets 312. At 90 the inner 82 less previous, save and the gap leaves 14 for next. At 60
// the gap goes too, and save gets 52 - 32 = 20.
TEST (HeaderPresetControl, PreviousNameNextAndSaveShareTheWidthLeftToRight)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> previous, name, next, save;
    } cases[] = {
        { 420, 40, { 4, 4, 32, 32 }, { 36, 4, 312, 32 }, { 348, 4, 32, 32 }, { 384, 4, 32, 32 } },
        { 108, 40, { 4, 4, 32, 32 }, { 36, 4, 0, 32 }, { 36, 4, 32, 32 }, { 72, 4, 32, 32 } },  // 3 x 32 + 4: no name
        { 90, 40, { 4, 4, 32, 32 }, { 36, 4, 0, 32 }, { 36, 4, 14, 32 }, { 54, 4, 32, 32 } },   // next narrows first
        { 60, 40, { 4, 4, 32, 32 }, { 36, 4, 0, 32 }, { 36, 4, 0, 32 }, { 36, 4, 20, 32 } },    // then save
        { 0, 0, { 4, 4, 0, 0 }, { 4, 4, 0, 0 }, { 4, 4, 0, 0 }, { 4, 4, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        const auto layout = presetBrowserLayout (c.width, c.height);
        EXPECT_EQ (test::rectangles ({ layout.previous, layout.name, layout.next, layout.save }),
                   test::rectangles ({ c.previous, c.name, c.next, c.save }))
            << c.width << " x " << c.height;
    }
}

TEST_F (Header, ThePresetControlShowsTheNameAndTheModifiedStateOnItsTick)
{
    auto& control = header.getPresetBrowser();
    auto& model = processor.presetManager;
    ASSERT_TRUE (actions.load (3));
    control.timerCallback();
    EXPECT_EQ (control.getShownName(), model.currentName);
    EXPECT_FALSE (control.isShownModified());
    EXPECT_EQ (control.getTooltip(), "Every preset by category, and the preset options: save, revert, load file, copy/paste settings");

    setParameterValue (processor.parameters, "outputGain", 2.0f);
    control.timerCallback();
    EXPECT_TRUE (control.isShownModified());
    EXPECT_EQ (control.getTooltip(), "Changed since the preset was loaded. Save to keep it, or choose Revert in this menu.");

    // The step starts from a modified preset, and still moves straight from index 3 to 4 and then
    // back.
    control.getNextButton().triggerClick();
    test::deliverPostedMessages();
    EXPECT_EQ (model.currentId, model.presets[4].id);
    control.getPreviousButton().triggerClick();
    test::deliverPostedMessages();
    EXPECT_EQ (model.currentId, model.presets[3].id);
}

TEST_F (Header, AClickOnTheNameOpensOneMenuAndOneOnAnArrowOrSaveActsOnce)
{
    // The clicks go through the window as the windowing system delivers them, so JUCE calls
    // every mouse listener it would call for a user's click.
    header.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    header.setVisible (true);
    auto& control = header.getPresetBrowser();
    // An open popup menu counts as a modal component, so this number tells how many menus are
    // open.
    auto& modal = *juce::ModalComponentManager::getInstance();
    const auto closeMenus = [&]
    {
        juce::PopupMenu::dismissAllActiveMenus();
        // Menus close through the message loop, so messages run until none is left; otherwise the
        // next click would meet the old menu.
        ASSERT_TRUE (test::runMessagesUntil ([&] { return modal.getNumModalComponents() == 0; }));
    };
    int listChanges = 0;
    actions.onListChanged = [&] { ++listChanges; };

    auto& model = processor.presetManager;
    ASSERT_TRUE (actions.load (3));
    ASSERT_EQ (modal.getNumModalComponents(), 0);

    // The name, at its middle and near its ends: one options menu each time.
    const auto name = control.getNameArea();
    // The corner points are moved 2 pixels inwards because a rectangle's bottom right point lies
    // just outside it.
    for (const auto at : { name.getCentre(), name.getTopLeft() + juce::Point<int> (2, 2), name.getBottomRight() - juce::Point<int> (2, 2) })
    {
        click (at);
        EXPECT_EQ (modal.getNumModalComponents(), 1) << "a click at " << at.toString();
        closeMenus();
    }

    // Each arrow steps one preset and opens no menu.
    click (control.getNextButton().getBounds().getCentre());
    // Runs the button's action, and would also let a menu opened late appear before the count
    // below.
    test::deliverPostedMessages();
    EXPECT_EQ (model.currentId, model.presets[4].id);
    EXPECT_EQ (modal.getNumModalComponents(), 0);
    click (control.getPreviousButton().getBounds().getCentre());
    test::deliverPostedMessages();
    EXPECT_EQ (model.currentId, model.presets[3].id);
    EXPECT_EQ (modal.getNumModalComponents(), 0);

    // Save rewrites the current user preset once, without a dialog or a menu.
    juce::String error;
    // Makes a user preset current, so that save has one to overwrite. The counter is then reset to
    // count the click alone.
    ASSERT_TRUE (model.saveAs ("Mine", {}, {}, &error)) << error;
    listChanges = 0;
    click (control.getSaveButton().getBounds().getCentre());
    test::deliverPostedMessages();
    EXPECT_EQ (listChanges, 1);
    EXPECT_EQ (actions.getOpenDialog(), nullptr);
    EXPECT_EQ (modal.getNumModalComponents(), 0);
    closeMenus();
    header.removeFromDesktop();
}

TEST_F (Header, TheHoverOutlineFollowsTheMouseOntoAndOffEachButton)
{
    header.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    header.setVisible (true);
    auto& control = header.getPresetBrowser();
    auto* repaints = new test::RepaintCounter(); // counts the repaints of the whole control
    control.setCachedComponentImage (repaints); // the control owns it from here
    // Six pixels above the control, which starts at y = 12, is still inside the header, so the
    // window gets the move and the mouse really leaves the control.
    const auto outside = juce::Point<int> (control.getWidth() / 2, -6);

    for (auto* button : { &control.getPreviousButton(), &control.getNextButton(), &control.getSaveButton() })
    {
        mouseAt (outside);
        // Cleared after the move outside, so only repaints caused by entering the button count.
        repaints->whole = 0;
        mouseAt (button->getBounds().getCentre());
        // The argument includes child components: the mouse is over a button inside the control,
        // not over the control's own surface.
        EXPECT_TRUE (control.isMouseOverOrDragging (true));
        EXPECT_GE (repaints->whole, 1) << button->getComponentID() << ": the outline turns to its hover colours";

        repaints->whole = 0;
        mouseAt (outside);
        EXPECT_FALSE (control.isMouseOverOrDragging (true));
        EXPECT_GE (repaints->whole, 1) << button->getComponentID() << ": the outline turns back";
    }
    // Deletes the counter, so repaints must not be used after this.
    control.setCachedComponentImage (nullptr);
    header.removeFromDesktop();
}
