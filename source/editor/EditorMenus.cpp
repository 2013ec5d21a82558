#include "EditorMenus.h"

#include "theme/Skins.h"
#include "settings/Translations.h"

namespace vorant
{
namespace
{
    juce::String withReasonWhenDisabled (const juce::String& text, bool enabled)
    {
        return enabled ? text : text + " - " + i18n::translate ("does not fit on this screen");
    }
} // namespace

std::array<WindowSizeChoice, numWindowSizes> windowSizeChoices (bool hasStandaloneBar)
{
    const int extra = hasStandaloneBar ? 62 : 0;
    return { { { "Compact", 1100, 680 + extra },
               { "Medium", 1440, 900 + extra },
               { "Large", 1680, 1050 + extra },
               { "Extra large", 1920, 1200 + extra } } };
}

juce::PopupMenu buildViewMenu (const ViewMenuState& state)
{
    const auto& languages = i18n::languageList();
    juce::PopupMenu languageMenu;
    for (int i = 0; i < (int) languages.size(); ++i)
        languageMenu.addItem (ViewMenuId::language (i), languages[(size_t) i].name, true, i == state.languageIndex);

    const auto& skins = theme::skinList();
    juce::PopupMenu skinMenu;
    for (int i = 0; i < (int) skins.size(); ++i)
        skinMenu.addItem (ViewMenuId::skin (i), i18n::translate (skins[(size_t) i].name), true, i == state.skinIndex);

    juce::PopupMenu sizeMenu;
    const auto sizes = windowSizeChoices (state.hasStandaloneBar);
    for (int row = 0; row < (int) sizes.size(); ++row)
    {
        const auto& s = sizes[(size_t) row];
        const bool fits = state.fits.sizes[(size_t) row];
        const auto text = i18n::translate (s.name) + "  (" + juce::String (s.width) + " x " + juce::String (s.height) + ")";
        sizeMenu.addItem (ViewMenuId::size (row), withReasonWhenDisabled (text, fits), fits,
                          state.windowSize == juce::Point<int> (s.width, s.height));
    }

    juce::PopupMenu scaleMenu;
    const int tickedPercent = juce::roundToInt (state.uiScale * 100.0f);
    for (int i = 0; i < (int) interfaceScalePercents.size(); ++i)
    {
        const int percent = interfaceScalePercents[(size_t) i];
        const bool fits = state.fits.scales[(size_t) i];
        scaleMenu.addItem (ViewMenuId::scale (i), withReasonWhenDisabled (juce::String (percent) + " %", fits), fits,
                           percent == tickedPercent);
    }

    // The language submenu keeps its English name beside the translation, so a user who
    // cannot read the current language still finds the way back.
    auto languageTitle = i18n::translate ("Language");
    if (languages[(size_t) juce::jlimit (0, (int) languages.size() - 1, state.languageIndex)].code != "en")
        languageTitle += "  (Language)";

    juce::PopupMenu menu;
    menu.addSubMenu (languageTitle, languageMenu);
    menu.addSubMenu (i18n::translate ("Skin"), skinMenu);
    menu.addSubMenu (i18n::translate ("Window size"), sizeMenu);
    menu.addSubMenu (i18n::translate ("Interface scale"), scaleMenu);
    menu.addItem (ViewMenuId::fullScreen, i18n::translate ("Full screen  (F11)"));
    menu.addSeparator();
    menu.addItem (ViewMenuId::toggleSidebar, i18n::translate ("Show preset browser"), true, state.sidebarShown);
    menu.addItem (ViewMenuId::toggleDynamicCard, i18n::translate ("Show Dynamic EQ panel"), true, state.dynamicCardOpen);
    menu.addItem (ViewMenuId::resetLayout, i18n::translate ("Reset panel layout"), ! state.layoutIsDefault);
    menu.addSeparator();
    menu.addItem (ViewMenuId::help, i18n::translate ("Mouse and keyboard help..."));
    if (state.updateItems)
    {
        menu.addItem (ViewMenuId::checkForUpdates, i18n::translate ("Check for updates..."));
        menu.addItem (ViewMenuId::toggleUpdateAutoCheck, i18n::translate ("Check for updates automatically"), true,
                      state.updateAutoCheck);
    }
    menu.addItem (ViewMenuId::about, i18n::translate ("About VORANT"));
    return menu;
}

ViewMenuChoice decodeViewMenuResult (int id, int numLanguages, int numSkins)
{
    using Command = ViewMenuChoice::Command;

    for (int i = 0; i < numLanguages; ++i)
        if (id == ViewMenuId::language (i))
            return { Command::language, i };
    for (int i = 0; i < numSkins; ++i)
        if (id == ViewMenuId::skin (i))
            return { Command::skin, i };
    for (int row = 0; row < (int) windowSizeChoices (false).size(); ++row)
        if (id == ViewMenuId::size (row))
            return { Command::windowSize, row };
    for (int i = 0; i < (int) interfaceScalePercents.size(); ++i)
        if (id == ViewMenuId::scale (i))
            return { Command::uiScale, interfaceScalePercents[(size_t) i] };

    switch (id)
    {
        case ViewMenuId::help:              return { Command::help, 0 };
        case ViewMenuId::toggleSidebar:     return { Command::toggleSidebar, 0 };
        case ViewMenuId::fullScreen:        return { Command::fullScreen, 0 };
        case ViewMenuId::toggleDynamicCard: return { Command::toggleDynamicCard, 0 };
        case ViewMenuId::resetLayout:       return { Command::resetLayout, 0 };
        case ViewMenuId::about:             return { Command::about, 0 };
        case ViewMenuId::checkForUpdates:   return { Command::checkForUpdates, 0 };
        case ViewMenuId::toggleUpdateAutoCheck: return { Command::toggleUpdateAutoCheck, 0 };
        default:                            return {};
    }
}

ModuleMenuChoice decodeModuleMenuResult (int id)
{
    switch (id)
    {
        case ModuleMenuId::toggle:      return ModuleMenuChoice::toggle;
        case ModuleMenuId::resetLayout: return ModuleMenuChoice::resetLayout;
        default:                        return ModuleMenuChoice::none;
    }
}

juce::PopupMenu buildModuleMenu (const juce::String& englishTitle, bool collapsed, bool layoutIsDefault)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (i18n::translate (englishTitle));
    menu.addItem (ModuleMenuId::toggle, collapsed ? i18n::translate ("Open") : i18n::translate ("Collapse"));
    menu.addSeparator();
    menu.addItem (ModuleMenuId::resetLayout, i18n::translate ("Reset panel layout"), ! layoutIsDefault);
    return menu;
}
} // namespace vorant
