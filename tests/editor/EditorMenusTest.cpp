#include "editor/EditorKeys.h"
#include "editor/EditorMenus.h"
#include "editor/MenuItems.h"
#include "editor/OverlayTestSupport.h"
#include "settings/Translations.h"
#include "theme/Retranslation.h"

#include <gtest/gtest.h>

using namespace vorant;
using Command = ViewMenuChoice::Command;

using test::find;
using test::itemsOf;
using test::ticked;

TEST (EditorMenus, ResultIdsPastTheListsDoNothing)
{
    struct Case { int id; Command command; int value; };
    namespace Id = ViewMenuId;
    // Three languages and four skins; ids of no item around them.
    const Case cases[] = {
        { 0, Command::none, 0 },                          { -5, Command::none, 0 },
        { 6, Command::none, 0 },                          { Id::firstLanguage, Command::language, 0 },
        { Id::firstLanguage + 2, Command::language, 2 },  { Id::firstLanguage + 3, Command::none, 0 },
        { 9999, Command::none, 0 },                       { Id::firstSkin, Command::skin, 0 },
        { Id::firstSkin + 3, Command::skin, 3 },          { Id::firstSkin + 4, Command::none, 0 },
        { Id::firstLanguage - 1, Command::none, 0 },      { Id::firstScale, Command::uiScale, 0 },
        { Id::firstScale + 125, Command::uiScale, 125 },  { Id::firstSize, Command::windowSize, 0 },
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
        const auto choice = decodeViewMenuResult (c.id, 3, 4);
        EXPECT_EQ (choice.command, c.command) << c.id;
        if (c.command != Command::none)
        {
            EXPECT_EQ (choice.value, c.value) << c.id;
        }
    }
}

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
    EXPECT_EQ (ticked (items), juce::StringArray ({ "Language/English", "Skin/Dark", "Window size/Medium  (1440 x 962)",
                                                    "Interface scale/110 %", "Show preset browser" }));
    namespace Id = ViewMenuId;
    ASSERT_NE (find (items, Id::firstSize), nullptr);
    EXPECT_EQ (find (items, Id::firstSize)->path, "Window size/Compact  (1100 x 742)");
    EXPECT_EQ (find (items, Id::firstScale + 110)->path, "Interface scale/110 %");
    EXPECT_EQ (find (items, Id::firstScale + 3), nullptr);
    ASSERT_NE (find (items, Id::resetLayout), nullptr);
    EXPECT_FALSE (find (items, Id::resetLayout)->enabled);
    EXPECT_EQ (find (items, Id::firstLanguage + 2)->path, juce::String::fromUTF8 ("Language/Español"));
    for (int id : { Id::fullScreen, Id::toggleSidebar, Id::toggleDynamicCard, Id::resetLayout, Id::help, Id::about })
        EXPECT_NE (find (items, id), nullptr) << id;

    state.uiScale = 1.33f;
    state.windowSize = { 1441, 962 };
    state.layoutIsDefault = false;
    const auto other = itemsOf (buildViewMenu (state));
    EXPECT_EQ (ticked (other), juce::StringArray ({ "Language/English", "Skin/Dark", "Show preset browser" }));
    EXPECT_TRUE (find (other, Id::resetLayout)->enabled);
}

TEST (EditorMenus, InAnotherLanguageTheLanguageMenuKeepsItsEnglishNameAndTheLanguagesTheirOwn)
{
    test::EnglishAfterwards english;
    i18n::setLanguage ("ru", false);

    ViewMenuState state;
    state.languageIndex = 1;
    state.windowSize = { 1440, 900 };
    const auto items = itemsOf (buildViewMenu (state));

    namespace Id = ViewMenuId;
    EXPECT_EQ (find (items, Id::firstLanguage + 1)->path, juce::String::fromUTF8 ("Язык  (Language)/Русский"));
    EXPECT_EQ (find (items, Id::firstLanguage)->path, juce::String::fromUTF8 ("Язык  (Language)/English"));
    EXPECT_EQ (find (items, Id::firstSize + 1)->path, juce::String::fromUTF8 ("Размер окна/Среднее  (1440 x 900)"));
    EXPECT_TRUE (find (items, Id::firstLanguage + 1)->ticked);
    EXPECT_EQ (find (items, Id::fullScreen)->path, juce::String::fromUTF8 ("Во весь экран  (F11)"));
}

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

TEST (EditorKeys, ShortcutsOfTheWindowAndWhatGoesOnToTheGraph)
{
    using Key = EditorKeyAction::Command;
    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;
    struct Case { juce::KeyPress key; bool bar; Key command; bool frames; };
    const Case cases[] = {
        { { 'z', ctrl, 0 }, false, Key::undo, false },
        { { 'Z', ctrl, 0 }, false, Key::undo, false },
        { { 'Z', ctrl | shift, 0 }, false, Key::redo, false },
        { { 'y', ctrl, 0 }, false, Key::redo, false },
        { { 'Y', ctrl | shift, 0 }, false, Key::redo, false },
        { { 'z', 0, 0 }, false, Key::passToGraph, false },
        { { juce::KeyPress::F11Key, shift, 0 }, false, Key::fullScreen, false },
        { { juce::KeyPress::spaceKey, 0, 0 }, true, Key::togglePlayback, false },
        { { juce::KeyPress::spaceKey, shift, 0 }, true, Key::togglePlayback, false },
        { { juce::KeyPress::spaceKey, 0, 0 }, false, Key::passToGraph, false },   // a plug-in: the graph's
        { { juce::KeyPress::tabKey, 0, 0 }, false, Key::passToGraph, true },
        { { juce::KeyPress::tabKey, shift, 0 }, true, Key::passToGraph, true },
        { { 'a', ctrl, 0 }, false, Key::passToGraph, false },
        { { juce::KeyPress::deleteKey, 0, 0 }, false, Key::passToGraph, false },
    };
    for (const auto& c : cases)
    {
        const auto action = decodeEditorKey (c.key, c.bar);
        EXPECT_EQ (action.command, c.command) << c.key.getTextDescription();
        EXPECT_EQ (action.showFocusFrames, c.frames) << c.key.getTextDescription();
    }
}
