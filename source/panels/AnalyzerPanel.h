#pragma once

#include "AnalyzerPanelRules.h"
#include "processor/UiState.h"
#include "theme/Retranslation.h"
#include "theme/SegmentedControl.h"
#include "theme/ToggleSwitch.h"
#include "theme/VBlankTicks.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorant { class EqProcessor; }

namespace vorant
{
/** The analyser options, the content of the "Analyzer" card: which spectra the graph shows
    (Off, Pre, Post, Both), FFT size, fall speed, level range, and the Hold, Tilt and
    sidechain switches. Each control writes one property of the processor's "UI" tree and
    nothing else; the graph reads them. The tree can change elsewhere (a restored state,
    another editor), so a 200 ms timer shows what it holds and never writes back (in a window
    its ticks ride the vertical blank, theme::VBlankTicks). The boxes
    and switches share their rows by what their texts need in the current language, laid out
    again after a language change. Message thread. */
class AnalyzerPanel : public juce::Component, public i18n::Translatable, private juce::Timer
{
public:
    explicit AnalyzerPanel (EqProcessor& processor);
    ~AnalyzerPanel() override;

    /** Shows what the "UI" tree holds now, as the timer does; notifies and writes nothing. */
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void languageChanged() override;

private:
    void timerCallback() override;
    void applyRoles();

    template <typename Choice>
    void setupCombo (juce::ComboBox& box, const char* componentId, const juce::StringArray& items,
                     const ui::Choice<Choice>& property, const char* tooltip);
    void setupSwitch (theme::ToggleSwitch& toggle, const char* componentId, const ui::Flag& property, const char* tooltip);

    EqProcessor& processor;
    theme::SegmentedControl modeControl { { "Off", "Pre", "Post", "Both" } };
    juce::ComboBox resolutionBox, speedBox, rangeBox;
    theme::ToggleSwitch holdSwitch { "Hold", theme::Role::cyan }, tiltSwitch { "Tilt", theme::Role::cyan }, sidechainSwitch { "SC", theme::Role::red };
    AnalyzerPanelGeometry geometry;
    theme::VBlankTicks ticks { *this, *this, 200 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnalyzerPanel)
};
} // namespace vorant
