#pragma once

#include "bands/BandActions.h"
#include "bands/BandCurveView.h"
#include "bands/LinkedEdit.h"
#include "dsp/BandSettings.h"
#include "theme/ChoiceFollower.h"
#include "theme/IconButton.h"
#include "theme/ParameterKnob.h"
#include "theme/Retranslation.h"
#include "theme/ToggleSwitch.h"
#include "theme/VBlankTicks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorant { class EqProcessor; }

namespace vorant
{
/**
    The band editor, the content of the "Band" card: the primary band's number, shape,
    placement and slope, its on, solo, previous, next and delete buttons, FREQ, GAIN and Q,
    a small response view and a status line. It also owns the panel of the "Dynamic EQ" card
    with the band's dynamics controls and Learn. Every control writes through BandActions,
    so an edit of a band selected together with others reaches all of them; knob turns move
    the other selected bands along through a LinkedEdit. The rules for what is enabled and
    what the texts say are the pure functions of BandEditorRules.h. Message thread only.
*/
class EQBandComponent : public juce::Component, public i18n::Translatable, private juce::Timer
{
public:
    /** The panel of the "Dynamic EQ" card, laid out and painted by its owner. */
    class DynamicPanel : public juce::Component
    {
    public:
        explicit DynamicPanel (EQBandComponent& owner);
        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        EQBandComponent& owner;
    };

    /** The shown band's own response, with its live dynamic gain and its range. */
    using CurveView = BandCurveView;

    EQBandComponent (EqProcessor& processor, BandActions& bandActions);
    ~EQBandComponent() override;

    /** Called with the band to show next, or -1 after deleting; the editor selects it when it is used. */
    std::function<void (int)> onSelectBand;
    /** The millisecond clock of the Learn message's age; juce::Time::getMillisecondCounter unless replaced. */
    std::function<juce::uint32()> clock;

    /** Shows a band (-1 for none); a running Learn and trigger listening end. */
    void setBand (int band);
    int getBand() const noexcept { return band; }
    /** Brings every control, tooltip and text in line with the band's parameters. */
    void refresh();
    /** The status texts and tooltips it composes, in the new language at once. */
    void languageChanged() override;
    /** Asks for the next (+1) or previous (-1) used band. */
    void stepBand (int direction);

    /** Learn click: finishes a Learn running on the shown band, else starts one. */
    void toggleLearn();
    /** Ends a running Learn, writing THRESH from it when apply is set and it heard enough. */
    void learnThreshold (bool apply);
    int getLearningBand() const noexcept { return learningBand; }

    DynamicPanel& getDynamicPanel() noexcept { return dynamicPanel; }
    /** The frequency knob's slider, whose value box the editor opens for typing. */
    juce::Slider* getFrequencyKnob() noexcept { return &freqKnob.slider; }

    void paintDynamicPanel (juce::Graphics& g);
    void layoutDynamicPanel();

    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::String& getBandStatus() const noexcept { return bandStatus; }
    const juce::String& getDynamicStatus() const noexcept { return dynamicStatus; }
    int getTargetCount() const noexcept { return targetCount; }
    const CurveView& getCurveView() const noexcept { return curveView; }

private:
    EqProcessor& processor;
    BandActions& actions;
    LinkedEdit linkedEdit;
    int band = -1;
    int targetCount = 1;

public:
    juce::ComboBox shapeBox, slopeBox, placementBox;
    theme::ChoiceFollower shapeShown, slopeShown, placementShown;
    theme::IconButton onButton, soloButton, previousButton, nextButton, deleteButton;
    ParameterKnob freqKnob { "FREQ", false, 17.0f }, gainKnob { "GAIN", true, 17.0f }, qKnob { "Q", false, 17.0f };

private:
    CurveView curveView;
    DynamicPanel dynamicPanel;

public:
    theme::ToggleSwitch dynamicSwitch;
    juce::TextButton sidechainButton { "EXT SC" };
    ParameterKnob thresholdKnob { "THRESH", false, 14.0f }, rangeKnob { "RANGE", true, 14.0f },
        attackKnob { "ATTACK", false, 14.0f }, releaseKnob { "RELEASE", false, 14.0f },
        lowKnob { "LOW", false, 14.0f }, highKnob { "HIGH", false, 14.0f };
    juce::TextButton learnButton, autoButton { "AUTO" }, freeButton { "FREE" }, spectralButton { "SPECTRAL" };
    theme::IconButton listenButton;

private:
    int learningBand = -1;
    juce::String message;
    juce::uint32 messageTime = 0;
    bool freeTriggerShown = false;

    juce::Rectangle<int> bandArea, dynamicArea, badgeArea, statusArea, dynamicTitleArea, dynamicMeterArea, dynamicStatusArea;
    juce::String bandStatus, dynamicStatus;
    float liveGainDb = 0.0f, rangeDb = 0.0f;
    bool dynamicsActive = false;

    void timerCallback() override;
    void visibilityChanged() override;
    /** Tooltips, click handlers and children of the "Dynamic EQ" card (EQBandDynamics.cpp). */
    void wireDynamicsCard();
    void wireKnob (ParameterKnob& knob, const juce::String& suffix, const juce::String& helpText);
    std::array<ParameterKnob*, 9> knobs();
    void showChildren (bool shown);
    void refreshDynamics (const BandSettings& b);
    void paintBadge (juce::Graphics& g, const BandSettings& b);

    /** Full rate while the editor or its dynamics card shows a band, slow otherwise. */
    theme::VBlankTicks ticks { *this, *this, 66, 250, 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQBandComponent)
};
} // namespace vorant
