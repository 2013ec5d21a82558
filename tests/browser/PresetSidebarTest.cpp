#include "PresetRig.h"
#include "browser/PresetActions.h"
#include "browser/PresetSidebar.h"
#include "editor/EditorLayout.h"
#include "presets/FactoryPresets.h"
#include "settings/Translations.h"
#include "theme/Fonts.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vorant;
using ui::PresetTab;

namespace
{
/** A mouse release at position on component, with the given buttons, after a press there
    (dragged: after a press far away). */
juce::MouseEvent release (juce::Component& component, juce::Point<int> position, juce::ModifierKeys mods, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    const auto at = position.toFloat();
    const auto down = dragged ? at + juce::Point<float> (0.0f, 40.0f) : at;
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, down, now, 1, dragged);
}

struct Sidebar : ::testing::Test, test::PresetRig
{
    Sidebar()
    {
        actions.showErrorBox = [this] (const juce::String& message, std::function<void()>) { errors.add (message); };
    }

    std::unique_ptr<PresetSidebar> open (int width = 288, int height = 796)
    {
        auto sidebar = std::make_unique<PresetSidebar> (processor, actions);
        sidebar->setSize (width, height);
        return sidebar;
    }

    juce::Component parent;
    PresetActions actions { processor, model, parent };
    juce::StringArray errors;
};
} // namespace

TEST_F (Sidebar, ANewCurrentPresetOfACollapsedCategoryIsExpanded)
{
    auto sidebar = open();
    const int bass = firstOfCategory ("Bass");
    ASSERT_TRUE (actions.load (bass));
    EXPECT_TRUE (sidebar->getList().rowBoundsOf (model.presets[bass].id).isEmpty());
    sidebar->timerCallback();
    EXPECT_GT (sidebar->getList().expanded.count ("Bass"), 0u);
    EXPECT_FALSE (sidebar->getList().rowBoundsOf (model.presets[bass].id).isEmpty());
}

TEST_F (Sidebar, TheStoredTabIsLimitedToTheThreeTabs)
{
    struct Case
    {
        juce::var stored;
        int tab;
    } cases[] = { { juce::var(), 0 }, { 1, 1 }, { 2, 2 }, { 5, 2 }, { -3, 0 }, { "x", 0 }, { 1.6, 1 } }; // read as an integer: towards zero

    for (const auto& c : cases)
    {
        if (c.stored.isVoid())
            processor.uiState.removeProperty ("presetTab", nullptr);
        else
            processor.uiState.setProperty ("presetTab", c.stored, nullptr);

        auto sidebar = open();
        EXPECT_EQ (sidebar->getTabs().selectedIndex, c.tab) << c.stored.toString();
        EXPECT_EQ ((int) sidebar->getList().tab, c.tab) << c.stored.toString();
    }

    auto sidebar = open();
    sidebar->getTabs().setSelectedIndex (2, juce::sendNotification);
    EXPECT_EQ (ui::read (processor.uiState, ui::presetTab), PresetTab::user);
    EXPECT_EQ (sidebar->getList().tab, PresetTab::user);
    EXPECT_EQ (sidebar->getList().getRows().front().kind, RowKind::message); // no user presets yet
}

TEST_F (Sidebar, TheChosenTabTravelsWithTheHostStateIntoTheNextEditor)
{
    for (const auto tab : { PresetTab::favorites, PresetTab::user, PresetTab::all })
    {
        {
            auto sidebar = open();
            auto& tabs = sidebar->getTabs();
            test::pressMouse (tabs, tabs.segmentBounds ((int) tab).getCentre().roundToInt());
            ASSERT_EQ (sidebar->getList().tab, tab);
        }
        juce::MemoryBlock state;
        processor.getStateInformation (state);

        VorantAudioProcessor restored;
        restored.setStateInformation (state.getData(), (int) state.getSize());
        juce::Component restoredParent;
        PresetActions restoredActions (restored, restored.presetManager, restoredParent);
        PresetSidebar reopened (restored, restoredActions);
        EXPECT_EQ (reopened.getTabs().selectedIndex, (int) tab);
        EXPECT_EQ (reopened.getList().tab, tab);
    }
}

TEST_F (Sidebar, TheCurrentPresetCardShowsFromAHeightOf555)
{
    auto sidebar = open (288, 554);
    EXPECT_TRUE (sidebar->getCardArea().isEmpty());
    EXPECT_EQ (sidebar->getViewport().getBottom(), sidebar->getSaveAsButton().getY() - 10);

    sidebar->setSize (288, 555);
    EXPECT_EQ (sidebar->getCardArea(), juce::Rectangle<int> (14, 555 - 12 - 38 - 10 - 96, 260, 96));
    EXPECT_EQ (sidebar->getViewport().getBottom(), sidebar->getCardArea().getY() - 8);
    EXPECT_EQ (sidebar->getViewport().getHeight(), 361 - 104);

    // The controls above, as the sidebar lays them out at any height.
    EXPECT_EQ (test::rectangles ({ sidebar->getHideButton().getBounds(), sidebar->getSearchBox().getBounds(),
                                   sidebar->getTabs().getBounds(), sidebar->getSaveAsButton().getBounds(),
                                   sidebar->getOptionsButton().getBounds() }),
               test::rectangles ({ { 246, 13, 28, 26 }, { 14, 48, 260, 36 }, { 14, 94, 260, 32 }, { 14, 505, 208, 38 },
                                   { 230, 505, 44, 38 } }));
    EXPECT_EQ (sidebar->getList().getWidth(), sidebar->getViewport().getWidth() - 8);
}

TEST_F (Sidebar, ANewCurrentPresetIsScrolledToAThirdOfTheViewUnlessItIsInView)
{
    auto sidebar = open();
    auto& viewport = sidebar->getViewport();
    auto& list = sidebar->getList();

    // Every category open, so the list is long and the row lies far below the view.
    for (const auto& category : presetCategories())
        list.expanded.insert (category);
    list.rebuild();
    const int edm = firstOfCategory ("Rock");
    ASSERT_TRUE (actions.load (edm));
    sidebar->timerCallback();

    const auto row = list.rowBoundsOf (model.presets[edm].id);
    ASSERT_FALSE (row.isEmpty());
    EXPECT_EQ (viewport.getViewPositionY(), juce::jmax (0, row.getY() - viewport.getHeight() / 3));
    EXPECT_LT (row.getBottom(), list.getHeight() - viewport.getHeight()); // not where the view stops anyway
    EXPECT_GT (viewport.getViewPositionY(), 0);

    // A row already in view does not move the list.
    const int before = viewport.getViewPositionY();
    const int neighbour = edm + 1 < model.presets.size() && model.presets[edm + 1].category == "Rock" ? edm + 1 : edm - 1;
    ASSERT_TRUE (actions.load (neighbour));
    sidebar->timerCallback();
    ASSERT_TRUE (viewport.getViewArea().contains (list.rowBoundsOf (model.presets[neighbour].id)));
    EXPECT_EQ (viewport.getViewPositionY(), before);
}

TEST_F (Sidebar, ARowClickLoadsTheHeartColumnTogglesTheFavouriteAndADragDoesNothing)
{
    auto sidebar = open();
    auto& list = sidebar->getList();
    const int index = firstOfCategory ("Drums");
    list.expanded.insert ("Drums");
    list.rebuild();
    const auto row = list.rowBoundsOf (model.presets[index].id);
    ASSERT_FALSE (row.isEmpty());
    const int y = row.getCentreY();
    const int w = list.getWidth();
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

    list.mouseUp (release (list, { w - 39, y }, left)); // inside the last 40 px
    EXPECT_TRUE (model.favorites.contains (model.presets[index].id));
    EXPECT_NE (model.currentId, model.presets[index].id);

    list.mouseUp (release (list, { w - 20, y }, left));
    EXPECT_FALSE (model.favorites.contains (model.presets[index].id));

    list.mouseUp (release (list, { w / 2, y }, left, true));
    EXPECT_NE (model.currentId, model.presets[index].id);

    list.mouseUp (release (list, { w - 41, y }, left));
    EXPECT_EQ (model.currentId, model.presets[index].id);
    EXPECT_TRUE (errors.isEmpty());
}

TEST_F (Sidebar, APresetsMenuOpensBesideTheRowThatWasRightClicked)
{
    struct Shown
    {
        juce::Component* target;
        juce::Rectangle<int> area;
        int items;
    };
    std::vector<Shown> shown;
    actions.showMenu = [&shown] (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)>)
    { shown.push_back ({ options.getTargetComponent(), options.getTargetScreenArea(), menu.getNumItems() }); };

    // The sidebar in the editor's content, scaled as the interface scale 125 % scales it, and
    // placed below the header.
    juce::Component content;
    content.setTransform (juce::AffineTransform::scale (1.25f));
    content.setBounds (0, 0, 1440, 900);
    auto sidebar = open();
    content.addAndMakeVisible (*sidebar);
    sidebar->setTopLeftPosition (14, 90);
    auto& list = sidebar->getList();
    auto& viewport = sidebar->getViewport();
    addUserPreset ("Mine.vrnpreset", "Mine");
    addUserPreset ("Sub/Other.vrnpreset", "Other", "Vocals");

    struct Case
    {
        PresetTab tab;
        const char* name;
        int scrollBy; // rows of the list scrolled out of view above
    } cases[] = { { PresetTab::all, "Clean Start", 0 }, { PresetTab::all, "Clean Start", 3 }, { PresetTab::user, "Mine", 0 },
                  { PresetTab::user, "Other", 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " on tab " + juce::String ((int) c.tab) + ", scrolled by " + juce::String (c.scrollBy));
        auto& tabs = sidebar->getTabs();
        test::pressMouse (tabs, tabs.segmentBounds ((int) c.tab).getCentre().roundToInt());
        const int index = indexOfName (c.name);
        ASSERT_GE (index, 0);
        list.expandCategoryOf (model.presets[index].id);
        list.rebuild();
        auto row = list.rowBoundsOf (model.presets[index].id);
        ASSERT_FALSE (row.isEmpty());
        viewport.setViewPosition (0, juce::jmin (c.scrollBy * 46, row.getY()));
        ASSERT_TRUE (viewport.getViewArea().contains (row)) << "the row is in view";

        const auto click = juce::Point<int> (list.getWidth() / 3, row.getCentreY() + 7);
        shown.clear();
        list.mouseUp (release (list, click, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
        ASSERT_EQ (shown.size(), 1u);
        EXPECT_EQ (shown[0].target, &list) << "the list gives the menu the editor's look and scale";
        EXPECT_GT (shown[0].items, 0);

        // On the screen the area is the row's, wherever the list and the sidebar sit and
        // however far the list is scrolled, at the interface's scale.
        const auto area = shown[0].area;
        const auto clickOnScreen = list.localPointToGlobal (click);
        EXPECT_TRUE (area.contains (clickOnScreen)) << area.toString() << " holds the click at " << clickOnScreen.toString();
        // (Each edge is rounded to whole pixels on its own.)
        EXPECT_NEAR (area.getHeight(), 46 * 1.25f, 1.0f);
        EXPECT_NEAR (area.getWidth(), (float) list.getWidth() * 1.25f, 1.0f);
        EXPECT_NEAR (area.getY(), (float) (90 + viewport.getY() + row.getY() - viewport.getViewPositionY()) * 1.25f, 1.0f)
            << "the row's top on the screen";
        EXPECT_TRUE (juce::Rectangle<int> (viewport.getScreenBounds()).expanded (0, 2).contains (area))
            << "inside the sidebar's list, not the whole list's height";
    }
    content.removeChildComponent (sidebar.get());
}

TEST_F (Sidebar, AHeaderClickTogglesItsCategoryOnlyOnTheAllTabWithoutASearch)
{
    auto sidebar = open();
    auto& list = sidebar->getList();
    const auto headerY = [&list] (const juce::String& key)
    {
        for (int i = 0; i < (int) list.getRows().size(); ++i)
            if (list.getRows()[(size_t) i].kind == RowKind::categoryHeader && list.getRows()[(size_t) i].text == key)
                return rowTop (list.getRows(), i) + 10;
        ADD_FAILURE() << "no header " << key;
        return -1;
    };
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const int rowsBefore = (int) list.getRows().size();

    list.mouseUp (release (list, { 60, headerY ("Bass") }, left));
    EXPECT_GT (list.expanded.count ("Bass"), 0u);
    EXPECT_GT ((int) list.getRows().size(), rowsBefore);
    list.mouseUp (release (list, { 60, headerY ("Bass") }, left));
    EXPECT_EQ (list.expanded.count ("Bass"), 0u);
    EXPECT_EQ ((int) list.getRows().size(), rowsBefore);
    EXPECT_EQ (list.getHeight(), listHeight (list.getRows()));

    sidebar->getSearchBox().setText (" bass ", true);
    test::deliverPostedMessages();
    EXPECT_EQ (list.query, "bass");
    list.mouseUp (release (list, { 60, headerY ("Bass") }, left));
    EXPECT_EQ (list.expanded.count ("Bass"), 0u);

    // Escape empties the search and shows the whole library again.
    sidebar->getSearchBox().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    test::deliverPostedMessages();
    EXPECT_EQ (sidebar->getSearchBox().getText(), "");
    EXPECT_EQ (list.query, "");
    EXPECT_EQ ((int) list.getRows().size(), rowsBefore);
}

TEST_F (Sidebar, TheListFollowsTheModelsListAtOnce)
{
    auto sidebar = open();
    auto& list = sidebar->getList();
    sidebar->getTabs().setSelectedIndex (2, juce::sendNotification);

    const int index = addUserPreset ("Fresh.vrnpreset", "Fresh"); // the model refreshes: the rows follow
    ASSERT_EQ (list.getRows().size(), 2u);
    EXPECT_EQ (list.getRows()[1].presetIndex, index);
    EXPECT_EQ (list.tooltipFor (index), "Fresh\n\n1 band\nUser preset  -  right-click for options");
}

TEST_F (Sidebar, AUserPresetWrittenAnewShowsItsNewCurve)
{
    auto sidebar = open();
    auto& list = sidebar->getList();
    const int index = addUserPreset ("Curve.vrnpreset", "Curve"); // a +6 dB bell
    const auto before = list.thumbnailOf (index);
    EXPECT_NEAR (*std::max_element (before.begin(), before.end()), 6.0f, 0.5f);

    actions.onListChanged = [this] { model.refresh(); }; // as the editor does
    ASSERT_TRUE (actions.load (index));
    setParameterValue (processor.parameters, bandParameterId (0, "gain"), 12.0f);
    actions.save(); // rewrites the file; the list is read again

    const auto after = list.thumbnailOf (model.indexOfId ("user:Curve.vrnpreset"));
    EXPECT_NEAR (*std::max_element (after.begin(), after.end()), 12.0f, 0.8f);
}

// The sidebar is never narrower than the editor makes it for its smallest window: there every
// category's name, in every language, has room in its header beside the count and the chevron.
TEST_F (Sidebar, EveryCategoryNameHasRoomInTheNarrowestSidebarInEveryLanguage)
{
    struct EnglishAfterwards { ~EnglishAfterwards() { i18n::chooseLanguage ("en", false); } } englishAfterwards;
    auto sidebar = open (presetSidebarWidth (0));
    const auto room = categoryNameArea ((float) sidebar->getList().getWidth()).getWidth();
    ASSERT_GT (room, 60.0f);

    auto names = presetCategories();
    names.addArray ({ "User Presets", "User" });
    for (const auto& language : i18n::languageList())
    {
        i18n::chooseLanguage (language.code, false);
        for (const auto& name : names)
            EXPECT_LE (theme::textWidth (categoryNameFont(), i18n::translate (name)), room)
                << language.code << ": " << i18n::translate (name);
    }
}

// Preset files another program adds to the user folder or removes from it while VORANT runs
// show once the sidebar opens and once the preset options menu opens.
TEST_F (Sidebar, FilesAddedOrRemovedMeanwhileShowWhenTheSidebarOrTheMenuOpens)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "this test needs a display (scripts/test.sh starts one)";
    auto sidebar = open();
    sidebar->getTabs().setSelectedIndex (2, juce::sendNotification);
    sidebar->addToDesktop (0);
    sidebar->setVisible (true);
    const auto names = [&sidebar, this]
    {
        juce::StringArray shown;
        for (const auto& row : sidebar->getList().getRows())
            if (row.kind == RowKind::preset)
                shown.add (model.presets[row.presetIndex].name);
        return shown;
    };

    sidebar->setVisible (false);
    addUserPreset ("Outside.vrnpreset", "Outside", "User", {}, false);
    EXPECT_TRUE (names().isEmpty()) << "nothing has read the folder yet";
    sidebar->setVisible (true);
    EXPECT_EQ (names(), juce::StringArray ("Outside"));

    // The options menu, opened from the sidebar's button as from the header's name, lists what
    // the folder holds now, and so does the sidebar.
    juce::StringArray menuPresets;
    actions.showMenu = [&menuPresets] (const juce::PopupMenu& menu, const juce::PopupMenu::Options&, std::function<void (int)>)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID >= 1000)
                menuPresets.add (it.getItem().text);
    };
    ASSERT_TRUE (model.userFolder.getChildFile ("Outside.vrnpreset").deleteFile());
    addUserPreset ("Second.vrnpreset", "Second", "User", {}, false);
    sidebar->getOptionsButton().triggerClick();
    test::deliverPostedMessages();
    EXPECT_TRUE (menuPresets.contains ("Second"));
    EXPECT_FALSE (menuPresets.contains ("Outside"));
    EXPECT_EQ (names(), juce::StringArray ("Second"));
    sidebar->removeFromDesktop();
}

// A preset chosen from the options menu is the one that was shown, also when the list was read
// again (and its order changed) while the menu was open.
TEST_F (Sidebar, APresetChosenFromTheMenuIsTheOneShownThoughTheListWasReadAgain)
{
    addUserPreset ("M.vrnpreset", "M");
    std::function<void (int)> choose;
    int chosenId = 0;
    actions.showMenu = [&] (const juce::PopupMenu& menu, const juce::PopupMenu::Options&, std::function<void (int)> chosen)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text == "M")
                chosenId = it.getItem().itemID;
        choose = std::move (chosen);
    };
    actions.showOptionsMenu (nullptr);
    ASSERT_GE (chosenId, 1000);
    addUserPreset ("A.vrnpreset", "A"); // sorts before M: M's index moves on
    choose (chosenId);
    EXPECT_EQ (model.currentName, "M");
    EXPECT_EQ (model.currentId, "user:M.vrnpreset");
}

// Reading the folder again keeps the place the list is scrolled to, whatever was added above it,
// and the current preset stays the current one, marked in the list.
TEST_F (Sidebar, ReadingTheFolderAgainKeepsTheScrollPlaceAndTheCurrentPreset)
{
    auto sidebar = open();
    auto& list = sidebar->getList();
    auto& viewport = sidebar->getViewport();
    for (const auto& category : presetCategories())
        list.expanded.insert (category);
    list.expanded.insert ("User Presets");
    for (int i = 0; i < 20; ++i) // rows below it, so that its row can be scrolled to the top
        addUserPreset ("N" + juce::String (i).paddedLeft ('0', 2) + ".vrnpreset", "N" + juce::String (i).paddedLeft ('0', 2));
    const int mine = addUserPreset ("M.vrnpreset", "M");
    ASSERT_TRUE (actions.load (mine));
    const auto current = model.currentId;
    sidebar->timerCallback();

    // The user preset's row at the top of the view, 5 px into it.
    const auto row = list.rowBoundsOf (current);
    ASSERT_FALSE (row.isEmpty());
    viewport.setViewPosition (0, row.getY() + 5);
    ASSERT_EQ (viewport.getViewPositionY(), row.getY() + 5);

    // Files another program wrote: a user preset that sorts before it (above the row), one
    // that sorts after it (below).
    addUserPreset ("Early.vrnpreset", "Early", "Vocals", {}, false);
    addUserPreset ("Zed.vrnpreset", "Zed", "Pop", {}, false);
    model.refresh();

    const auto moved = list.rowBoundsOf (current);
    EXPECT_EQ (moved.getY(), row.getY() + rowHeight (RowKind::preset)) << "one row more above it";
    EXPECT_EQ (viewport.getViewPositionY(), moved.getY() + 5);
    EXPECT_EQ (model.currentId, current);
    EXPECT_EQ (model.presets[model.indexOfId (current)].name, "M");
}

// Clicking a damaged preset loads nothing and records nothing: Undo stays as it was, the row
// still says it is damaged, and the message says why.
TEST_F (Sidebar, ClickingADamagedPresetAddsNoUndoStep)
{
    auto sidebar = open();
    auto& list = sidebar->getList();
    const int damaged = addDamagedPreset ("Broken.vrnpreset");
    sidebar->getTabs().setSelectedIndex (2, juce::sendNotification);
    const auto row = list.rowBoundsOf (model.presets[damaged].id);
    ASSERT_FALSE (row.isEmpty());
    const auto id = model.currentId;
    processor.stateManager.clearHistory();

    list.mouseUp (release (list, { list.getWidth() / 2, row.getCentreY() }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));

    EXPECT_FALSE (processor.stateManager.canUndo());
    EXPECT_EQ (errors, juce::StringArray ("Could not read preset \"Broken\". The file is damaged or not a VORANT preset."));
    EXPECT_EQ (model.currentId, id);
    EXPECT_FALSE (model.presets[model.indexOfId ("user:Broken.vrnpreset")].valid);
    EXPECT_EQ (model.presets[model.indexOfId ("user:Broken.vrnpreset")].description,
               "This file is damaged or is not a VORANT preset.");
}
