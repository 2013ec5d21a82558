#pragma once

#include "theme/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorant { class EqProcessor; }

namespace vorant
{
class PresetActions;

/** The strip across the top of the editor. For now the logo and wordmark with the preset
    browser, settings and help buttons; the preset control, undo and redo, A/B and bypass
    come with the header bar itself. Message thread. */
class HeaderBar : public juce::Component
{
public:
    HeaderBar (EqProcessor& processor, PresetActions& presetActions);

    /** The presets button: show or hide the preset sidebar. */
    std::function<void()> onTogglePresets;
    /** The gear button: the editor's view menu, opened at gearButton. */
    std::function<void()> onShowSettingsMenu;
    /** The help button: the mouse and keyboard help. */
    std::function<void()> onShowHelp;

    /** The presets button lights up (cyan) while the sidebar is shown, dim otherwise. */
    void setPresetBrowserShown (bool shown);

    void paint (juce::Graphics& g) override;
    void resized() override;

    theme::IconButton presetsButton, gearButton, helpButton;

private:
    juce::Rectangle<int> titleArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
};
} // namespace vorant
