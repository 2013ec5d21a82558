#include "bands/EQBandComponentIds.h"
#include "browser/PresetSidebarIds.h"
#include "editor/EditorLayout.h"
#include "editor/EditorMenus.h"
#include "editor/HeaderBarIds.h"
#include "editor/ModuleCardIds.h"
#include "editor/OverlayIds.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "graph/FrequencyGraphIds.h"
#include "OverlayTestSupport.h"
#include "plugin/VorantAudioProcessor.h"
#include "processor/ParameterLayout.h"
#include "settings/SettingsFile.h"
#include "settings/Translations.h"
#include "standalone/AudioFixtures.h"
#include "standalone/FilePlayer.h"
#include "standalone/StandaloneBar.h"
#include "standalone/StandaloneBarIds.h"
#include "support/FindControl.h"
#include "support/PngFiles.h"
#include "support/TemporaryDocuments.h"
#include "support/WaitFor.h"
#include "theme/FocusFrames.h"
#include "theme/Retranslation.h"
#include "theme/Skins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <typeinfo>
#include <vector>

using namespace vorant;
using theme::Role;

namespace
{
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

float contentScaleOf (VorantAudioProcessorEditor& editor) { return editor.getContent().getTransform().mat00; }

/** A fresh instance, its settings in a folder of the test's own. */
struct EditorWindow : ::testing::Test
{
    ~EditorWindow() override { focusFramesVisible = false; }

    std::unique_ptr<VorantAudioProcessorEditor> open() { return std::make_unique<VorantAudioProcessorEditor> (processor, processor.presetManager, processor.players.get()); }

    juce::Image snapshot (VorantAudioProcessorEditor& editor, float scale = 1.0f)
    {
        return editor.createComponentSnapshot (editor.getLocalBounds(), true, scale);
    }

    void useBand (int band)
    {
        setParameterValue (processor.parameters, bandParameterId (band, "used"), 1.0f);
    }

    test::TemporaryDocuments documents;
    test::ClassicAfterwards classic;
    test::EnglishAfterwards english;
    VorantAudioProcessor processor;
};
} // namespace

TEST_F (EditorWindow, AFreshPluginEditorIs1440x900AtScaleOneWithItsPanelsInPlace)
{
    auto editor = open();
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1440, 900));
    EXPECT_TRUE (editor->getContent().getTransform().isIdentity());
    EXPECT_EQ (editor->getContent().getBounds(), juce::Rectangle<int> (0, 0, 1440, 900));
    EXPECT_EQ (editor->getStandaloneBar(), nullptr);
    EXPECT_TRUE (editor->isResizable());
    EXPECT_EQ ((int) processor.uiState[ui::editorWidth.id], 1440);
    EXPECT_EQ ((int) processor.uiState[ui::editorHeight.id], 900);

    EXPECT_EQ (test::rectangles ({ editor->getHeaderBar().getBounds(), editor->getPresetSidebar().getBounds(),
                                   editor->getGraphPanel().getBounds(), editor->getUpperRack().getBounds(),
                                   editor->getLowerRack().getBounds() }),
               test::rectangles ({ { 14, 14, 1412, 64 }, { 14, 90, 288, 796 }, { 314, 90, 1112, 386 },
                                   { 314, 488, 1112, 227 }, { 314, 727, 1112, 159 } }));
    EXPECT_TRUE (editor->getPresetSidebar().isVisible());
    EXPECT_EQ (editor->getModuleLayout(), "band:1,dynamic:1|analyzer:1,bands:1,processing:1,match:0,global:1");
    EXPECT_EQ (editor->getDefaultModuleLayout(), editor->getModuleLayout());
    EXPECT_FALSE (editor->getHelpOverlay().isVisible());
    EXPECT_EQ (editor->getHelpOverlay().getBounds(), editor->getLocalBounds());
}

TEST_F (EditorWindow, TheStandaloneEditorIs1440x962WithItsBarAtTheBottom)
{
    processor.createFilePlayers();
    auto editor = open();
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1440, 962));
    EXPECT_TRUE (editor->getContent().getTransform().isIdentity());
    ASSERT_NE (editor->getStandaloneBar(), nullptr);
    EXPECT_EQ (editor->getStandaloneBar()->getBounds(), juce::Rectangle<int> (14, 896, 1412, 52));
    EXPECT_EQ (editor->getLowerRack().getBounds(), juce::Rectangle<int> (314, 727, 1112, 159));

    // The smallest standalone window keeps room for the bar.
    auto* limits = editor->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (juce::Rectangle<int> (limits->getMinimumWidth(), limits->getMinimumHeight(), limits->getMaximumWidth(), limits->getMaximumHeight()),
               juce::Rectangle<int> (1100, 742, 3840, 2400));
}

TEST_F (EditorWindow, StoredSizeAndScaleOutsideTheLimitsAreLimitedAndWrittenBack)
{
    processor.uiState.setProperty (ui::editorWidth.id, 5000, nullptr);
    processor.uiState.setProperty (ui::editorHeight.id, "not a number", nullptr);
    processor.uiState.setProperty (ui::uiScale.id, 3.0, nullptr);
    auto editor = open();

    EXPECT_EQ (editor->getWidth(), 3840);
    EXPECT_EQ (editor->getHeight(), 680);
    EXPECT_EQ ((int) processor.uiState[ui::editorWidth.id], 3840);
    EXPECT_EQ ((int) processor.uiState[ui::editorHeight.id], 680);
    EXPECT_FLOAT_EQ (editor->getUiScale(), 2.0f);
}

TEST_F (EditorWindow, ASmallWindowShrinksTheWholeContentUniformly)
{
    auto editor = open();
    editor->setSize (1100, 680);
    EXPECT_NEAR (contentScaleOf (*editor), 0.7907f, 1.0e-4f);
    EXPECT_EQ (editor->getContent().getBounds(), juce::Rectangle<int> (0, 0, 1392, 860));
    EXPECT_EQ (editor->getHeaderBar().getBounds(), juce::Rectangle<int> (14, 14, 1364, 64));
    EXPECT_EQ (editor->getPresetSidebar().getWidth(), 240); // a fifth of 1100 window pixels, at least 240
    EXPECT_EQ (editor->getLowerRack().getBottom(), 860 - 14);
    // The overlays cover the window unscaled.
    EXPECT_EQ (editor->getAboutOverlay().getBounds(), juce::Rectangle<int> (0, 0, 1100, 680));
}

TEST_F (EditorWindow, TheInterfaceScaleResizesTheWindowAndIsRemembered)
{
    auto editor = open();
    editor->setUiScale (1.25f);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1800, 1125));
    EXPECT_FLOAT_EQ (contentScaleOf (*editor), 1.25f);
    EXPECT_DOUBLE_EQ ((double) processor.uiState[ui::uiScale.id], 1.25);

    editor->setUiScale (0.75f);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1100, 680)); // 1080 x 675 limited
    EXPECT_FLOAT_EQ (contentScaleOf (*editor), 0.75f);

    // At the window's limit the scale still applies to the same window.
    editor->setUiScale (0.7f);
    EXPECT_FLOAT_EQ (editor->getUiScale(), 0.75f);
    editor->setSize (1100, 680);
    editor->setUiScale (0.8f);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1173, 725));

    editor->setSize (1600, 1000);
    editor.reset();
    auto again = open();
    EXPECT_EQ (again->getBounds(), juce::Rectangle<int> (0, 0, 1600, 1000));
    EXPECT_FLOAT_EQ (again->getUiScale(), 0.8f);
}

TEST_F (EditorWindow, TheSidebarHidesFromTheHeaderOrItselfAndStaysHidden)
{
    auto editor = open();
    auto* presets = test::findControl<theme::IconButton> (*editor, ids::header::presets);
    ASSERT_NE (presets, nullptr);
    EXPECT_EQ (presets->colour.colour(), theme::paletteColour (Role::cyan));

    presets->triggerClick();
    test::deliverPostedMessages();
    EXPECT_FALSE (editor->getPresetSidebar().isVisible());
    EXPECT_FALSE ((bool) processor.uiState[ui::sidebar.id]);
    EXPECT_EQ (presets->colour.colour(), theme::paletteColour (Role::textSecondary));
    EXPECT_EQ (editor->getGraphPanel().getBounds(), juce::Rectangle<int> (14, 90, 1412, 386));

    editor.reset();
    editor = open();
    EXPECT_FALSE (editor->getPresetSidebar().isVisible());
    presets = test::findControl<theme::IconButton> (*editor, ids::header::presets);
    ASSERT_NE (presets, nullptr);
    presets->triggerClick();
    test::deliverPostedMessages();
    ASSERT_TRUE (editor->getPresetSidebar().isVisible());

    auto* hide = test::findControl<juce::Button> (*editor, ids::presets::hide);
    ASSERT_NE (hide, nullptr);
    hide->triggerClick();
    test::deliverPostedMessages();
    EXPECT_FALSE (editor->getPresetSidebar().isVisible());
}

TEST_F (EditorWindow, AStoredModuleLayoutIsAppliedLenientlyAndWrittenBackInFull)
{
    processor.uiState.setProperty (ui::modules.id, "dynamic:1,band:0|global:1", nullptr);
    auto editor = open();
    const juce::String full = "dynamic:1,band:0|global:1,analyzer:0,bands:0,processing:0,match:0";
    EXPECT_EQ (editor->getModuleLayout(), full);
    EXPECT_EQ (processor.uiState[ui::modules.id].toString(), full);
    EXPECT_EQ (editor->getUpperRack().getCards().front(), &editor->getDynamicCard());

    // Unknown ids, empty tokens, repeats and a wrong case are skipped; a row left with no
    // open card opens its first one.
    editor->applyModuleLayout ("x:1,,dynamic|match:1,match:0,,Bands:1");
    EXPECT_EQ (editor->getModuleLayout(), "dynamic:1,band:0|match:1,global:0,analyzer:0,bands:0,processing:0");
    // A row that names no card of its own stays as it is.
    editor->applyModuleLayout ("x:1|nonsense");
    EXPECT_EQ (editor->getModuleLayout(), "dynamic:1,band:0|match:1,global:0,analyzer:0,bands:0,processing:0");
    editor->applyModuleLayout ("band:1");
    EXPECT_EQ (editor->getModuleLayout(), "band:1,dynamic:0|match:1,global:0,analyzer:0,bands:0,processing:0");

    editor.reset();
    editor = open();
    EXPECT_EQ (editor->getModuleLayout(), "band:1,dynamic:0|match:1,global:0,analyzer:0,bands:0,processing:0");

    editor->handleViewMenuResult (ViewMenuId::resetLayout);
    EXPECT_EQ (editor->getModuleLayout(), editor->getDefaultModuleLayout());
    EXPECT_EQ (processor.uiState[ui::modules.id].toString(), editor->getDefaultModuleLayout());
}

TEST_F (EditorWindow, ViewMenuResultsAct_AndIdsPastTheListsDoNothing)
{
    auto editor = open();
    editor->handleViewMenuResult (ViewMenuId::firstLanguage + 3); // past the three languages
    EXPECT_EQ (i18n::currentLanguage().code, "en");
    EXPECT_EQ (readSetting ("language"), "");
    editor->handleViewMenuResult (ViewMenuId::firstSize + 4);
    editor->handleViewMenuResult (ViewMenuId::firstSkin + 4);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1440, 900));
    EXPECT_EQ (theme::currentSkin().id, "classic");

    editor->handleViewMenuResult (ViewMenuId::firstSize); // Compact
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1100, 680));
    editor->handleViewMenuResult (ViewMenuId::scale (3)); // 110 %
    EXPECT_FLOAT_EQ (editor->getUiScale(), 1.1f);
    editor->handleViewMenuResult (ViewMenuId::toggleDynamicCard);
    EXPECT_TRUE (editor->getDynamicCard().isCollapsed());
    editor->handleViewMenuResult (ViewMenuId::toggleSidebar);
    EXPECT_FALSE (editor->getPresetSidebar().isVisible());
    editor->handleViewMenuResult (ViewMenuId::help);
    EXPECT_TRUE (editor->getHelpOverlay().isVisible());

    editor->handleViewMenuResult (ViewMenuId::firstSkin + 2); // Dark
    EXPECT_EQ (theme::currentSkin().id, "dark");
    EXPECT_EQ (readSetting ("skin"), "dark");
    editor->handleViewMenuResult (ViewMenuId::firstLanguage + 2); // Spanish
    EXPECT_EQ (i18n::currentLanguage().code, "es");
    EXPECT_EQ (readSetting ("language"), "es");
}

TEST_F (EditorWindow, TheModuleMenuTogglesItsCardAndResetsTheLayout)
{
    auto editor = open();
    auto& rack = editor->getLowerRack();
    auto& match = editor->getMatchCard();
    editor->handleModuleMenuResult (rack, match, ModuleMenuId::toggle);
    EXPECT_FALSE (match.isCollapsed());
    EXPECT_EQ (processor.uiState[ui::modules.id].toString(), editor->getModuleLayout());
    editor->handleModuleMenuResult (rack, match, ModuleMenuId::resetLayout);
    EXPECT_EQ (editor->getModuleLayout(), editor->getDefaultModuleLayout());

    // The graph panel's Match button goes through the same rack.
    auto& graph = editor->getGraphPanel();
    EXPECT_FALSE (graph.isMatchOpen());
    graph.onToggleMatch();
    EXPECT_TRUE (graph.isMatchOpen());
}

TEST_F (EditorWindow, TheBackgroundIsRenderedOncePerLayoutSkinAndPixelScale)
{
    auto editor = open();
    snapshot (*editor);
    snapshot (*editor);
    editor->getHeaderBar().repaint();
    snapshot (*editor);
    EXPECT_EQ (editor->getBackgroundRenderCount(), 1);

    editor->setSize (1500, 950);
    snapshot (*editor);
    EXPECT_EQ (editor->getBackgroundRenderCount(), 2);

    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary); // open, for the skin switch to reach it
    theme::setSkin ("light", false);
    editor->removeFromDesktop();
    snapshot (*editor);
    EXPECT_EQ (editor->getBackgroundRenderCount(), 3);

    snapshot (*editor, 2.0f);
    snapshot (*editor, 2.0f);
    EXPECT_EQ (editor->getBackgroundRenderCount(), 4);
}

TEST_F (EditorWindow, TheSnapshotShowsFramedPanelsOnTheBackgroundAndTitledStrips)
{
    auto editor = open();
    const auto image = snapshot (*editor);
    ASSERT_EQ (image.getWidth(), 1440);
    ASSERT_TRUE (test::hasContent (image));

    // Inside the sidebar's frame and in the gap beside it.
    EXPECT_FALSE (test::coloursNear (image.getPixelAt (150, 600), image.getPixelAt (308, 600), 4));
    // Inside the graph's frame, on its outline and in the gap between sidebar and graph.
    EXPECT_FALSE (test::coloursNear (image.getPixelAt (800, 300), image.getPixelAt (308, 300), 4));
    EXPECT_FALSE (test::coloursNear (image.getPixelAt (314, 300), image.getPixelAt (308, 300), 4));
    EXPECT_FALSE (test::coloursNear (image.getPixelAt (314, 300), image.getPixelAt (800, 300), 4));

    // The collapsed EQ Match strip carries its title in the text colour.
    auto& match = editor->getMatchCard();
    const auto strip = editor->getContent().getLocalArea (&match, match.getLocalBounds());
    ASSERT_EQ (strip.getWidth(), 44);
    const auto text = theme::paletteColour (Role::text);
    int inked = 0;
    for (int y = strip.getY(); y < strip.getBottom(); ++y)
        for (int x = strip.getX(); x < strip.getRight(); ++x)
            inked += test::coloursNear (image.getPixelAt (x, y), text, 40) ? 1 : 0;
    EXPECT_GT (inked, 20);

    // The same window at a quarter of the area: the whole interface, smaller.
    editor->setSize (1100, 680);
    const auto small = snapshot (*editor);
    EXPECT_EQ (small.getWidth(), 1100);
    EXPECT_TRUE (test::hasContent (small));
}

TEST_F (EditorWindow, SelectionRequestsSelectOnlyUsedBands)
{
    auto editor = open();
    auto& bandEditor = editor->getBandEditor();
    auto& selection = editor->getBandActions().selection;
    useBand (3);

    bandEditor.onSelectBand (3);
    EXPECT_EQ (selection.primary, 3);
    EXPECT_EQ (bandEditor.getBand(), 3);

    bandEditor.onSelectBand (5); // not used
    EXPECT_EQ (selection.primary, -1);
    EXPECT_EQ (bandEditor.getBand(), -1);

    editor->getBandsPanel().onBandClicked (3);
    EXPECT_EQ (bandEditor.getBand(), 3);
    editor->getGraphPanel().getGraph().onBandDoubleClicked (24);
    EXPECT_EQ (bandEditor.getBand(), -1);
    editor->getGraphPanel().getGraph().onBandDoubleClicked (3);
    EXPECT_EQ (bandEditor.getBand(), 3);

    editor->getPresetActions().onPresetLoaded();
    EXPECT_EQ (selection.primary, -1);
    EXPECT_EQ (bandEditor.getBand(), -1);
}

TEST_F (EditorWindow, TheBandsBadgeCountsUsedBandsWhileTheCardIsCollapsed)
{
    auto editor = open();
    auto& bands = editor->getBandsCard();
    editor->getLowerRack().setOpen (bands, false);
    EXPECT_EQ (bands.getBadge(), "");

    useBand (0);
    useBand (7);
    EXPECT_TRUE (test::runMessagesUntil ([&] { return bands.getBadge() == "2"; }));
}

TEST_F (EditorWindow, ShortcutsUndoRedoAndTabShowsFocusFrames)
{
    auto editor = open();
    processor.stateManager.pushUndo();
    setParameterValue (processor.parameters, "outputGain", 6.0f);

    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;
    const auto gain = [this] { return processor.parameters.getRawParameterValue ("outputGain")->load(); };
    EXPECT_TRUE (editor->keyPressed ({ 'z', ctrl, 0 }));
    EXPECT_FLOAT_EQ (gain(), 0.0f);
    EXPECT_TRUE (editor->keyPressed ({ 'Z', ctrl | shift, 0 }));
    EXPECT_FLOAT_EQ (gain(), 6.0f);

    // A plug-in's Space and every other key go to the graph: Space it leaves, Tab it takes
    // to step through the bands, and Tab shows the focus frames as well.
    EXPECT_FALSE (editor->keyPressed ({ juce::KeyPress::spaceKey, 0, 0 }));
    ASSERT_FALSE (focusFramesVisible);
    EXPECT_TRUE (editor->keyPressed ({ juce::KeyPress::tabKey, 0, 0 }));
    EXPECT_TRUE (focusFramesVisible);
}

TEST_F (EditorWindow, InAnotherLanguageTheCardsAndHeaderFollow)
{
    auto editor = open();
    i18n::setLanguage ("ru", false);
    i18n::retranslate (*editor, 0); // what setLanguage does to every open window

    auto* matchHandle = test::findControl<ModuleHandle> (*editor, ids::card::handle ("match"));
    auto* matchToggle = test::findControl<juce::Button> (*editor, ids::card::toggle ("match"));
    auto* settings = test::findControl<juce::Button> (*editor, ids::header::settings);
    ASSERT_TRUE (matchHandle != nullptr && matchToggle != nullptr && settings != nullptr);
    EXPECT_EQ (matchHandle->getTooltip(),
               utf8 ("Модуль EQ Match: щелчок — открыть, перетаскивание — переместить. Правый щелчок — параметры."));
    EXPECT_EQ (matchToggle->getTooltip(), utf8 ("Открыть этот модуль"));
    EXPECT_EQ (editor->getBandEditor().getTitle(), utf8 ("Полоса"));
    EXPECT_EQ (settings->getTooltip(), utf8 ("Размер окна и настройки"));

    // A wider title makes a wider handle.
    auto* bandsHandle = test::findControl (*editor, ids::card::handle ("bands"));
    ASSERT_NE (bandsHandle, nullptr);
    EXPECT_EQ (bandsHandle->getWidth(), moduleHandleWidth ("Bands", true));
}

TEST_F (EditorWindow, EveryControlCarriesAnIdOfItsAreaThatNoOtherControlHas)
{
    processor.createFilePlayers();
    auto editor = open();

    const auto scheme = [] (const juce::String& id)
    {
        const auto area = id.upToFirstOccurrenceOf (".", false, false), control = id.fromFirstOccurrenceOf (".", false, false);
        const auto camel = [] (const juce::String& part)
        {
            return part.isNotEmpty() && juce::CharacterFunctions::isLowerCase (part[0])
                   && part.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        };
        return camel (area) && camel (control);
    };
    const auto isControl = [] (juce::Component& c)
    {
        return dynamic_cast<FrequencyGraph*> (&c) != nullptr || dynamic_cast<ModuleHandle*> (&c) != nullptr
               || dynamic_cast<theme::SegmentedControl*> (&c) != nullptr;
    };

    std::map<juce::String, int> seen;
    int controls = 0;
    test::forEachControl (*editor, isControl, [&] (juce::Component& c)
    {
        ++controls;
        const auto id = c.getComponentID();
        EXPECT_TRUE (scheme (id)) << "\"" << id << "\" on a " << typeid (c).name() << " named \"" << c.getName() << "\"";
        ++seen[id];
    });
    for (const auto& [id, count] : seen)
        EXPECT_EQ (count, 1) << id;

    // The header, the graph, the seven cards, the band editor, the bar and the overlays at least.
    EXPECT_GE (controls, 3 + 1 + 14 + 24 + 9 + 5);
    for (const juce::String& id : { juce::String (ids::header::help), juce::String (ids::graph::display), ids::card::toggle ("match"),
                                   juce::String (ids::band::freq), juce::String (ids::dynamic::learn), juce::String (ids::bar::play),
                                   juce::String (ids::help::close), juce::String (ids::about::website) })
        EXPECT_EQ (seen.count (id), 1u) << id;
}

TEST_F (EditorWindow, DroppedFilesOpenTheFirstAudioFileInTheStandaloneOnly)
{
    test::ScratchFolder scratch;
    const auto wav = scratch.file ("song.wav"), text = scratch.file ("notes.txt");
    ASSERT_TRUE (test::writeWav (wav, 8000.0, 1, 8000, [] (int, juce::int64) { return 0.1f; }, 16));
    ASSERT_TRUE (text.replaceWithText ("not audio"));

    {
        auto plugin = open();
        EXPECT_FALSE (plugin->isInterestedInFileDrag ({ wav.getFullPathName() }));
    }

    processor.createFilePlayers();
    processor.players->filePlayer.prepareToPlay (512, 48000.0);
    auto editor = open();
    EXPECT_FALSE (editor->isInterestedInFileDrag ({ text.getFullPathName() }));
    EXPECT_TRUE (editor->isInterestedInFileDrag ({ text.getFullPathName(), wav.getFullPathName() }));

    editor->fileDragEnter ({ wav.getFullPathName() }, 10, 10);
    const auto hinted = snapshot (*editor);
    editor->fileDragExit ({ wav.getFullPathName() });
    const auto plain = snapshot (*editor);
    EXPECT_FALSE (test::coloursNear (hinted.getPixelAt (720, 300), plain.getPixelAt (720, 300), 3));

    editor->filesDropped ({ text.getFullPathName(), wav.getFullPathName() }, 10, 10);
    EXPECT_EQ (processor.players->filePlayer.getFile(), wav);

    // The dropped file plays at once; in the standalone Space, with any modifiers, pauses
    // and plays it.
    EXPECT_TRUE (processor.players->filePlayer.isPlaying());
    EXPECT_TRUE (editor->keyPressed ({ juce::KeyPress::spaceKey, 0, 0 }));
    EXPECT_FALSE (processor.players->filePlayer.isPlaying());
    EXPECT_TRUE (editor->keyPressed ({ juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0 }));
    EXPECT_TRUE (processor.players->filePlayer.isPlaying());
}

TEST_F (EditorWindow, F11GivesAPluginEditorItsDisplayAndTakesItBack)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr) << "this test needs a display (scripts/test.sh starts one)";

    auto editor = open();
    EXPECT_TRUE (editor->keyPressed ({ juce::KeyPress::F11Key, 0, 0 }));
    const auto full = fullScreenEditorSize (display->userArea, false);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, full.x, full.y));
    EXPECT_TRUE (editor->keyPressed ({ juce::KeyPress::F11Key, 0, 0 }));
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1440, 900));
}

TEST_F (EditorWindow, InAWindowTheMetersHeaderAndGraphPanelTickOnItsVerticalBlank)
{
    auto editor = open();
    editor->addToDesktop (0);
    editor->setVisible (true);
    auto& panel = editor->getGraphPanel();
    auto& header = editor->getHeaderBar();
    auto& in = panel.getInputMeter();
    auto& loudness = panel.getLoudnessView();

    // Their own timers stop once the window's vertical blank carries their ticks, which keep
    // the views' intervals.
    struct View { juce::Timer& timer; const theme::VBlankTicks& ticks; int intervalMs; };
    const View views[] = { { in, in.getTicks(), 33 }, { panel.getOutputMeter(), panel.getOutputMeter().getTicks(), 33 },
                           { loudness, loudness.getTicks(), 66 }, { header, header.getTicks(), 100 },
                           { panel, panel.getTicks(), 100 } };
    EXPECT_TRUE (test::runMessagesUntil ([&]
    {
        return std::all_of (std::begin (views), std::end (views), [] (const View& v) { return v.ticks.ridesVBlank(); });
    }));
    for (const auto& v : views)
    {
        EXPECT_TRUE (v.ticks.ridesVBlank()) << v.intervalMs;
        EXPECT_FALSE (v.timer.isTimerRunning());
        EXPECT_EQ (v.ticks.getIntervalMs(), v.intervalMs);
    }

    // And they tick: audio reaches the meters, an undo step the header, a zoom the toolbar.
    const float half[480] = { 0.5f };
    const float* channels[] { half, half };
    processor.inputMeter.push (channels, 2, 480);
    processor.loudnessMeter.shortTerm = -16.5f;
    processor.stateManager.pushUndo();
    setParameterValue (processor.parameters, "inputGain", 4.0f);
    panel.getGraph().setZoom (100.0, 5000.0);
    auto* fullRange = panel.findChildWithID ("graph.fullRange");
    ASSERT_NE (fullRange, nullptr);
    EXPECT_TRUE (test::runMessagesUntil ([&]
    {
        return in.getChannel (0).maxDb > -7.0f && loudness.getShortTerm() == -16.5f && header.undoButton.isEnabled()
            && fullRange->isVisible();
    }));
    editor->removeFromDesktop();
}

namespace
{
/** Laid over the whole window, last, so that it is painted at the end of every paint of the
    window: it counts the passes, and knows those that painted all of it. The window system
    asks for those by itself (when the window manager maps, frames or focuses the window, late
    on a loaded machine); the views' own repaints are of their own areas. */
struct WindowProbe : juce::Component
{
    explicit WindowProbe (juce::Component& window)
    {
        setInterceptsMouseClicks (false, false);
        setBounds (window.getLocalBounds());
        window.addAndMakeVisible (this);
    }
    ~WindowProbe() override { getParentComponent()->removeChildComponent (this); }

    void paint (juce::Graphics& g) override
    {
        if (g.getClipBounds() == getLocalBounds())
            wholePasses.push_back (passes);
        ++passes;
    }

    bool wasWhole (int pass) const { return std::find (wholePasses.begin(), wholePasses.end(), pass) != wholePasses.end(); }

    int passes = 0;
    std::vector<int> wholePasses;
};

/** A child laid over a view that notes each paint of the view's area, whoever asked for it:
    the window's pass it was in and how many of the view's ticks the vertical blank had run. */
struct PaintProbe : juce::Component
{
    PaintProbe (const char* viewName, juce::Component& view, const theme::VBlankTicks& viewTicks, const WindowProbe& windowProbe)
        : name (viewName), ticks (viewTicks), window (windowProbe)
    {
        setInterceptsMouseClicks (false, false);
        setBounds (view.getLocalBounds());
        view.addAndMakeVisible (this);
    }
    ~PaintProbe() override { getParentComponent()->removeChildComponent (this); }

    void paint (juce::Graphics&) override { paints.push_back ({ window.passes, ticks.vblankTicksRun() }); }

    /** The paints since from of the view's area alone, not of the whole window. */
    std::vector<std::pair<int, int>> ownPaints (size_t from = 0) const
    {
        std::vector<std::pair<int, int>> own;
        for (size_t i = from; i < paints.size(); ++i)
            if (! window.wasWhole (paints[i].first))
                own.push_back (paints[i]);
        return own;
    }

    const char* name;
    const theme::VBlankTicks& ticks;
    const WindowProbe& window;
    /** (window pass, ticks run) of each paint. */
    std::vector<std::pair<int, int>> paints;
};
} // namespace

TEST_F (EditorWindow, WhileSilenceOrNoiseBelowTheFloorsFlowsNothingIsPaintedAndASignalShowsOnTheNextTick)
{
    // White noise 100 dB below full scale: under the analyser's floor in every bin (with the
    // tilt's +20 dB at the top too), under the level meters' -60 dB and the loudness bar's
    // -60 LUFS, and under the loudness gate, so that no number shows it either.
    juce::Random random (5);
    const float noiseAmplitude = std::sqrt (3.0f) * std::pow (10.0f, -100.0f / 20.0f);
    struct Case
    {
        const char* name;
        std::function<float()> quiet;
    };
    const Case cases[] { { "silence", [] { return 0.0f; } },
                         { "noise 100 dB down", [&] { return noiseAmplitude * (2.0f * random.nextFloat() - 1.0f); } } };

    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // 3 s of the quiet first: a signal of the case before has left the short-term window.
        for (int b = 0; b < 282; ++b)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, c.quiet());
            processor.processBlock (buffer, midi);
        }

        auto editor = open();
        editor->addToDesktop (0);
        editor->setVisible (true);
        auto& panel = editor->getGraphPanel();
        auto& header = editor->getHeaderBar();
        WindowProbe window (*editor);
        PaintProbe probes[] { { "graph", panel.getGraph(), panel.getGraph().getTicks(), window },
                              { "IN", panel.getInputMeter(), panel.getInputMeter().getTicks(), window },
                              { "OUT", panel.getOutputMeter(), panel.getOutputMeter().getTicks(), window },
                              { "loudness", panel.getLoudnessView(), panel.getLoudnessView().getTicks(), window },
                              { "header", header, header.getTicks(), window } };
        auto& headerProbe = probes[4];

        // The device: a block on every vertical blank, the quiet signal until the test asks
        // for a signal, which it plays at once (107 ms of a sine 12 dB below full scale)
        // before it goes quiet again.
        int signalBlocks = 0;
        std::vector<int> ticksAtSignal;
        juce::VBlankAttachment device (editor.get(), [&]
        {
            const bool signal = signalBlocks > 0;
            for (int b = 0; b < std::max (1, signalBlocks); ++b)
            {
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    for (int ch = 0; ch < 2; ++ch)
                        buffer.setSample (ch, i, signal ? 0.25f * (float) std::sin (0.07 * (b * 512 + i)) : c.quiet());
                processor.processBlock (buffer, midi);
            }
            if (signal)
            {
                signalBlocks = 0;
                for (const auto& p : probes)
                    ticksAtSignal.push_back (p.ticks.vblankTicksRun());
            }
        });

        const auto ticksRun = [&probes]
        {
            std::vector<int> t;
            for (const auto& p : probes)
                t.push_back (p.ticks.vblankTicksRun());
            return t;
        };
        const auto ticksSince = [&] (const std::vector<int>& from, const std::vector<int>& atLeast)
        {
            return test::runMessagesUntil ([&]
            {
                const auto now = ticksRun();
                for (size_t i = 0; i < now.size(); ++i)
                    if (now[i] < from[i] + atLeast[i])
                        return false;
                return true;
            }, (double) test::eventDeadline.count() / 1000.0);
        };
        const auto paintWhatIsPending = [&editor] { editor->getPeer()->performAnyPendingRepaintsNow(); };

        // Opened: the first ticks take in what there is to show (and the header's preset
        // control its own, every 250 ms).
        ASSERT_TRUE (ticksSince ({ 0, 0, 0, 0, 0 }, { 3, 3, 3, 3, 6 }));
        paintWhatIsPending();
        std::vector<size_t> settled;
        for (const auto& p : probes)
            settled.push_back (p.paints.size());

        // At rest while the quiet flows: many ticks of every view, and not a pixel of theirs
        // painted.
        ASSERT_TRUE (ticksSince (ticksRun(), { 30, 30, 30, 15, 10 }));
        paintWhatIsPending();
        for (size_t i = 0; i < std::size (probes); ++i)
            EXPECT_EQ (probes[i].ownPaints (settled[i]).size(), 0u) << probes[i].name;

        // A signal appears: the tick after its first blocks asks for the paint, which the
        // window makes on that vertical blank (or, should the display server still be busy
        // with the last one, on the next). A paint of the whole window that the window
        // system asked for before that tick shows nothing new and does not count.
        std::vector<size_t> beforeSignal;
        for (const auto& p : probes)
            beforeSignal.push_back (p.paints.size());
        const auto firstPaintAfterSignal = [&] (size_t i)
        {
            for (size_t k = beforeSignal[i]; k < probes[i].paints.size(); ++k)
                if (probes[i].paints[k].second > ticksAtSignal[i])
                    return probes[i].paints[k].second;
            return -1;
        };
        signalBlocks = 10;
        ASSERT_TRUE (test::runMessagesUntil ([&]
        {
            if (ticksAtSignal.empty())
                return false;
            for (size_t i = 0; i + 1 < std::size (probes); ++i)
                if (firstPaintAfterSignal (i) < 0)
                    return false;
            return true;
        }, (double) test::eventDeadline.count() / 1000.0));
        for (size_t i = 0; i + 1 < std::size (probes); ++i)
            EXPECT_LE (firstPaintAfterSignal (i), ticksAtSignal[i] + 2) << probes[i].name;
        paintWhatIsPending();
        EXPECT_EQ (headerProbe.ownPaints (beforeSignal[4]).size(), 0u) << "nothing in the header shows audio";
        editor->removeFromDesktop();
    }
}
