#pragma once

#include "presets/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vorant
{
/** One entry of a preset menu as data: what the menu shows and the number a choice of it
    returns. Texts are in the current language; preset names are never translated. */
struct PresetMenuItem
{
    enum class Kind { item, separator, sectionHeader, subMenu };

    Kind kind = Kind::item;
    int id = 0;
    juce::String text;
    bool enabled = true;
    bool ticked = false;
    std::vector<PresetMenuItem> subItems;
};

using PresetMenu = std::vector<PresetMenuItem>;

/** The results of the context menu of one preset. */
namespace PresetMenuId
{
    enum : int { load = 1, favourite, duplicate, rename, remove, showInFolder };
}

/** The results of the preset options menu; a preset of its category sub-menus returns
    firstPreset + its index in the list the menu was built from. */
namespace OptionsMenuId
{
    enum : int
    {
        saveAs = 1, save, revert, resetToInit, loadFile, openFolder,
        copySettings = 10, pasteSettings, saveDefault, clearDefault,
        firstPreset = 1000
    };
}

/** The context menu of entry index of the model's list: its name as a section header, then
    Load, the favourite toggle, Duplicate, Rename, Delete and (user presets only) Show in
    folder, each enabled as the entry allows. Empty for an index outside the list. */
PresetMenu presetMenu (const PresetManager& model, int index);

/** The preset options menu as it is at this moment: one sub-menu per category holding
    presets (the 22 categories in order, then "User Presets" when there are user presets),
    then the commands, enabled by the current preset, its modified state, the clipboard
    text and whether a default preset exists. */
PresetMenu optionsMenu (const PresetManager& model, const juce::String& clipboardText);

/** Whether a clipboard text may hold all settings: it contains "<VORANTPreset". */
bool holdsPresetSettings (const juce::String& clipboardText);

/** The group a preset is listed under in the options menu: a factory preset's category,
    "User Presets" for every user preset. */
juce::String libraryGroupOf (const PresetEntry& entry);

/** The JUCE menu of the data. */
juce::PopupMenu toPopupMenu (const PresetMenu& menu);

/** The entry that Previous (delta < 0) or Next (delta > 0) loads from the entry current
    (-1 when the settings are not a listed preset): the neighbour in that direction,
    wrapping around, skipping invalid entries. With no current entry Previous starts at the
    last entry and Next at the first. -1 when no entry is valid. */
int stepTarget (const juce::Array<PresetEntry>& presets, int current, int delta);
} // namespace vorant
