#pragma once

#include "OverlayTestSupport.h"
#include "editor/EditorMenus.h"
#include "editor/VorantAudioProcessorEditor.h"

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
    window.toFront (true);
    window.grabKeyboardFocus();
    return runMessagesUntil ([&] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); });
}

/** Chooses the item of that id in the shown menu window with the keys, as a user would:
    down past the items before it (separators and disabled items are skipped), then Return.
    menu is what the window shows. False when the top level of menu has no such item. */
inline bool chooseWithKeys (juce::Component& menuWindow, const juce::PopupMenu& menu, int id)
{
    int downs = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator || item.isSectionHeader || ! item.isEnabled)
            continue;
        ++downs;
        if (item.itemID == id && item.subMenu == nullptr)
        {
            for (int i = 0; i < downs; ++i)
                menuWindow.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
            menuWindow.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            return true;
        }
    }
    return false;
}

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

/** Keys that edit or select bands in the graph, and the window's own shortcuts. */
inline std::vector<juce::KeyPress> keysThatEditTheGraph()
{
    const auto shift = juce::ModifierKeys::shiftModifier, ctrl = juce::ModifierKeys::ctrlModifier;
    return { juce::KeyPress (juce::KeyPress::tabKey),        juce::KeyPress (juce::KeyPress::tabKey, shift, 0),
             juce::KeyPress (juce::KeyPress::deleteKey),     juce::KeyPress (juce::KeyPress::backspaceKey),
             juce::KeyPress (juce::KeyPress::leftKey),       juce::KeyPress (juce::KeyPress::rightKey),
             juce::KeyPress (juce::KeyPress::upKey),         juce::KeyPress (juce::KeyPress::downKey),
             juce::KeyPress (juce::KeyPress::upKey, shift, 0), juce::KeyPress ('a', ctrl, 0),
             juce::KeyPress ('d', ctrl, 0),                  juce::KeyPress ('z', ctrl, 0),
             juce::KeyPress (juce::KeyPress::F11Key),        juce::KeyPress (juce::KeyPress::escapeKey, ctrl, 0) };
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

/** Opens an overlay of the editor with open (the band editor's window on the desktop, band 9
    selected, the graph with the keyboard focus, as after the user's last edit there) and
    checks what a user meets: the overlay has the focus; every key of keysThatEditTheGraph is
    consumed and changes nothing behind it; Escape closes it without touching the selection;
    then the keys reach the graph again (Tab selects the next band). Bands 9 and 15 are used,
    none between them. */
inline void expectOverlayKeepsEveryKey (VorantAudioProcessorEditor& editor, juce::AudioProcessor& processor, CardOverlay& overlay,
                                        const std::function<void()>& open)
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

    for (const auto& key : keysThatEditTheGraph())
    {
        EXPECT_TRUE (pressThroughWindow (editor, key)) << key.getTextDescription();
        EXPECT_TRUE (overlay.isVisible()) << key.getTextDescription();
    }
    EXPECT_TRUE (BehindTheOverlay::of (editor, processor) == before) << "the keys changed what the overlay covers";

    EXPECT_TRUE (pressThroughWindow (editor, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (overlay.isVisible()) << "Escape closes the overlay";
    EXPECT_EQ (selection.primary, 9) << "Escape did not clear the selection behind the overlay";

    EXPECT_TRUE (pressThroughWindow (editor, juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_EQ (selection.primary, 15) << "with the overlay gone, the keys reach the graph again";
}
} // namespace vorant::test
