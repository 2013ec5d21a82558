#pragma once

#include "browser/PresetBrowser.h"
#include "theme/IconButton.h"
#include "theme/SegmentedControl.h"
#include "theme/VBlankTicks.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vorant { class EqProcessor; }

namespace vorant
{
class PresetActions;
class PresetManager;

/**
    The strip across the top of the editor: the presets button, the logo and wordmark with
    the caption, the preset control, undo, redo and reset to Init, the A/B control with its
    copy button, the settings and help buttons, and the bypass button bound to the parameter
    bypass. Undo, redo and A/B go to the processor's StateManager, reset to PresetActions,
    the presets, gear and help buttons to the editor. Enabled states and tooltips follow on
    a 100 ms timer, at rest as well (in a window the ticks ride its vertical blank,
    theme::VBlankTicks), which only compares change counts (of the undo and A/B state, of the
    preset identity and the language) and rebuilds nothing while they stand still. The bypass
    button follows its parameter at once. Geometry in HeaderBarLayout.h. Message thread.
*/
class HeaderBar : public juce::Component, public juce::Timer
{
public:
    HeaderBar (EqProcessor& processor, PresetActions& presetActions);
    ~HeaderBar() override;

    /** The presets button: show or hide the preset sidebar. */
    std::function<void()> onTogglePresets;
    /** The gear button: the editor's view menu, opened at gearButton. */
    std::function<void()> onShowSettingsMenu;
    /** The help button: the mouse and keyboard help. */
    std::function<void()> onShowHelp;

    /** The presets button lights up (cyan) while the sidebar is shown, dim otherwise. */
    void setPresetBrowserShown (bool shown);

    static constexpr int timerIntervalMs = 100;

    /** Enabled states of undo and redo, the A/B selection and the A/B tooltips, from the
        StateManager, when anything they show can have changed since the last tick. */
    void timerCallback() override;

    juce::Rectangle<int> getTitleArea() const noexcept { return titleArea; }
    PresetBrowser& getPresetBrowser() noexcept { return presetBrowser; }
    const theme::VBlankTicks& getTicks() const noexcept { return ticks; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    theme::IconButton presetsButton;
    PresetBrowser presetBrowser;
    theme::IconButton undoButton, redoButton, resetButton;
    theme::SegmentedControl abControl;
    theme::IconButton copyButton, gearButton, helpButton, bypassButton;

private:
    void paintTitle (juce::Graphics& g) const;
    /** Reads the StateManager into the buttons and tooltips. */
    void refresh();

    /** What the shown states and texts depend on, as counts that move with every change. */
    struct Inputs
    {
        juce::uint32 states = 0, presetIdentity = 0;
        int language = -1;

        bool operator== (const Inputs& other) const noexcept
        {
            return states == other.states && presetIdentity == other.presetIdentity && language == other.language;
        }
        bool operator!= (const Inputs& other) const noexcept { return ! (*this == other); }
    };
    Inputs currentInputs() const;

    EqProcessor& processor;
    PresetManager& presets;
    Inputs shownInputs;
    theme::VBlankTicks ticks { *this, *this, timerIntervalMs };
    std::unique_ptr<juce::ButtonParameterAttachment> bypassAttachment;
    juce::Rectangle<int> titleArea, abArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
};
} // namespace vorant
