/*
 * Drives a ParameterKnob against a real processor and follows one path in both directions: slider
 * movement to parameter, callbacks and undo history, and parameter change back to slider. KnobRig
 * counts the gesture callbacks and keeps the values they report, so a test can compare them with
 * the undo steps. A knob has to be attached before its movements reach a parameter. The two text
 * tests need no rig and check the formatting and parsing functions alone.
 */
#include "theme/ParameterKnob.h"

#include "bands/BandRig.h"
#include "processor/ValueTexts.h"

using namespace vorant;

namespace
{
/** A mouse event on the slider at its centre, for the handlers that need one. */
juce::MouseEvent eventOn (juce::Slider& slider, int clicks, juce::ModifierKeys mods = {})
{
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    // The press has the same place and time as the event and is marked as not dragged, so handlers
    // see a click and not the end of a drag.
    return { juce::Desktop::getInstance().getMainMouseSource(), centre, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &slider, &slider, now, centre, now, clicks, false };
}

// Finds the text box among the slider's children, or returns null when it has none. The slider
// keeps ownership.
juce::Label* valueBox (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

struct KnobRig : test::BandRig
{
    ParameterKnob knob { "ATTACK", false, 14.0f };
    int starts = 0, ends = 0;
    std::vector<float> values;

    KnobRig()
    {
        knob.setBounds (0, 0, 90, 120);
        knob.onDragStart = [this] { ++starts; };
        knob.onDragEnd = [this] { ++ends; };
        knob.onDragValue = [this] (float v) { values.push_back (v); };
        // Band 0 gets a bell at 1000 Hz, which is where the "1.00 kHz" in the binding test comes
        // from.
        put (0, test::band (bell, 1000.0f));
    }

    float value (const char* suffix) { return raw (0, suffix); }
};
} // namespace

TEST (ParameterKnobTexts, ValueTextByUnit)
{
    struct Case { const char* unit; double value; const char* expected; };
    // Decimals follow the size: 55 Hz has one, 440 Hz none, and from 1000 the unit changes to kHz
    // with two, then one at 12 kHz. 999.4 ms stays in milliseconds. Only positive decibels get a
    // plus sign, and -4.25 comes out as -4.2, not -4.3.
    const Case cases[] = {
        { "Hz", 1000.0, "1.00 kHz" }, { "Hz", 12000.0, "12.0 kHz" }, { "Hz", 440.0, "440 Hz" }, { "Hz", 55.0, "55.0 Hz" },
        { "ms", 0.1, "0.1 ms" }, { "ms", 10.0, "10 ms" }, { "ms", 1500.0, "1.50 s" }, { "ms", 999.4, "999 ms" },
        { "dB", 3.0, "+3.0 dB" }, { "dB", 0.0, "0.0 dB" }, { "dB", -4.25, "-4.2 dB" },
        { "%", 49.6, "50 %" }, { "", 0.7071, "0.71" }, { "", 12.0, "12.0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (knobValueText (c.unit, c.value), c.expected) << c.unit << " " << c.value;
}

TEST (ParameterKnobTexts, MillisecondParser)
{
    struct Case { const char* text; double expected; };
    // A lone s in either case multiplies by 1000, while the s in "ms" does not. A minus sign is
    // dropped, and text without a number gives 0.
    const Case cases[] = {
        { "2 s", 2000.0 }, { "1.5 S", 1500.0 }, { "250ms", 250.0 }, { "250", 250.0 },
        { "2ms", 2.0 }, { "-5", 5.0 }, { "abc", 0.0 }, { "", 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (parseMillisecondsText (c.text), c.expected) << c.text;
}

TEST_F (KnobRig, BindingTakesRangeDefaultAndUnitText)
{
    knob.attach (processor, bandParameterId (0, "att"));
    EXPECT_NEAR (knob.slider.getMinimum(), 0.1, 1.0e-6);
    EXPECT_NEAR (knob.slider.getMaximum(), 500.0, 1.0e-4);
    EXPECT_NEAR (knob.slider.getDoubleClickReturnValue(), 10.0, 1.0e-4);
    EXPECT_EQ (knob.slider.getTextFromValue (0.1), "0.1 ms");

    // typed seconds reach the parameter, clamped to its range
    EXPECT_NEAR (knob.slider.getValueFromText ("0.2 s"), 200.0, 1.0e-9);

    // Attaching again needs no detach first: range, text and parser all change over to the new
    // parameter, and the value box is refreshed at once.
    knob.attach (processor, bandParameterId (0, "freq"));
    EXPECT_EQ (knob.slider.getTextFromValue (1000.0), "1.00 kHz");
    EXPECT_NEAR (knob.slider.getValueFromText ("A4"), 440.0, 0.01);
    EXPECT_EQ (valueBox (knob.slider)->getText(), "1.00 kHz");
}

TEST_F (KnobRig, EveryUserGestureIsOneUndoStepAndHostChangesNone)
{
    knob.attach (processor, bandParameterId (0, "att"));
    auto* box = valueBox (knob.slider);
    ASSERT_NE (box, nullptr);

    { // a mouse drag in several moves
        // Sends the drag start here and the drag end when the scope closes, so the end count is
        // checked only after the brace.
        juce::Slider::ScopedDragNotification drag (knob.slider);
        EXPECT_TRUE (knob.isDragging());
        knob.slider.setValue (20.0, juce::sendNotificationSync);
        knob.slider.setValue (40.0, juce::sendNotificationSync);
    }
    EXPECT_EQ (starts, 1);
    EXPECT_EQ (ends, 1);
    ASSERT_EQ (values.size(), 2u);
    EXPECT_NEAR (values[0], 20.0f, 0.01f);
    EXPECT_NEAR (values[1], 40.0f, 0.01f);
    EXPECT_NEAR (value ("att"), 40.0f, 1.0e-3f);
    EXPECT_EQ (undoAll(), 1);
    EXPECT_NEAR (value ("att"), 10.0f, 1.0e-3f);

    box->setText ("2 s", juce::sendNotificationSync); // typed: clamps to 500 ms
    EXPECT_NEAR (value ("att"), 500.0f, 1.0e-3f);
    EXPECT_EQ (undoAll(), 1);

    // Set outside any gesture, the parameter moves the slider but adds no undo step and calls no
    // callback.
    setParameterValue (processor.parameters, bandParameterId (0, "att"), 300.0f); // host automation
    EXPECT_NEAR (knob.slider.getValue(), 300.0, 1.0e-3);
    EXPECT_FALSE (processor.stateManager.canUndo());
    EXPECT_EQ (values.size(), 3u); // the two drag moves and the typed value, not the host's

    knob.slider.mouseDoubleClick (eventOn (knob.slider, 2));
    EXPECT_NEAR (value ("att"), 10.0f, 1.0e-3f);
    EXPECT_EQ (undoAll(), 1);

    knob.slider.mouseWheelMove (eventOn (knob.slider, 0), { 0.0f, 0.25f, false, false, false });
    // Undoing the double click brought back the host's 300, so the wheel starts from there and not
    // from the default of 10.
    EXPECT_GT (value ("att"), 300.0f);
    EXPECT_EQ (undoAll(), 1);

    // Drag, typed value, double click and wheel make four gestures; the undo calls and the host
    // change add none.
    EXPECT_EQ (starts, 4);
    EXPECT_EQ (ends, 4);
    EXPECT_FALSE (knob.isDragging());
}

TEST_F (KnobRig, DetachingMidDragEndsTheGestureOnce)
{
    knob.attach (processor, bandParameterId (0, "att"));
    {
        juce::Slider::ScopedDragNotification drag (knob.slider);
        knob.slider.setValue (50.0, juce::sendNotificationSync);
        // detach has to close the open gesture itself. The scope still sends its own drag end
        // afterwards, and that one must not count again.
        knob.detach();
        EXPECT_EQ (ends, 1);
        EXPECT_FALSE (knob.isDragging());
    }
    EXPECT_EQ (ends, 1);
    EXPECT_NEAR (value ("att"), 50.0f, 1.0e-3f);

    { // unbound now: moving it writes nothing, records nothing, reaches no callback
        juce::Slider::ScopedDragNotification drag (knob.slider);
        knob.slider.setValue (80.0, juce::sendNotificationSync);
    }
    EXPECT_EQ (starts, 1);
    EXPECT_EQ (values.size(), 1u);
    EXPECT_NEAR (value ("att"), 50.0f, 1.0e-3f);
    EXPECT_EQ (undoAll(), 1);
}

TEST_F (KnobRig, UnknownParameterStillRecordsItsGesture)
{
    knob.attach (processor, "no_such_parameter");
    EXPECT_FALSE (knob.isAttached());
    {
        juce::Slider::ScopedDragNotification drag (knob.slider);
        knob.slider.setValue (knob.slider.getMaximum(), juce::sendNotificationSync);
    }
    // Unlike a detached knob, one attached to an unknown id still reports the gesture and leaves
    // an undo step, though no parameter changes.
    EXPECT_EQ (starts, 1);
    EXPECT_EQ (undoAll(), 1);
    EXPECT_NEAR (value ("att"), 10.0f, 1.0e-3f);
}

TEST_F (KnobRig, InactiveKnobShowsItsReasonAndDimsItsCaption)
{
    knob.setHelpText ("Band on / off (bypass this band)");
    EXPECT_EQ (knob.slider.getTooltip(), "Band on / off (bypass this band)");

    // Returns the strongest alpha in the bottom 16 rows, where the caption is. Calling paint
    // directly leaves out the child slider, so only the knob's own drawing is measured.
    const auto captionPixel = [this]
    {
        juce::Image image (juce::Image::ARGB, 90, 120, true);
        juce::Graphics g (image);
        knob.paint (g);
        int lit = 0;
        for (int y = 104; y < 120; ++y)
            for (int x = 0; x < 90; ++x)
                lit = juce::jmax (lit, (int) image.getPixelAt (x, y).getAlpha());
        return lit;
    };
    const auto enabledAlpha = captionPixel();

    knob.setActive (false, "Switch Dynamic EQ on to use this control");
    EXPECT_FALSE (knob.isEnabled());
    EXPECT_EQ (knob.slider.getTooltip(), "Switch Dynamic EQ on to use this control");
    // The help text is stored but must not replace the reason yet; switching the knob on again
    // brings it back.
    knob.setHelpText ("Band on / off (bypass this band)"); // keeps the reason while disabled
    EXPECT_EQ (knob.slider.getTooltip(), "Switch Dynamic EQ on to use this control");
    EXPECT_LT (captionPixel(), enabledAlpha);

    knob.setActive (true, {});
    EXPECT_EQ (knob.slider.getTooltip(), "Band on / off (bypass this band)");
}
