#pragma once

#include "ProcessingPanelRules.h"
#include "theme/Retranslation.h"
#include "theme/ToggleSwitch.h"
#include "theme/VBlankTicks.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vorant { class EqProcessor; }

namespace vorant
{
/** The content of the "Processing" card: one box choosing the processing mode (the "mode"
    parameter and, for Linear Phase, "lpres"), the Phase invert, Analog curves and Gain-Q
    interaction switches bound to their parameters, and a status line with the latency, the
    sample rate and whether a sidechain arrives. A 500 ms timer keeps box and status in step
    with the processor. Message thread. */
class ProcessingPanel : public juce::Component, public i18n::Translatable, private juce::Timer
{
public:
    explicit ProcessingPanel (EqProcessor& processor);
    ~ProcessingPanel() override;

    /** Shows what the processor holds now, as the timer does (the box without notifying). */
    void refresh();

    /** The status line as painted. */
    juce::String getStatusText() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void languageChanged() override;

private:
    void timerCallback() override;
    void modeChosen();
    void applyRoles();

    EqProcessor& processor;
    theme::ToggleSwitch invertSwitch;
    juce::ComboBox modeBox;
    theme::ToggleSwitch analogSwitch { "Analog curves", theme::Role::accent }, gainQSwitch { "Gain-Q interaction", theme::Role::magenta };
    std::unique_ptr<juce::ButtonParameterAttachment> invertAttachment, analogAttachment, gainQAttachment;

    ProcessingPanelGeometry geometry;
    juce::String latency, sampleRate, sidechain;
    /** What the texts and the mode box are made of, as last read by the timer. */
    juce::uint32 settingsSeen = 0;
    double rateSeen = 0.0;
    bool sidechainSeen = false;
    /** 250 ms (a tick that finds nothing changed reads three values), in step with the other
        idle views while nothing changes. */
    theme::VBlankTicks ticks { *this, *this, 250, 250, 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessingPanel)
};
} // namespace vorant
