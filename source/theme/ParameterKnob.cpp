/*
 * Binds a captioned slider to one parameter at a time. Gestures enter through the slider's own
 * callbacks, which push an undo state first and then pass start, values and end on to the owner; a
 * value change outside a gesture stops at the dragging flag. attach drops the old attachment
 * before it builds the next, and detach closes an open gesture before it removes attachment and
 * handlers.
 */
#include "ParameterKnob.h"

#include "Contrast.h"
#include "Fonts.h"
#include "processor/EqProcessor.h"
#include "processor/ValueTexts.h"
#include "settings/Translations.h"
#include "Skins.h"

#include <limits>

namespace vorant
{
juce::String knobValueText (const juce::String& unitLabel, double value)
{
    if (unitLabel == "Hz")
        return formatFrequency (value, true);
    if (unitLabel == "dB")
        return formatDecibels (value, 1, true);
    if (unitLabel == "ms")
        return formatMilliseconds (value);
    // Rounded to whole percent: 49.6 shows as "50 %".
    if (unitLabel == "%")
        return juce::String (juce::roundToInt (value)) + " %";
    return formatQ (value);
}

ParameterKnob::ParameterKnob (juce::String captionText, bool bipolar, float fontSize)
    : slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow),
      caption (std::move (captionText)),
      valueFontSize (fontSize)
{
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 90, juce::roundToInt (fontSize + 6.0f));
    // The sweep runs clockwise from 225 degrees (lower left) to 495, which is 135 (lower right):
    // 270 degrees with the gap at the bottom.
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    slider.getProperties().set ("bipolar", bipolar);
    slider.getProperties().set ("valueFont", (double) fontSize);
    addAndMakeVisible (slider);
}

ParameterKnob::~ParameterKnob()
{
    attachment.reset();
}

void ParameterKnob::attach (EqProcessor& processor, const juce::String& parameterId)
{
    // The old attachment goes first, so the range and value the new one sets on the slider can't
    // be written to the old parameter.
    attachment.reset();

    if (auto* parameter = processor.parameters.getParameter (parameterId))
    {
        attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, slider, nullptr);
        // The parameter's default is normalised to 0..1, while the slider works in the parameter's
        // own units.
        slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()),
                                          juce::ModifierKeys::altModifier);

        // The attachment installs text functions of its own, so these must be set after it is
        // built.
        const auto unit = parameter->getLabel();
        slider.textFromValueFunction = [unit] (double value) { return knobValueText (unit, value); };

        if (unit == "ms")
            slider.valueFromTextFunction = [] (const juce::String& text) { return parseMillisecondsText (text); };

        // The value box was filled while the attachment's text function was in place; this shows
        // the value in the knob's format.
        slider.updateText();
    }

    installHandlers (processor);
}

void ParameterKnob::installHandlers (EqProcessor& processor)
{
    slider.onDragStart = [this, &processor]
    {
        processor.stateManager.pushUndo();
        dragging = true;
        // NaN differs from every value, so a gesture's first value is reported even when it equals
        // the last one of the gesture before.
        lastReported = std::numeric_limits<float>::quiet_NaN();
        if (onDragStart != nullptr)
            onDragStart();
    };
    slider.onValueChange = [this]
    {
        // The parameter echoes each write back into the slider; report a value only once.
        const auto value = (float) slider.getValue();
        if (dragging && onDragValue != nullptr && value != lastReported)
        {
            lastReported = value;
            onDragValue (value);
        }
    };
    slider.onDragEnd = [this]
    {
        // Cleared before the owner is called, so isDragging is already false in its callback.
        dragging = false;
        if (onDragEnd != nullptr)
            onDragEnd();
    };
}

void ParameterKnob::removeHandlers()
{
    slider.onDragStart = nullptr;
    slider.onValueChange = nullptr;
    slider.onDragEnd = nullptr;
}

void ParameterKnob::detach()
{
    const bool wasDragging = dragging;
    dragging = false;

    if (wasDragging && onDragEnd != nullptr)
        onDragEnd();

    attachment.reset();
    // Without the handlers, a mouse button released later can't report a second end to the owner.
    removeHandlers();
}

void ParameterKnob::setActive (bool enabled, const juce::String& reason)
{
    if (enabled != isEnabled())
        setEnabled (enabled);

    slider.setTooltip (enabled ? i18n::translate (helpText) : reason);
}

void ParameterKnob::setHelpText (const juce::String& englishText)
{
    helpText = englishText;

    // While the knob is disabled its tooltip holds the reason, which must stay; setActive shows
    // the stored help text on enabling.
    if (isEnabled() && (getParentComponent() == nullptr || getParentComponent()->isEnabled()))
        slider.setTooltip (i18n::translate (helpText));
}

void ParameterKnob::setAccentColour (theme::Tint colour)
{
    theme::setThemedColour (slider, juce::Slider::rotarySliderFillColourId, colour);
}

void ParameterKnob::resized()
{
    slider.setBounds (0, 0, getWidth(), juce::jmax (0, getHeight() - 16));
}

void ParameterKnob::enablementChanged()
{
    repaint();
}

void ParameterKnob::paint (juce::Graphics& g)
{
    const auto stripHeight = juce::jmin (16, getHeight());
    const auto strip = getLocalBounds().removeFromBottom (stripHeight);
    const bool enabled = isEnabled() && (getParentComponent() == nullptr || getParentComponent()->isEnabled());

    auto font = theme::uiFont (11.0f, juce::Font::bold);
    font.setExtraKerningFactor (0.12f);
    g.setFont (font);
    // A disabled knob's caption stays dim below the least contrast on purpose: it tells that
    // the knob does nothing now.
    g.setColour (enabled ? theme::readableText (theme::Role::textSecondary)
                         : theme::paletteColour (theme::Role::textDim, (juce::uint8) 0x99));
    g.drawText (caption, strip, juce::Justification::centredTop, true);
}
} // namespace vorant
