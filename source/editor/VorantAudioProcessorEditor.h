#pragma once

#include "AboutOverlay.h"
#include "panels/BandsPanel.h"
#include "EditorMenus.h"
#include "EditorSight.h"
#include "panels/GlobalPanel.h"
#include "GraphPanel.h"
#include "HeaderBar.h"
#include "HelpOverlay.h"
#include "ModuleRack.h"
#include "StandaloneWindowFit.h"
#include "WindowKeys.h"
#include "bands/BandActions.h"
#include "panels/ProcessingPanel.h"
#include "browser/PresetActions.h"
#include "browser/PresetSidebar.h"
#include "panels/AnalyzerPanel.h"
#include "standalone/QuitGuard.h"
#include "bands/EQBandComponent.h"
#include "tools/MatchPanel.h"
#include "theme/DefaultLookAndFeel.h"
#include "theme/DialogFocus.h"
#include "theme/HoverTooltips.h"
#include "theme/LookAndFeel.h"
#include "theme/Retranslation.h"
#include "update/UpdateOverlay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vorant
{
class EqProcessor;
class PresetManager;
class StandaloneBar;
class StandalonePlayers;
}

/** The editor window of an instance, the same in every deliverable. It builds and owns
    every panel, places all but the overlays in one content component that is scaled as a
    whole (the interface scale, reduced when the window is smaller than the design size),
    shows the option panels as module cards in two rows, connects the panels through their
    callback members, paints a cached background with the panel frames, and keeps the help,
    about and update overlays over the whole window, unscaled. Size, scale, sidebar and
    module layout live in the processor's "UI" tree, so a reopened editor looks the same.
    The geometry is in EditorLayout.h, the menus in EditorMenus.h, the keys in EditorKeys.h.
    Message thread only. */
class VorantAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   public juce::FileDragAndDropTarget,
                                   public vorant::i18n::Translatable,
                                   public vorant::QuitGuard
{
public:
    /** An editor on processor with its preset model; players only in the standalone
        application (it then shows the standalone bar). */
    VorantAudioProcessorEditor (vorant::EqProcessor& processor, vorant::PresetManager& presets,
                                vorant::StandalonePlayers* players);
    ~VorantAudioProcessorEditor() override;

    /** The interface scale (limited to 0.75..2): the window grows or shrinks by the same
        ratio, within its limits, and the scale is remembered. */
    void setUiScale (float newScale);
    float getUiScale() const noexcept { return scale; }

    /** The standalone window goes full screen as the desktop makes it (the whole display, no
        title bar) and back; a plug-in editor takes the size of its display's user area (less
        40 px for the host's title bar) and back. */
    void toggleFullScreen();
    /** In the standalone application, the display its window is on, as the window size and
        interface scale items fit the window to it; nothing in a plug-in, whose host owns
        the window, or before the window is on a display. */
    std::optional<vorant::StandaloneDisplay> findStandaloneDisplay() const;
    /** The user area of the display that overlaps the given screen bounds most, or nothing
        without a display; JUCE's displays unless replaced (tests give a display of their own). */
    std::function<std::optional<juce::Rectangle<int>> (juce::Rectangle<int> screenBounds)> findDisplayUserArea;
    /** Shows or hides the preset sidebar, remembers it and lays the content out again. */
    void setSidebarVisible (bool visible);
    /** The view menu, opened at target (the header's gear button). */
    void showViewMenu (juce::Component* target);
    /** What the view menu shows ticked and enabled now; buildViewMenu makes the menu of it. */
    vorant::ViewMenuState getViewMenuState() const;
    /** A module card's menu at the mouse. */
    void showModuleMenu (vorant::ModuleRack& rack, vorant::ModuleCard& card);
    /** The mouse and keyboard help in the current language. */
    void showHelp();

    /** The module layout text: the upper row's layout, "|", the lower row's. */
    juce::String getModuleLayout() const;
    /** The part before the first "|" to the upper row, the rest to the lower; then saved. */
    void applyModuleLayout (const juce::String& text);
    /** Writes the module layout into the "UI" property "modules". */
    void saveModuleLayout();
    /** The layout the editor starts with, which "Reset panel layout" brings back. */
    const juce::String& getDefaultModuleLayout() const noexcept { return defaultModuleLayout; }

    /** What a chosen item of the view menu or of a card's menu does. */
    void handleViewMenuResult (int id);
    void handleModuleMenuResult (vorant::ModuleRack& rack, vorant::ModuleCard& card, int id);
    /** The callbacks the two menus run when they close: they hold the editor weakly and do
        nothing once it is deleted, nor for a dismissed menu (0). */
    static std::function<void (int)> viewMenuCallback (VorantAudioProcessorEditor& editor);
    static std::function<void (int)> moduleMenuCallback (VorantAudioProcessorEditor& editor, vorant::ModuleRack& rack,
                                                         vorant::ModuleCard& card);

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    /** The window's shortcuts, then the graph's keys; while an overlay shows, the shortcuts
        and nothing else (the overlay has Escape and Tab). */
    bool keyPressed (const juce::KeyPress& key) override;
    /** While an overlay shows, the keyboard focus that comes back to the editor or to a
        panel behind it (the window gets it back after a menu closed, and JUCE gives it to the
        component that had it before) goes on to the overlay at once, before any key can
        reach what the overlay covers. */
    void focusGained (FocusChangeType cause) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void languageChanged() override;

    /** The standalone application asks before it quits: the preset actions ask the user
        when the settings would be lost. */
    void quitRequested (std::function<void()> quit) override { presetActions.askBeforeQuit (std::move (quit)); }

    //==============================================================================
    // The parts, for the panels' owners and for tests.
    juce::Component& getContent() noexcept { return content; }
    vorant::HeaderBar& getHeaderBar() noexcept { return headerBar; }
    vorant::PresetSidebar& getPresetSidebar() noexcept { return presetSidebar; }
    vorant::GraphPanel& getGraphPanel() noexcept { return graphPanel; }
    /** Whether anyone can see the editor's window. */
    vorant::EditorSight& getSight() noexcept { return sight; }
    vorant::EQBandComponent& getBandEditor() noexcept { return bandEditor; }
    vorant::ModuleRack& getUpperRack() noexcept { return upperRack; }
    vorant::ModuleRack& getLowerRack() noexcept { return lowerRack; }
    vorant::ModuleCard& getMatchCard() noexcept { return matchCard; }
    vorant::ModuleCard& getDynamicCard() noexcept { return dynamicCard; }
    vorant::StandaloneBar* getStandaloneBar() noexcept { return standaloneBar.get(); }
    vorant::HelpOverlay& getHelpOverlay() noexcept { return helpOverlay; }
    vorant::AboutOverlay& getAboutOverlay() noexcept { return aboutOverlay; }
    vorant::UpdateOverlay& getUpdateOverlay() noexcept { return updateOverlay; }
    vorant::BandActions& getBandActions() noexcept { return bandActions; }
    vorant::PresetActions& getPresetActions() noexcept { return presetActions; }
    vorant::BandsPanel& getBandsPanel() noexcept { return bandsPanel; }
    /** The tooltips; their window exists only while the mouse is about. */
    vorant::theme::HoverTooltips& getTooltips() noexcept { return tooltips; }
    vorant::ModuleCard& getBandsCard() noexcept { return bandsCard; }
    /** The 1500 ms timer that shows an update offer once the help and about overlays are closed. */
    juce::Timer& getWaitingOffer() noexcept { return waitingOffer; }
    /** How often the cached background was drawn: once per layout, skin or pixel scale. */
    int getBackgroundRenderCount() const noexcept { return backgroundRenders; }

private:
    /** Holds every panel but the overlays; scaled as a whole; paints the cached background. */
    class Content : public juce::Component
    {
    public:
        explicit Content (VorantAudioProcessorEditor& owner);
        void paint (juce::Graphics& g) override;
        /** A panel took the keyboard focus: while an overlay shows, it goes to the overlay. */
        void focusOfChildComponentChanged (FocusChangeType cause) override;

    private:
        VorantAudioProcessorEditor& editor;
    };

    /** A press anywhere in the editor hides the keyboard focus frames again. */
    class MouseEndsFocusFrames : public juce::MouseListener
    {
    public:
        explicit MouseEndsFocusFrames (VorantAudioProcessorEditor& owner) : editor (owner) {}
        void mouseDown (const juce::MouseEvent&) override;

    private:
        VorantAudioProcessorEditor& editor;
    };

    /** Mouse work anywhere in the editor wakes the frequency graph from its idle rate, so an
        edit made in another panel shows on the graph within one fast tick. */
    class MouseWakesGraph : public juce::MouseListener
    {
    public:
        explicit MouseWakesGraph (VorantAudioProcessorEditor& owner) : editor (owner) {}
        void mouseDown (const juce::MouseEvent&) override { wake(); }
        void mouseDrag (const juce::MouseEvent&) override { wake(); }
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { wake(); }

    private:
        void wake();
        VorantAudioProcessorEditor& editor;
    };

    /** Shows an update offer that had to wait for another overlay to close. */
    class WaitingOffer : public juce::Timer
    {
    public:
        std::function<void()> action;
        void timerCallback() override
        {
            if (action)
                action();
        }
    };

    /** Gives the update overlay its addresses, key, install kind and hooks, starts the
        waiting-offer timer and the check of an opening editor (UpdateWiring.cpp). */
    void wireUpdateCheck();
    void layoutContent (juce::Rectangle<int> area);
    void renderBackground (float pixelScale);
    /** The visible overlay in front (help, about or update), or null. */
    vorant::CardOverlay* frontOverlay();
    /** Gives the front overlay the keyboard focus when the focus is in the editor but not in it. */
    void keepFocusInOverlay();
    /** Stores the interface scale (limited); false when it was that already. */
    bool storeUiScale (float newScale);
    /** A window size or interface scale item in the standalone window: out of full screen
        first, then exactly the size or scale it names, the window kept inside the user area;
        nothing for one the display has no room for. False when there is no standalone
        window on a display. */
    bool applyStandaloneChoice (const vorant::ViewMenuChoice& choice);
    /** Where that item puts the standalone window now; nothing when it does not fit, or
        without a standalone window on a display. */
    std::optional<vorant::StandaloneWindowState> fitStandaloneChoice (const vorant::ViewMenuChoice& choice) const;
    /** Selects the band alone when it is a used band, else clears the selection. */
    void selectBand (int band);
    bool hasStandaloneBar() const noexcept { return standaloneBar != nullptr; }

    MouseEndsFocusFrames mouseEndsFocusFrames { *this };
    MouseWakesGraph mouseWakesGraph { *this };
    vorant::EqProcessor& processor;
    vorant::PresetManager& presets;
    vorant::StandalonePlayers* const players;
    vorant::theme::LookAndFeel lookAndFeel;
    vorant::theme::SharedDefaultLookAndFeel juceWindowsLookAndFeel;
    vorant::theme::DialogFocus dialogFocus;
    vorant::BandActions bandActions;
    vorant::PresetActions presetActions;
    vorant::theme::HoverTooltips tooltips { *this, 700 };
    vorant::HeaderBar headerBar;
    vorant::PresetSidebar presetSidebar;
    vorant::GraphPanel graphPanel;
    vorant::EQBandComponent bandEditor;
    vorant::AnalyzerPanel analyzerPanel;
    vorant::BandsPanel bandsPanel;
    vorant::ProcessingPanel processingPanel;
    vorant::GlobalPanel globalPanel;
    vorant::MatchPanel matchPanel;
    std::unique_ptr<vorant::StandaloneBar> standaloneBar;
    Content content { *this };
    vorant::ModuleCard bandCard, dynamicCard, analyzerCard, bandsCard, processingCard, matchCard, globalCard;
    vorant::ModuleRack upperRack, lowerRack;
    juce::String defaultModuleLayout;
    vorant::HelpOverlay helpOverlay;
    vorant::AboutOverlay aboutOverlay;
    vorant::UpdateOverlay updateOverlay;
    WaitingOffer waitingOffer;
    float scale = 1.0f;
    juce::Rectangle<int> boundsBeforeFullScreen;
    std::vector<juce::Rectangle<int>> panelFrames;
    juce::Rectangle<int> headerFrame;
    juce::Image backgroundImage;
    float backgroundImageScale = 0.0f;
    bool fileDragOver = false;
    int backgroundRenders = 0;
    vorant::EditorSight sight { *this };
    // In a host: events the X library took off JUCE's connection during a paint are handled
    // within 20 ms, not behind the next frame (the standalone application keeps its own).
    std::unique_ptr<vorant::HeldDesktopEvents> heldEvents;
    // Last: it stops handing the editor keys before anything else of it goes.
    vorant::WindowKeys windowKeys { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorantAudioProcessorEditor)
};
