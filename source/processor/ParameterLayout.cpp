// The parameters' ranges, defaults and texts, and the band bridge (ParameterLayout.h).

#include "ParameterLayout.h"

#include "ValueTexts.h"

#include <cmath>

namespace vorant
{

namespace
{
    // JUCE's parameters store whatever the host sets, NaN included, and hand it back to the
    // host. These keep their last valid value instead and limit an infinity to the range.
    template <typename Parameter, typename Value>
    class FiniteParameter final : public Parameter
    {
    public:
        using Parameter::Parameter;

    private:
        // JUCE calls this after it has stored a new value, so an invalid one is already in place
        // here and has to be overwritten. The correction calls setValue, which enters this method
        // again and ends in the first branch.
        void valueChanged (Value) override
        {
            auto& base = static_cast<juce::AudioProcessorParameter&> (*this);
            // The argument is in the parameter's own units; the normalised value is read back so
            // that one 0..1 test serves the bool, choice and float versions.
            const float v = base.getValue();

            // NaN fails both comparisons and so leaves this branch just as a number outside 0..1
            // does.
            if (v >= 0.0f && v <= 1.0f)
            {
                lastValid.store (v, std::memory_order_relaxed);
                return;
            }

            // Through the base interface, where getValue and setValue are public; this runs
            // once more with a valid value.
            base.setValue (
                std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : lastValid.load (std::memory_order_relaxed));
        }

        // Initialised after the base class, so it starts with the parameter's default. A NaN
        // arriving before any valid value restores that default.
        std::atomic<float> lastValid { static_cast<const juce::AudioProcessorParameter&> (*this).getValue() };
    };

    using Bool = FiniteParameter<juce::AudioParameterBool, bool>;
    using Choice = FiniteParameter<juce::AudioParameterChoice, int>;
    using Float = FiniteParameter<juce::AudioParameterFloat, float>;

    // Equal steps of the normalised position multiply the value by equal factors: for 10 to 40000
    // the middle position gives 10 * sqrt(4000), about 632. Both ends must be above zero, because
    // the formulas divide by start and take a logarithm.
    juce::NormalisableRange<float> logRange (float start, float end)
    {
        return juce::NormalisableRange<float> (
            start, end,
            [] (float s, float e, float t) { return s * std::pow (e / s, t); },
            [] (float s, float e, float v) { return std::log (v / s) / std::log (e / s); },
            [] (float s, float e, float v) { return v < s ? s : (v > e ? e : v); });
    }

    float leadingNumber (const juce::String& text)
    {
        // Trailing text is ignored, so "12 ms" gives 12. Text without a leading number gives 0.
        return text.getFloatValue();
    }

    juce::AudioParameterFloatAttributes dbAttributes()
    {
        return juce::AudioParameterFloatAttributes()
            .withLabel ("dB")
            .withStringFromValueFunction ([] (float v, int) { return formatDecibels (v, 2, false); })
            .withValueFromStringFunction ([] (const juce::String& t)
                                          { return leadingNumber (t.retainCharacters ("0123456789.-")); });
    }

    juce::AudioParameterFloatAttributes msAttributes()
    {
        // The decimals depend on the size of the value: one below 10 ms, none from 10 ms up.
        return juce::AudioParameterFloatAttributes()
            .withLabel ("ms")
            .withStringFromValueFunction ([] (float v, int) { return formatDecimals (v, v < 10.0f ? 1 : 0); })
            .withValueFromStringFunction (leadingNumber);
    }

    juce::AudioParameterFloatAttributes frequencyAttributes()
    {
        // Typed text goes through parseFrequencyText instead of leadingNumber, so frequencies have
        // their own reading rules.
        return juce::AudioParameterFloatAttributes()
            .withLabel ("Hz")
            .withStringFromValueFunction ([] (float v, int) { return formatFrequency (v, false); })
            .withValueFromStringFunction ([] (const juce::String& t) { return (float) parseFrequencyText (t); });
    }

    juce::AudioParameterFloatAttributes qAttributes()
    {
        return juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction ([] (float v, int) { return formatQ (v); })
            .withValueFromStringFunction (leadingNumber);
    }

    juce::AudioParameterFloatAttributes percentAttributes()
    {
        return juce::AudioParameterFloatAttributes()
            .withLabel ("%")
            .withStringFromValueFunction ([] (float v, int) { return formatDecimals (v, 0); })
            .withValueFromStringFunction (leadingNumber);
    }

    juce::ParameterID pid (const juce::String& identifier)
    {
        // The 1 is JUCE's version hint for the parameter, the same for everything in this layout.
        return juce::ParameterID (identifier, 1);
    }

    // The band index counts from 0, while names and ids count from 1: band 0 gives the group
    // "band01", the name "Band 1 Gain" and the id "b01_gain".
    std::unique_ptr<juce::AudioProcessorParameterGroup> createBandGroup (int band)
    {
        // A default-constructed BandSettings supplies the defaults. readBand takes its fallbacks
        // from the same source, so an unbound pointer reads like an untouched parameter.
        const BandSettings d;
        const auto number = juce::String (band + 1);
        const auto name = [&] (const char* own) { return "Band " + number + " " + own; };
        const auto id = [&] (const char* suffix) { return pid (bandParameterId (band, suffix)); };
        // The interval of 0 means no steps, and the skew of 1 keeps the mapping linear.
        const auto linear = [] (float lo, float hi) { return juce::NormalisableRange<float> (lo, hi, 0.0f, 1.0f); };

        auto group = std::make_unique<juce::AudioProcessorParameterGroup> (
            "band" + number.paddedLeft ('0', 2), "Band " + number, " | ");

        // The suffixes here must match bandParameterSuffixes, through which bindBandParameters
        // finds the parameters again. They are also part of the ids in saved states, so renaming
        // one cuts it off from the values stored under the old id.
        group->addChild (std::make_unique<Bool> (id ("used"), name ("Used"), d.used));
        group->addChild (std::make_unique<Bool> (id ("on"), name ("Enabled"), d.on));
        group->addChild (std::make_unique<Choice> (id ("type"), name ("Type"), bandTypeNames(), d.type));
        // readBand repeats these limits as plain numbers. If a range is changed here alone,
        // readBand still cuts values to the old one while the host shows the new.
        group->addChild (std::make_unique<Float> (id ("freq"), name ("Frequency"), logRange (10.0f, 40000.0f), d.freq, frequencyAttributes()));
        group->addChild (std::make_unique<Float> (id ("gain"), name ("Gain"), linear (-30.0f, 30.0f), d.gain, dbAttributes()));
        group->addChild (std::make_unique<Float> (id ("q"), name ("Q"), logRange (0.025f, 40.0f), d.q, qAttributes()));
        // The parameter holds an index into the slope list, whereas BandSettings holds dB/oct, so
        // the default has to be converted.
        group->addChild (std::make_unique<Choice> (id ("slope"), name ("Slope"), slopeNames(), slopeIndexFor (d.slope)));
        group->addChild (std::make_unique<Choice> (id ("place"), name ("Placement"), placementNames(), d.placement));
        group->addChild (std::make_unique<Bool> (id ("dyn"), name ("Dynamic"), d.dynamic));
        group->addChild (std::make_unique<Float> (id ("thr"), name ("Threshold"), linear (-80.0f, 0.0f), d.threshold, dbAttributes()));
        group->addChild (std::make_unique<Float> (id ("range"), name ("Range"), linear (-30.0f, 30.0f), d.range, dbAttributes()));
        group->addChild (std::make_unique<Float> (id ("att"), name ("Attack"), logRange (0.1f, 500.0f), d.attack, msAttributes()));
        group->addChild (std::make_unique<Float> (id ("rel"), name ("Release"), logRange (5.0f, 5000.0f), d.release, msAttributes()));
        group->addChild (std::make_unique<Bool> (id ("sc"), name ("External Sidechain"), d.sidechain));
        group->addChild (std::make_unique<Bool> (id ("auto"), name ("Auto Timing"), d.autoTiming));
        group->addChild (std::make_unique<Bool> (id ("tfree"), name ("Free Trigger"), d.freeTrigger));
        group->addChild (std::make_unique<Float> (id ("tlo"), name ("Trigger Low"), logRange (20.0f, 20000.0f), d.triggerLow, frequencyAttributes()));
        group->addChild (std::make_unique<Float> (id ("thi"), name ("Trigger High"), logRange (20.0f, 20000.0f), d.triggerHigh, frequencyAttributes()));
        group->addChild (std::make_unique<Bool> (id ("spec"), name ("Spectral"), d.spectral));

        return group;
    }

    bool flag (const std::atomic<float>* p, bool fallback) noexcept
    {
        // A NaN compares false and reads as off; only a null pointer gives the fallback. The
        // relaxed load orders nothing between parameters, so a reader may see one new value beside
        // an old one.
        return p != nullptr ? p->load (std::memory_order_relaxed) >= 0.5f : fallback;
    }

    // A NaN or infinite raw value (a host may send one) falls back to the field's
    // default before the range limit, so it can never reach a filter.
    float number (const std::atomic<float>* p, float fallback, float lo, float hi) noexcept
    {
        const float v = p != nullptr ? p->load (std::memory_order_relaxed) : fallback;
        // An infinity gives the fallback here, not the nearest limit as in FiniteParameter: an
        // infinite frequency reads as the default frequency and not as 40000.
        return juce::jlimit (lo, hi, std::isfinite (v) ? v : fallback);
    }

    int index (const std::atomic<float>* p, int fallback, int lo, int hi) noexcept
    {
        const float v = p != nullptr ? p->load (std::memory_order_relaxed) : (float) fallback;
        // The finite test has to precede the rounding, since converting NaN to an integer has no
        // defined result. A raw 2.6 gives 3, and a value past the list gives its last index.
        return juce::jlimit (lo, hi, std::isfinite (v) ? juce::roundToInt (v) : fallback);
    }
} // namespace

// Plugin-wide parameters come first, then one group per band. migrateParameterState and saved
// states refer to these ids as text, so an id has to stay the same for old states to load.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<Bool> (pid ("bypass"), "Bypass", false));
    // Unlike the band gains, this one snaps to steps of 0.01 dB.
    layout.add (std::make_unique<Float> (pid ("inputGain"), "Input Gain", juce::NormalisableRange<float> (-24.0f, 24.0f, 0.01f, 1.0f), 0.0f, dbAttributes()));
    layout.add (std::make_unique<Float> (pid ("outputGain"), "Output Gain", juce::NormalisableRange<float> (-24.0f, 24.0f, 0.01f, 1.0f), 0.0f, dbAttributes()));
    layout.add (std::make_unique<Bool> (pid ("autoGain"), "Auto Gain", false));
    layout.add (std::make_unique<Bool> (pid ("invert"), "Phase Invert", false));
    layout.add (std::make_unique<Float> (pid ("gainScale"), "Gain Scale", juce::NormalisableRange<float> (0.0f, 200.0f, 0.1f, 1.0f), 100.0f, percentAttributes()));
    // On for a new instance, whereas migrateParameterState writes 0 into a saved state that lacks
    // this id.
    layout.add (std::make_unique<Bool> (pid ("analog"), "Analog Matched Curves", true));
    layout.add (std::make_unique<Bool> (pid ("gainQ"), "Gain-Q Interaction", false));
    // The value is saved as a position in this list, so inserting or reordering entries would
    // change what existing states select.
    layout.add (std::make_unique<Choice> (pid ("mode"), "Processing Mode", juce::StringArray { "Zero Latency", "Natural Phase", "Linear Phase" }, 0));
    layout.add (std::make_unique<Choice> (pid ("lpres"), "Linear Phase Resolution", juce::StringArray { "Low", "Medium", "High" }, 1));
    layout.add (std::make_unique<Choice> (pid ("character"), "Character", juce::StringArray { "Clean", "Subtle", "Warm" }, 0));

    for (int band = 0; band < numBands; ++band)
        layout.add (createBandGroup (band));

    return layout;
}

juce::String bandParameterId (int band, const char* suffix)
{
    // The number is padded to two digits: band 0 with "freq" gives "b01_freq", band 11 gives
    // "b12_freq". The slope migration recognises its parameters by the ending "_slope", so the
    // underscore matters beyond this function.
    return "b" + juce::String (band + 1).paddedLeft ('0', 2) + "_" + suffix;
}

void bindBandParameters (BandParameterPointers& out, juce::AudioProcessorValueTreeState& tree, int band)
{
    // The order must follow bandParameterSuffixes entry by entry. The assertion below compares
    // only the counts, so two swapped entries would still compile and feed one setting from
    // another's parameter.
    std::atomic<float>** slots[] = { &out.used, &out.on, &out.type, &out.freq, &out.gain, &out.q, &out.slope,
                                     &out.place, &out.dyn, &out.thr, &out.range, &out.att, &out.rel, &out.sc,
                                     &out.autoTiming, &out.tfree, &out.tlo, &out.thi, &out.spec };
    static_assert (std::size (slots) == numBandParameters);

    for (size_t i = 0; i < std::size (slots); ++i)
        *slots[i] = tree.getRawParameterValue (bandParameterId (band, bandParameterSuffixes[i]));
}

// Works from bound pointers only, with no id built or looked up, which suits repeated reading.
// Each field is loaded separately, so a read during writeBand can mix old and new settings.
BandSettings readBand (const BandParameterPointers& v) noexcept
{
    const BandSettings d;
    BandSettings b;

    b.used = flag (v.used, d.used);
    b.on = flag (v.on, d.on);
    b.type = index (v.type, d.type, 0, numBandTypes - 1);
    b.freq = number (v.freq, d.freq, 10.0f, 40000.0f);
    b.gain = number (v.gain, d.gain, -30.0f, 30.0f);
    b.q = number (v.q, d.q, 0.025f, 40.0f);
    // The index is limited to the list before it is used as a subscript. This turns the stored
    // index back into dB/oct, the reverse of slopeIndexFor.
    b.slope = slopeList[(size_t) index (v.slope, slopeIndexFor (d.slope), 0, (int) slopeList.size() - 1)];
    b.placement = index (v.place, d.placement, 0, numPlacements - 1);
    b.dynamic = flag (v.dyn, d.dynamic);
    b.threshold = number (v.thr, d.threshold, -80.0f, 0.0f);
    b.range = number (v.range, d.range, -30.0f, 30.0f);
    b.attack = number (v.att, d.attack, 0.1f, 500.0f);
    b.release = number (v.rel, d.release, 5.0f, 5000.0f);
    b.sidechain = flag (v.sc, d.sidechain);
    b.autoTiming = flag (v.autoTiming, d.autoTiming);
    b.freeTrigger = flag (v.tfree, d.freeTrigger);
    b.triggerLow = number (v.tlo, d.triggerLow, 20.0f, 20000.0f);
    b.triggerHigh = number (v.thi, d.triggerHigh, 20.0f, 20000.0f);
    b.spectral = flag (v.spec, d.spectral);
    // The pointer set has no entry for this field, so it is false whatever the tree holds; a
    // caller that needs another value has to set it afterwards.
    b.analog = false;
    return b;
}

BandSettings readBand (juce::AudioProcessorValueTreeState& tree, int band)
{
    BandParameterPointers pointers;
    // Every call builds and looks up all of the band's ids. For frequent reads, bind once and use
    // the other overload.
    bindBandParameters (pointers, tree, band);
    return readBand (pointers);
}

// Picks the first entry at least as steep as the request, which relies on the list being in
// ascending order. 24 gives index 6, and anything above the last entry gives the last index.
int slopeIndexFor (int slopeDbPerOct) noexcept
{
    for (size_t i = 0; i < slopeList.size(); ++i)
        if (slopeList[i] >= slopeDbPerOct)
            return (int) i;

    return (int) slopeList.size() - 1;
}

// Writes each setting through setParameterValue, which limits it to its range and skips it when
// unchanged. b.analog is not written, as no band parameter exists for it.
void writeBand (juce::AudioProcessorValueTreeState& tree, int band, const BandSettings& b)
{
    const auto set = [&] (const char* suffix, float value) { setParameterValue (tree, bandParameterId (band, suffix), value); };
    const auto bit = [] (bool v) { return v ? 1.0f : 0.0f; };

    set ("type", (float) b.type);
    set ("freq", b.freq);
    set ("gain", b.gain);
    set ("q", b.q);
    // The choice parameter expects the list index, not the dB/oct figure.
    set ("slope", (float) slopeIndexFor (b.slope));
    set ("place", (float) b.placement);
    set ("dyn", bit (b.dynamic));
    set ("thr", b.threshold);
    set ("range", b.range);
    set ("att", b.attack);
    set ("rel", b.release);
    set ("sc", bit (b.sidechain));
    set ("auto", bit (b.autoTiming));
    set ("tfree", bit (b.freeTrigger));
    set ("tlo", b.triggerLow);
    set ("thi", b.triggerHigh);
    set ("spec", bit (b.spectral));
    // These two come last, so a band being switched on already has its new type, frequency and the
    // rest when it becomes active. Moved to the front, they would let the old settings be heard
    // for a moment.
    set ("on", bit (b.on));
    set ("used", bit (b.used));
}

void setParameterValue (juce::AudioProcessorValueTreeState& tree, const juce::String& identifier, float value)
{
    // An unknown id is ignored without any report to the caller.
    auto* parameter = tree.getParameter (identifier);

    if (parameter == nullptr)
        return;

    const auto& range = tree.getParameterRange (identifier);
    // Snapping comes first, so a value outside the range ends at its limit before it is
    // normalised. For a band gain of -30 to 30, 15 gives 0.75, and 40 becomes 30 and gives 1.
    const float target = range.convertTo0to1 (range.snapToLegalValue (value));

    // The comparison is between normalised values. Returning early for an unchanged one keeps the
    // host from seeing a gesture, and perhaps recording automation, where nothing moved.
    if (! std::isfinite (target) || std::abs (parameter->getValue() - target) < 1.0e-7f)
        return;

    // Begin and end must stay paired around the change, because hosts use them to tell when a
    // parameter is being touched. Each call is a complete gesture of its own.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (target);
    parameter->endChangeGesture();
}

} // namespace vorant
