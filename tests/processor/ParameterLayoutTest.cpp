/*
 * Pins down the parameter layout that hosts and saved sessions depend on, and the conversion
 * between parameter values and BandSettings in both directions. Most tests go through a real
 * processor and its value tree, with HostSpy attached where it matters how many notifications
 * reach the host. RawBand replaces the tree where readBand has to meet raw values that the
 * parameters would not let through. The slope is stored as a choice index but used in dB per
 * octave, so several tests check both forms.
 */
#include "plugin/VorantAudioProcessor.h"
#include "presets/ParameterHost.h"
#include "processor/ParameterLayout.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vorant;

namespace
{
    // Counts what the host would receive from the processor.
    struct HostSpy : juce::AudioProcessorListener
    {
        // Only the beginning of a gesture is counted, so one complete edit adds one to each
        // counter.
        int changes = 0, gestures = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    };

    struct ProcessorFixture : ::testing::Test
    {
        // Has to be declared before the tree reference, which is bound to a member of it during
        // construction.
        VorantAudioProcessor processor;
        juce::AudioProcessorValueTreeState& tree = processor.parameters;

        // Dereferences without a check, so the id must be one from the layout.
        juce::RangedAudioParameter& param (const juce::String& id) { return *tree.getParameter (id); }
        float value (const juce::String& id) { return tree.getRawParameterValue (id)->load(); }
    };

    // A pointer table over plain atomics, so raw values outside the parameter ranges can be fed.
    struct RawBand
    {
        // The pointers in p aim at this object's own v. The atomics make the struct non-copyable,
        // so a copy with pointers into another object cannot arise.
        std::atomic<float> v[numBandParameters];
        BandParameterPointers p;

        RawBand()
        {
            BandSettings d;
            // Listed in the order of bandParameterSuffixes, like the slots below, because
            // operator[] finds an entry by the position of its suffix. The 3 after d.q is the
            // slope's choice index, which stands for 12 dB per octave.
            const float defaults[] = { 0, 1, 0, d.freq, d.gain, d.q, 3, 0, 0, d.threshold, d.range,
                                       d.attack, d.release, 0, 0, 0, d.triggerLow, d.triggerHigh, 0 };
            for (int i = 0; i < numBandParameters; ++i)
                v[i] = defaults[i];
            std::atomic<float>** slots[] = { &p.used, &p.on, &p.type, &p.freq, &p.gain, &p.q, &p.slope, &p.place,
                                             &p.dyn, &p.thr, &p.range, &p.att, &p.rel, &p.sc, &p.autoTiming,
                                             &p.tfree, &p.tlo, &p.thi, &p.spec };
            for (int i = 0; i < numBandParameters; ++i)
                *slots[i] = &v[i];
        }

        std::atomic<float>& operator[] (const char* suffix)
        {
            for (int i = 0; i < numBandParameters; ++i)
                if (juce::String (bandParameterSuffixes[(size_t) i]) == suffix)
                    return v[i];
            // A mistyped suffix in a test case ends the test instead of changing some other field.
            throw std::logic_error ("no such suffix");
        }
    };
} // namespace

TEST (ParameterLayout, IdentifiersAreBandPrefixed)
{
    // Bands count from 0 in code but from 1, with two digits, in the identifiers.
    EXPECT_EQ (bandParameterId (0, "freq"), "b01_freq");
    EXPECT_EQ (bandParameterId (8, "q"), "b09_q");
    EXPECT_EQ (bandParameterId (23, "spec"), "b24_spec");
}

TEST_F (ProcessorFixture, LayoutOrderNamesAndGroups)
{
    const auto& params = processor.getParameters();
    // 11 globals plus 24 bands of 19 parameters make 467. Band n, counted from 0, starts at index
    // 11 + 19 * n, so b02_used is at 30 and the last parameter at 466.
    ASSERT_EQ (params.size(), 467);

    const auto idAt = [&] (int i) { return dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i])->paramID; };
    EXPECT_EQ (idAt (0), "bypass");
    EXPECT_EQ (idAt (10), "character");
    EXPECT_EQ (idAt (11), "b01_used");
    EXPECT_EQ (idAt (29), "b01_spec");
    EXPECT_EQ (idAt (30), "b02_used");
    EXPECT_EQ (idAt (466), "b24_spec");

    EXPECT_EQ (param ("b05_freq").getName (100), "Band 5 Frequency");
    EXPECT_EQ (param ("b12_sc").getName (100), "Band 12 External Sidechain");

    const auto& groups = processor.getParameterTree().getSubgroups (false);
    // The search is not recursive, and the result is one group per band; the globals are in none
    // of them.
    ASSERT_EQ (groups.size(), 24);
    EXPECT_EQ (groups[4]->getID(), "band05");
    EXPECT_EQ (groups[4]->getName(), "Band 5");
    EXPECT_EQ (groups[4]->getSeparator(), " | ");
    EXPECT_EQ (groups[4]->getParameters (false).size(), 19);

    // JUCE uses the version hint to order Audio Unit parameters, so a different hint could move a
    // parameter for hosts that go by position.
    for (auto* p : params)
        EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->getVersionHint(), 1);
}

TEST_F (ProcessorFixture, DefaultsOfEveryBandAndTheGlobals)
{
    for (int band = 0; band < numBands; ++band)
    {
        const auto b = readBand (tree, band);
        // Logarithmic defaults come back through the normalised float value: equal to float precision.
        const BandSettings d;
        const std::pair<float, float> floats[] = { { b.freq, d.freq }, { b.q, d.q }, { b.attack, d.attack },
                                                   { b.release, d.release }, { b.triggerLow, d.triggerLow },
                                                   { b.triggerHigh, d.triggerHigh } };
        for (auto [got, expected] : floats)
            EXPECT_NEAR (got, expected, expected * 1e-6f) << band;

        // The six logarithmic fields were compared with a tolerance above. Overwriting them with
        // the expected values lets operator== compare the remaining fields exactly.
        auto exact = b;
        exact.freq = d.freq, exact.q = d.q, exact.attack = d.attack, exact.release = d.release;
        exact.triggerLow = d.triggerLow, exact.triggerHigh = d.triggerHigh;
        EXPECT_TRUE (exact == d) << band;
        // The raw parameter holds index 3 where BandSettings says 12 dB per octave.
        EXPECT_EQ (value (bandParameterId (band, "slope")), 3.0f);
    }

    const std::pair<const char*, float> globals[] = { { "bypass", 0 }, { "inputGain", 0 }, { "outputGain", 0 },
                                                      { "autoGain", 0 }, { "invert", 0 }, { "gainScale", 100 },
                                                      { "analog", 1 }, { "gainQ", 0 }, { "mode", 0 },
                                                      { "lpres", 1 }, { "character", 0 } };
    for (auto [id, v] : globals)
        EXPECT_EQ (value (id), v) << id;
}

TEST_F (ProcessorFixture, LogarithmicRangesHaveGeometricMidpoints)
{
    struct Case { const char* id; float midpoint; };
    // The midpoint is the square root of low times high: 10 to 40000 Hz gives 632.456 and 0.025 to
    // 40 gives 1. The trigger range ends at 20000, and starting at 20 gives the same product as
    // the band frequency.
    const Case cases[] = { { "b01_freq", 632.456f }, { "b01_tlo", 632.456f }, { "b01_thi", 632.456f },
                           { "b01_q", 1.0f },        { "b01_att", 7.0711f },  { "b01_rel", 158.114f } };
    for (const auto& c : cases)
        EXPECT_NEAR (param (c.id).convertFrom0to1 (0.5f), c.midpoint, c.midpoint * 1e-4f) << c.id;

    // The default of 1000 Hz sits at ln (1000 / 10) / ln (40000 / 10) = 4.605 / 8.294 = 0.555.
    EXPECT_NEAR (param ("b01_freq").getValue(), 0.55524f, 1e-5f);
    EXPECT_NEAR (param ("b01_q").getValue(), 0.5f, 1e-6f);
    // Log ranges do not step: any value inside stays as it is.
    EXPECT_FLOAT_EQ (param ("b01_freq").convertFrom0to1 (param ("b01_freq").convertTo0to1 (1234.5f)), 1234.5f);
}

TEST_F (ProcessorFixture, ValueTextsOfTheParameters)
{
    struct Case { const char* id; float v; const char* text; };
    // The number of decimals depends on the size: attack shows one below 10 and none from 10 on,
    // and frequencies switch to "k" at 1000. Gains carry a plus sign except at zero. Slope and
    // type take a choice index, so 12 reads "Brickwall".
    const Case cases[] = { { "b01_freq", 1000.0f, "1.00k" }, { "b01_freq", 12500.0f, "12.5k" },
                           { "b01_freq", 440.0f, "440" },   { "b01_freq", 99.5f, "99.5" },
                           { "b01_gain", 3.0f, "+3.00" },   { "inputGain", 0.0f, "0.00" },
                           { "b01_range", -6.0f, "-6.00" }, { "b01_att", 0.1f, "0.1" },
                           { "b01_att", 9.5f, "9.5" },      { "b01_att", 10.0f, "10" },
                           { "b01_rel", 150.0f, "150" },    { "b01_q", 0.7071f, "0.71" },
                           { "b01_q", 12.0f, "12.0" },      { "gainScale", 150.0f, "150" },
                           { "b01_slope", 12.0f, "Brickwall" }, { "b01_type", 7.0f, "Tilt Shelf" } };
    for (const auto& c : cases)
    {
        auto& p = param (c.id);
        // getText expects the normalised value, hence the conversion; a maximum length of 0 means
        // no limit.
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.v), 0), c.text) << c.id << " " << c.v;
    }

    struct Parse { const char* id; const char* text; float v; };
    // Parsing accepts a "k" suffix, note names and trailing units. The text "5" is below the
    // lowest frequency and comes back as 10.
    const Parse parses[] = { { "b01_freq", "2k", 2000.0f }, { "b01_freq", "A4", 440.0f }, { "b01_freq", "5", 10.0f },
                             { "b01_gain", "-4.5 dB", -4.5f }, { "b01_att", "25 ms", 25.0f }, { "b01_q", "0.5", 0.5f } };
    for (const auto& c : parses)
    {
        auto& p = param (c.id);
        EXPECT_NEAR (p.convertFrom0to1 (p.getValueForText (c.text)), c.v, std::abs (c.v) * 1e-4f) << c.text;
    }

    // A gain that rounds to zero reads "0.00" either side of it, and a host that reads the
    // text back gets what the signed texts gave: zero.
    auto& gain = param ("b01_gain");
    for (const float v : { -0.004f, 0.004f })
    {
        EXPECT_EQ (gain.getText (gain.convertTo0to1 (v), 0), "0.00") << v;
        for (const char* text : { "0.00", "-0.00", "+0.00" })
            EXPECT_FLOAT_EQ (gain.convertFrom0to1 (gain.getValueForText (text)), 0.0f) << text;
    }
}

TEST (ReadBand, ConvertsAndLimitsRawValues)
{
    struct Case { const char* suffix; float raw; std::function<bool (const BandSettings&)> check; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Choices are cut down to a whole number, not rounded: 9.6 gives type 9. Switches turn on at
    // 0.5. An index out of range is limited, so slope -1 gives the first entry, 3 dB, whereas a
    // NaN slope gives the default of 12 dB.
    const Case cases[] = {
        { "slope", 12.0f, [] (auto& b) { return b.slope == 1000; } },
        { "slope", 20.0f, [] (auto& b) { return b.slope == 1000; } },
        { "slope", -1.0f, [] (auto& b) { return b.slope == 3; } },
        { "slope", 4.0f, [] (auto& b) { return b.slope == 15; } },
        { "type", 9.6f, [] (auto& b) { return b.type == 9; } },
        { "type", 2.5f, [] (auto& b) { return b.type == 2; } },
        { "used", 0.5f, [] (auto& b) { return b.used; } },
        { "used", 0.49f, [] (auto& b) { return ! b.used; } },
        { "freq", 50000.0f, [] (auto& b) { return b.freq == 40000.0f; } },
        { "freq", 3.0f, [] (auto& b) { return b.freq == 10.0f; } },
        { "q", 100.0f, [] (auto& b) { return b.q == 40.0f; } },
        { "place", 7.0f, [] (auto& b) { return b.placement == 4; } },
        { "att", 0.0f, [] (auto& b) { return b.attack == 0.1f; } },
        { "tlo", 30000.0f, [] (auto& b) { return b.triggerLow == 20000.0f; } },
        // Host values that are not numbers take the field's default.
        { "freq", nan, [] (auto& b) { return b.freq == 1000.0f; } },
        { "gain", inf, [] (auto& b) { return b.gain == 0.0f; } },
        { "q", -inf, [] (auto& b) { return b.q == 1.0f; } },
        { "thr", nan, [] (auto& b) { return b.threshold == -30.0f; } },
        { "rel", nan, [] (auto& b) { return b.release == 150.0f; } },
        { "type", nan, [] (auto& b) { return b.type == 0; } },
        { "slope", nan, [] (auto& b) { return b.slope == 12; } },
    };

    for (const auto& c : cases)
    {
        // A fresh set of defaults for each case, so one bad value cannot influence the next.
        RawBand raw;
        raw[c.suffix] = c.raw;
        const auto b = readBand (raw.p);
        EXPECT_TRUE (c.check (b)) << c.suffix << " = " << c.raw;
        // The band pointers have no entry for analog, which is a global parameter, so readBand
        // leaves it at false.
        EXPECT_FALSE (b.analog);
    }
}

TEST_F (ProcessorFixture, WriteBandMapsSlopesAndWritesEveryField)
{
    BandSettings b;
    b.used = true;
    b.type = highShelf;
    b.freq = 2500.0f;
    b.gain = -4.5f;
    b.q = 0.7f;
    // Deliberately a slope that is not in the table. It goes up to the next steeper entry, 15 at
    // index 4, although 12 is closer.
    b.slope = 13;
    b.placement = placeSide;
    b.dynamic = b.sidechain = b.autoTiming = b.freeTrigger = b.spectral = true;
    b.threshold = -12.0f;
    b.range = 3.0f;
    b.attack = 2.0f;
    b.release = 80.0f;
    b.triggerLow = 300.0f;
    b.triggerHigh = 900.0f;
    // Band 6 counted from 0 is b07, the prefix in the checks below.
    writeBand (tree, 6, b);

    // Floats travel through the normalised range, so they come back to float precision.
    const auto back = readBand (tree, 6);
    EXPECT_EQ (value ("b07_slope"), 4.0f);
    EXPECT_EQ (back.slope, 15);
    const std::pair<float, float> floats[] = { { back.freq, b.freq }, { back.gain, b.gain }, { back.q, b.q },
                                               { back.threshold, b.threshold }, { back.range, b.range },
                                               { back.attack, b.attack }, { back.release, b.release },
                                               { back.triggerLow, b.triggerLow }, { back.triggerHigh, b.triggerHigh } };
    for (auto [got, expected] : floats)
        EXPECT_NEAR (got, expected, std::abs (expected) * 1e-5f);
    EXPECT_TRUE (back.used && back.on && back.dynamic && back.sidechain && back.autoTiming && back.freeTrigger && back.spectral);
    EXPECT_EQ (back.type, (int) highShelf);
    EXPECT_EQ (back.placement, (int) placeSide);

    // The index is that of the first table slope at least as steep as the one asked for: 1 gives 3
    // dB at index 0, 96 is matched exactly at 11, and 97 already goes to the last entry, 1000.
    const std::pair<int, float> slopes[] = { { 12, 3 }, { 1000, 12 }, { 97, 12 }, { 3, 0 }, { 1, 0 }, { 96, 11 } };
    for (auto [dbPerOct, index] : slopes)
    {
        b.slope = dbPerOct;
        writeBand (tree, 6, b);
        EXPECT_EQ (value ("b07_slope"), index) << dbPerOct;
    }
}

TEST_F (ProcessorFixture, RewritingAReadBandSendsNothingToTheHost)
{
    BandSettings b;
    b.used = true;
    // Uneven values on purpose: the parameter may store something slightly different, and writing
    // the stored value again must still count as no change.
    b.freq = 777.7f;
    b.gain = 2.34f;
    b.q = 3.3f;
    b.attack = 0.37f;
    writeBand (tree, 2, b);

    HostSpy spy;
    processor.addListener (&spy);
    writeBand (tree, 2, readBand (tree, 2));
    // Goes through the untouched bands too, so defaults have to survive the round trip without a
    // notification as well.
    for (int band = 0; band < numBands; ++band)
        writeBand (tree, band, readBand (tree, band));
    // The processor holds only a pointer to the listener, so the spy is detached before it goes
    // out of scope.
    processor.removeListener (&spy);

    EXPECT_EQ (spy.changes, 0);
    EXPECT_EQ (spy.gestures, 0);
}

TEST_F (ProcessorFixture, SetParameterValueClampsStepsAndIgnoresTinyChanges)
{
    setParameterValue (tree, "b01_freq", 5.0f);
    EXPECT_FLOAT_EQ (value ("b01_freq"), 10.0f);

    setParameterValue (tree, "inputGain", 1.234f);
    // Gains move in steps of 0.01, so 1.234 is stored as 1.23.
    EXPECT_NEAR (value ("inputGain"), 1.23f, 1e-5f);

    HostSpy spy;
    // Attached only now, so the two writes above are not counted.
    processor.addListener (&spy);

    setParameterValue (tree, "noSuchParameter", 1.0f);
    setParameterValue (tree, "inputGain", 1.2301f); // snaps to the same step
    setParameterValue (tree, "b01_freq", std::numeric_limits<float>::quiet_NaN());
    // An unknown id, a value on the step already stored and a NaN are all passed over without a
    // crash or a notification.
    EXPECT_EQ (spy.changes, 0);

    setParameterValue (tree, "outputGain", -3.0f);
    EXPECT_EQ (spy.changes, 1);
    // A real change arrives wrapped in a gesture, so the host sees it as one complete edit.
    EXPECT_EQ (spy.gestures, 1);
    processor.removeListener (&spy);
}

TEST (ParameterLayout, ANaNFromTheHostLeavesTheParameterAsItWas)
{
    // JUCE's own parameters store a NaN as it comes; an infinity is limited to the range.
    test::ParameterHost host;
    // Covers a logarithmic and a linear float as well as a band switch and a global switch.
    for (const char* id : { "b01_freq", "outputGain", "b02_used", "bypass" })
    {
        auto* p = host.parameters.getParameter (id);
        ASSERT_NE (p, nullptr);
        p->setValueNotifyingHost (0.75f);
        // Read back instead of assumed to be 0.75, because a switch may store a different value
        // from the one sent.
        const float before = p->getValue();
        p->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
        EXPECT_EQ (p->getValue(), before) << id;
        EXPECT_TRUE (std::isfinite (host.raw (id))) << id;

        p->setValueNotifyingHost (std::numeric_limits<float>::infinity());
        // Only the bounds are checked, not which end of the range the infinity lands on.
        EXPECT_TRUE (p->getValue() >= 0.0f && p->getValue() <= 1.0f) << id;
    }
}
