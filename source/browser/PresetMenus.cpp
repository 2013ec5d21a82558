/*
 * Builds the preset menus as plain data, then turns that data into a JUCE popup. The two builders
 * settle each command's text, enabled state and tick from the model as it is at that moment;
 * toPopupMenu carries those decisions over and adds none. Nothing is kept between calls and no
 * command runs here: a choice comes back to the caller as the item's number. stepTarget stands
 * apart from the menus and searches the same kind of list for the next loadable preset.
 */
#include "PresetMenus.h"

#include "presets/FactoryPresets.h"
#include "settings/Translations.h"

namespace vorant
{
namespace
{
    // Ids must not be 0, because a JUCE popup menu reports 0 when it is dismissed without a
    // choice.
    PresetMenuItem item (int id, const juce::String& text, bool enabled, bool ticked = false)
    {
        PresetMenuItem i;
        i.id = id;
        i.text = text;
        i.enabled = enabled;
        i.ticked = ticked;
        return i;
    }

    PresetMenuItem separator()
    {
        PresetMenuItem i;
        i.kind = PresetMenuItem::Kind::separator;
        return i;
    }
} // namespace

juce::String libraryGroupOf (const PresetEntry& entry)
{
    return entry.isFactory ? entry.category : juce::String ("User Presets");
}

bool holdsPresetSettings (const juce::String& clipboardText)
{
    return clipboardText.contains ("<VORANTPreset");
}

PresetMenu presetMenu (const PresetManager& model, int index)
{
    if (! juce::isPositiveAndBelow (index, model.presets.size()))
        return {};

    const auto& entry = model.presets.getReference (index);
    const bool user = ! entry.isFactory;
    const bool favourite = model.favorites.contains (entry.id);

    PresetMenu menu;
    PresetMenuItem header;
    header.kind = PresetMenuItem::Kind::sectionHeader;
    header.text = entry.name;
    menu.push_back (header);

    menu.push_back (item (PresetMenuId::load, i18n::translate ("Load"), entry.valid));
    menu.push_back (item (PresetMenuId::favourite,
                          favourite ? i18n::translate ("Remove from favorites") : i18n::translate ("Add to favorites"), true));
    menu.push_back (item (PresetMenuId::duplicate,
                          user ? i18n::translate ("Duplicate") : i18n::translate ("Duplicate to user library"), entry.valid));
    menu.push_back (item (PresetMenuId::rename, i18n::translate ("Rename..."), user && entry.valid));
    // Delete needs a user preset but not a valid one, so an entry that cannot be loaded can still
    // be removed. Rename needs both.
    menu.push_back (item (PresetMenuId::remove, i18n::translate ("Delete..."), user));
    if (user)
        menu.push_back (item (PresetMenuId::showInFolder, i18n::translate ("Show in folder"), true));
    return menu;
}

PresetMenu optionsMenu (const PresetManager& model, const juce::String& clipboardText)
{
    const int current = model.indexOfId (model.currentId);
    const bool currentIsUser = current >= 0 && ! model.presets.getReference (current).isFactory;
    const bool modified = model.isModified();

    // These are untranslated keys, as libraryGroupOf returns them; only the label below is
    // translated. The user group is added once, at the first user entry found.
    juce::StringArray groups (presetCategories());
    for (const auto& entry : model.presets)
    {
        if (! entry.isFactory)
        {
            groups.add ("User Presets");
            break;
        }
    }

    PresetMenu menu;
    for (const auto& group : groups)
    {
        PresetMenuItem sub;
        sub.kind = PresetMenuItem::Kind::subMenu;

        for (int i = 0; i < model.presets.size(); ++i)
        {
            const auto& entry = model.presets.getReference (i);
            if (libraryGroupOf (entry) != group)
                continue;
            // The id carries the index in the whole list, not in the group: the preset at index 3
            // returns 1003 whichever sub-menu holds it. Command ids must stay below firstPreset to
            // keep the two ranges apart.
            sub.subItems.push_back (item (OptionsMenuId::firstPreset + i, entry.name, entry.valid, i == current));
            // The tick is passed up to the sub-menu, so the current preset's group shows without
            // opening it.
            sub.ticked = sub.ticked || i == current;
        }

        if (sub.subItems.empty())
            continue;

        sub.text = i18n::translate (group) + "  (" + juce::String ((int) sub.subItems.size()) + ")";
        menu.push_back (std::move (sub));
    }

    menu.push_back (separator());
    menu.push_back (item (OptionsMenuId::saveAs, i18n::translate ("Save as new preset..."), true));
    // Saving in place needs a user preset as the current entry, while Revert accepts a factory one
    // too. When the settings belong to no listed preset, current is -1 and both are disabled.
    menu.push_back (item (OptionsMenuId::save, i18n::translate ("Save"), currentIsUser && modified));
    menu.push_back (item (OptionsMenuId::revert, i18n::translate ("Revert to saved preset"), current >= 0 && modified));
    menu.push_back (item (OptionsMenuId::resetToInit, i18n::translate ("Reset to Init"), true));
    menu.push_back (separator());
    menu.push_back (item (OptionsMenuId::loadFile, i18n::translate ("Load preset file..."), true));
    menu.push_back (item (OptionsMenuId::openFolder, i18n::translate ("Open user preset folder"), true));
    menu.push_back (separator());
    menu.push_back (item (OptionsMenuId::copySettings, i18n::translate ("Copy all settings"), true));
    menu.push_back (item (OptionsMenuId::pasteSettings, i18n::translate ("Paste all settings"), holdsPresetSettings (clipboardText)));
    menu.push_back (separator());
    menu.push_back (item (OptionsMenuId::saveDefault, i18n::translate ("Save current settings as default for new instances"), true));
    menu.push_back (item (OptionsMenuId::clearDefault, i18n::translate ("Clear default (new instances start flat)"),
                          PresetManager::defaultPresetExists()));
    return menu;
}

juce::PopupMenu toPopupMenu (const PresetMenu& menu)
{
    juce::PopupMenu popup;
    for (const auto& i : menu)
    {
        switch (i.kind)
        {
            case PresetMenuItem::Kind::item:          popup.addItem (i.id, i.text, i.enabled, i.ticked); break;
            case PresetMenuItem::Kind::separator:     popup.addSeparator(); break;
            case PresetMenuItem::Kind::sectionHeader: popup.addSectionHeader (i.text); break;
            case PresetMenuItem::Kind::subMenu:       popup.addSubMenu (i.text, toPopupMenu (i.subItems), i.enabled, nullptr, i.ticked); break;
        }
    }
    return popup;
}

int stepTarget (const juce::Array<PresetEntry>& presets, int current, int delta)
{
    const int count = presets.size();
    int i = current;

    // At most count entries are tried. With steps of one the last try lands on current itself, so
    // a lone valid entry is its own neighbour.
    for (int tries = 0; tries < count; ++tries)
    {
        // In C++ the remainder keeps the sign of the left operand, hence the added count: with 5
        // presets, stepping back from 0 gives (-1 % 5 + 5) % 5 = 4.
        if (i >= 0)
            i = ((i + delta) % count + count) % count;
        else
            i = delta <= 0 ? count - 1 : 0;

        if (presets.getReference (i).valid)
            return i;
    }
    return -1;
}
} // namespace vorant
