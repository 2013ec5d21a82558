/*
 * Checks the view menu, the module menu and the editor's shortcuts as data, without showing a menu
 * or sending a key to a window. A menu is built from a state and flattened by itemsOf into items
 * with an id, a path such as "Skin/Dark", a tick and an enabled flag; the id then goes through a
 * decode function that yields what was chosen. Comparing texts with decoded ids shows that an item
 * does what it says. The texts follow the program-wide language, which some tests switch, while
 * the others expect English.
 */
#include "editor/EditorKeys.h"
#include "editor/EditorMenus.h"
#include "editor/MenuItems.h"
#include "editor/OverlayTestSupport.h"
#include "settings/Translations.h"
#include "theme/Retranslation.h"
#include "theme/Skins.h"

#include <map>
#include <set>

#include <gtest/gtest.h>

using namespace vorant;
using Command = ViewMenuChoice::Command;

using test::find;
using test::itemsOf;
using test::ticked;

// Each group of ids is probed at its first and last entry and just beyond, because an id outside a
// group must not turn into an index past the end of a list. With three languages the last valid id
// is firstLanguage + 2, and firstLanguage + 3 gives none.
TEST (EditorMenus, ResultIdsPastTheListsDoNothing)
{
    // For a language, skin or window size the value is the row in its list, but for a scale it is
    // the percentage: row 4 gives 125. Scale ids count rows too, so firstScale + 125 belongs to no
    // item.
    struct Case { int id; Command command; int value; };
    namespace Id = ViewMenuId;
    // Three languages and four skins; ids of no item around them.
    const Case cases[] = {
        { 0, Command::none, 0 },                          { -5, Command::none, 0 },
        { 6, Command::none, 0 },                          { Id::firstLanguage, Command::language, 0 },
        { Id::firstLanguage + 2, Command::language, 2 },  { Id::firstLanguage + 3, Command::none, 0 },
        { 9999, Command::none, 0 },                       { Id::firstSkin, Command::skin, 0 },
        { Id::firstSkin + 3, Command::skin, 3 },          { Id::firstSkin + 4, Command::none, 0 },
        { Id::firstLanguage - 1, Command::none, 0 },      { Id::scale (0), Command::uiScale, 75 },
        { Id::scale (4), Command::uiScale, 125 },         { Id::scale (7), Command::uiScale, 200 },
        { Id::scale (8), Command::none, 0 },              { Id::firstScale + 125, Command::none, 0 },
        { Id::firstSize, Command::windowSize, 0 },
        { Id::firstSize + 3, Command::windowSize, 3 },    { Id::firstSize + 4, Command::none, 0 },
        { Id::firstScale - 1, Command::none, 0 },         { Id::help, Command::help, 0 },
        { Id::toggleSidebar, Command::toggleSidebar, 0 }, { Id::fullScreen, Command::fullScreen, 0 },
        { Id::toggleDynamicCard, Command::toggleDynamicCard, 0 },
        { Id::resetLayout, Command::resetLayout, 0 },     { Id::about, Command::about, 0 },
        { Id::checkForUpdates, Command::checkForUpdates, 0 },
        { Id::toggleUpdateAutoCheck, Command::toggleUpdateAutoCheck, 0 }, { 11, Command::none, 0 },
    };
    for (const auto& c : cases)
    {
        // The list lengths are passed in as fixed numbers, so this table stays valid when a
        // language or a skin is added to the real lists.
        const auto choice = decodeViewMenuResult (c.id, 3, 4);
        EXPECT_EQ (choice.command, c.command) << c.id;
        // The value is compared only where there is a command; what accompanies none is left open.
        if (c.command != Command::none)
        {
            EXPECT_EQ (choice.value, c.value) << c.id;
        }
    }
}

// Works out each item's command twice, once from its text and once from its id, and requires the
// same answer. Swapped ids or a wrong row offset would show up here even if every id were valid by
// itself.
TEST (EditorMenus, EveryItemOfEverySubmenuDecodesToItsOwnCommand)
{
    // What each item asks for, told from its text alone: the list entry it names.
    const auto& languages = i18n::languageList();
    const auto& skins = theme::skinList();
    // Items outside the submenus, keyed by their full English text. A changed wording therefore
    // has to be changed here as well, or the item counts as unknown.
    const std::map<juce::String, Command> singles = {
        { "Full screen  (F11)", Command::fullScreen },       { "Show preset browser", Command::toggleSidebar },
        { "Show Dynamic EQ panel", Command::toggleDynamicCard }, { "Reset panel layout", Command::resetLayout },
        { "Mouse and keyboard help...", Command::help },      { "Check for updates...", Command::checkForUpdates },
        { "Check for updates automatically", Command::toggleUpdateAutoCheck }, { "About VORANT", Command::about },
    };
    // Turns a path into the command and value its text promises, without looking at the id, so
    // that the comparison below is between two independent answers.
    const auto expected = [&] (const juce::String& path) -> std::pair<Command, int>
    {
        // A path without a slash gives the whole text as submenu and an empty item, so it matches
        // none of the submenu names and falls through to the lookup in singles.
        const auto submenu = path.upToFirstOccurrenceOf ("/", false, false), item = path.fromFirstOccurrenceOf ("/", false, false);
        if (submenu == "Language")
            for (size_t i = 0; i < languages.size(); ++i)
                if (item == languages[i].name)
                    return { Command::language, (int) i };
        if (submenu == "Skin")
            for (size_t i = 0; i < skins.size(); ++i)
                if (item == skins[i].name)
                    return { Command::skin, (int) i };
        // Only the name and the opening bracket are compared, which leaves the pixel size out of
        // the match. The value is the row, not the size.
        if (submenu == "Window size")
            for (size_t row = 0; row < 4; ++row)
                if (item.startsWith (juce::String (windowSizeChoices (true)[row].name) + "  ("))
                    return { Command::windowSize, (int) row };
        // The number before the percent sign is the value itself: "110 %" gives 110.
        if (submenu == "Interface scale")
            return { Command::uiScale, item.upToFirstOccurrenceOf (" %", false, false).getIntValue() };
        if (const auto single = singles.find (path); single != singles.end())
            return { single->second, 0 };
        // ADD_FAILURE records the failure and carries on, which suits a lambda that must return a
        // value; a fatal ASSERT would need a void function.
        ADD_FAILURE() << "an item of no known command: " << path;
        return { Command::none, 0 };
    };

    // Both flags are set so that the menu has the update items and the window sizes that
    // windowSizeChoices (true) lists.
    ViewMenuState state;
    state.hasStandaloneBar = true;
    state.updateItems = true;
    const auto items = itemsOf (buildViewMenu (state));
    // With three languages and four skins this is 3 + 4 + 4 + 8 + 8 = 27. Together with the check
    // for repeated commands below, the count ensures that no expected item is missing.
    ASSERT_EQ (items.size(), languages.size() + skins.size() + 4 + interfaceScalePercents.size() + singles.size());

    // insert returns false in second when the entry is already there, which is how the loop finds
    // an id or a command used twice.
    std::set<int> ids;
    std::set<std::pair<Command, int>> commands;
    for (const auto& item : items)
    {
        // Here the real list lengths are passed, so every entry of the lists has to be reachable
        // through its id.
        const auto choice = decodeViewMenuResult (item.id, (int) languages.size(), (int) skins.size());
        const auto wanted = expected (item.path);
        EXPECT_EQ (choice.command, wanted.first) << item.path << " (id " << item.id << ")";
        EXPECT_EQ (choice.value, wanted.second) << item.path << " (id " << item.id << ")";
        EXPECT_TRUE (ids.insert (item.id).second) << "id " << item.id << " twice, again for " << item.path;
        EXPECT_TRUE (commands.insert (wanted).second) << item.path;
    }

    // The eight scales are all there, each its own.
    for (int percent : interfaceScalePercents)
        EXPECT_EQ (commands.count ({ Command::uiScale, percent }), 1u) << percent;

    // A module card's two items, open or collapsed, with the layout at its default or not.
    for (const bool collapsed : { false, true })
    {
        // The title is counted as an item as well, hence three entries for two commands. Its id
        // must decode to none, so that it can never act as a choice.
        const auto module = itemsOf (buildModuleMenu ("Bands", collapsed, false));
        ASSERT_EQ (module.size(), 3u);
        EXPECT_EQ (decodeModuleMenuResult (module[0].id), ModuleMenuChoice::none) << "the title";
        EXPECT_EQ (decodeModuleMenuResult (module[1].id), ModuleMenuChoice::toggle) << module[1].path;
        EXPECT_EQ (decodeModuleMenuResult (module[2].id), ModuleMenuChoice::resetLayout) << module[2].path;
    }
    // 0 is what a JUCE popup menu returns when it is closed without a choice.
    EXPECT_EQ (decodeModuleMenuResult (0), ModuleMenuChoice::none);
    EXPECT_EQ (decodeModuleMenuResult (3), ModuleMenuChoice::none);
}

// The first state matches one row in every group; the second moves the size and the scale off
// their rows to show that nothing near them is ticked instead.
TEST (EditorMenus, TheViewMenuTicksTheCurrentLanguageSkinSizeScaleAndPanels)
{
    ViewMenuState state;
    state.languageIndex = 0;
    state.skinIndex = 2;
    state.windowSize = { 1440, 962 };
    state.uiScale = 1.104f; // rounds to 110 %
    state.hasStandaloneBar = true;
    state.sidebarShown = true;
    state.dynamicCardOpen = false;
    state.layoutIsDefault = true;

    const auto items = itemsOf (buildViewMenu (state));
    // The comparison covers the order too, so the ticked items must come in the order of the menu.
    EXPECT_EQ (ticked (items), juce::StringArray ({ "Language/English", "Skin/Dark", "Window size/Medium  (1440 x 962)",
                                                    "Interface scale/110 %", "Show preset browser" }));
    namespace Id = ViewMenuId;
    ASSERT_NE (find (items, Id::firstSize), nullptr);
    EXPECT_EQ (find (items, Id::firstSize)->path, "Window size/Compact  (1100 x 742)");
    EXPECT_EQ (find (items, Id::scale (3))->path, "Interface scale/110 %");
    // Ids are built from the row, so the percentage added to firstScale must not find the item.
    EXPECT_EQ (find (items, Id::firstScale + 110), nullptr);
    ASSERT_NE (find (items, Id::resetLayout), nullptr);
    // With the layout at its default there is nothing to reset, so the item is present but
    // disabled.
    EXPECT_FALSE (find (items, Id::resetLayout)->enabled);
    EXPECT_EQ (find (items, Id::firstLanguage + 2)->path, juce::String::fromUTF8 ("Language/Español"));
    for (int id : { Id::fullScreen, Id::toggleSidebar, Id::toggleDynamicCard, Id::resetLayout, Id::help, Id::about })
        EXPECT_NE (find (items, id), nullptr) << id;

    // 1.33 rounds to 133 %, which has no row, and 1441 is one pixel wider than Medium. Both groups
    // then stay without a tick, since a size has to match exactly.
    state.uiScale = 1.33f;
    state.windowSize = { 1441, 962 };
    state.layoutIsDefault = false;
    const auto other = itemsOf (buildViewMenu (state));
    EXPECT_EQ (ticked (other), juce::StringArray ({ "Language/English", "Skin/Dark", "Show preset browser" }));
    EXPECT_TRUE (find (other, Id::resetLayout)->enabled);
}

// A user who cannot read the current language must still find the way back, so the submenu carries
// "Language" in brackets and each language is written in its own words.
TEST (EditorMenus, InAnotherLanguageTheLanguageMenuKeepsItsEnglishNameAndTheLanguagesTheirOwn)
{
    test::EnglishAfterwards english;
    i18n::setLanguage ("ru", false);

    // languageIndex only decides which language is ticked; the texts come from the language set
    // through i18n. The two are set separately here and have to agree.
    ViewMenuState state;
    state.languageIndex = 1;
    state.windowSize = { 1440, 900 };
    const auto items = itemsOf (buildViewMenu (state));

    namespace Id = ViewMenuId;
    EXPECT_EQ (find (items, Id::firstLanguage + 1)->path, juce::String::fromUTF8 ("Язык  (Language)/Русский"));
    EXPECT_EQ (find (items, Id::firstLanguage)->path, juce::String::fromUTF8 ("Язык  (Language)/English"));
    // hasStandaloneBar is not set in this state, so the sizes are those without the bar: 1440 x
    // 900 instead of 1440 x 962.
    EXPECT_EQ (find (items, Id::firstSize + 1)->path, juce::String::fromUTF8 ("Размер окна/Среднее  (1440 x 900)"));
    EXPECT_TRUE (find (items, Id::firstLanguage + 1)->ticked);
    EXPECT_EQ (find (items, Id::fullScreen)->path, juce::String::fromUTF8 ("Во весь экран  (F11)"));
}

// fits holds one flag per row for sizes and scales. An item whose flag is false is disabled and
// gets the reason added to its text, while the rows next to it keep their plain text.
TEST (EditorMenus, ASizeOrScaleThatDoesNotFitIsDisabledAndSaysWhyInTheUsersLanguage)
{
    test::EnglishAfterwards english;
    ViewMenuState state;
    state.windowSize = { 1440, 962 };
    state.hasStandaloneBar = true;
    state.fits.sizes[3] = false;
    // Rows 6 and 7 are 175 % and 200 %; row 5, 150 %, stays enabled and is checked as the
    // neighbour.
    state.fits.scales[6] = state.fits.scales[7] = false;

    namespace Id = ViewMenuId;
    struct Case
    {
        const char* language;
        int id;
        const char* path;
        bool enabled;
    } cases[] = {
        { "en", Id::size (3), "Window size/Extra large  (1920 x 1262) - does not fit on this screen", false },
        { "en", Id::size (2), "Window size/Large  (1680 x 1112)", true },
        { "en", Id::scale (6), "Interface scale/175 % - does not fit on this screen", false },
        { "en", Id::scale (5), "Interface scale/150 %", true },
        { "ru", Id::size (3), "Размер окна/Очень большое  (1920 x 1262) - не помещается на этом экране", false },
        { "ru", Id::scale (7), "Масштаб интерфейса/200 % - не помещается на этом экране", false },
        { "es", Id::size (3), "Tamaño de ventana/Muy grande  (1920 x 1262) - no cabe en esta pantalla", false },
        { "es", Id::scale (6), "Escala de la interfaz/175 % - no cabe en esta pantalla", false },
    };
    // The menu is built anew for each case because its texts are those of the language current at
    // that moment; the state itself stays the same.
    for (const auto& c : cases)
    {
        i18n::setLanguage (c.language, false);
        const auto items = itemsOf (buildViewMenu (state));
        const auto* item = find (items, c.id);
        // Stops the test here if the item is missing, as the next lines read through the pointer.
        ASSERT_NE (item, nullptr) << c.path;
        EXPECT_EQ (item->path, juce::String::fromUTF8 (c.path));
        EXPECT_EQ (item->enabled, c.enabled) << c.path;
    }

    // A disabled item still shows the window as it is: ticked when it is the window's size.
    state.windowSize = { 1920, 1262 };
    // The loop leaves the language at Spanish, which does not matter because the item is looked up
    // by id and only its tick is read.
    const auto items = itemsOf (buildViewMenu (state));
    EXPECT_TRUE (find (items, Id::size (3))->ticked);
}

// The flags after the title say whether the card is collapsed and whether the layout is at its
// default. The toggle names what it will do, not the present state: an open card offers "Collapse"
// and a collapsed one "Open".
TEST (EditorMenus, TheModuleMenuOffersOpenOrCollapseAndTheResetOnlyAwayFromTheDefault)
{
    const auto open = itemsOf (buildModuleMenu ("EQ Match", false, true));
    ASSERT_EQ (open.size(), 3u);
    EXPECT_EQ (open[0].path, "[EQ Match]");
    EXPECT_EQ (open[1].path, "Collapse");
    EXPECT_EQ (open[1].id, ModuleMenuId::toggle);
    EXPECT_EQ (open[2].id, ModuleMenuId::resetLayout);
    EXPECT_FALSE (open[2].enabled);

    const auto collapsed = itemsOf (buildModuleMenu ("Bands", true, false));
    EXPECT_EQ (collapsed[1].path, "Open");
    EXPECT_TRUE (collapsed[2].enabled);
}

// Three things decide the result: the key with its modifiers, whether there is a standalone bar,
// and whether an overlay is open. Shift turns Ctrl+Z from undo into redo but changes nothing for
// Ctrl+Y, F11 or the space bar, and the case of the letter does not matter.
TEST (EditorKeys, ShortcutsOfTheWindowAndWhatGoesOnToTheGraph)
{
    using Key = EditorKeyAction::Command;
    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;
    // frames is expected only for Tab without an overlay: the key goes on to the graph and also
    // makes the focus frames show. With an overlay open Tab gives neither.
    struct Case { juce::KeyPress key; bool bar, overlay; Key command; bool frames; };
    const Case cases[] = {
        { { 'z', ctrl, 0 }, false, false, Key::undo, false },
        { { 'Z', ctrl, 0 }, false, false, Key::undo, false },
        { { 'Z', ctrl | shift, 0 }, false, false, Key::redo, false },
        { { 'y', ctrl, 0 }, false, false, Key::redo, false },
        { { 'Y', ctrl | shift, 0 }, false, false, Key::redo, false },
        { { 'z', 0, 0 }, false, false, Key::passToGraph, false },
        { { juce::KeyPress::F11Key, shift, 0 }, false, false, Key::fullScreen, false },
        { { juce::KeyPress::spaceKey, 0, 0 }, true, false, Key::togglePlayback, false },
        { { juce::KeyPress::spaceKey, shift, 0 }, true, false, Key::togglePlayback, false },
        { { juce::KeyPress::spaceKey, 0, 0 }, false, false, Key::passToGraph, false },   // a plug-in: the graph's
        { { juce::KeyPress::tabKey, 0, 0 }, false, false, Key::passToGraph, true },
        { { juce::KeyPress::tabKey, shift, 0 }, true, false, Key::passToGraph, true },
        { { 'a', ctrl, 0 }, false, false, Key::passToGraph, false },
        { { juce::KeyPress::deleteKey, 0, 0 }, false, false, Key::passToGraph, false },
        // Over an overlay the shortcuts act as ever and nothing goes on to the graph.
        { { 'z', ctrl, 0 }, false, true, Key::undo, false },
        { { 'Z', ctrl | shift, 0 }, true, true, Key::redo, false },
        { { 'y', ctrl, 0 }, false, true, Key::redo, false },
        { { juce::KeyPress::F11Key, 0, 0 }, false, true, Key::fullScreen, false },
        { { juce::KeyPress::spaceKey, 0, 0 }, true, true, Key::togglePlayback, false },
        { { juce::KeyPress::spaceKey, 0, 0 }, false, true, Key::none, false },
        { { juce::KeyPress::tabKey, 0, 0 }, false, true, Key::none, false },   // the overlay's own
        { { juce::KeyPress::deleteKey, 0, 0 }, false, true, Key::none, false },
        { { juce::KeyPress::leftKey, shift, 0 }, true, true, Key::none, false },
        { { 'a', ctrl, 0 }, false, true, Key::none, false },
    };
    for (const auto& c : cases)
    {
        // Command and frames are checked separately, because a key can be passed on and still have
        // an effect on the window, as Tab does.
        const auto action = decodeEditorKey (c.key, c.bar, c.overlay);
        const auto what = c.key.getTextDescription() + (c.overlay ? " over an overlay" : "");
        EXPECT_EQ (action.command, c.command) << what;
        EXPECT_EQ (action.showFocusFrames, c.frames) << what;
    }
}
