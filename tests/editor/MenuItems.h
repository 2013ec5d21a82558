#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vorant::test
{
/** One item of a menu as a test reads it: its text with its submenus' names in front
    ("Window size/Medium  (1440 x 900)"), a section header in brackets ("[EQ Match]"). */
struct MenuItem
{
    juce::String path;
    int id;
    bool ticked, enabled;
};

inline void collectMenuItems (const juce::PopupMenu& menu, const juce::String& prefix, std::vector<MenuItem>& items)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
            collectMenuItems (*item.subMenu, prefix + item.text + "/", items);
        else if (! item.isSeparator && ! item.isSectionHeader)
            items.push_back ({ prefix + item.text, item.itemID, item.isTicked, item.isEnabled });
        else if (item.isSectionHeader)
            items.push_back ({ prefix + "[" + item.text + "]", 0, false, false });
    }
}

/** Every item of menu and its submenus, in menu order; separators left out. */
inline std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    collectMenuItems (menu, {}, items);
    return items;
}

/** The paths of the ticked items. */
inline juce::StringArray ticked (const std::vector<MenuItem>& items)
{
    juce::StringArray texts;
    for (const auto& i : items)
        if (i.ticked)
            texts.add (i.path);
    return texts;
}

/** The item of that id, or nullptr. */
inline const MenuItem* find (const std::vector<MenuItem>& items, int id)
{
    for (const auto& i : items)
        if (i.id == id)
            return &i;
    return nullptr;
}
} // namespace vorant::test
