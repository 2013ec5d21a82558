/*
 * Tests the graph's context menus by building a menu, reading its items and passing an item id to
 * its handler, as if the user had picked it. The results are then read back from the processor's
 * bands, the selection, the solo state and the undo history. Since most tests open no window, they
 * check texts, ticks and enabled states straight from the menu object. The last test does put the
 * menus on the desktop and measures and photographs them in several languages and skins. Bands are
 * written first and the graph refreshed before a menu is built from them.
 */
#include "bands/BandRig.h"

#include "graph/FrequencyGraph.h"
#include "graph/GraphMenuIds.h"
#include "presets/PresetXml.h"
#include "processor/ValueTexts.h"
#include "settings/Translations.h"
#include "support/PngFiles.h"
#include "support/WaitFor.h"
#include "theme/LookAndFeel.h"
#include "theme/Retranslation.h"
#include "theme/Skins.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <optional>

using namespace vorant;
using vorant::test::band;
namespace Id = vorant::GraphMenuId;

namespace
{
/** One item of a menu as a user sees it, found through the menu's own iterator. */
struct Item
{
    juce::String text;
    bool enabled = false, ticked = false, header = false;
    // Points into the menu that was searched and does not own the submenu, so it is valid only
    // while that menu lives. Tests that go on into a submenu keep the built menu in a variable.
    const juce::PopupMenu* subMenu = nullptr;
};

// Searches submenus as well and returns the first match in menu order, or nothing when no item
// fits.
std::optional<Item> itemWhere (const juce::PopupMenu& menu, const std::function<bool (const juce::PopupMenu::Item&)>& match)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& i = it.getItem();
        if (match (i))
            return Item { i.text, i.isEnabled, i.isTicked, i.isSectionHeader, i.subMenu.get() };
    }
    return std::nullopt;
}

std::optional<Item> itemWithId (const juce::PopupMenu& menu, int id)
{
    // Entries that open a submenu and section headers are passed over, because they are not
    // choices a user can make and their id says nothing about a command.
    return itemWhere (menu, [id] (const juce::PopupMenu::Item& i) { return i.itemID == id && i.subMenu == nullptr && ! i.isSectionHeader; });
}

std::optional<Item> itemWithText (const juce::PopupMenu& menu, const juce::String& text)
{
    // The whole text must match. Submenu entries are allowed here, which is how tests reach
    // "Slope" or "Shape", entries that itemWithId() leaves out.
    return itemWhere (menu, [&text] (const juce::PopupMenu::Item& i) { return i.text == text; });
}

juce::String headerOf (const juce::PopupMenu& menu)
{
    const auto header = itemWhere (menu, [] (const juce::PopupMenu::Item& i) { return i.isSectionHeader; });
    return header ? header->text : juce::String();
}

/** The ids of the enabled items directly in a menu. */
std::vector<int> enabledIds (const juce::PopupMenu& menu)
{
    std::vector<int> ids;
    // Without the recursive flag the iterator stays at this level, so the types or slopes inside a
    // submenu are not mixed in. Id 0 marks entries that are no command, such as separators. The
    // order of the menu is kept, so comparing with a list checks the order too.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().isEnabled && it.getItem().itemID != 0)
            ids.push_back (it.getItem().itemID);
    return ids;
}

struct GraphMenusTest : vorant::test::BandRig
{
    // Built after the base class and destroyed before it, so the processor and actions it was
    // given outlive it. The pointer also lets a test destroy the graph early while a menu built
    // from it still exists.
    std::unique_ptr<FrequencyGraph> graph = std::make_unique<FrequencyGraph> (processor, actions);

    GraphMenusTest() { graph->setSize (700, 300); }

    void bands (std::initializer_list<std::pair<int, BandSettings>> list)
    {
        // Writes just the listed bands; others keep their state from earlier calls. These writes
        // add no undo step, so the later undo counts cover menu commands alone. The graph is
        // refreshed once, after the last write.
        for (const auto& [index, settings] : list)
            put (index, settings);
        graph->updateCurves (true);
    }

    juce::Point<float> at (double hz, double db) const
    {
        // The coordinates are fetched on each call, so the point fits the graph's present size and
        // zoom.
        const auto c = graph->coordinates();
        return { c.xForFrequency (hz), c.yForGain (db) };
    }
};
} // namespace

TEST_F (GraphMenusTest, EmptyAreaMenuAddsTheChosenTypeAtTheClickedPoint)
{
    struct Case { double hz, db; int id; int type; float gain, q; int slope; };
    const Case cases[] {
        { 20.0, 8.0, Id::firstType + bell, bell, 0.0f, 1.0f, 12 },   // below 30 Hz the default band carries no gain
        { 1000.0, 4.0, Id::firstType + notch, notch, 0.0f, 1.0f, 12 },
        { 1000.0, 4.0, Id::firstType + highCut, highCut, 0.0f, 0.7071f, 24 },
        { 1000.0, 4.0, Id::firstType + bell, bell, 4.0f, 1.0f, 12 },
        { 1000.0, -6.0, Id::firstType + lowShelf, lowShelf, -6.0f, 1.0f, 12 },
        { 1000.0, 4.0, Id::firstType + lowCut, lowCut, 0.0f, 0.7071f, 24 },
        { 18000.0, 5.0, Id::firstType + flatTilt, flatTilt, 0.0f, 1.0f, 12 }, // above 15 kHz the default is a cut at 0 dB
    };

    for (const auto& c : cases)
    {
        // Each case starts with no bands and an empty history. That makes the new band land at
        // index 0 and lets the undo count at the end of the loop belong to this case alone.
        actions.clearAll();
        processor.stateManager.clearHistory();
        graph->updateCurves (true);

        const auto p = at (c.hz, c.db);
        auto built = graph->buildEmptyAreaMenu (p);
        // Reads the frequency back from the pixel instead of using the case's number, since the
        // menu knows only the clicked point and the float position can shift the value slightly.
        const auto frequency = graph->coordinates().frequencyAtX (p.x);
        EXPECT_EQ (headerOf (built.menu), "Add band at " + formatFrequency (frequency, true));
        ASSERT_EQ (itemWithId (built.menu, c.id)->text, bandTypeNames()[c.type]);

        built.handle (c.id);
        const auto b = get (0);
        ASSERT_TRUE (b.used) << c.id;
        EXPECT_EQ (b.type, c.type);
        EXPECT_NEAR (b.freq, frequency, 1e-3 * frequency);
        // The gain follows the clicked height only for types that have one: a bell at 4 dB gets 4,
        // a notch at the same point gets 0. The cuts bring their own Q of 0.7071 and slope of 24.
        EXPECT_NEAR (b.gain, c.gain, 0.01) << c.hz << " Hz, type " << c.type;
        EXPECT_NEAR (b.q, c.q, 1e-4);
        EXPECT_EQ (b.slope, c.slope);
        EXPECT_EQ (actions.selection.selected(), (std::vector<int> { 0 }));
        // Adding the band and giving it the chosen type must form one undo step, so a single undo
        // removes it again.
        EXPECT_EQ (undoAll(), 1);
    }
}

TEST_F (GraphMenusTest, EmptyAreaMenuEnablesWhatCanBeDone)
{
    const auto inside = at (1000.0, 0.0);
    // A point in the frequency scale, where no band can be added. The commands that do not depend
    // on a position stay enabled there.
    const auto outside = juce::Point<float> (100.0f, graph->getFrequencyScaleArea().getCentreY());
    std::vector<int> types;
    for (int type = 0; type < numBandTypes; ++type)
        types.push_back (Id::firstType + type);
    ASSERT_EQ (types.size(), 10u);
    const auto plus = [] (std::vector<int> a, std::initializer_list<int> b) { a.insert (a.end(), b); return a; };

    // Remove all needs one used band and select all needs two. Paste needs band text on the
    // clipboard, a free band and a click inside the plot; adding a type needs the last two. With
    // 24 bands used both adding and pasting are off, although the clipboard holds a band.
    struct Case { int used; bool bandOnClipboard; juce::Point<float> at; std::vector<int> enabled; };
    const Case cases[] {
        { 0, false, inside, types },
        { 0, true, inside, plus (types, { Id::paste }) },
        { 1, false, inside, plus (types, { Id::removeAll }) },
        { 2, true, inside, plus (types, { Id::paste, Id::selectAll, Id::removeAll }) },
        { 2, true, outside, { Id::selectAll, Id::removeAll } },
        { 24, true, inside, { Id::selectAll, Id::removeAll } }, // nowhere to add or paste
    };

    for (const auto& c : cases)
    {
        actions.clearAll();
        for (int b = 0; b < c.used; ++b)
            put (b, band (bell, 50.0f + 100.0f * (float) b));
        // The other text makes the clipboard filled but unusable, so paste must depend on what the
        // text holds and not on whether there is any.
        clipboard = c.bandOnClipboard ? bandText (band (notch, 700.0f)) : juce::String ("not a band");
        graph->updateCurves (true);

        EXPECT_EQ (enabledIds (graph->buildEmptyAreaMenu (c.at).menu), c.enabled) << c.used << " used";
    }
}

TEST_F (GraphMenusTest, EmptyAreaMenuPastesSelectsAllAndRemovesAll)
{
    bands ({ { 0, band (bell, 100.0f) }, { 3, band (highShelf, 8000.0f, 2.0f) } });
    // Makes band 3 the primary one. Select all must keep it as primary, although band 0 comes
    // first in the list.
    actions.selection.selectOnly (3);
    clipboard = bandText (band (notch, 700.0f));

    auto menu = graph->buildEmptyAreaMenu (at (500.0, 0.0));
    menu.handle (Id::selectAll);
    EXPECT_EQ (actions.selection.selected(), (std::vector<int> { 0, 3 }));
    EXPECT_EQ (actions.selection.primary, 3);

    menu.handle (Id::paste);
    // Bands 0 and 3 are used, so the paste goes to index 1, the lowest free one, and the selection
    // moves to it.
    EXPECT_EQ (get (1).type, (int) notch);
    EXPECT_EQ (actions.selection.selected(), (std::vector<int> { 1 }));

    menu.handle (Id::removeAll);
    EXPECT_EQ (actions.countUsedBands(), 0);
    EXPECT_EQ (actions.selection.count(), 0);
    EXPECT_EQ (undoAll(), 2) << "paste and remove all, one step each";

    const auto before = allBands();
    // A popup menu reports 0 when it is dismissed without a choice.
    menu.handle (0);
    // The menu can outlive its graph, as when an editor closes while a menu is open. The handler
    // must notice this and leave the bands alone, even for commands that worked a moment ago.
    graph.reset();
    menu.handle (Id::firstType + bell);
    menu.handle (Id::removeAll);
    EXPECT_TRUE (vorant::test::sameBands (allBands(), before)) << "dismissed, or the graph gone: nothing happens";
    EXPECT_FALSE (processor.stateManager.canUndo());
}

TEST_F (GraphMenusTest, SlopeSubmenuFollowsTheBandType)
{
    // The slope items by their place in the slope list: 0 is 3 dB/oct, 1 6, 3 12, 5 18, 11 96, 12 Brickwall.
    const auto slopes = [] (std::initializer_list<int> indices)
    {
        std::vector<int> ids;
        for (int i : indices)
            ids.push_back (Id::firstSlope + i);
        return ids;
    };
    const auto multiplesOf6 = slopes ({ 1, 3, 5, 6, 7, 8, 9, 10, 11 }); // 6 .. 96 dB/oct
    const auto all = slopes ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 });
    // The cases name slopes by index, so these two checks catch a changed list here and not as a
    // puzzling mismatch further down.
    ASSERT_EQ (slopeList.size(), 13u);
    ASSERT_EQ (slopeList[11], 96);

    // The ticked id is the slope's place in the list, not its value: 18 dB/oct is index 5, so
    // firstSlope + 5 is ticked. The cuts offer all 13 slopes, the other types here only the
    // multiples of 6.
    struct Case { BandSettings settings; bool slopeEnabled; std::vector<int> enabled; int ticked; };
    const Case cases[] {
        { band (bell, 1000.0f, 3.0f), false, multiplesOf6, Id::firstSlope + 3 }, // the submenu itself is disabled
        { band (lowShelf, 100.0f, 3.0f, 1.0f, 18), true, multiplesOf6, Id::firstSlope + 5 },
        { band (tiltShelf, 800.0f, 3.0f, 1.0f, 12), true, multiplesOf6, Id::firstSlope + 3 },
        { band (highCut, 9000.0f, 0.0f, 0.7071f, brickwallSlope), true, all, Id::firstSlope + 12 },
        { band (lowCut, 40.0f, 0.0f, 0.7071f, 3), true, all, Id::firstSlope },
    };

    for (const auto& c : cases)
    {
        bands ({ { 6, c.settings } });
        // Kept in a variable because the submenu pointers read below belong to this menu.
        const auto built = graph->buildBandMenu (6);
        EXPECT_EQ (headerOf (built.menu), "Band 7  -  " + bandTypeNames()[c.settings.type]);

        const auto slope = itemWithText (built.menu, "Slope");
        ASSERT_TRUE (slope.has_value() && slope->subMenu != nullptr);
        EXPECT_EQ (slope->enabled, c.slopeEnabled) << c.settings.type;
        EXPECT_EQ (enabledIds (*slope->subMenu), c.enabled) << c.settings.type;
        EXPECT_TRUE (itemWithId (*slope->subMenu, c.ticked)->ticked);
        EXPECT_EQ (itemWithId (*slope->subMenu, Id::firstSlope + 12)->text, "Brickwall");

        const auto shape = itemWithText (built.menu, "Shape");
        ASSERT_TRUE (shape.has_value() && shape->subMenu != nullptr);
        EXPECT_TRUE (itemWithId (*shape->subMenu, Id::firstType + c.settings.type)->ticked);
        EXPECT_EQ (itemWithId (built.menu, Id::dynamic)->enabled, isGainType (c.settings.type)) << "Dynamic only for gain types";
    }

    bands ({ { 6, band (lowShelf, 100.0f, 3.0f, 1.0f, 12) } });
    // Index 11 stands for 96 dB/oct. The next command turns the shelf into a cut, which changes
    // type and Q from 1.0 to 0.7071 in one step, so slope and type together make the two undo
    // steps counted at the end.
    graph->buildBandMenu (6).handle (Id::firstSlope + 11);
    EXPECT_EQ (get (6).slope, 96);
    graph->buildBandMenu (6).handle (Id::firstType + highCut);
    EXPECT_EQ (get (6).type, (int) highCut);
    EXPECT_NEAR (get (6).q, 0.7071f, 1e-4) << "entering the cuts sets the cut's Q";
    EXPECT_EQ (undoAll(), 2);
}

TEST_F (GraphMenusTest, SeveralSelectedBandsChangeTogetherButDuplicateOnlyTheClickedOne)
{
    bands ({ { 1, band (bell, 200.0f, 3.0f) }, { 4, band (bell, 900.0f, -2.0f) }, { 10, band (highShelf, 6000.0f, 1.0f) } });
    // Band 4 is both the clicked and the primary band. It is shown as "Band 5", since the texts
    // count from one.
    actions.selection.set ({ 1, 4, 10 }, 4);

    auto built = graph->buildBandMenu (4);
    EXPECT_EQ (headerOf (built.menu), "3 bands selected  -  changes apply to all");
    struct Case { int id; const char* text; };
    const Case texts[] { { Id::deleteBands, "Delete 3 bands" }, { Id::reset, "Reset 3 bands" }, { Id::duplicate, "Duplicate Band 5" },
                         { Id::copy, "Copy settings of Band 5" }, { Id::paste, "Paste settings to Band 5" }, { Id::solo, "Solo Band 5" },
                         { Id::splitLeftRight, "Split Band 5 into Left + Right" }, { Id::splitMidSide, "Split Band 5 into Mid + Side" },
                         { Id::selectOnly, "Select only Band 5" } };
    for (const auto& t : texts)
        EXPECT_EQ (itemWithId (built.menu, t.id)->text, t.text);

    built.handle (Id::duplicate);
    EXPECT_EQ (actions.countUsedBands(), 4) << "one duplicate, of the clicked band";
    ASSERT_TRUE (get (0).used);
    // The three gains differ, so -2 proves that the copy was made from band 4. Index 0 was the
    // lowest free one.
    EXPECT_EQ (get (0).gain, -2.0f);
    EXPECT_EQ (actions.selection.selected(), (std::vector<int> { 0 }));
    processor.stateManager.undo();

    // Duplicating moved the selection to the copy, so the three bands are selected again before
    // the next menu is built.
    actions.selection.set ({ 1, 4, 10 }, 4);
    graph->buildBandMenu (4).handle (Id::firstPlacement + placeRight);
    // Checks the two bands that were not clicked, which shows that the placement reached the whole
    // selection.
    EXPECT_EQ (get (1).placement, (int) placeRight);
    EXPECT_EQ (get (10).placement, (int) placeRight);
    processor.stateManager.undo();

    graph->buildBandMenu (4).handle (Id::deleteBands);
    EXPECT_EQ (actions.countUsedBands(), 0) << "delete takes all three";
    EXPECT_EQ (actions.selection.count(), 0);
    // The duplicate and the placement were undone above, so what remains is the deletion of three
    // bands as one step. Undoing it brings all three back.
    EXPECT_EQ (undoAll(), 1);
    EXPECT_EQ (actions.countUsedBands(), 3);

    // The undo changed the bands behind the graph's back and the deletion emptied the selection,
    // so both are set up again for the last command.
    graph->updateCurves (true);
    actions.selection.set ({ 1, 4, 10 }, 4);
    graph->buildBandMenu (4).handle (Id::selectOnly);
    EXPECT_EQ (actions.selection.selected(), (std::vector<int> { 4 }));
}

TEST_F (GraphMenusTest, SingleBandMenuTogglesFromTheCapturedBandAndSplits)
{
    auto off = band (notch, 3000.0f);
    off.on = false;
    bands ({ { 2, band (bell, 400.0f, 5.0f) }, { 5, off } });

    auto built = graph->buildBandMenu (2);
    struct Case { int id; const char* text; bool enabled, ticked; };
    // Paste is the one disabled item, as this test puts no band on the clipboard. The split items
    // are enabled because the band is stereo and other bands are free.
    const Case items[] { { Id::splitLeftRight, "Split into Left + Right", true, false }, { Id::splitMidSide, "Split into Mid + Side", true, false },
                         { Id::enabled, "Enabled", true, true }, { Id::dynamic, "Dynamic", true, false }, { Id::solo, "Solo", true, false },
                         { Id::duplicate, "Duplicate", true, false }, { Id::copy, "Copy settings", true, false },
                         { Id::paste, "Paste settings", false, false }, { Id::reset, "Reset band", true, false },
                         { Id::deleteBands, "Delete band", true, false } };
    for (const auto& i : items)
    {
        const auto item = itemWithId (built.menu, i.id);
        ASSERT_TRUE (item.has_value()) << i.text;
        EXPECT_EQ (item->text, i.text);
        EXPECT_EQ (item->enabled, i.enabled) << i.text;
        EXPECT_EQ (item->ticked, i.ticked) << i.text;
    }
    EXPECT_FALSE (itemWithId (built.menu, Id::selectOnly).has_value()) << "select only is for several selected bands";
    EXPECT_TRUE (itemWithId (*itemWithText (built.menu, "Stereo placement")->subMenu, Id::firstPlacement + placeStereo)->ticked);

    built.handle (Id::enabled);
    EXPECT_FALSE (get (2).on);
    // Band 5 starts switched off, so the same command that turned band 2 off turns this one on.
    graph->buildBandMenu (5).handle (Id::enabled);
    EXPECT_TRUE (get (5).on) << "the switch flips the state the menu was opened with";

    graph->buildBandMenu (2).handle (Id::solo);
    EXPECT_EQ (processor.engine.getSoloBand(), 2);
    EXPECT_TRUE (itemWithId (graph->buildBandMenu (2).menu, Id::solo)->ticked);
    graph->buildBandMenu (2).handle (Id::solo);
    // Choosing solo a second time releases it; the engine reports -1 when no band is soloed.
    EXPECT_EQ (processor.engine.getSoloBand(), -1);

    graph->buildBandMenu (2).handle (Id::splitMidSide);
    // The split keeps the clicked band as the Mid half and puts the Side half in the lowest free
    // band, index 0. Both end up selected, with the clicked one still primary.
    EXPECT_EQ (get (2).placement, (int) placeMid);
    ASSERT_TRUE (get (0).used);
    EXPECT_EQ (get (0).placement, (int) placeSide);
    EXPECT_EQ (actions.selection.selected(), (std::vector<int> { 0, 2 }));
    EXPECT_EQ (actions.selection.primary, 2);
    EXPECT_EQ (undoAll(), 3) << "enabled twice and the split; solo is no edit";

    // No split for a band that is not Stereo, nor when every band is used.
    auto left = band (bell, 400.0f);
    left.placement = placeLeft;
    bands ({ { 2, left } });
    EXPECT_FALSE (itemWithId (graph->buildBandMenu (2).menu, Id::splitLeftRight)->enabled);
    EXPECT_FALSE (itemWithId (graph->buildBandMenu (2).menu, Id::splitMidSide)->enabled);
    // Fills all bands with stereo ones, band 2 included, so the lack of a free band is the only
    // thing left to disable the split.
    for (int b = 0; b < numBands; ++b)
        put (b, band (bell, 100.0f + 50.0f * (float) b));
    graph->updateCurves (true);
    EXPECT_FALSE (itemWithId (graph->buildBandMenu (2).menu, Id::splitLeftRight)->enabled);
    EXPECT_FALSE (itemWithId (graph->buildBandMenu (2).menu, Id::splitMidSide)->enabled);
}

TEST_F (GraphMenusTest, ShownMenusHoldTheirLongestTextsInEverySkinAndLanguage)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    // Restores English in a destructor, because a failed ASSERT leaves the test early and later
    // tests compare English texts.
    struct EnglishAfterwards
    {
        ~EnglishAfterwards() { i18n::setLanguage ("en", false); }
    } english;

    // The graph needs a window of its own before its menus are opened as further windows on the
    // desktop.
    graph->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    graph->setVisible (true);

    bands ({ { 1, band (bell, 200.0f, 3.0f) }, { 4, band (bell, 900.0f, -2.0f) }, { 10, band (highShelf, 6000.0f, 1.0f) } });
    actions.selection.set ({ 1, 4, 10 }, 4);

    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vorant-graph-menus");
    dir.createDirectory();

    // The menu's own window: the one on the desktop besides the graph and whatever windows
    // were there before (an earlier test's tooltip window, say).
    std::set<juce::Component*> before;
    // Taken after the graph was added, so the graph's own window is in the set and is not mistaken
    // for a menu.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        before.insert (juce::Desktop::getInstance().getComponent (i));
    const auto menuWindow = [&before]() -> juce::Component*
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        {
            auto* c = juce::Desktop::getInstance().getComponent (i);
            // A menu window counts once it is visible and has a width, so a snapshot is not taken
            // of one still being set up.
            if (before.count (c) == 0 && c->isShowing() && c->getWidth() > 0)
                return c;
        }
        return nullptr;
    };
    // Menus open and close through messages. Running the loop for 5 ms at a time lets pumpUntil()
    // test its condition between the slices.
    const auto dispatch = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (5); };

    for (const char* language : { "en", "ru", "es" })
    {
        i18n::setLanguage (language, false);
        // The expected texts go through the same translation with the same values filled in, so
        // the width is compared with the text in the current language.
        const auto header = i18n::translate ("{n} bands selected  -  changes apply to all", { { "n", juce::String (3) } });
        const auto addHeader = i18n::translate ("Add band at {freq}", { { "freq", formatFrequency (1000.0, true) } });
        const auto tracksLine = i18n::translate ("Put VORANT on other tracks of this DAW project (bass, kick, vocal...)");

        for (const auto& skin : theme::skinList())
        {
            SCOPED_TRACE ((juce::String (language) + " " + skin.id).toStdString());
            theme::setSkin (skin.id, false);
            theme::LookAndFeel lookAndFeel; // takes the skin's colours when made
            graph->setLookAndFeel (&lookAndFeel);
            const auto font = lookAndFeel.getPopupMenuFont();

            struct Shown { const char* name; std::function<void()> show; juce::String longest; };
            const Shown menus[] { { "band", [this] { graph->showBandMenu (4); }, header },
                                  { "empty", [this] { graph->showEmptyAreaMenu (at (1000.0, 0.0)); }, addHeader },
                                  { "tracks", [this] { graph->showInstanceMenu (*graph); }, tracksLine } };
            for (const auto& m : menus)
            {
                m.show();
                ASSERT_TRUE (vorant::test::pumpUntil ([&] { return menuWindow() != nullptr; }, dispatch));
                auto* window = menuWindow();
                const auto image = window->createComponentSnapshot (window->getLocalBounds());
                // Smoothed letter edges give many shades between text and background, so more than
                // 20 colours means that text was drawn. An empty panel with a border would have
                // just a few.
                std::set<juce::uint32> colours;
                for (int y = 0; y < image.getHeight(); ++y)
                    for (int x = 0; x < image.getWidth(); ++x)
                        colours.insert (image.getPixelAt (x, y).getARGB());
                EXPECT_GT (colours.size(), 20u) << "text drawn on the background";
                // A pixel 3 px from the left at half height lies in the margin, clear of the text,
                // so it shows the plain background of the skin.
                EXPECT_EQ (image.getPixelAt (3, image.getHeight() / 2).getARGB(), theme::paletteColour (theme::Role::surface).getARGB())
                    << "the menu wears the graph's skin";
                EXPECT_GE ((float) window->getWidth(), font.getStringWidthFloat (m.longest)) << "the header is not cut";
                // The images stay in the temporary folder for a look by eye, one per menu,
                // language and skin, with names such as "menu-band-ru-" followed by the skin's id.
                EXPECT_TRUE (test::writePng (image, dir.getChildFile (juce::String ("menu-") + m.name + "-" + language + "-" + skin.id + ".png")));
                juce::PopupMenu::dismissAllActiveMenus();
                // Closing takes effect later, through messages. Without this wait the next round
                // could find the old window and measure the wrong menu.
                ASSERT_TRUE (vorant::test::pumpUntil ([&] { return menuWindow() == nullptr; }, dispatch));
            }
            // The look and feel is local to this round of the loop, so the graph must let go of it
            // before it is destroyed.
            graph->setLookAndFeel (nullptr);
        }
    }

    // The skin is shared by the whole program, so the first one in the list is set again for the
    // tests that follow.
    theme::setSkin (theme::skinList().front().id, false);
    graph->removeFromDesktop();
    EXPECT_FALSE (processor.stateManager.canUndo()) << "showing a menu changes nothing";
}
