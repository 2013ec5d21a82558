#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace vorant
{
/** One row of the view menu's window sizes: its English name and size in window pixels. */
struct WindowSizeChoice
{
    const char* name;
    int width, height;
};

inline constexpr size_t numWindowSizes = 4;

/** Compact, Medium, Large and Extra large; with the standalone bar 62 px higher each. */
std::array<WindowSizeChoice, numWindowSizes> windowSizeChoices (bool hasStandaloneBar);

/** The interface scales the view menu offers, in percent. */
inline constexpr std::array<int, 8> interfaceScalePercents { 75, 90, 100, 110, 125, 150, 175, 200 };

/** Which Window size rows and Interface scales (by their index in interfaceScalePercents)
    can give what they name: all in a plug-in, whose host owns its window; in the standalone
    window those its display has room for. */
struct ViewMenuFits
{
    std::array<bool, numWindowSizes> sizes { true, true, true, true };
    std::array<bool, interfaceScalePercents.size()> scales { true, true, true, true, true, true, true, true };
};

/** Item ids of the view menu: the single items, and where each submenu's ids begin. Each
    submenu numbers its items from its own first id in list order (a language, skin, size
    row or scale by its index in its list), and the ranges never meet: ids are decoded by
    looking them up in the submenus' lists, never by ranges. */
namespace ViewMenuId
{
    enum : int
    {
        help = 1, toggleSidebar = 2, fullScreen = 3, toggleDynamicCard = 4, resetLayout = 5, about = 8,
        checkForUpdates = 9, toggleUpdateAutoCheck = 10,
        firstSize = 100, firstScale = 300, firstSkin = 500, firstLanguage = 600
    };

    /** The id of item index of a submenu: a language of the language list, a skin of the
        skin list, a row of windowSizeChoices, a scale of interfaceScalePercents. */
    constexpr int language (int index) noexcept { return firstLanguage + index; }
    constexpr int skin (int index) noexcept { return firstSkin + index; }
    constexpr int size (int row) noexcept { return firstSize + row; }
    constexpr int scale (int index) noexcept { return firstScale + index; }
}

/** What the view menu shows ticked and enabled. */
struct ViewMenuState
{
    int languageIndex = 0, skinIndex = 0;
    juce::Point<int> windowSize;
    float uiScale = 1.0f;
    ViewMenuFits fits;            // the others are disabled, saying they do not fit
    bool hasStandaloneBar = false;
    bool sidebarShown = true;
    bool dynamicCardOpen = true;
    bool layoutIsDefault = true;
    bool updateItems = false;     // the two update items (not in a packaged copy)
    bool updateAutoCheck = false; // the automatic check is on: its item is ticked
};

/** The view menu of the header's gear button, its texts in the current language: the
    Language, Skin, Window size and Interface scale submenus, Full screen, the panels'
    items, help, the update items when state.updateItems, and about. A size or scale that
    does not fit (state.fits) is disabled, its text followed by why. */
juce::PopupMenu buildViewMenu (const ViewMenuState& state);

/** What a view menu result asks for. value: the language, skin or size row index, or the
    scale in percent. */
struct ViewMenuChoice
{
    enum class Command { none, language, skin, uiScale, windowSize, help, toggleSidebar, fullScreen,
                         toggleDynamicCard, resetLayout, about, checkForUpdates, toggleUpdateAutoCheck };
    Command command = Command::none;
    int value = 0;
};

/** A view menu result decoded through the submenus' lists: numLanguages languages and
    numSkins skins, the size rows and the offered scales. Dismissal (0) and ids of no item
    (languages, skins, rows or scales past their lists among them) ask for nothing. */
ViewMenuChoice decodeViewMenuResult (int id, int numLanguages, int numSkins);

/** Item ids of a module card's menu. */
namespace ModuleMenuId
{
    enum : int { toggle = 1, resetLayout = 2 };
}

/** What a module card's menu result asks for: open or collapse the card, or reset the layout. */
enum class ModuleMenuChoice { none, toggle, resetLayout };

/** A module card's menu result decoded; dismissal (0) and ids of no item ask for nothing. */
ModuleMenuChoice decodeModuleMenuResult (int id);

/** A module card's menu: its translated title as a header, "Open" or "Collapse", and
    "Reset panel layout" (enabled only when the layout is not the default). */
juce::PopupMenu buildModuleMenu (const juce::String& englishTitle, bool collapsed, bool layoutIsDefault);
} // namespace vorant
