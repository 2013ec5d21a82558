#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorant::test
{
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
} // namespace vorant::test
