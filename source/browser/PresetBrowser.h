#pragma once

#include "ModifiedState.h"
#include "theme/IconButton.h"
#include "theme/VBlankTicks.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorant
{
class EqProcessor;
class PresetActions;
class PresetManager;

/** Where the parts of the header's preset control go in a control of width x height:
    previous at the left, the name, next, a 4 px gap and save at the right. */
struct PresetBrowserLayout
{
    juce::Rectangle<int> previous, name, next, save;
};

PresetBrowserLayout presetBrowserLayout (int width, int height);

/**
    The compact preset control in the header bar: a pill with the current preset's name,
    Previous and Next buttons and a Save button, with an amber dot while the settings differ
    from the loaded preset. A click on the name opens the preset options menu. It holds no
    preset logic: everything goes to PresetActions; the name and the dot follow the model on
    a 250 ms timer, which compares the settings with the preset only after something changed.
    Message thread.
*/
class PresetBrowser : public juce::Component, public juce::SettableTooltipClient, private juce::Timer
{
public:
    PresetBrowser (EqProcessor& processor, PresetActions& actions);

    juce::Button& getPreviousButton() noexcept { return previousButton; }
    juce::Button& getNextButton() noexcept { return nextButton; }
    juce::Button& getSaveButton() noexcept { return saveButton; }
    juce::Rectangle<int> getNameArea() const noexcept { return nameArea; }
    /** The name and modified state as last shown. */
    const juce::String& getShownName() const noexcept { return shownName; }
    bool isShownModified() const noexcept { return shownModified; }

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    /** Takes the model's name and modified state when they changed: tooltip, repaint. */
    void timerCallback() override;

private:
    PresetManager& model;
    PresetActions& actions;
    ModifiedState modifiedState;
    theme::IconButton previousButton, nextButton, saveButton;
    juce::Rectangle<int> nameArea;
    bool shownModified = false;
    juce::String shownName;
    /** 250 ms, in step with the other idle views while nothing changes. */
    theme::VBlankTicks ticks { *this, *this, 250, 250, 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
} // namespace vorant
