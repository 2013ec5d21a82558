// The editor window's commands as a user meets them: its keys, its view menu in the window
// it is built for, the full-screen toggle of a plug-in editor, dropped files and the menus'
// callbacks when the window has gone.
#include "DesktopWindows.h"
#include "editor/EditorMenus.h"
#include "editor/OverlayIds.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "MenuItems.h"
#include "OverlayTestSupport.h"
#include "plugin/VorantAudioProcessor.h"
#include "processor/ParameterLayout.h"
#include "standalone/AudioFixtures.h"
#include "standalone/FilePlayer.h"
#include "support/BandMaker.h"
#include "support/PngFiles.h"
#include "support/RepaintCounter.h"
#include "support/TemporaryDocuments.h"
#include "theme/FocusFrames.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace vorant;

namespace
{
// The juce::String constructor for plain char pointers expects ASCII, so the Cyrillic and accented
// names in these tests go through fromUTF8 instead.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

using test::RepaintCounter;
using test::MenuItem;

// Builds the menu afresh from the editor's present state without showing a window, so a test calls
// it again after each change rather than keeping an old list.
std::vector<MenuItem> viewMenuOf (const VorantAudioProcessorEditor& editor)
{
    return test::itemsOf (buildViewMenu (editor.getViewMenuState()));
}

// Returns the ticked items of one submenu without its title: for "Window size", the path "Window
// size/Medium  (1440 x 962)" gives "Medium  (1440 x 962)". The slash added to the prefix keeps out
// a submenu whose title merely begins the same way. With nothing ticked the list is empty.
juce::StringArray tickedIn (const std::vector<MenuItem>& items, const juce::String& submenu)
{
    juce::StringArray texts;
    for (const auto& i : items)
        if (i.ticked && i.path.startsWith (submenu + "/"))
            texts.add (i.path.fromFirstOccurrenceOf ("/", false, false));
    return texts;
}

// Picks items by id, both ends included, and keeps the whole path, so a comparison covers the
// submenu's title and the order of the rows as well as their texts.
juce::StringArray submenuOf (const std::vector<MenuItem>& items, int firstId, int lastId)
{
    juce::StringArray paths;
    for (const auto& i : items)
        if (i.id >= firstId && i.id <= lastId)
            paths.add (i.path);
    return paths;
}

// GoogleTest makes a new fixture for each test, so every test starts with its own processor.
// Editors live in the test bodies and are therefore gone before the processor they refer to.
struct EditorCommands : ::testing::Test
{
    // The flag is global and a Tab sets it. Clearing it in the destructor also covers a test that
    // an ASSERT ended early; otherwise a later test could start with the frames already shown.
    ~EditorCommands() override { focusFramesVisible = false; }

    // Hands over the players as they are at this moment. A test that wants the standalone editor
    // must call createFilePlayers() first; without that call the editor behaves as a plug-in's.
    std::unique_ptr<VorantAudioProcessorEditor> open()
    {
        return std::make_unique<VorantAudioProcessorEditor> (processor, processor.presetManager, processor.players.get());
    }

    // Reads the raw parameter value, which is in the parameter's own units and not scaled to 0..1,
    // so 6.0f written by a test comes back as 6.0f.
    float gain() { return processor.parameters.getRawParameterValue ("outputGain")->load(); }

    // Members are built in this order and destroyed in reverse: the documents and the two guards
    // are in place before the processor is constructed and outlast it.
    test::TemporaryDocuments documents;
    test::ClassicAfterwards classic;
    test::EnglishAfterwards english;
    VorantAudioProcessor processor;
};
} // namespace

TEST_F (EditorCommands, UndoAndTheThreeRedoKeysActOnTheStateHistory)
{
    auto editor = open();
    // Records the state while the gain is still 0. Pushed after the change, the history would hold
    // 6 and Ctrl+Z would have no 0 to go back to.
    processor.stateManager.pushUndo();
    setParameterValue (processor.parameters, "outputGain", 6.0f);

    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;
    // Each round undoes from 6 to 0 and redoes to 6, so it leaves the history as it found it and
    // the next redo key is tried under the same conditions.
    for (const juce::KeyPress redo : { juce::KeyPress ('Z', ctrl | shift, 0), juce::KeyPress ('y', ctrl, 0),
                                       juce::KeyPress ('Y', ctrl | shift, 0) })
    {
        EXPECT_TRUE (editor->keyPressed ({ 'z', ctrl, 0 }));
        EXPECT_FLOAT_EQ (gain(), 0.0f) << redo.getTextDescription();
        EXPECT_TRUE (editor->keyPressed (redo));
        EXPECT_FLOAT_EQ (gain(), 6.0f) << redo.getTextDescription();
    }
}

TEST_F (EditorCommands, TabTwiceRepaintsOnceAndStepsThroughTheBandsEachTime)
{
    // Band numbers and frequencies rise together, so the expected steps 3, 9, 15 hold whether the
    // bands are walked by number or by frequency; this test doesn't tell the two apart.
    writeBand (processor.parameters, 3, test::band (bell, 200.0f, 3.0f));
    writeBand (processor.parameters, 9, test::band (bell, 2000.0f, -3.0f));
    writeBand (processor.parameters, 15, test::band (bell, 8000.0f, 2.0f));
    auto editor = open();
    auto& graph = editor->getGraphPanel().getGraph();
    // The test runs no message loop, so no timer could bring the graph up to date with the bands
    // just written; it asks for the update itself.
    graph.updateCurves (true);
    auto& selection = editor->getBandActions().selection;
    selection.selectOnly (3);

    // JUCE ignores repaint() on an invisible component, so without this the counter would stay at
    // 0.
    editor->setVisible (true);
    auto* counter = new RepaintCounter();
    editor->setCachedComponentImage (counter); // the editor owns it from here
    counter->whole = 0;                        // installing it repainted once

    // The single repaint expected below comes from the frames appearing. Had they been shown
    // already, the first Tab would count 0.
    ASSERT_FALSE (focusFramesVisible);
    EXPECT_TRUE (editor->keyPressed ({ juce::KeyPress::tabKey, 0, 0 }));
    EXPECT_TRUE (focusFramesVisible);
    EXPECT_EQ (selection.primary, 9);
    EXPECT_EQ (counter->whole, 1);

    EXPECT_TRUE (editor->keyPressed ({ juce::KeyPress::tabKey, 0, 0 }));
    EXPECT_EQ (selection.primary, 15);
    EXPECT_EQ (counter->whole, 1); // the frames were shown already

    // Shift+Tab, as any Tab, goes on to the graph: back one band.
    EXPECT_TRUE (editor->keyPressed ({ juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0 }));
    EXPECT_EQ (selection.primary, 9);
    EXPECT_EQ (counter->whole, 1);
    // This deletes the counter, so the pointer must not be read from here on.
    editor->setCachedComponentImage (nullptr);
}

TEST_F (EditorCommands, SpacePlaysInTheStandaloneOnly_InAPluginTheGraphIgnoresIt)
{
    writeBand (processor.parameters, 4, test::band (bell, 500.0f, 3.0f));
    {
        // The inner scope closes this editor before the players are created and the standalone one
        // is opened on the same processor.
        auto plugin = open();
        plugin->getGraphPanel().getGraph().updateCurves (true);
        plugin->getBandActions().selection.selectOnly (4);
        // False means the key was not used up, which leaves it to whoever handles keys above the
        // editor.
        EXPECT_FALSE (plugin->keyPressed ({ juce::KeyPress::spaceKey, 0, 0 }));
        EXPECT_EQ (plugin->getBandActions().selection.primary, 4);
    }

    test::ScratchFolder scratch;
    const auto wav = scratch.file ("y.wav");
    // A constant level will do, since the test looks at whether the player runs and not at what it
    // sounds like.
    ASSERT_TRUE (test::writeWav (wav, 8000.0, 1, 8000, [] (int, juce::int64) { return 0.1f; }, 16));
    processor.createFilePlayers();
    // No audio device is running to prepare the player, so the test does it before the drop starts
    // playback.
    processor.players->filePlayer.prepareToPlay (512, 48000.0);
    auto standalone = open();
    standalone->filesDropped ({ wav.getFullPathName() }, 10, 10);
    ASSERT_TRUE (processor.players->filePlayer.isPlaying());
    // The drop has started playback, so this first Space has to pause. Ctrl is held to show that a
    // modifier makes no difference.
    EXPECT_TRUE (standalone->keyPressed ({ juce::KeyPress::spaceKey, juce::ModifierKeys::ctrlModifier, 0 }));
    EXPECT_FALSE (processor.players->filePlayer.isPlaying());

    // Over the help, Space still plays and pauses: a key the overlay leaves goes up to the window.
    standalone->showHelp();
    ASSERT_TRUE (standalone->getHelpOverlay().isVisible());
    EXPECT_TRUE (test::pressKey (standalone->getHelpOverlay(), { juce::KeyPress::spaceKey, 0, 0 }));
    EXPECT_TRUE (processor.players->filePlayer.isPlaying());
    EXPECT_TRUE (test::pressKey (standalone->getHelpOverlay(), { juce::KeyPress::spaceKey, 0, 0 }));
    EXPECT_FALSE (processor.players->filePlayer.isPlaying());
    EXPECT_TRUE (standalone->getHelpOverlay().isVisible());
}

TEST_F (EditorCommands, TheStandaloneSizeMenuOffersTheBarsExtraHeightAndSetsExactlyThatSize)
{
    processor.createFilePlayers();
    auto editor = open();
    // The plug-in editor opens at 1440 x 900; the standalone's bar adds 62, which gives 962.
    // Compact likewise goes from 680 to 742.
    ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1440, 962));

    const auto items = viewMenuOf (*editor);
    // The size rows have the ids from firstSize up to the one before firstScale, so the range
    // stops there to leave out the scales.
    EXPECT_EQ (submenuOf (items, ViewMenuId::firstSize, ViewMenuId::firstScale - 1),
               juce::StringArray ({ "Window size/Compact  (1100 x 742)", "Window size/Medium  (1440 x 962)",
                                    "Window size/Large  (1680 x 1112)", "Window size/Extra large  (1920 x 1262)" }));
    EXPECT_EQ (tickedIn (items, "Window size"), juce::StringArray ({ "Medium  (1440 x 962)" }));
    EXPECT_EQ (tickedIn (items, "Interface scale"), juce::StringArray ({ "100 %" }));

    // Moved away from the origin so that the bounds below also prove that choosing a size keeps
    // the window's position.
    editor->setTopLeftPosition (30, 40);
    const juce::Rectangle<int> chosen[] = { { 30, 40, 1100, 742 }, { 30, 40, 1440, 962 }, { 30, 40, 1680, 1112 },
                                            { 30, 40, 1920, 1262 } };
    // Runs from the largest row down. The editor starts at Medium, so every step is a real change
    // of size, and the loop ends at Compact.
    for (int row = 3; row >= 0; --row)
    {
        editor->handleViewMenuResult (ViewMenuId::firstSize + row);
        EXPECT_EQ (editor->getBounds(), chosen[row]) << row;
        EXPECT_EQ (tickedIn (viewMenuOf (*editor), "Window size").size(), 1) << row;
    }
    // A size of no row ticks none.
    editor->setSize (1101, 742);
    EXPECT_TRUE (tickedIn (viewMenuOf (*editor), "Window size").isEmpty());
}

TEST_F (EditorCommands, TheStoredScaleTicksTheNearestWholePercentOrNone)
{
    struct Case { double stored; juce::StringArray ticked; };
    // 1.104 is 110.4 %, which rounds to 110 and ticks that row. 1.33 rounds to 133, for which
    // there is no row, so nothing is ticked rather than a neighbour.
    const Case cases[] = { { 1.104, { "110 %" } }, { 1.33, {} }, { 0.75, { "75 %" } }, { 2.0, { "200 %" } } };
    for (const auto& c : cases)
    {
        ui::write (processor.uiState, ui::uiScale, c.stored);
        auto editor = open();
        EXPECT_EQ (tickedIn (viewMenuOf (*editor), "Interface scale"), c.ticked) << c.stored;
    }
}

TEST_F (EditorCommands, TheLanguageMenuIsTitledInTheLanguageAndNamesEachLanguageInItsOwn)
{
    auto editor = open();
    const juce::StringArray names { "English", utf8 ("Русский"), utf8 ("Español") };
    struct Case { const char* code; juce::String title; };
    // Outside English the title carries the English word too, so someone who can't read the
    // current language can still find the menu.
    const Case cases[] = { { "en", "Language" }, { "ru", utf8 ("Язык  (Language)") }, { "es", "Idioma  (Language)" } };
    for (const auto& c : cases)
    {
        i18n::setLanguage (c.code, false);
        const auto items = viewMenuOf (*editor);
        juce::StringArray expected;
        for (const auto& name : names)
            expected.add (c.title + "/" + name);
        // The range goes 99 ids past the first language, so a further language within it would
        // show up here and fail the comparison until it is added to the names.
        EXPECT_EQ (submenuOf (items, ViewMenuId::firstLanguage, ViewMenuId::firstLanguage + 99), expected) << c.code;
        // The tick is looked up by index, so the names above must stand in the same order as the
        // languages in i18n.
        EXPECT_EQ (tickedIn (items, c.title), juce::StringArray ({ names[i18n::currentLanguageIndex()] })) << c.code;
    }
}

TEST_F (EditorCommands, F11GivesAPluginEditorTheUserAreaLessTheTitleBarAndTakesItBack)
{
    auto editor = open();
    juce::Rectangle<int> askedFor;
    // Stands in for the real display lookup, so the sizes don't depend on the machine's screens,
    // and keeps the rectangle it was asked about.
    editor->findDisplayUserArea = [&askedFor] (juce::Rectangle<int> screen) -> std::optional<juce::Rectangle<int>>
    {
        askedFor = screen;
        return juce::Rectangle<int> (0, 0, 2560, 1400);
    };
    editor->setTopLeftPosition (100, 50);

    EXPECT_TRUE (editor->keyPressed ({ juce::KeyPress::F11Key, 0, 0 }));
    // By now the editor is already enlarged, so its former size is put back into the rectangle:
    // the question was asked with the bounds from before the change.
    EXPECT_EQ (askedFor, editor->getScreenBounds().withSize (1440, 900));
    // The width is the whole 2560 and the height is 1400 less 40 for the title bar. The position
    // stays at 100, 50.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (100, 50, 2560, 1360));
    EXPECT_TRUE (editor->keyPressed ({ juce::KeyPress::F11Key, juce::ModifierKeys::shiftModifier, 0 }));
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (100, 50, 1440, 900));

    // A display past the editor's limits gives the largest size; without one nothing happens.
    editor->findDisplayUserArea = [] (juce::Rectangle<int>) { return std::optional<juce::Rectangle<int>> ({ 0, 0, 5120, 2880 }); };
    editor->toggleFullScreen();
    // The display would give 5120 x 2840 after the title bar; both sides are cut to the limits.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (100, 50, 3840, 2400));
    editor->toggleFullScreen();
    editor->findDisplayUserArea = [] (juce::Rectangle<int>) { return std::optional<juce::Rectangle<int>>(); };
    editor->toggleFullScreen();
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (100, 50, 1440, 900));
    editor->findDisplayUserArea = [] (juce::Rectangle<int>) { return std::optional<juce::Rectangle<int>> ({ 0, 0, 1280, 720 }); };
    editor->toggleFullScreen();
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (100, 50, 1280, 680)); // the minimum height
    editor->toggleFullScreen();
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (100, 50, 1440, 900));
}

TEST_F (EditorCommands, AStandaloneEditorOpensTheFirstSupportedDroppedFile_APluginEditorRefusesDrops)
{
    test::ScratchFolder scratch;
    // The text file goes first in the dropped list and a second wav goes last, so neither taking
    // the first file nor taking the last would pass.
    const auto text = scratch.file ("x.txt"), wav = scratch.file ("y.wav"), other = scratch.file ("z.wav");
    ASSERT_TRUE (text.replaceWithText ("not audio"));
    for (const auto& file : { wav, other })
        ASSERT_TRUE (test::writeWav (file, 8000.0, 1, 4000, [] (int, juce::int64) { return 0.1f; }, 16));
    const juce::StringArray dropped { text.getFullPathName(), wav.getFullPathName(), other.getFullPathName() };

    {
        auto plugin = open();
        EXPECT_FALSE (plugin->isInterestedInFileDrag (dropped));
        plugin->filesDropped (dropped, 10, 10); // nothing to open it with; nothing happens
    }

    processor.createFilePlayers();
    processor.players->filePlayer.prepareToPlay (512, 48000.0);
    auto editor = open();
    EXPECT_FALSE (editor->isInterestedInFileDrag ({ text.getFullPathName() }));
    EXPECT_FALSE (editor->isInterestedInFileDrag ({ text.getFullPathName(), scratch.file ("w.png").getFullPathName() }));
    EXPECT_TRUE (editor->isInterestedInFileDrag (dropped));

    editor->filesDropped (dropped, 10, 10);
    EXPECT_EQ (processor.players->filePlayer.getFile(), wav);
}

TEST_F (EditorCommands, TheMenuCallbacksDoNothingForADismissedMenuOrADeletedEditor)
{
    auto editor = open();
    // Both callbacks are made while the editor lives and are called again after it is deleted, as
    // happens when a menu outlasts its window.
    const auto view = VorantAudioProcessorEditor::viewMenuCallback (*editor);
    const auto module = VorantAudioProcessorEditor::moduleMenuCallback (*editor, editor->getLowerRack(), editor->getMatchCard());

    // JUCE reports a menu closed without a choice as 0.
    view (0);
    module (0);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1440, 900));
    EXPECT_TRUE (editor->getMatchCard().isCollapsed());

    // Real choices come between the two silent cases to show that the callbacks do act; otherwise
    // callbacks that did nothing at all would pass.
    view (ViewMenuId::firstSize);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1100, 680));
    module (ModuleMenuId::toggle);
    EXPECT_FALSE (editor->getMatchCard().isCollapsed());

    editor.reset();
    view (ViewMenuId::firstLanguage + 2); // Spanish, had the callback reached the editor
    // The rack and the card this callback was given came from the deleted editor, so it must
    // notice that before touching them.
    module (ModuleMenuId::resetLayout);
    EXPECT_EQ (i18n::currentLanguage().code, "en");
}


TEST_F (EditorCommands, TheGearOpensTheViewMenuBesideItInEverySkinAndAChosenItemActs)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "this test needs a display (scripts/test.sh starts one)";
    auto editor = open();
    editor->findDisplayUserArea = [] (juce::Rectangle<int>) { return std::optional<juce::Rectangle<int>> ({ 0, 0, 2560, 1400 }); };
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    auto& gear = editor->getHeaderBar().gearButton;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vorant-view-menu");
    folder.createDirectory();

    for (const char* language : { "en", "ru" })
    {
        i18n::setLanguage (language, false);
        for (const auto& skin : theme::skinList())
        {
            SCOPED_TRACE ((juce::String (language) + " " + skin.id).toStdString());
            theme::setSkin (skin.id, false);
            ASSERT_TRUE (test::focus (*editor));
            // Notes the windows that exist before the click, so that the menu can be found as the
            // new one. Made after the click, it would count the menu among the old windows.
            test::NewWindows windows;
            gear.triggerClick();
            ASSERT_TRUE (test::waitForMenu (windows, true));
            auto* menu = windows.find();

            // Beside the gear button: it starts at the button's left or right edge, level with it or
            // just below it (or above it where the screen ends).
            const auto button = gear.getScreenBounds(), shown = menu->getScreenBounds();
            EXPECT_TRUE (std::abs (shown.getX() - button.getX()) <= 40 || std::abs (shown.getRight() - button.getRight()) <= 40)
                << shown.toString() << " for a button at " << button.toString();
            EXPECT_TRUE (shown.getY() >= button.getY() - 4 || shown.getBottom() <= button.getBottom() + 4) << shown.toString();
            const auto font = editor->getLookAndFeel().getPopupMenuFont();
            // The text is measured in the round's language, as the Russian one needs a different
            // width from the English.
            EXPECT_GT ((float) menu->getWidth(), font.getStringWidthFloat (i18n::translate ("Mouse and keyboard help..."))) << "texts fit";

            const auto image = menu->createComponentSnapshot (menu->getLocalBounds());
            EXPECT_EQ (image.getPixelAt (3, image.getHeight() / 2).getARGB(), theme::paletteColour (theme::Role::surface).getARGB())
                << "the menu wears the editor's skin";
            EXPECT_TRUE (test::writePng (image, folder.getChildFile (juce::String ("view-menu-") + language + "-" + skin.id + ".png")));

            juce::PopupMenu::dismissAllActiveMenus();
            // Waits until the menu has really gone, so that the next round doesn't start with this
            // one's window still on the desktop.
            ASSERT_TRUE (test::waitForMenu (windows, false));
            EXPECT_EQ (editor->getBounds().getWidth(), 1440) << "a dismissed menu does nothing";
        }
    }
    // The loop ends on its last skin and on Russian. The final check expects "classic" to be
    // unchanged, so it has to be set before the menu is used again.
    theme::setSkin ("classic", false);
    i18n::setLanguage ("en", false);

    // Chosen with the keys as a user would: past the four submenus to "Full screen  (F11)".
    ASSERT_TRUE (test::focus (*editor));
    test::NewWindows windows;
    editor->showViewMenu (&gear);
    ASSERT_TRUE (test::waitForMenu (windows, true));
    auto* menu = windows.find();
    // The first Down highlights the first row, so four presses cover the four submenus and the
    // fifth reaches the full-screen item.
    for (int i = 0; i < 5; ++i)
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The menu's answer arrives as a message after the key press, so messages are run until the
    // width changes instead of checking at once.
    EXPECT_TRUE (test::runMessagesUntil ([&] { return editor->getWidth() == 2560; }));
    EXPECT_EQ (editor->getHeight(), 1360);

    // The editor closes while its menu is open; then the user picks Skin > Dark: the
    // answer reaches no one, so the skin stays.
    ASSERT_TRUE (test::focus (*editor));
    test::NewWindows again;
    editor->showViewMenu (&gear);
    ASSERT_TRUE (test::waitForMenu (again, true));
    auto* open = again.find();
    // The gear button goes with the editor, so its reference must not be used below. The menu's
    // window is still open and takes the keys.
    editor.reset();

    open->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    open->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    open->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    // A submenu opens as a window of its own. It is the showing desktop component that is neither
    // the main menu nor one of the windows noted before.
    juce::Component* skins = nullptr;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c != open && again.before.count (c) == 0 && c->isShowing())
            skins = c;
    ASSERT_NE (skins, nullptr) << "the Skin submenu";
    skins->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    skins->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    skins->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (test::waitForMenu (again, false));
    // Gives a late answer its chance to arrive. Without this the skin could look unchanged simply
    // because the callback had not run yet.
    test::deliverPostedMessages();
    EXPECT_EQ (theme::currentSkin().id, "classic");
}


TEST_F (EditorCommands, AnOverlayOpenedFromItsButtonOrTheGearMenuKeepsTheKeysFromTheBandsAndLetsTheShortcutsAct)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "this test needs a display (scripts/test.sh starts one)";
    // The frequencies come to 800, 2000 and 3200 Hz for bands 3, 9 and 15, so the bands are apart
    // and in the same order as their numbers.
    for (const int b : { 3, 9, 15 })
        writeBand (processor.parameters, b, test::band (bell, 200.0f * (float) (b + 1), 3.0f));
    auto editor = open();
    editor->findDisplayUserArea = [] (juce::Rectangle<int>) { return std::optional<juce::Rectangle<int>> ({ 0, 0, 2560, 1400 }); };
    editor->addToDesktop (0);
    editor->setVisible (true);
    editor->getGraphPanel().getGraph().updateCurves (true);
    auto& header = editor->getHeaderBar();

    const juce::StringArray help { ids::help::close, ids::help::text }, about { ids::about::close, ids::about::website, ids::about::support };
    struct Way
    {
        const char* name;
        CardOverlay& overlay;
        // An ASSERT inside one of these functions returns from that function alone; the failure is
        // recorded, but the test body goes on.
        std::function<void()> open;
        juce::StringArray controls;
    } ways[] = {
        { "help from its button", editor->getHelpOverlay(), [&] { ASSERT_TRUE (test::clickThroughWindow (header.helpButton)); }, help },
        { "help from the gear menu", editor->getHelpOverlay(), [&] { test::openFromViewMenu (*editor, ViewMenuId::help); }, help },
        { "about from the gear menu", editor->getAboutOverlay(), [&] { test::openFromViewMenu (*editor, ViewMenuId::about); }, about },
    };

    for (auto& way : ways)
    {
        // The shared check runs three times, so a failure inside it needs the way's name to tell
        // which one it was.
        SCOPED_TRACE (way.name);
        test::expectOverlayKeys (*editor, processor, way.overlay, way.open, way.controls);
    }
    focusFramesVisible = false;
}
