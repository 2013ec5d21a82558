#pragma once

#include "Skins.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vorant { class EqProcessor; }

namespace vorant
{
/** The value text a knob shows for a parameter of this unit label: frequencies in Hz or kHz,
    signed decibels, milliseconds or seconds, whole percent, and anything else as a Q. */
juce::String knobValueText (const juce::String& unitLabel, double value);

/**
    The rotary control of every panel: one slider with an editable value box under it and a
    caption painted below. Bound to a parameter by identifier (and re-bound at will), it takes
    the parameter's range, default, text and host gestures. Every user gesture (a drag, a typed
    value, a double-click or Alt+click reset, a wheel step) records exactly one undo step at
    its start and is reported through the three callbacks, which belong to the owner and
    survive re-binding; changes coming from the parameter record nothing and reach no
    callback. Message thread only.
*/
class ParameterKnob : public juce::Component
{
public:
    ParameterKnob (juce::String captionText, bool bipolar, float valueFontSize);
    ~ParameterKnob() override;

    juce::Slider slider;

    std::function<void()> onDragStart;
    std::function<void()> onDragEnd;
    std::function<void (float)> onDragValue;

    /** Binds to the parameter (re-binds when bound). An identifier the tree does not hold
        leaves the knob unbound, but its gestures still record undo steps. */
    void attach (EqProcessor& processor, const juce::String& parameterId);
    /** Unbinds, ending a gesture in progress for the owner first. */
    void detach();

    /** Enabled: the translated help text as tooltip; disabled: the reason, as passed. */
    void setActive (bool enabled, const juce::String& reason);
    /** The English tooltip, shown translated while the knob is enabled. */
    void setHelpText (const juce::String& englishText);
    /** The colour of the knob's arc, looked up again after every skin switch. */
    void setAccentColour (theme::Tint colour);

    bool isDragging() const noexcept { return dragging; }
    bool isAttached() const noexcept { return attachment != nullptr; }
    const juce::String& getCaption() const noexcept { return caption; }
    const juce::String& getHelpText() const noexcept { return helpText; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** The caption is painted dim while the knob or its panel is disabled: it repaints when
        that changes (the slider repaints only itself, above it). */
    void enablementChanged() override;

private:
    const juce::String caption;
    juce::String helpText;
    const float valueFontSize;
    bool dragging = false;
    float lastReported = 0.0f;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

    void installHandlers (EqProcessor& processor);
    void removeHandlers();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterKnob)
};
} // namespace vorant
