#pragma once

#include "GlobalPanelRules.h"
#include "theme/ChoiceFollower.h"
#include "theme/ParameterKnob.h"
#include "theme/Retranslation.h"
#include "theme/ToggleSwitch.h"
#include "theme/VBlankTicks.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorant { class EqProcessor; }

namespace vorant
{
/** The content of the "Global" card: IN, OUT and SCALE knobs on the input gain, output gain
    and gain scale, the character box, and two switches: Auto Gain (the "autoGain"
    parameter, one undo step per click) and Level Match (a listening aid of the processor,
    no undo step). Both switches show the correction in force; SCALE is disabled, with the
    reason as its tooltip, while no band would be scaled. A 125 ms timer keeps switches,
    texts and box in step with the processor. Message thread. */
class GlobalPanel : public juce::Component, public i18n::Translatable, private juce::Timer
{
public:
    explicit GlobalPanel (EqProcessor& processor);
    ~GlobalPanel() override;

    /** Shows what the processor holds now, as the timer does (nothing notifies). */
    void refresh();
    /** One poll, as the ticks make it: refreshes when the settings or a correction moved. */
    void timerCallback() override;
    /** The polls' ticks (in a window they ride its vertical blank). */
    const theme::VBlankTicks& getTicks() const noexcept { return ticks; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void languageChanged() override;

private:
    /** The processor's settings count and the two corrections it publishes, at the last
        poll: a poll where none moved reads nothing else (audio that leaves the corrections
        as they are, silence among it, changes nothing here). */
    uint32_t settingsSeen = 0;
    float autoGainSeen = 0.0f, levelMatchSeen = 0.0f;
    bool polledOnce = false;
    /** 125 ms while the corrections or settings move, 250 ms in step with the other idle views
        after a second without. */
    theme::VBlankTicks ticks { *this, *this, 125, 250, 8 };
    void toggleAutoGain();
    void toggleLevelMatch();
    void characterChosen();
    void applyRoles();

    EqProcessor& processor;
    ParameterKnob inKnob { "IN", true, 14.0f }, outKnob { "OUT", true, 14.0f }, scaleKnob { "SCALE", false, 14.0f };
    theme::ToggleSwitch autoGainSwitch { "Auto Gain", theme::Role::teal }, levelMatchSwitch { "Level Match", theme::Role::magenta };
    juce::ComboBox characterBox;
    theme::ChoiceFollower characterShown;
    GlobalPanelGeometry geometry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalPanel)
};
} // namespace vorant
