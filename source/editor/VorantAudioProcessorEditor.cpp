/*
 * Builds the editor, connects its panels through callbacks, and turns menu, key, focus and
 * file-drop events into calls on them. The constructor reads size, scale, sidebar and module
 * layout from the processor's ui state; resized, storeUiScale, setSidebarVisible and
 * saveModuleLayout write them back. A new size runs through resized to layoutContent, which drops
 * the cached background, and the next paint of the content draws it again. Size and scale choices
 * go to applyStandaloneChoice first and take the plug-in path when that returns false. A new scale
 * has to be stored before the window changes size, because resized reads it.
 */
#include "VorantAudioProcessorEditor.h"

#include "audiofiles/AudioFormats.h"
#include "EditorKeys.h"
#include "EditorLayout.h"
#include "EditorMenus.h"
#include "ModuleBadges.h"
#include "presets/PresetManager.h"
#include "processor/EqProcessor.h"
#include "processor/ParameterLayout.h"
#include "settings/Translations.h"
#include "standalone/DesktopWindowReading.h"
#include "standalone/StandaloneBar.h"
#include "standalone/StandalonePlayers.h"
#include "standalone/WindowPlacement.h"
#include "theme/Drawing.h"
#include "theme/FocusFrames.h"
#include "theme/Fonts.h"
#include "theme/Retranslation.h"
#include "theme/Skins.h"
#include "theme/WindowRenderer.h"

#include <cmath>

using namespace vorant;
using theme::Role;

namespace
{
    // The lower row's starting cards, by the ids the constructor gives them; the match card is the
    // one entry with 0. The upper row gets no such text and starts as its two cards are added.
    const char* const defaultLowerLayout = "analyzer:1,bands:1,processing:1,match:0,global:1";
} // namespace

//==============================================================================
VorantAudioProcessorEditor::Content::Content (VorantAudioProcessorEditor& owner) : editor (owner)
{
    // Opaque means JUCE paints nothing behind this component, so paint has to cover its whole
    // area: the background image does that, except where the graph covers it itself.
    setOpaque (true);
}

void VorantAudioProcessorEditor::Content::paint (juce::Graphics& g)
{
    // A paint while no one could see the window: it shows again.
    if (editor.sight.isHidden())
        editor.sight.look();

    // Physical pixels per content unit, with the content's own scale included. It is held at 1 or
    // more, so the picture never has fewer pixels than the content has units.
    const float p = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto& image = editor.backgroundImage;

    // Drawn again when a layout dropped the picture, the pixel scale moved by more than 0.01 or
    // the width no longer matches: content 1000 wide at scale 1.5 needs 1500 pixels. The height is
    // not compared, so a change of height alone relies on layoutContent having dropped the
    // picture.
    if (image.isNull() || std::abs (p - editor.backgroundImageScale) > 0.01f
        || image.getWidth() != juce::roundToInt ((float) getWidth() * p))
        editor.renderBackground (p);

    // Not under the graph, which holds this background in a picture of its own.
    const auto& graph = editor.graphPanel.getGraph();
    // The covered area is in the graph's own coordinates; getLocalArea turns it into the
    // content's, which the clip region uses.
    if (graph.isShowing())
        g.excludeClipRegion (getLocalArea (&graph, graph.getCoveredArea()));
    theme::drawOpaqueImage (g, editor.backgroundImage, {}, editor.backgroundImageScale);
}

void VorantAudioProcessorEditor::Content::focusOfChildComponentChanged (FocusChangeType)
{
    // The overlays are not children of the content, so focus landing on a panel in here has to be
    // passed on through the editor.
    editor.keepFocusInOverlay();
}

void VorantAudioProcessorEditor::MouseWakesGraph::wake()
{
    editor.graphPanel.getGraph().wake();
}

void VorantAudioProcessorEditor::MouseEndsFocusFrames::mouseDown (const juce::MouseEvent&)
{
    // The repaint covers the whole editor, so it is spent only on the press that really ends the
    // frames; later presses find the flag false and cost nothing. keyPressed sets the same flag.
    if (focusFramesVisible)
    {
        focusFramesVisible = false;
        editor.repaint();
    }
}

//==============================================================================
VorantAudioProcessorEditor::VorantAudioProcessorEditor (EqProcessor& p, PresetManager& presetModel,
                                                        StandalonePlayers* standalonePlayers)
    : juce::AudioProcessorEditor (p),
      processor (p),
      presets (presetModel),
      players (standalonePlayers),
      bandActions (p),
      presetActions (p, presetModel, *this),
      headerBar (p, presetActions),
      presetSidebar (p, presetActions),
      graphPanel (p, bandActions),
      bandEditor (p, bandActions),
      analyzerPanel (p),
      bandsPanel (p, bandActions),
      processingPanel (p),
      globalPanel (p),
      matchPanel (p, bandActions),
      bandCard ("band", "Band", bandEditor, 620, false),
      dynamicCard ("dynamic", "Dynamic EQ", bandEditor.getDynamicPanel(), 400, true),
      analyzerCard ("analyzer", "Analyzer", analyzerPanel, 249, true),
      bandsCard ("bands", "Bands", bandsPanel, 256, true),
      processingCard ("processing", "Processing", processingPanel, 188, true),
      matchCard ("match", "EQ Match", matchPanel, 320, true),
      globalCard ("global", "Global", globalPanel, 302, true)
{
    if (! processor.isStandalone)
        heldEvents = std::make_unique<vorant::HeldDesktopEvents>();
    if (&getLookAndFeel() != &lookAndFeel)
        setLookAndFeel (&lookAndFeel);
    setWantsKeyboardFocus (true);
    setOpaque (true);

    // The panels reach one another only through the editor.
    presetActions.onPresetLoaded = [this]
    {
        // The loaded preset may use other bands, so the old index could point at an unrelated or
        // unused one; -1 leaves nothing selected.
        bandActions.selection.selectOnly (-1);
        presetSidebar.repaint();
        headerBar.repaint();
    };
    presetActions.onListChanged = [this]
    {
        // The preset model rereads its list first, so that the sidebar's refresh finds the new
        // entries.
        presets.refreshIfChanged();
        presetSidebar.refresh();
        headerBar.repaint();
    };
    headerBar.onTogglePresets = [this] { setSidebarVisible (! presetSidebar.isVisible()); };
    headerBar.onShowSettingsMenu = [this] { showViewMenu (&headerBar.gearButton); };
    headerBar.onShowHelp = [this] { showHelp(); };
    presetSidebar.onHide = [this] { setSidebarVisible (false); };
    graphPanel.onFullScreen = [this] (juce::Component*) { toggleFullScreen(); };
    graphPanel.isMatchOpen = [this] { return ! matchCard.isCollapsed(); };
    // Passing the collapsed state as the wanted open state makes this a toggle: a collapsed card
    // is opened, an open one closed. The menus use the same form.
    graphPanel.onToggleMatch = [this] { lowerRack.setOpen (matchCard, matchCard.isCollapsed()); };
    graphPanel.getGraph().onSelectionChanged = [this] (int primary)
    {
        // The band is set first, so that the refresh and repaint after it work on the newly
        // selected band and not on the previous one.
        bandEditor.setBand (primary);
        bandEditor.refresh();
        bandEditor.repaint();
        bandsPanel.repaint();
    };
    graphPanel.getGraph().onBandDoubleClicked = [this] (int band)
    {
        selectBand (band);
        // A double click opens the frequency for typing. There may be no frequency knob, or one
        // without a text box; then the click does no more than select the band.
        if (auto* knob = bandEditor.getFrequencyKnob(); knob != nullptr && knob->getTextBoxPosition() != juce::Slider::NoTextBox)
            knob->showTextBox();
    };
    registerPlayableFormats (matchPanel.getFormatManager());
    bandEditor.onSelectBand = [this] (int band) { selectBand (band); };
    bandsPanel.onBandClicked = [this] (int band) { selectBand (band); };

    addAndMakeVisible (content);
    content.addAndMakeVisible (headerBar);
    content.addAndMakeVisible (graphPanel);
    content.addAndMakeVisible (upperRack);
    content.addAndMakeVisible (lowerRack);
    // Added hidden, unlike the other panels: the stored sidebar setting decides just below whether
    // it shows, and the header's button is set to match.
    content.addChildComponent (presetSidebar);

    const bool sidebarShown = ui::read (processor.uiState, ui::sidebar);
    presetSidebar.setVisible (sidebarShown);
    headerBar.setPresetBrowserShown (sidebarShown);

    if (players != nullptr)
    {
        // hasStandaloneBar() tests this pointer, so the bar has to exist before the size limits,
        // the stored height and the first layout are asked for further down.
        standaloneBar = std::make_unique<StandaloneBar> (processor, *players);
        standaloneBar->onAudioDeviceLost = [this] { graphPanel.getGraph().clearSpectra(); };
        graphPanel.getGraph().fileInput = [this]
        {
            auto& player = players->filePlayer;
            // The first value given to the graph is true when the file player is the chosen input
            // but is not playing; the second tells whether it holds a file at all.
            const bool fromFile = players->inputSource.load() == InputSource::filePlayer;
            return FrequencyGraph::FileInput { fromFile && ! player.isPlaying(), player.hasFile() };
        };
        // Gives an empty File for a player without one. The match panel's callbacks copy this
        // local lambda, since they run long after the constructor has returned.
        const auto fileOf = [] (const FilePlayer& player) { return player.hasFile() ? player.getFile() : juce::File(); };
        matchPanel.setReferenceTrackSource ([this, fileOf] { return fileOf (players->referencePlayer); });
        matchPanel.inputFile = [this, fileOf] { return fileOf (players->filePlayer); };
        content.addAndMakeVisible (*standaloneBar);
    }

    // Read straight into the member, as there is nothing new to save. It has to be in place before
    // setSize below, whose resized call uses it.
    scale = limitUiScale (ui::read (processor.uiState, ui::uiScale));

    upperRack.add (bandCard);
    upperRack.add (dynamicCard);
    for (auto* card : { &analyzerCard, &bandsCard, &processingCard, &matchCard, &globalCard })
        lowerRack.add (*card);

    upperRack.onLayoutChanged = [this] { saveModuleLayout(); };
    lowerRack.onLayoutChanged = [this] { saveModuleLayout(); };
    for (auto* card : { &bandCard, &dynamicCard })
        card->onMenu = [this, card] { showModuleMenu (upperRack, *card); };
    for (auto* card : { &analyzerCard, &bandsCard, &processingCard, &matchCard, &globalCard })
        card->onMenu = [this, card] { showModuleMenu (lowerRack, *card); };
    bandsCard.getBadgeText = [this]
    {
        // The bands are read afresh for each badge text, so the badge holds no copy that could go
        // stale.
        BandSettings bands[numBands];
        processor.getEffectiveBands (bands);
        return usedBandsBadge (bands);
    };
    dynamicCard.getBadgeText = [this]
    {
        BandSettings bands[numBands];
        processor.getEffectiveBands (bands);
        return dynamicBandsBadge (bands);
    };

    lowerRack.setLayout (defaultLowerLayout);
    // Taken after the cards are in place and before the stored layout is applied. It is both what
    // a reset brings back and what the menus compare with to tell whether the layout is the
    // default.
    defaultModuleLayout = getModuleLayout();

    // Added after the content, so they lie in front of it, and hidden until shown.
    addChildComponent (helpOverlay);
    addChildComponent (aboutOverlay);
    addChildComponent (updateOverlay);
    wireUpdateCheck();

    // This reaches the children that exist now, so it and the translation run once all panels,
    // cards and overlays have been added.
    sendLookAndFeelChange();
    i18n::translateTree (*this);

    // True also reports the mouse events of all nested children. Without it, presses on the panels
    // would not reach these listeners, since the content covers the editor.
    addMouseListener (&mouseEndsFocusFrames, true);
    addMouseListener (&mouseWakesGraph, true);

    findDisplayUserArea = [] (juce::Rectangle<int> screenBounds) { return userAreaOverlapping (screenBounds, desktopUserAreas()); };

    const auto sizes = editorSizes (hasStandaloneBar());
    // Width and height are read before any size is set, because resized writes these same
    // properties. The height has a property of its own with and without the standalone bar.
    const int w = ui::read (processor.uiState, ui::editorWidth);
    const int h = ui::read (processor.uiState, ui::editorHeightFor (hasStandaloneBar()));

    setResizable (true, true);
    setResizeLimits (sizes.minimum.x, sizes.minimum.y, sizes.maximum.x, sizes.maximum.y);
    const auto size = limitEditorSize (w, h, hasStandaloneBar());
    setSize (size.x, size.y);

    // Empty means nothing was stored, and the default layout set above stays.
    const auto modules = ui::read (processor.uiState, ui::modules);
    if (modules.isNotEmpty())
        applyModuleLayout (modules);
}

VorantAudioProcessorEditor::~VorantAudioProcessorEditor()
{
    // The listeners and the look and feel are members, destroyed before the Component base class
    // is. They are detached here so that the base is left with no pointer to them.
    removeMouseListener (&mouseWakesGraph);
    removeMouseListener (&mouseEndsFocusFrames);
    setLookAndFeel (nullptr);
}

//==============================================================================
void VorantAudioProcessorEditor::selectBand (int band)
{
    bandActions.selection.selectOnly (isBandUsed (processor, band) ? band : -1);
}

juce::String VorantAudioProcessorEditor::getModuleLayout() const
{
    return upperRack.getLayout() + "|" + lowerRack.getLayout();
}

void VorantAudioProcessorEditor::applyModuleLayout (const juce::String& text)
{
    // Text without "|" goes whole to the upper row and the lower gets an empty text. With "a|b|c"
    // the upper row gets "a" and the lower "b|c".
    upperRack.setLayout (text.upToFirstOccurrenceOf ("|", false, false));
    lowerRack.setLayout (text.fromFirstOccurrenceOf ("|", false, false));
    saveModuleLayout();
}

void VorantAudioProcessorEditor::saveModuleLayout()
{
    ui::write (processor.uiState, ui::modules, getModuleLayout());
}

void VorantAudioProcessorEditor::showHelp()
{
    const auto help = translatedHelp();
    helpOverlay.show (help.title, help.text);
}

//==============================================================================
bool VorantAudioProcessorEditor::storeUiScale (float newScale)
{
    // Limited before it is compared: at scale 2 a request for 3 becomes 2 again, so nothing is
    // written and the caller is told that nothing changed.
    const float n = limitUiScale (newScale);
    if (std::abs (n - scale) < 0.001f)
        return false;

    scale = n;
    ui::write (processor.uiState, ui::uiScale, (double) n);
    return true;
}

void VorantAudioProcessorEditor::setUiScale (float newScale)
{
    // Kept because storeUiScale overwrites the member and the ratio needs both: from 1.0 to 1.5 a
    // width of 1000 becomes 1500, before the limits.
    const float old = scale;
    if (! storeUiScale (newScale))
        return;

    const auto size = rescaledEditorSize (getWidth(), getHeight(), scale / old, hasStandaloneBar());
    // At a size limit the window may stay as it is, and JUCE calls resized only for a changed
    // size. The direct call makes the new scale take effect all the same.
    if (size == juce::Point<int> (getWidth(), getHeight()))
        resized();
    else
        setSize (size.x, size.y);
}

std::optional<StandaloneDisplay> VorantAudioProcessorEditor::findStandaloneDisplay() const
{
    auto* window = findParentComponentOfClass<juce::ResizableWindow>();
    if (! processor.isStandalone || window == nullptr || ! window->isOnDesktop())
        return std::nullopt;

    // The desktop's frame around the window, once the window manager has told it.
    auto outer = window->getScreenBounds();
    if (auto* peer = window->getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            outer = frame->addedTo (outer);

    // A replaced lookup may be empty or may find no display; both count as having no standalone
    // display.
    const auto userArea = findDisplayUserArea ? findDisplayUserArea (outer) : std::nullopt;
    if (! userArea)
        return std::nullopt;

    // The space the window takes around the editor, in the order top, left, bottom, right. With
    // the outer edge at y 100 and the editor at y 130, the top is 30.
    const auto editor = getScreenBounds();
    return StandaloneDisplay { *userArea, { editor.getY() - outer.getY(), editor.getX() - outer.getX(),
                                            outer.getBottom() - editor.getBottom(), outer.getRight() - editor.getRight() } };
}

std::optional<StandaloneWindowState> VorantAudioProcessorEditor::fitStandaloneChoice (const ViewMenuChoice& choice) const
{
    const auto display = findStandaloneDisplay();
    if (! display)
        return std::nullopt;

    // Works out a result and changes nothing, so applyStandaloneChoice can ask before and after
    // leaving full screen.
    const StandaloneWindowState now { getScreenBounds(), scale };
    // Any command but uiScale is taken as a window size, so no other kind of choice may be passed
    // in.
    return choice.command == ViewMenuChoice::Command::uiScale
               ? chooseStandaloneUiScale (choice.value, now, *display, hasStandaloneBar())
               : chooseStandaloneWindowSize (choice.value, now, *display, hasStandaloneBar());
}

bool VorantAudioProcessorEditor::applyStandaloneChoice (const ViewMenuChoice& choice)
{
    auto* window = findParentComponentOfClass<juce::ResizableWindow>();
    // False tells the caller to handle the choice itself, as in a plug-in. The returns of true
    // below mean the choice is dealt with, even where nothing was changed.
    if (window == nullptr || ! findStandaloneDisplay())
        return false;

    // A size or scale the display has no room for does nothing (its item is disabled).
    if (! fitStandaloneChoice (choice))
        return true;

    // The window manager refuses a full-screen window every other size: the window leaves
    // full screen first, and its frame comes back.
    if (window->isFullScreen())
        window->setFullScreen (false);

    // Asked a second time because leaving full screen may have changed the window's bounds and its
    // frame, which the first answer was based on.
    const auto next = fitStandaloneChoice (choice);
    if (! next)
        return true;

    // Stored ahead of setBounds, so that the resize it causes already lays out with the new scale.
    const bool scaleChanged = storeUiScale (next->uiScale);
    const auto now = getScreenBounds();
    const auto& target = next->editorOnScreen;
    const auto move = target.getPosition() - now.getPosition();
    // The window gets the same differences as the editor, which keeps its borders as they are.
    // From an editor at (100, 130) sized 1000 x 700 to (80, 130) sized 1200 x 840, the move is
    // (-20, 0) and the growth (200, 140).
    const juce::Point<int> grow (target.getWidth() - getWidth(), target.getHeight() - getHeight());

    // The window takes the editor's new size and place in one step; the editor's resized
    // applies the scale.
    if (move != juce::Point<int>() || grow != juce::Point<int>())
        window->setBounds (window->getX() + move.x, window->getY() + move.y, window->getWidth() + grow.x,
                           window->getHeight() + grow.y);
    // A move alone does not call resized, so a new scale at an unchanged size is laid out here.
    if (grow == juce::Point<int>() && scaleChanged)
        resized();
    return true;
}

void VorantAudioProcessorEditor::setSidebarVisible (bool visible)
{
    // Set before resized, since layoutContent asks the sidebar whether it is visible. The editor's
    // size does not change, so the layout has to be called by hand.
    presetSidebar.setVisible (visible);
    ui::write (processor.uiState, ui::sidebar, visible);
    headerBar.setPresetBrowserShown (visible);
    resized();
    repaint();
}

void VorantAudioProcessorEditor::toggleFullScreen()
{
    // The standalone application's processor is made for JUCE's standalone wrapper.
    if (processor.isStandalone)
    {
        // With no such window around the editor, the code goes on to the plug-in's way below.
        if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
        {
            if (window->isFullScreen())
                window->setFullScreen (false);
            else
                showDesktopFullScreen (*window);
            return;
        }
    }

    // A stored size doubles as the sign that the editor is enlarged: this call goes back to it and
    // clears it, so the next one enlarges again.
    if (boundsBeforeFullScreen.getWidth() > 0 && boundsBeforeFullScreen.getHeight() > 0)
    {
        setSize (boundsBeforeFullScreen.getWidth(), boundsBeforeFullScreen.getHeight());
        boundsBeforeFullScreen = {};
        return;
    }

    // Looked up before anything is stored: without a display the editor keeps its size and does
    // not count as enlarged.
    const auto userArea = findDisplayUserArea ? findDisplayUserArea (getScreenBounds()) : std::nullopt;
    if (! userArea)
        return;

    // Only the size is stored, with a position of 0, 0, because the way back sets no position.
    boundsBeforeFullScreen = { 0, 0, getWidth(), getHeight() };
    const auto size = fullScreenEditorSize (*userArea, hasStandaloneBar());
    setSize (size.x, size.y);
}

ViewMenuState VorantAudioProcessorEditor::getViewMenuState() const
{
    ViewMenuState state;
    state.languageIndex = i18n::currentLanguageIndex();
    state.skinIndex = theme::currentSkinIndex();
    state.windowSize = { getWidth(), getHeight() };
    state.uiScale = scale;
    // Without a standalone window on a display, fits keeps the value it was constructed with.
    if (const auto display = findStandaloneDisplay())
        state.fits = standaloneChoicesThatFit (*display, hasStandaloneBar());
    state.hasStandaloneBar = hasStandaloneBar();
    state.sidebarShown = presetSidebar.isVisible();
    state.dynamicCardOpen = ! dynamicCard.isCollapsed();
    state.layoutIsDefault = getModuleLayout() == defaultModuleLayout;
    state.updateItems = updateOverlay.installKind != update::InstallKind::packaged; // a package updates itself
    state.updateAutoCheck = update::readUpdateAutoCheck();
    return state;
}

void VorantAudioProcessorEditor::showViewMenu (juce::Component* target)
{
    auto menu = buildViewMenu (getViewMenuState());
    menu.setLookAndFeel (&lookAndFeel);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target), viewMenuCallback (*this));
}

std::function<void (int)> VorantAudioProcessorEditor::viewMenuCallback (VorantAudioProcessorEditor& editor)
{
    return [safe = juce::Component::SafePointer<VorantAudioProcessorEditor> (&editor)] (int id)
    {
        if (safe != nullptr && id != 0)
            safe->handleViewMenuResult (id);
    };
}

std::function<void (int)> VorantAudioProcessorEditor::moduleMenuCallback (VorantAudioProcessorEditor& editor, ModuleRack& rack,
                                                                          ModuleCard& card)
{
    // The rack and the card are members: alive exactly as long as the editor.
    return [safe = juce::Component::SafePointer<VorantAudioProcessorEditor> (&editor), &rack, &card] (int id)
    {
        if (safe != nullptr && id != 0)
            safe->handleModuleMenuResult (rack, card, id);
    };
}

void VorantAudioProcessorEditor::handleViewMenuResult (int id)
{
    using Command = ViewMenuChoice::Command;
    // The decoder needs the lengths of the language and skin lists to tell their ids from the
    // others. The values it returns index these same lists below.
    const auto choice = decodeViewMenuResult (id, (int) i18n::languageList().size(), (int) theme::skinList().size());

    switch (choice.command)
    {
        case Command::language: i18n::setLanguage (i18n::languageList()[(size_t) choice.value].code, true); break;
        case Command::skin: theme::setSkin (theme::skinList()[(size_t) choice.value].id, true); break;
        case Command::uiScale:
            // The value is a percentage: 125 becomes a scale of 1.25.
            if (! applyStandaloneChoice (choice))
                setUiScale ((float) choice.value / 100.0f);
            break;
        case Command::windowSize:
            if (! applyStandaloneChoice (choice))
            {
                // Here the value is a row number, so the list has to be built for the same bar
                // state as the menu's. The editor's position is kept.
                const auto row = windowSizeChoices (hasStandaloneBar())[(size_t) choice.value];
                setBounds (getX(), getY(), row.width, row.height);
            }
            break;
        case Command::help: showHelp(); break;
        case Command::toggleSidebar: setSidebarVisible (! presetSidebar.isVisible()); break;
        case Command::fullScreen: toggleFullScreen(); break;
        case Command::toggleDynamicCard: upperRack.setOpen (dynamicCard, dynamicCard.isCollapsed()); break;
        case Command::resetLayout: applyModuleLayout (defaultModuleLayout); break;
        case Command::about: aboutOverlay.show(); break;
        case Command::checkForUpdates: updateOverlay.check (true); break;
        // The setting is read at the moment of the choice, not taken from the menu's state, so the
        // stored value is what gets reversed.
        case Command::toggleUpdateAutoCheck: update::writeUpdateAutoCheck (! update::readUpdateAutoCheck()); break;
        case Command::none: break;
    }
}

void VorantAudioProcessorEditor::showModuleMenu (ModuleRack& rack, ModuleCard& card)
{
    auto menu = buildModuleMenu (card.title, card.isCollapsed(), getModuleLayout() == defaultModuleLayout);
    menu.setLookAndFeel (&lookAndFeel);
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(), moduleMenuCallback (*this, rack, card));
}

void VorantAudioProcessorEditor::handleModuleMenuResult (ModuleRack& rack, ModuleCard& card, int id)
{
    switch (decodeModuleMenuResult (id))
    {
        case ModuleMenuChoice::toggle: rack.setOpen (card, card.isCollapsed()); break;
        case ModuleMenuChoice::resetLayout: applyModuleLayout (defaultModuleLayout); break;
        case ModuleMenuChoice::none: break;
    }
}

//==============================================================================
void VorantAudioProcessorEditor::resized()
{
    const int w = getWidth(), h = getHeight();
    // An empty size is not stored, so it cannot replace the size the editor should reopen with.
    if (w > 0 && h > 0)
    {
        ui::write (processor.uiState, ui::editorWidth, w);
        ui::write (processor.uiState, ui::editorHeightFor (hasStandaloneBar()), h);
    }

    // The content is laid out in units of its own and the transform brings them back to the
    // window: a width of 1200 at a scale of 0.75 gives 1600 units.
    const float s = contentScale (w, h, scale, hasStandaloneBar());
    content.setTransform (juce::AffineTransform::scale (s));
    // The small allowance keeps a quotient that is whole but for rounding from a pixel more.
    content.setBounds (0, 0, (int) std::ceil ((double) w / s - 1.0e-3), (int) std::ceil ((double) h / s - 1.0e-3));
    layoutContent (content.getLocalBounds());

    for (juce::Component* overlay : { (juce::Component*) &helpOverlay, (juce::Component*) &aboutOverlay, (juce::Component*) &updateOverlay })
        overlay->setBounds (0, 0, w, h);
}

void VorantAudioProcessorEditor::layoutContent (juce::Rectangle<int> area)
{
    // Rebuilt on each layout, with the bar and the sidebar added only while they show, so that
    // renderBackground draws no frame for an absent panel.
    panelFrames.clear();
    const auto layout = layoutEditorContent (area, getWidth(), hasStandaloneBar(), presetSidebar.isVisible());

    headerBar.setBounds (layout.header);
    // Kept apart from the other frames because the header is drawn with a larger corner radius, 18
    // instead of 14.
    headerFrame = layout.header;

    if (standaloneBar != nullptr)
    {
        standaloneBar->setBounds (layout.standaloneBar);
        panelFrames.push_back (layout.standaloneBar);
    }

    if (presetSidebar.isVisible())
    {
        presetSidebar.setBounds (layout.sidebar);
        panelFrames.push_back (layout.sidebar);
    }

    lowerRack.setBounds (layout.lowerRack);
    upperRack.setBounds (layout.upperRack);
    graphPanel.setBounds (layout.graph);
    panelFrames.push_back (layout.graph);

    // Dropped, not redrawn: several layouts before the next paint then cost one drawing.
    backgroundImage = {};
    repaint();
}

void VorantAudioProcessorEditor::renderBackground (float pixelScale)
{
    // The width has to be rounded just as Content::paint rounds it, or that check would fail and
    // redraw the picture at each paint. At least one pixel each way keeps the image valid for
    // empty content. It starts uncleared, so drawBackground has to fill all of it.
    const int w = content.getWidth(), h = content.getHeight();
    // ARGB, as the windows' images are: a frame copies its rows as they are.
    backgroundImage = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) w * pixelScale)),
                                   juce::jmax (1, juce::roundToInt ((float) h * pixelScale)), false,
                                   juce::NativeImageType());
    backgroundImageScale = pixelScale;
    ++backgroundRenders;

    // The transform lets the frames be drawn in content units: at scale 1.5 a frame at x 100
    // starts at pixel 150.
    juce::Graphics g (backgroundImage);
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    const auto accent = theme::paletteColour (Role::accent);
    theme::drawBackground (g, { 0.0f, 0.0f, (float) w, (float) h });
    theme::drawPanel (g, headerFrame.toFloat(), 18.0f, 1.0f, accent);
    for (const auto& frame : panelFrames)
        theme::drawPanel (g, frame.toFloat(), 14.0f, 1.0f, accent);
}

void VorantAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The content, opaque, covers the whole editor.
    if (! content.isVisible())
        g.fillAll (theme::paletteColour (Role::bgBottom));
}

void VorantAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    if (! fileDragOver)
        return;

    // Eight pixels in from each edge, so 1000 wide gives 984; a window under 16 pixels gives 0 and
    // not a negative size.
    const juce::Rectangle<float> r (8.0f, 8.0f, (float) juce::jmax (0, getWidth() - 16), (float) juce::jmax (0, getHeight() - 16));
    const auto accent = theme::paletteColour (Role::accent);
    g.setColour (accent.withAlpha ((juce::uint8) 46));
    g.fillRoundedRectangle (r, 14.0f);
    g.setColour (accent);
    g.drawRoundedRectangle (r, 14.0f, 2.0f);
    g.setColour (theme::paletteColour (Role::text));
    g.setFont (theme::uiFont (22.0f, juce::Font::bold));
    g.drawText (i18n::translate ("Drop to play this file through VORANT"), r, juce::Justification::centred, true);
}

void VorantAudioProcessorEditor::lookAndFeelChanged()
{
    // The palette's colours are drawn into the picture, so a new skin needs a new one.
    backgroundImage = {};
    repaint();
}

void VorantAudioProcessorEditor::languageChanged()
{
    for (auto* card : { &bandCard, &dynamicCard, &analyzerCard, &bandsCard, &processingCard, &matchCard, &globalCard })
        card->updateTexts();
    bandEditor.setTitle (i18n::translate ("Band"));
    updateOverlay.refreshButtons();
    // The overlay was given its text already translated, so an open one has to be filled again in
    // the new language.
    if (helpOverlay.isVisible())
        showHelp();
}

//==============================================================================
CardOverlay* VorantAudioProcessorEditor::frontOverlay()
{
    // The overlays are the editor's last children; the one shown last is in front.
    for (int i = getNumChildComponents(); --i >= 0;)
        if (auto* overlay = dynamic_cast<CardOverlay*> (getChildComponent (i)); overlay != nullptr && overlay->isVisible())
            return overlay;
    return nullptr;
}

void VorantAudioProcessorEditor::keepFocusInOverlay()
{
    // The focus has to be somewhere in this editor, so an overlay takes none from another window.
    // The last test also ends the chain: grabbing the focus causes further focus callbacks, which
    // then find it in the overlay.
    if (auto* overlay = frontOverlay(); overlay != nullptr && hasKeyboardFocus (true) && ! overlay->hasKeyboardFocus (true))
        overlay->grabKeyboardFocus();
}

void VorantAudioProcessorEditor::focusGained (FocusChangeType)
{
    keepFocusInOverlay();
}

bool VorantAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // While an overlay shows, Escape and Tab are its own also when the focus is not (yet)
    // back in it; the window's shortcuts still act, and nothing reaches the panels it covers.
    auto* overlay = frontOverlay();
    // Asked here only when the overlay lacks the focus. With the focus in it, JUCE has offered it
    // the key already, and a second call would handle the same key twice.
    if (overlay != nullptr && ! overlay->hasKeyboardFocus (true) && overlay->keyPressed (key))
        return true;

    graphPanel.getGraph().wake();   // a shortcut (undo, redo ...) shows on the graph at once
    using Command = EditorKeyAction::Command;
    // The decoder is told about the bar and the overlay because both change which keys count.
    const auto action = decodeEditorKey (key, hasStandaloneBar(), overlay != nullptr);

    if (action.showFocusFrames && ! focusFramesVisible)
    {
        focusFramesVisible = true;
        repaint();
    }

    switch (action.command)
    {
        case Command::undo: processor.stateManager.undo(); return true;
        case Command::redo: processor.stateManager.redo(); return true;
        case Command::fullScreen: toggleFullScreen(); return true;
        // Uses the bar without a null check, relying on the decoder to give this command only when
        // it was told there is a bar.
        case Command::togglePlayback: standaloneBar->togglePlayback(); return true;
        // False leaves the key unused, so JUCE can offer it to the parent components.
        case Command::none: return false;
        case Command::passToGraph: break;
    }
    return graphPanel.getGraph().keyPressed (key);
}

bool VorantAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (standaloneBar == nullptr)
        return false;
    // One playable file among those dragged is enough; filesDropped then picks the first such
    // file.
    for (const auto& path : files)
        if (standaloneBar->isSupportedAudioFile (juce::File (path)))
            return true;
    return false;
}

void VorantAudioProcessorEditor::fileDragEnter (const juce::StringArray&, int, int)
{
    fileDragOver = true;
    repaint();
}

void VorantAudioProcessorEditor::fileDragExit (const juce::StringArray&)
{
    fileDragOver = false;
    repaint();
}

void VorantAudioProcessorEditor::filesDropped (const juce::StringArray& files, int, int)
{
    // A drop ends the drag as leaving does, so the highlight is cleared here too, before it is
    // known whether any file can be opened.
    fileDragOver = false;
    repaint();
    if (standaloneBar == nullptr)
        return;

    for (const auto& path : files)
    {
        const juce::File file (path);
        if (standaloneBar->isSupportedAudioFile (file))
        {
            standaloneBar->openFile (file);
            // The first supported file is opened and the rest are ignored, since each further one
            // would take its place.
            return;
        }
    }
}
