#pragma once

#include "OverlayTestSupport.h"
#include "editor/EditorMenus.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "plugin/VorantAudioProcessor.h"
#include "support/MenuKeys.h"
#include "theme/FocusFrames.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>
#include <vector>

namespace vorant::test
{
/** The windows on the desktop that were not there when it was made: a shown menu's. */
struct NewWindows
{
    NewWindows()
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            before.insert (juce::Desktop::getInstance().getComponent (i));
    }

    juce::Component* find() const
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); before.count (c) == 0 && c->isShowing() && c->getWidth() > 0)
                return c;
        return nullptr;
    }

    std::set<juce::Component*> before;
};

/** Until the menu shows, or until its window has left the desktop (not only hidden: a new
    window may take the old one's address). */
inline bool waitForMenu (const NewWindows& windows, bool shown)
{
    return runMessagesUntil ([&]
    {
        if (shown)
            return windows.find() != nullptr;
        return windows.find() == nullptr && juce::Desktop::getInstance().getNumComponents() <= (int) windows.before.size();
    });
}

/** A menu closes itself when no window of the process has the focus: the editor takes it
    before a menu opens. */
inline bool focus (juce::Component& window)
{
    const auto focused = [&] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); };
    // The window manager may still be busy with a window that went a moment ago: ask again
    // each second until the deadline.
    for (int attempt = 0; attempt < 10 && ! focused(); ++attempt)
    {
        window.toFront (true);
        window.grabKeyboardFocus();
        runMessagesUntil (focused, 1.0);
    }
    return focused();
}

/** A window of its own on the desktop that takes the focus from the program's other windows,
    as another program's window would. */
struct OtherWindow : juce::Component
{
    OtherWindow()
    {
        setBounds (100, 100, 300, 200);
        setWantsKeyboardFocus (true);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }

    /** Until the focus has left every other window: the program holds it here too (the
        window manager may have moved it here, or back, before the program heard). Only the
        window system's focus is moved, as a click into another program's window moves it:
        the window that loses it keeps in mind which of its components had it. */
    bool takeFocus()
    {
        for (int attempt = 0; attempt < 10 && ! holdsFocus(); ++attempt)
        {
            getPeer()->toFront (true);
            getPeer()->grabFocus();
            runMessagesUntil ([this] { return holdsFocus(); }, 1.0);
        }
        return holdsFocus();
    }

    bool holdsFocus() const
    {
        return getPeer() != nullptr && getPeer()->isFocused() && juce::Component::getCurrentlyFocusedComponent() == this;
    }
};

/** A left click at the centre of target, through the peer of its window as the windowing
    system gives it: as JUCE's X11 layer does for a press, the window first comes to the front
    with the keyboard focus. False when target is not showing. */
inline bool clickThroughWindow (juce::Component& target)
{
    auto* peer = target.getPeer();
    if (peer == nullptr || ! target.isShowing())
        return false;
    peer->toFront (true);
    const auto at = peer->getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
    for (const auto buttons : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
    {
        juce::ModifierKeys::currentModifiers = buttons;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }
    return true;
}

/** A key pressed in the window of inWindow: the window hands it to the focused component
    (or to itself), then up through its parents, as it does a user's key. */
inline bool pressThroughWindow (juce::Component& inWindow, const juce::KeyPress& key)
{
    auto* peer = inWindow.getPeer();
    return peer != nullptr && peer->handleKeyPress (key);
}

/** Keys that edit or select bands in the graph or the band editor; none is a shortcut of
    the window (a plug-in's: Space is not one). */
inline std::vector<juce::KeyPress> keysForTheBands()
{
    const auto shift = juce::ModifierKeys::shiftModifier, ctrl = juce::ModifierKeys::ctrlModifier;
    return { juce::KeyPress (juce::KeyPress::deleteKey), juce::KeyPress (juce::KeyPress::backspaceKey),
             juce::KeyPress (juce::KeyPress::leftKey),   juce::KeyPress (juce::KeyPress::rightKey),
             juce::KeyPress (juce::KeyPress::upKey),     juce::KeyPress (juce::KeyPress::downKey),
             juce::KeyPress (juce::KeyPress::upKey, shift, 0), juce::KeyPress ('a', ctrl, 0),
             juce::KeyPress ('d', ctrl, 0),              juce::KeyPress ('v', ctrl, 0),
             juce::KeyPress (juce::KeyPress::spaceKey),  juce::KeyPress (juce::KeyPress::returnKey),
             juce::KeyPress (juce::KeyPress::escapeKey, ctrl, 0) };
}

/** The component ids of a list of components. */
inline juce::StringArray idsOf (const std::vector<juce::Component*>& components)
{
    juce::StringArray ids;
    for (auto* c : components)
        ids.add (c->getComponentID());
    return ids;
}

/** What a key behind an overlay could change: the band selection, every parameter and the
    window's size. */
struct BehindTheOverlay
{
    std::vector<int> selected;
    int primary = -1;
    std::vector<float> parameters;
    juce::Rectangle<int> bounds;

    static BehindTheOverlay of (VorantAudioProcessorEditor& editor, juce::AudioProcessor& processor)
    {
        BehindTheOverlay b { editor.getBandActions().selection.selected(), editor.getBandActions().selection.primary, {},
                             editor.getBounds() };
        for (auto* parameter : processor.getParameters())
            b.parameters.push_back (parameter->getValue());
        return b;
    }

    bool operator== (const BehindTheOverlay& other) const
    {
        return selected == other.selected && primary == other.primary && parameters == other.parameters && bounds == other.bounds;
    }
};

/** Opens the view menu with a click on the gear and chooses the item of that id, as a user
    does with the mouse: the press on the item gives the menu's window the focus, so JUCE's
    X11 layer tells the editor's window that it lost it, and that it has it again once the
    menu has gone and the window manager activates the window below, by then with whatever
    the item opened. The editor's window is on the desktop and has the focus. */
inline void openFromViewMenu (VorantAudioProcessorEditor& editor, int id)
{
    const auto shown = buildViewMenu (editor.getViewMenuState());
    NewWindows windows;
    ASSERT_TRUE (clickThroughWindow (editor.getHeaderBar().gearButton));
    ASSERT_TRUE (waitForMenu (windows, true));
    auto* menu = windows.find();
    editor.getPeer()->handleFocusLoss();
    ASSERT_TRUE (chooseWithKeys (*menu, shown, id));
    ASSERT_TRUE (waitForMenu (windows, false));
    deliverPostedMessages(); // the menu's result
    editor.getPeer()->handleFocusGain();
}

/** The id of the component that has the keyboard focus, or what holds it when that has none
    (a text box's inner parts); "(none)" when nothing has it. */
inline juce::String focusedId (juce::Component& within)
{
    for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr; c = c->getParentComponent())
    {
        if (c->getComponentID().isNotEmpty())
            return c->getComponentID();
        if (c == &within)
            break;
    }
    return "(none)";
}

/** Opens an overlay of the editor with open (the editor's window on the desktop, band 9
    selected, the graph with the keyboard focus, as after the user's last edit there) and
    checks what a user meets: the overlay has the focus; no key of keysForTheBands changes
    what it covers; Tab goes round the overlay's controls, whose ids are controlIds in that
    order, and Shift+Tab back, never leaving it; the window's shortcuts act as without the
    overlay (Ctrl+Z, Ctrl+Shift+Z, Ctrl+Y on an edit, F11 there and back) and it stays;
    Return presses its focused close button. Opened again, Escape closes it without touching
    the selection, and then the keys reach the graph again (Tab selects the next band).
    Bands 9 and 15 are used, none between them. */
inline void expectOverlayKeys (VorantAudioProcessorEditor& editor, VorantAudioProcessor& processor, CardOverlay& overlay,
                               const std::function<void()>& open, const juce::StringArray& controlIds)
{
    auto& selection = editor.getBandActions().selection;
    auto& graph = editor.getGraphPanel().getGraph();
    ASSERT_TRUE (focus (editor));
    selection.selectOnly (9);
    graph.grabKeyboardFocus();
    ASSERT_TRUE (graph.hasKeyboardFocus (false));
    const auto before = BehindTheOverlay::of (editor, processor);

    open();
    ASSERT_TRUE (runMessagesUntil ([&] { return overlay.isVisible(); }));
    EXPECT_TRUE (overlay.hasKeyboardFocus (true)) << "the overlay holds the focus";

    for (const auto& key : keysForTheBands())
    {
        pressThroughWindow (editor, key);
        EXPECT_TRUE (overlay.isVisible()) << key.getTextDescription();
    }
    deliverPostedMessages();
    EXPECT_TRUE (BehindTheOverlay::of (editor, processor) == before) << "the keys changed what the overlay covers";

    // Tab goes round the overlay's own controls, twice over; Shift+Tab comes back.
    EXPECT_EQ (idsOf (overlay.focusableControls()), controlIds);
    const auto tab = juce::KeyPress (juce::KeyPress::tabKey), backTab = juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
    for (int i = 0; i < 2 * controlIds.size(); ++i)
    {
        EXPECT_TRUE (pressThroughWindow (editor, tab));
        EXPECT_EQ (focusedId (overlay), controlIds[i % controlIds.size()]) << "Tab " << i + 1;
    }
    for (int i = controlIds.size() - 1; i >= 0; --i)
    {
        EXPECT_TRUE (pressThroughWindow (editor, backTab));
        EXPECT_EQ (focusedId (overlay), controlIds[(i + controlIds.size() - 1) % controlIds.size()]) << "Shift+Tab";
    }
    EXPECT_TRUE (focusFramesVisible) << "Tab shows the focus frames";
    EXPECT_TRUE (BehindTheOverlay::of (editor, processor) == before) << "Tab moved nothing behind the overlay";

    // The window's own shortcuts act as they do without the overlay, which stays.
    auto* gain = processor.parameters.getParameter ("outputGain");
    gain->setValueNotifyingHost (gain->convertTo0to1 (0.0f));
    processor.stateManager.pushUndo();
    gain->setValueNotifyingHost (gain->convertTo0to1 (6.0f));
    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;
    const struct
    {
        juce::KeyPress key;
        float gainAfter;
    } edits[] = { { { 'z', ctrl, 0 }, 0.0f }, { { 'Z', ctrl | shift, 0 }, 6.0f }, { { 'z', ctrl, 0 }, 0.0f }, { { 'y', ctrl, 0 }, 6.0f } };
    for (const auto& edit : edits)
    {
        EXPECT_TRUE (pressThroughWindow (editor, edit.key)) << edit.key.getTextDescription();
        EXPECT_NEAR (gain->convertFrom0to1 (gain->getValue()), edit.gainAfter, 1.0e-3) << edit.key.getTextDescription();
    }
    const auto size = editor.getBounds();
    EXPECT_TRUE (pressThroughWindow (editor, juce::KeyPress (juce::KeyPress::F11Key)));
    EXPECT_NE (editor.getBounds(), size) << "F11 makes the editor as large as its display";
    EXPECT_EQ (overlay.getBounds(), editor.getLocalBounds());
    EXPECT_TRUE (pressThroughWindow (editor, juce::KeyPress (juce::KeyPress::F11Key)));
    EXPECT_EQ (editor.getBounds(), size) << "and the next F11 takes it back";
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (overlay.hasKeyboardFocus (true));

    // Return presses the focused button: the close button, reached with Tab.
    const auto closeId = [&]
    {
        for (const auto& id : controlIds)
            if (id.endsWith (".close"))
                return id;
        return juce::String();
    }();
    for (int i = 0; i < controlIds.size() && focusedId (overlay) != closeId; ++i)
        pressThroughWindow (editor, tab);
    ASSERT_EQ (focusedId (overlay), closeId);
    EXPECT_TRUE (pressThroughWindow (editor, juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (runMessagesUntil ([&] { return ! overlay.isVisible(); })) << "Return on the close button closes the overlay";

    open();
    ASSERT_TRUE (runMessagesUntil ([&] { return overlay.isVisible(); }));
    EXPECT_TRUE (overlay.hasKeyboardFocus (true)) << "the overlay holds the focus again";
    EXPECT_TRUE (pressThroughWindow (editor, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (overlay.isVisible()) << "Escape closes the overlay";
    EXPECT_EQ (selection.primary, 9) << "Escape did not clear the selection behind the overlay";

    EXPECT_TRUE (pressThroughWindow (editor, tab));
    EXPECT_EQ (selection.primary, 15) << "with the overlay gone, the keys reach the graph again";
}
} // namespace vorant::test
