#include "BandRig.h"

#include "audio/ValueTexts.h"
#include "graph/FrequencyGraph.h"
#include "presets/PresetXml.h"
#include "support/PngFiles.h"
#include "support/WaitFor.h"
#include "theme/LookAndFeel.h"
#include "theme/Skins.h"
#include "settings/Translations.h"
#include "theme/Retranslation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <optional>

using namespace vorant;
using vorant::test::band;

namespace
{
/** One item of a menu as a user sees it, found through the menu's own iterator. */
struct Item
{
    juce::String text;
    bool enabled = false, ticked = false, header = false;
    const juce::PopupMenu* subMenu = nullptr;
};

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
    return itemWhere (menu, [id] (const juce::PopupMenu::Item& i) { return i.itemID == id && i.subMenu == nullptr && ! i.isSectionHeader; });
}

std::optional<Item> itemWithText (const juce::PopupMenu& menu, const juce::String& text)
{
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
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().isEnabled && it.getItem().itemID != 0)
            ids.push_back (it.getItem().itemID);
    return ids;
}

struct GraphMenusTest : vorant::test::BandRig
{
    std::unique_ptr<FrequencyGraph> graph = std::make_unique<FrequencyGraph> (processor, actions);

    GraphMenusTest() { graph->setSize (700, 300); }

    void bands (std::initializer_list<std::pair<int, BandSettings>> list)
    {
        for (const auto& [index, settings] : list)
            put (index, settings);
        graph->updateCurves (true);
    }

    juce::Point<float> at (double hz, double db) const
    {
        const auto c = graph->coordinates();
        return { c.xForFrequency (hz), c.yForGain (db) };
    }
};
} // namespace

TEST_F (GraphMenusTest, EmptyAreaMenuAddsTheChosenTypeAtTheClickedPoint)
{
    struct Case { double hz, db; int id; int type; float gain, q; int slope; };
    const Case cases[] {
        { 20.0, 8.0, 100, bell, 0.0f, 1.0f, 12 },   // below 30 Hz the default band carries no gain
        { 1000.0, 4.0, 105, notch, 0.0f, 1.0f, 12 },
        { 1000.0, 4.0, 104, highCut, 0.0f, 0.7071f, 24 },
        { 1000.0, 4.0, 100, bell, 4.0f, 1.0f, 12 },
        { 1000.0, -6.0, 101, lowShelf, -6.0f, 1.0f, 12 },
        { 1000.0, 4.0, 103, lowCut, 0.0f, 0.7071f, 24 },
        { 18000.0, 5.0, 109, flatTilt, 0.0f, 1.0f, 12 }, // above 15 kHz the default is a cut at 0 dB
    };

    for (const auto& c : cases)
    {
        actions.clearAll();
        processor.stateManager.clearHistory();
        graph->updateCurves (true);

        const auto p = at (c.hz, c.db);
        auto built = graph->buildEmptyAreaMenu (p);
        const auto frequency = graph->coordinates().frequencyAtX (p.x);
        EXPECT_EQ (headerOf (built.menu), "Add band at " + formatFrequency (frequency, true));
        ASSERT_EQ (itemWithId (built.menu, c.id)->text, bandTypeNames()[c.type]);

        built.handle (c.id);
        const auto b = get (0);
        ASSERT_TRUE (b.used) << c.id;
        EXPECT_EQ (b.type, c.type);
        EXPECT_NEAR (b.freq, frequency, 1e-3 * frequency);
        EXPECT_NEAR (b.gain, c.gain, 0.01) << c.hz << " Hz, type " << c.type;
        EXPECT_NEAR (b.q, c.q, 1e-4);
        EXPECT_EQ (b.slope, c.slope);
        EXPECT_EQ (actions.selection.selected(), (std::vector<int> { 0 }));
        EXPECT_EQ (undoAll(), 1);
    }
}

TEST_F (GraphMenusTest, EmptyAreaMenuEnablesWhatCanBeDone)
{
    const auto inside = at (1000.0, 0.0);
    const auto outside = juce::Point<float> (100.0f, graph->getFrequencyScaleArea().getCentreY());
    const std::vector<int> types { 100, 101, 102, 103, 104, 105, 106, 107, 108, 109 };
    const auto plus = [] (std::vector<int> a, std::initializer_list<int> b) { a.insert (a.end(), b); return a; };

    struct Case { int used; bool bandOnClipboard; juce::Point<float> at; std::vector<int> enabled; };
    const Case cases[] {
        { 0, false, inside, types },
        { 0, true, inside, plus (types, { 6 }) },
        { 1, false, inside, plus (types, { 9 }) },
        { 2, true, inside, plus (types, { 6, 11, 9 }) },
        { 2, true, outside, { 11, 9 } },
        { 24, true, inside, { 11, 9 } }, // nowhere to add or paste
    };

    for (const auto& c : cases)
    {
        actions.clearAll();
        for (int b = 0; b < c.used; ++b)
            put (b, band (bell, 50.0f + 100.0f * (float) b));
        clipboard = c.bandOnClipboard ? bandText (band (notch, 700.0f)) : juce::String ("not a band");
        graph->updateCurves (true);

        EXPECT_EQ (enabledIds (graph->buildEmptyAreaMenu (c.at).menu), c.enabled) << c.used << " used";
    }
}

TEST_F (GraphMenusTest, EmptyAreaMenuPastesSelectsAllAndRemovesAll)
{
    bands ({ { 0, band (bell, 100.0f) }, { 3, band (highShelf, 8000.0f, 2.0f) } });
    actions.selection.selectOnly (3);
    clipboard = bandText (band (notch, 700.0f));

    auto menu = graph->buildEmptyAreaMenu (at (500.0, 0.0));
    menu.handle (11);
    EXPECT_EQ (actions.selection.selected(), (std::vector<int> { 0, 3 }));
    EXPECT_EQ (actions.selection.primary, 3);

    menu.handle (6);
    EXPECT_EQ (get (1).type, (int) notch);
    EXPECT_EQ (actions.selection.selected(), (std::vector<int> { 1 }));

    menu.handle (9);
    EXPECT_EQ (actions.countUsedBands(), 0);
    EXPECT_EQ (actions.selection.count(), 0);
    EXPECT_EQ (undoAll(), 2) << "paste and remove all, one step each";

    const auto before = allBands();
    menu.handle (0);
    graph.reset();
    menu.handle (100);
    menu.handle (9);
    EXPECT_TRUE (vorant::test::sameBands (allBands(), before)) << "dismissed, or the graph gone: nothing happens";
    EXPECT_FALSE (processor.stateManager.canUndo());
}

TEST_F (GraphMenusTest, SlopeSubmenuFollowsTheBandType)
{
    const std::vector<int> multiplesOf6 { 201, 203, 205, 206, 207, 208, 209, 210, 211 }; // 6 .. 96 dB/oct
    const std::vector<int> all { 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212 };

    struct Case { BandSettings settings; bool slopeEnabled; std::vector<int> enabled; int ticked; };
    const Case cases[] {
        { band (bell, 1000.0f, 3.0f), false, multiplesOf6, 203 }, // the submenu itself is disabled
        { band (lowShelf, 100.0f, 3.0f, 1.0f, 18), true, multiplesOf6, 205 },
        { band (tiltShelf, 800.0f, 3.0f, 1.0f, 12), true, multiplesOf6, 203 },
        { band (highCut, 9000.0f, 0.0f, 0.7071f, brickwallSlope), true, all, 212 },
        { band (lowCut, 40.0f, 0.0f, 0.7071f, 3), true, all, 200 },
    };

    for (const auto& c : cases)
    {
        bands ({ { 6, c.settings } });
        const auto built = graph->buildBandMenu (6);
        EXPECT_EQ (headerOf (built.menu), "Band 7  -  " + bandTypeNames()[c.settings.type]);

        const auto slope = itemWithText (built.menu, "Slope");
        ASSERT_TRUE (slope.has_value() && slope->subMenu != nullptr);
        EXPECT_EQ (slope->enabled, c.slopeEnabled) << c.settings.type;
        EXPECT_EQ (enabledIds (*slope->subMenu), c.enabled) << c.settings.type;
        EXPECT_TRUE (itemWithId (*slope->subMenu, c.ticked)->ticked);
        EXPECT_EQ (itemWithId (*slope->subMenu, 212)->text, "Brickwall");

        const auto shape = itemWithText (built.menu, "Shape");
        ASSERT_TRUE (shape.has_value() && shape->subMenu != nullptr);
        EXPECT_TRUE (itemWithId (*shape->subMenu, 100 + c.settings.type)->ticked);
        EXPECT_EQ (itemWithId (built.menu, 2)->enabled, isGainType (c.settings.type)) << "Dynamic only for gain types";
    }

    bands ({ { 6, band (lowShelf, 100.0f, 3.0f, 1.0f, 12) } });
    graph->buildBandMenu (6).handle (211);
    EXPECT_EQ (get (6).slope, 96);
    graph->buildBandMenu (6).handle (104);
    EXPECT_EQ (get (6).type, (int) highCut);
    EXPECT_NEAR (get (6).q, 0.7071f, 1e-4) << "entering the cuts sets the cut's Q";
    EXPECT_EQ (undoAll(), 2);
}

TEST_F (GraphMenusTest, SeveralSelectedBandsChangeTogetherButDuplicateOnlyTheClickedOne)
{
    bands ({ { 1, band (bell, 200.0f, 3.0f) }, { 4, band (bell, 900.0f, -2.0f) }, { 10, band (highShelf, 6000.0f, 1.0f) } });
    actions.selection.set ({ 1, 4, 10 }, 4);

    auto built = graph->buildBandMenu (4);
    EXPECT_EQ (headerOf (built.menu), "3 bands selected  -  changes apply to all");
    struct Case { int id; const char* text; };
    const Case texts[] { { 8, "Delete 3 bands" }, { 7, "Reset 3 bands" }, { 4, "Duplicate Band 5" },
                         { 5, "Copy settings of Band 5" }, { 6, "Paste settings to Band 5" }, { 3, "Solo Band 5" },
                         { 20, "Split Band 5 into Left + Right" }, { 21, "Split Band 5 into Mid + Side" },
                         { 10, "Select only Band 5" } };
    for (const auto& t : texts)
        EXPECT_EQ (itemWithId (built.menu, t.id)->text, t.text);

    built.handle (4);
    EXPECT_EQ (actions.countUsedBands(), 4) << "one duplicate, of the clicked band";
    ASSERT_TRUE (get (0).used);
    EXPECT_EQ (get (0).gain, -2.0f);
    EXPECT_EQ (actions.selection.selected(), (std::vector<int> { 0 }));
    processor.stateManager.undo();

    actions.selection.set ({ 1, 4, 10 }, 4);
    graph->buildBandMenu (4).handle (302);
    EXPECT_EQ (get (1).placement, (int) placeRight);
    EXPECT_EQ (get (10).placement, (int) placeRight);
    processor.stateManager.undo();

    graph->buildBandMenu (4).handle (8);
    EXPECT_EQ (actions.countUsedBands(), 0) << "delete takes all three";
    EXPECT_EQ (actions.selection.count(), 0);
    EXPECT_EQ (undoAll(), 1);
    EXPECT_EQ (actions.countUsedBands(), 3);

    graph->updateCurves (true);
    actions.selection.set ({ 1, 4, 10 }, 4);
    graph->buildBandMenu (4).handle (10);
    EXPECT_EQ (actions.selection.selected(), (std::vector<int> { 4 }));
}

TEST_F (GraphMenusTest, SingleBandMenuTogglesFromTheCapturedBandAndSplits)
{
    auto off = band (notch, 3000.0f);
    off.on = false;
    bands ({ { 2, band (bell, 400.0f, 5.0f) }, { 5, off } });

    auto built = graph->buildBandMenu (2);
    struct Case { int id; const char* text; bool enabled, ticked; };
    const Case items[] { { 20, "Split into Left + Right", true, false }, { 21, "Split into Mid + Side", true, false },
                         { 1, "Enabled", true, true }, { 2, "Dynamic", true, false }, { 3, "Solo", true, false },
                         { 4, "Duplicate", true, false }, { 5, "Copy settings", true, false },
                         { 6, "Paste settings", false, false }, { 7, "Reset band", true, false },
                         { 8, "Delete band", true, false } };
    for (const auto& i : items)
    {
        const auto item = itemWithId (built.menu, i.id);
        ASSERT_TRUE (item.has_value()) << i.text;
        EXPECT_EQ (item->text, i.text);
        EXPECT_EQ (item->enabled, i.enabled) << i.text;
        EXPECT_EQ (item->ticked, i.ticked) << i.text;
    }
    EXPECT_FALSE (itemWithId (built.menu, 10).has_value()) << "select only is for several selected bands";
    EXPECT_TRUE (itemWithId (*itemWithText (built.menu, "Stereo placement")->subMenu, 300)->ticked);

    built.handle (1);
    EXPECT_FALSE (get (2).on);
    graph->buildBandMenu (5).handle (1);
    EXPECT_TRUE (get (5).on) << "the switch flips the state the menu was opened with";

    graph->buildBandMenu (2).handle (3);
    EXPECT_EQ (processor.engine.getSoloBand(), 2);
    EXPECT_TRUE (itemWithId (graph->buildBandMenu (2).menu, 3)->ticked);
    graph->buildBandMenu (2).handle (3);
    EXPECT_EQ (processor.engine.getSoloBand(), -1);

    graph->buildBandMenu (2).handle (21);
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
    EXPECT_FALSE (itemWithId (graph->buildBandMenu (2).menu, 20)->enabled);
    EXPECT_FALSE (itemWithId (graph->buildBandMenu (2).menu, 21)->enabled);
    for (int b = 0; b < numBands; ++b)
        put (b, band (bell, 100.0f + 50.0f * (float) b));
    graph->updateCurves (true);
    EXPECT_FALSE (itemWithId (graph->buildBandMenu (2).menu, 20)->enabled);
    EXPECT_FALSE (itemWithId (graph->buildBandMenu (2).menu, 21)->enabled);
}

TEST_F (GraphMenusTest, ShownMenusHoldTheirLongestTextsInEverySkinAndLanguage)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    struct EnglishAfterwards
    {
        ~EnglishAfterwards() { i18n::setLanguage ("en", false); }
    } english;

    graph->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    graph->setVisible (true);

    bands ({ { 1, band (bell, 200.0f, 3.0f) }, { 4, band (bell, 900.0f, -2.0f) }, { 10, band (highShelf, 6000.0f, 1.0f) } });
    actions.selection.set ({ 1, 4, 10 }, 4);

    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vorant-graph-menus");
    dir.createDirectory();

    // The menu's own window: the one on the desktop besides the graph and whatever windows
    // were there before (an earlier test's tooltip window, say).
    std::set<juce::Component*> before;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        before.insert (juce::Desktop::getInstance().getComponent (i));
    const auto menuWindow = [&before]() -> juce::Component*
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        {
            auto* c = juce::Desktop::getInstance().getComponent (i);
            if (before.count (c) == 0 && c->isShowing() && c->getWidth() > 0)
                return c;
        }
        return nullptr;
    };
    const auto dispatch = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (5); };

    for (const char* language : { "en", "ru", "es" })
    {
        i18n::setLanguage (language, false);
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
                std::set<juce::uint32> colours;
                for (int y = 0; y < image.getHeight(); ++y)
                    for (int x = 0; x < image.getWidth(); ++x)
                        colours.insert (image.getPixelAt (x, y).getARGB());
                EXPECT_GT (colours.size(), 20u) << "text drawn on the background";
                EXPECT_EQ (image.getPixelAt (3, image.getHeight() / 2).getARGB(), theme::paletteColour (theme::Role::surface).getARGB())
                    << "the menu wears the graph's skin";
                EXPECT_GE ((float) window->getWidth(), font.getStringWidthFloat (m.longest)) << "the header is not cut";
                EXPECT_TRUE (test::writePng (image, dir.getChildFile (juce::String ("menu-") + m.name + "-" + language + "-" + skin.id + ".png")));
                juce::PopupMenu::dismissAllActiveMenus();
                ASSERT_TRUE (vorant::test::pumpUntil ([&] { return menuWindow() == nullptr; }, dispatch));
            }
            graph->setLookAndFeel (nullptr);
        }
    }

    theme::setSkin (theme::skinList().front().id, false);
    graph->removeFromDesktop();
    EXPECT_FALSE (processor.stateManager.canUndo()) << "showing a menu changes nothing";
}
