#pragma once

#include "ModifiedState.h"
#include "PresetRows.h"
#include "presets/PresetManager.h"
#include "theme/IconButton.h"
#include "theme/Retranslation.h"
#include "theme/SegmentedControl.h"
#include "theme/VBlankTicks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace vorant { class EqProcessor; }

namespace vorant
{
class PresetActions;

/**
    The preset browser at the side of the editor: a title with a hide button, the search
    box, the All / Favorites / User tabs, the scrolling list of every preset by category, a
    card describing the current preset (when the sidebar is tall enough), and the
    "Save as..." and options buttons. It follows the current preset on a 250 ms timer
    (expanding its category and scrolling it into view) and shows the modified state; it
    rebuilds its rows whenever the model's list changes, keeping the place the list was
    scrolled to. The user folder is looked at whenever the sidebar opens and whenever its
    window gains the focus while it shows, and read again when it changed, so preset files
    added, removed or written meanwhile show.
    Every command goes to PresetActions. The tab lives in the "UI" tree (presetTab). The
    panel's body is painted by the editor. Message thread.
*/
class PresetSidebar : public juce::Component,
                      public i18n::Translatable,
                      private juce::Timer,
                      private juce::FocusChangeListener,
                      private PresetManager::Listener
{
public:
    PresetSidebar (EqProcessor& processor, PresetActions& presetActions);
    ~PresetSidebar() override;

    /** The hide button: the editor hides the sidebar. */
    std::function<void()> onHide;

    /** Fits the list to the viewport and builds its rows anew from the model. */
    void refresh();

    /** The scrolling content: the rows of the current tab and search, with a thumbnail
        curve and a heart per preset. Clicks go to PresetActions. */
    class List : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        List (PresetManager& model, PresetActions& actions);

        ui::PresetTab tab = ui::PresetTab::all;
        /** The search text, trimmed. */
        juce::String query;
        /** Categories whose presets the All tab shows without a search. */
        std::set<juce::String> expanded;

        /** Builds the rows from the model, sets the height, repaints. */
        void rebuild();
        /** Drops the cached thumbnails of user presets, whose files may have been written
            anew; factory presets never change. */
        void forgetUserThumbnails();
        /** The thumbnail curve of an entry of the model's list, computed on first use. */
        const std::vector<float>& thumbnailOf (int presetIndex);
        /** Expands the category the preset with this id is listed under on the All tab. */
        void expandCategoryOf (const juce::String& id);
        /** The first row showing that preset, full width; empty for none. */
        juce::Rectangle<int> rowBoundsOf (const juce::String& id) const;
        /** The row at y, -1 below the last. */
        int rowAt (int y) const;
        juce::String tooltipFor (int presetIndex) const;
        const std::vector<PresetRow>& getRows() const noexcept { return rows; }

        /** The width of the heart column at the right end of a preset row. */
        static constexpr int heartColumn = 40;

        void paint (juce::Graphics& g) override;
        void mouseMove (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

    private:
        void paintCategoryHeader (juce::Graphics& g, const PresetRow& row, int y, bool hovered) const;
        void paintGenresHeader (juce::Graphics& g, int y) const;
        void paintMessage (juce::Graphics& g, const PresetRow& row, int y) const;
        void paintPreset (juce::Graphics& g, const PresetRow& row, int y, bool hovered);
        void drawThumbnail (juce::Graphics& g, int presetIndex, juce::Rectangle<float> box, bool current);
        bool isCollapsed (const juce::String& key) const;

        PresetManager& model;
        PresetActions& actions;
        std::vector<PresetRow> rows;
        int hoverRow = -1;
        std::map<juce::String, std::vector<float>> thumbnails;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (List)
    };

    List& getList() noexcept { return *list; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::TextEditor& getSearchBox() noexcept { return searchBox; }
    theme::SegmentedControl& getTabs() noexcept { return tabs; }
    juce::Button& getHideButton() noexcept { return hideButton; }
    juce::Button& getSaveAsButton() noexcept { return saveAsButton; }
    juce::Button& getOptionsButton() noexcept { return optionsButton; }
    /** Where the current-preset card is; empty while the sidebar is too low for it. */
    juce::Rectangle<int> getCardArea() const noexcept { return cardArea; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void languageChanged() override;
    /** Opened: the user folder is read again when it changed. */
    void visibilityChanged() override;

    /** Follows the current preset (expands, rebuilds, scrolls it into view) and its
        modified state. */
    void timerCallback() override;

private:
    void globalFocusChanged (juce::Component* focusedComponent) override;
    void presetListChanged() override;
    void favouritesChanged() override;
    void selectTab (int index);
    void searchChanged();
    void paintCard (juce::Graphics& g) const;
    void applySearchPlaceholder();

    EqProcessor& processor;
    PresetManager& model;
    PresetActions& actions;
    ModifiedState modifiedState;
    theme::IconButton hideButton;
    juce::TextEditor searchBox;
    theme::SegmentedControl tabs;
    juce::Viewport viewport;
    std::unique_ptr<List> list;
    juce::TextButton saveAsButton;
    theme::IconButton optionsButton;
    juce::Rectangle<int> titleArea, cardArea;
    juce::String lastPresetId;
    bool lastModified = false;
    /** Whether the keyboard focus was in the sidebar's window at the last change of focus. */
    bool focusInWindow = false;
    /** 250 ms, in step with the other idle views while nothing changes. */
    theme::VBlankTicks ticks { *this, *this, 250, 250, 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSidebar)
};
} // namespace vorant
