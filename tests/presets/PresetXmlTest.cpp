/*
 * Tests how bands and whole presets turn into XML and back, and how a preset document is applied
 * to a parameter tree. Text made by bandText, settingsText or writePresetDocument is read again
 * with bandFromXml, parsePresetText or parsePresetFile, and applyPresetXml loads a document into a
 * ParameterHost. Two helpers compare bands: identical where only XML lies between them, sameBand
 * where they went through parameters. applyPresetXml also carries state from call to call in its
 * contribution argument, so one host needs the same variable for each preset applied to it.
 */
#include "presets/ParameterHost.h"
#include "presets/PresetXml.h"
#include "processor/ValueTexts.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <random>

using namespace vorant;
using vorant::test::ParameterHost;

namespace
{
// A null result is reported together with its text, but the helper still returns it. Callers
// dereference the result straight away, so they have to pass well-formed XML.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    auto element = juce::parseXML (text);
    EXPECT_NE (element, nullptr) << text;
    return element;
}

// Stricter than ==, which takes 0.0 and -0.0 as equal; here they differ.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

bool identical (const BandSettings& a, const BandSettings& b)
{
    return a == b && sameBits (a.freq, b.freq) && sameBits (a.gain, b.gain) && sameBits (a.q, b.q)
           && sameBits (a.threshold, b.threshold) && sameBits (a.range, b.range) && sameBits (a.attack, b.attack)
           && sameBits (a.release, b.release) && sameBits (a.triggerLow, b.triggerLow) && sameBits (a.triggerHigh, b.triggerHigh);
}

// Values that pass through the parameter tree come back within float rounding of the
// normalised range, not bit for bit.
bool closeTo (float a, float b)
{
    // The tolerance is absolute up to a magnitude of 1 and relative above it: for b = 0.5 it is
    // 0.000002, for b = 1000 it is 0.002.
    return std::abs (a - b) <= 2.0e-6f * std::max (1.0f, std::abs (b));
}

::testing::AssertionResult sameBand (const BandSettings& a, const BandSettings& b)
{
    // Switches and list values have to match exactly; only the floats get the tolerance. used and
    // analog do not survive the text form, so a mismatch in just one of them may print two equal
    // lines in the failure message.
    const bool same = a.used == b.used && a.on == b.on && a.type == b.type && a.slope == b.slope && a.placement == b.placement
                      && a.dynamic == b.dynamic && a.sidechain == b.sidechain && a.autoTiming == b.autoTiming
                      && a.freeTrigger == b.freeTrigger && a.spectral == b.spectral && a.analog == b.analog
                      && closeTo (a.freq, b.freq) && closeTo (a.gain, b.gain) && closeTo (a.q, b.q)
                      && closeTo (a.threshold, b.threshold) && closeTo (a.range, b.range) && closeTo (a.attack, b.attack)
                      && closeTo (a.release, b.release) && closeTo (a.triggerLow, b.triggerLow)
                      && closeTo (a.triggerHigh, b.triggerHigh);
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << bandText (a) << "\n  vs " << bandText (b);
}

// Fields not passed in keep their BandSettings defaults. A lowCut made here therefore has a q of
// 1.0, not the 0.7071 that the reader gives a cut without a q attribute.
BandSettings usedBand (int type, float freq, float gain = 0.0f)
{
    BandSettings b;
    b.used = true;
    b.type = type;
    b.freq = freq;
    b.gain = gain;
    return b;
}

juce::String preset (const juce::String& children)
{
    return "<VORANTPreset formatVersion=\"2\" name=\"T\">" + children + "</VORANTPreset>";
}
} // namespace

// The whole text is compared, so the order of the attributes, the form of the numbers and the lack
// of any line break are all fixed here. Neither used nor analog has an attribute in it.
TEST (PresetXml, DefaultBandIsOneExactLine)
{
    BandSettings band;
    band.used = true;
    EXPECT_EQ (bandText (band),
               "<Band type=\"Bell\" freq=\"1000.0\" gain=\"0.0\" q=\"1.0\" slope=\"12\" placement=\"Stereo\" enabled=\"1\" "
               "dynamic=\"0\" threshold=\"-30.0\" range=\"-6.0\" attack=\"10.0\" release=\"150.0\" sidechain=\"0\" "
               "autoTiming=\"0\" freeTrigger=\"0\" triggerLow=\"200.0\" triggerHigh=\"5000.0\" spectral=\"0\"/>");
}

TEST (PresetXml, TypeTokensAndNumberForms)
{
    // The order counts as much as the spelling, because the list is indexed by band type number,
    // as MissingQDependsOnType does.
    EXPECT_EQ (bandTypeTokens(), (juce::StringArray { "Bell", "LowShelf", "HighShelf", "LowCut", "HighCut", "Notch",
                                                      "BandPass", "TiltShelf", "AllPass", "FlatTilt" }));

    struct Case { float value; const char* text; };
    // Whole values keep one decimal. Others are written as the double that the float widens to, so
    // 0.1f shows as 0.1000000014901161 rather than 0.1; the extra digits let the same float be
    // read back.
    const Case cases[] = { { 1000.0f, "1000.0" }, { 0.0f, "0.0" }, { -30.0f, "-30.0" }, { 2.5f, "2.5" },
                           { 0.7071f, "0.707099974155426" }, { 0.1f, "0.1000000014901161" } };
    for (const auto& c : cases)
    {
        BandSettings b;
        // q merely carries the number. 1000 and -30 lie outside the range the reader allows for q,
        // so these rows also show that writing does not clamp.
        b.q = c.value;
        EXPECT_EQ (bandToXml (b)->getStringAttribute ("q"), c.text);
    }
}

// One attribute at a time on an otherwise empty Band element, and the field it lands in.
TEST (PresetXml, ReaderClampsSnapsAndDefaults)
{
    struct Case { const char* attributes; float BandSettings::* field; float expected; };
    // A finite number is clamped to the range of its field, but one too large for a float gives
    // the default: 3.4028235e38 still fits and becomes 40000, while 1e39 becomes 1000. Text
    // without a number reads as 0 and is then clamped, so abc gives 10, not 1000. Attribute names
    // are case-sensitive, which is why Freq is ignored. A triggerLow above triggerHigh is kept and
    // not swapped.
    const Case numbers[] = {
        { "freq=\"5\"", &BandSettings::freq, 10.0f },
        { "freq=\"50000\"", &BandSettings::freq, 40000.0f },
        { "freq=\"1e39\"", &BandSettings::freq, 1000.0f },
        { "freq=\"-1e39\"", &BandSettings::freq, 1000.0f },
        { "freq=\"3.4028235e38\"", &BandSettings::freq, 40000.0f },
        { "freq=\"1e308\"", &BandSettings::freq, 1000.0f },
        { "freq=\"abc\"", &BandSettings::freq, 10.0f },
        { "freq=\"440.5Hz\"", &BandSettings::freq, 440.5f },
        { "Freq=\"200\"", &BandSettings::freq, 1000.0f },
        { "gain=\"-100\"", &BandSettings::gain, -30.0f },
        { "gain=\"4.5\"", &BandSettings::gain, 4.5f },
        { "q=\"0\"", &BandSettings::q, 0.025f },
        { "q=\"100\"", &BandSettings::q, 40.0f },
        { "threshold=\"5\"", &BandSettings::threshold, 0.0f },
        { "threshold=\"-90\"", &BandSettings::threshold, -80.0f },
        { "range=\"40\"", &BandSettings::range, 30.0f },
        { "attack=\"0\"", &BandSettings::attack, 0.1f },
        { "release=\"1e6\"", &BandSettings::release, 5000.0f },
        { "triggerLow=\"1\"", &BandSettings::triggerLow, 20.0f },
        { "triggerHigh=\"30000\"", &BandSettings::triggerHigh, 20000.0f },
        { "triggerLow=\"9000\" triggerHigh=\"100\"", &BandSettings::triggerLow, 9000.0f },
    };
    for (const auto& c : numbers)
    {
        const auto band = bandFromXml (*parse (juce::String ("<Band ") + c.attributes + "/>"));
        ASSERT_TRUE (band.has_value()) << c.attributes;
        EXPECT_EQ ((*band).*(c.field), c.expected) << c.attributes;
    }

    struct SlopeCase { const char* text; int expected; };
    // The text is read as a whole number, then raised to the next slope in the list: 13 gives 15
    // and 97 gives 1000, although 12 and 96 are nearer. 12.9 stops at the point and gives 12.
    // Values below the list end at 3 and values above it at 1000, even when they have too many
    // digits for an integer.
    const SlopeCase slopes[] = { { "13", 15 }, { "96", 96 }, { "97", 1000 }, { "5000", 1000 }, { "-4", 3 }, { "0", 3 },
                                 { "12.9", 12 }, { "abc", 3 }, { " 18", 18 }, { "+24", 24 }, { "1000", 1000 },
                                 { "99999999999999999999", 1000 }, { "-99999999999999999999", 3 } };
    for (const auto& c : slopes)
        EXPECT_EQ (bandFromXml (*parse (juce::String ("<Band slope=\"") + c.text + "\"/>"))->slope, c.expected) << c.text;

    struct TextCase { const char* attributes; int type, placement; bool on; };
    // Type names match without regard to case or spaces, and placement names without regard to
    // case. An unknown or empty placement falls back to Stereo, unlike an unknown type, which
    // rejects the band further down.
    const TextCase texts[] = {
        { "", bell, placeStereo, true },
        { "type=\"lowshelf\"", lowShelf, placeStereo, true },
        { "type=\"LOWSHELF\"", lowShelf, placeStereo, true },
        { "type=\"low shelf\"", lowShelf, placeStereo, true },
        { "type=\"Flat Tilt\"", flatTilt, placeStereo, true },
        { "TYPE=\"Notch\"", bell, placeStereo, true },
        { "placement=\"mid\"", bell, placeMid, true },
        { "placement=\"SIDE\"", bell, placeSide, true },
        { "placement=\"Left\"", bell, placeLeft, true },
        { "placement=\"Centre\"", bell, placeStereo, true },
        { "placement=\"\"", bell, placeStereo, true },
        { "enabled=\"0\"", bell, placeStereo, false },
        { "enabled=\"false\"", bell, placeStereo, false },
        { "enabled=\" yes\"", bell, placeStereo, true },
    };
    for (const auto& c : texts)
    {
        const auto band = bandFromXml (*parse (juce::String ("<Band ") + c.attributes + "/>"));
        ASSERT_TRUE (band.has_value()) << c.attributes;
        EXPECT_EQ (band->type, c.type) << c.attributes;
        EXPECT_EQ (band->placement, c.placement) << c.attributes;
        EXPECT_EQ (band->on, c.on) << c.attributes;
        // No attribute sets these two: a band that was read counts as used, and analog stays off.
        EXPECT_TRUE (band->used && ! band->analog) << c.attributes;
    }

    // A type that is present but unknown or empty rejects the whole band, while a missing type
    // gives Bell. The tag has to match in full, so BandPass is not taken for Band, though its case
    // is free.
    for (const char* rejected : { "<Band type=\"Shelf\"/>", "<Band type=\"\"/>", "<Bands/>", "<BandPass/>", "<Global/>" })
        EXPECT_FALSE (bandFromXml (*parse (rejected)).has_value()) << rejected;

    EXPECT_TRUE (bandFromXml (*parse ("<band/>")).has_value());
    EXPECT_TRUE (bandFromXml (*parse ("<BAND/>")).has_value());
}

TEST (PresetXml, MissingQDependsOnType)
{
    for (int type = 0; type < numBandTypes; ++type)
    {
        const auto band = bandFromXml (*parse ("<Band type=\"" + bandTypeTokens()[type] + "\"/>"));
        ASSERT_TRUE (band.has_value()) << type;
        // The default for a missing q depends on the type, so a change to the reader has to keep
        // the type known by the time q is settled.
        EXPECT_EQ (band->q, type == lowCut || type == highCut ? 0.7071f : 1.0f) << type;
    }

    // An element without attributes has to give the BandSettings defaults bit for bit, with only
    // used changed. A default altered in just one of the two places fails here.
    const auto empty = bandFromXml (*parse ("<Band/>"));
    BandSettings expected;
    expected.used = true;
    EXPECT_TRUE (identical (*empty, expected));
}

TEST (PresetXml, BandRoundTripIsExact)
{
    // The fixed seed repeats the same bands on each run with a given standard library. The values
    // may differ between libraries, because the standard does not fix how
    // uniform_real_distribution computes its results.
    std::mt19937 random (20261215);
    const auto between = [&] (float lo, float hi) { return std::uniform_real_distribution<float> (lo, hi) (random); };
    const auto coin = [&] { return (random() & 1) != 0; };

    for (int i = 0; i < 2000; ++i)
    {
        BandSettings b;
        b.used = coin();
        b.on = coin();
        b.type = (int) (random() % numBandTypes);
        // Drawing the logarithm spreads the values evenly over the octaves instead of crowding
        // them at the top. The exponential can round to just outside the limits, and the reader
        // would clamp such a value and break the exact comparison, so it is limited here first.
        b.freq = juce::jlimit (10.0f, 40000.0f, std::exp (between (std::log (10.0f), std::log (40000.0f))));
        b.gain = between (-30.0f, 30.0f);
        b.q = i == 1 ? 0.7071f : juce::jlimit (0.025f, 40.0f, std::exp (between (std::log (0.025f), std::log (40.0f))));
        // Only listed slopes can come back unchanged, since the reader snaps the rest.
        b.slope = slopeList[random() % slopeList.size()];
        b.placement = (int) (random() % numPlacements);
        b.dynamic = coin();
        b.threshold = between (-80.0f, 0.0f);
        b.range = between (-30.0f, 30.0f);
        // The first two rounds force 0.1 and, for q, 0.7071, two values a float cannot hold
        // exactly and a random draw would hardly ever hit.
        b.attack = i == 0 ? 0.1f : between (0.1f, 500.0f);
        b.release = between (5.0f, 5000.0f);
        b.sidechain = coin();
        b.autoTiming = coin();
        b.freeTrigger = coin();
        b.triggerLow = between (20.0f, 20000.0f);
        b.triggerHigh = between (20.0f, 20000.0f);
        b.spectral = coin();
        b.analog = coin();

        // The draw also covers unused and analog bands. The written form keeps neither flag, so
        // the reader is expected to return used as true and analog as false whatever went in.
        BandSettings expected = b;
        expected.used = true;
        expected.analog = false;

        // The band is checked on two routes: through the XML element in memory, and below through
        // its one-line text, which also has to pass isBandText.
        const auto direct = bandFromXml (*bandToXml (b));
        ASSERT_TRUE (direct.has_value());
        EXPECT_TRUE (identical (*direct, expected)) << bandText (b);

        const auto text = bandText (b);
        EXPECT_TRUE (isBandText (text));
        EXPECT_TRUE (identical (*bandFromXml (*parse (text)), expected)) << text;
    }
}

TEST (PresetXml, ClipboardBandTest)
{
    BandSettings band;
    // White space before the element is allowed, other text is not.
    EXPECT_TRUE (isBandText ("  \r\n" + bandText (band)));
    EXPECT_TRUE (isBandText ("<Band/>"));
    // The clipboard test is stricter than bandFromXml, which accepts a lower-case tag.
    EXPECT_FALSE (isBandText ("<band/>"));
    EXPECT_FALSE (isBandText ("<Band type=\"Shelf\"/>"));
    EXPECT_FALSE (isBandText ("<BandPass/>"));
    EXPECT_FALSE (isBandText ("<Band"));
    EXPECT_FALSE (isBandText ("x<Band/>"));

    ParameterHost host;
    EXPECT_FALSE (isBandText (settingsText (*buildPresetXml (host.parameters, "A", "", ""))));
}

TEST (PresetXml, FeatureTags)
{
    struct Case { juce::String children; juce::StringArray tags; };
    // The number of bands comes first, then the features in a fixed order, whatever the order of
    // the bands. A dynamic Bell or TiltShelf gives Dynamic EQ, a dynamic Notch does not, and a
    // sidechain without such a dynamic band gives no tag. A disabled band still counts, as the
    // fifth row shows. A band with an unknown type adds neither to the number nor to the tags, so
    // the last row has 2 bands and no Dynamic EQ.
    const Case cases[] = {
        { "", { "0 bands" } },
        { "<Band/>", { "1 band" } },
        { "<Band type=\"Bell\" dynamic=\"1\" placement=\"Side\" sidechain=\"1\"/>", { "1 band", "Dynamic EQ", "Mid/Side", "Sidechain" } },
        { "<Band type=\"Notch\" dynamic=\"1\" sidechain=\"1\"/>", { "1 band" } },
        { "<Band sidechain=\"1\"/><Band placement=\"Right\"/><Band type=\"TiltShelf\" dynamic=\"1\" enabled=\"0\"/>",
          { "3 bands", "Dynamic EQ", "Left/Right" } },
        { "<Band placement=\"Left\"/><Band placement=\"Mid\"/><Band type=\"Shelf\" dynamic=\"1\"/>", { "2 bands", "Mid/Side", "Left/Right" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (featureTags (*parse (preset (c.children))), c.tags) << c.children;

    int dynamicEq = 0, sidechain = 0, midSide = 0;
    for (const auto& p : factoryPresets())
    {
        const auto tags = featureTags (*factoryPresetToXml (p));
        // contains returns a bool, so each preset adds 0 or 1, however many of its bands have the
        // feature. The exact totals below have to be updated when a change to the factory presets
        // alters them.
        dynamicEq += tags.contains ("Dynamic EQ");
        sidechain += tags.contains ("Sidechain");
        midSide += tags.contains ("Mid/Side");
        EXPECT_FALSE (tags.contains ("Left/Right")) << p.id;
    }
    EXPECT_EQ (featureTags (*factoryPresetToXml (factoryPresets()[0])), juce::StringArray { "0 bands" });
    EXPECT_EQ (dynamicEq, 25);
    EXPECT_EQ (sidechain, 3);
    EXPECT_GT (midSide, 0);
}

TEST (PresetXml, FactoryPresetDocuments)
{
    for (const auto& p : factoryPresets())
    {
        const auto document = factoryPresetToXml (p);
        EXPECT_EQ (document->getTagName(), "VORANTPreset");
        EXPECT_EQ (document->getStringAttribute ("formatVersion"), "2");
        EXPECT_EQ (document->getStringAttribute ("id"), p.id);
        EXPECT_EQ (document->getStringAttribute ("name"), p.name);
        EXPECT_EQ (document->getStringAttribute ("category"), p.category);
        EXPECT_EQ (document->getStringAttribute ("description"), p.description);
        ASSERT_NE (document->getFirstChildElement(), nullptr);
        EXPECT_EQ (document->getFirstChildElement()->getTagName(), "Global");
        EXPECT_EQ (document->getFirstChildElement()->getStringAttribute ("outputGain"), "0.0");
        EXPECT_EQ (document->getFirstChildElement()->getStringAttribute ("autoGain"), "0");
        // Global is the first child and the bands follow it, one element each.
        EXPECT_EQ (document->getNumChildElements(), 1 + (int) p.bands.size()) << p.id;

        const auto bands = bandsFromPresetXml (*document);
        ASSERT_EQ (bands.size(), p.bands.size()) << p.id;
        // Being bit-identical after reading means that each factory value already lies within the
        // limits of the reader, uses a listed slope and has analog off. A preset outside these
        // rules would come back changed and fail here.
        for (size_t i = 0; i < bands.size(); ++i)
            EXPECT_TRUE (identical (bands[i], p.bands[i])) << p.id << " band " << i + 1;
    }
}

TEST (PresetXml, UsedSlotsAreWrittenInOrderAndAppliedFromSlotOne)
{
    ParameterHost source, target;
    // The gaps are deliberate: slots 2 and 6 are written one after the other and have to land in
    // slots 0 and 1. The target starts with other bands, the last one in slot 23, so that any slot
    // left uncleared shows up.
    writeBand (source.parameters, 2, usedBand (lowCut, 80.0f));
    writeBand (source.parameters, 6, usedBand (highShelf, 9000.0f, 3.0f));
    for (int slot : { 0, 1, 2, 3, 10, 23 })
        writeBand (target.parameters, slot, usedBand (notch, 500.0f));

    const auto document = buildPresetXml (source.parameters, "Two", "", "");
    // One Global element and two bands. Of the empty texts passed in, the category is written as
    // User and the description is left out.
    EXPECT_EQ (document->getNumChildElements(), 3);
    EXPECT_EQ (document->getStringAttribute ("category"), "User");
    EXPECT_FALSE (document->hasAttribute ("description"));
    EXPECT_FALSE (document->hasAttribute ("id"));

    float contribution = 0.0f;
    ASSERT_TRUE (applyPresetXml (target.parameters, *document, contribution));
    EXPECT_TRUE (sameBand (readBand (target.parameters, 0), readBand (source.parameters, 2)));
    EXPECT_TRUE (sameBand (readBand (target.parameters, 1), readBand (source.parameters, 6)));
    for (int slot = 2; slot < numBands; ++slot)
        EXPECT_FALSE (readBand (target.parameters, slot).used) << slot;
}

TEST (PresetXml, AtMostTwentyFourBandsAndUnknownTypesSkipped)
{
    juce::String children;
    // The frequencies run from 100 to 129, so each slot shows which element it came from. Slot 23
    // has to hold 123, and the six bands after it are dropped.
    for (int i = 0; i < 30; ++i)
        children << "<Band freq=\"" << (100 + i) << "\"/>";

    ParameterHost host;
    float contribution = 0.0f;
    ASSERT_TRUE (applyPresetXml (host.parameters, *parse (preset (children)), contribution));
    for (int slot = 0; slot < numBands; ++slot)
        EXPECT_TRUE (closeTo (readBand (host.parameters, slot).freq, (float) (100 + slot))) << slot;

    // The unknown Shelf takes up no slot, so the third element lands in slot 1, not slot 2. The
    // host is still full from the call before, which makes the last loop a check that old bands
    // are cleared.
    ASSERT_TRUE (applyPresetXml (host.parameters, *parse (preset ("<Band freq=\"100\"/><Band type=\"Shelf\" freq=\"200\"/>"
                                                                   "<band type=\"notch\" freq=\"300\"/>")), contribution));
    EXPECT_EQ (readBand (host.parameters, 1).type, notch);
    EXPECT_TRUE (closeTo (readBand (host.parameters, 1).freq, 300.0f));
    for (int slot = 2; slot < numBands; ++slot)
        EXPECT_FALSE (readBand (host.parameters, slot).used);
}

TEST (PresetXml, OutputGainKeepsTheUserTrim)
{
    ParameterHost host;
    // Holds what the last preset added to the output gain. Each call takes it off the parameter to
    // find the user's own trim, adds the value of the new preset, and stores that value here for
    // the next call.
    float contribution = 0.0f;
    const auto withOutput = [] (const char* db) { return preset (juce::String ("<Global outputGain=\"") + db + "\"/>"); };

    host.set ("outputGain", 3.0f);
    ASSERT_TRUE (applyPresetXml (host.parameters, *parse (withOutput ("-2.0")), contribution));
    // The trim is 3 - 0 = 3, and 3 + (-2) = 1. The next preset has 0 dB, so 1 - (-2) + 0 brings
    // back the 3 the user had set.
    EXPECT_NEAR (host.raw ("outputGain"), 1.0f, 1.0e-4f);
    EXPECT_EQ (contribution, -2.0f);

    ASSERT_TRUE (applyPresetXml (host.parameters, *parse (withOutput ("0")), contribution));
    EXPECT_NEAR (host.raw ("outputGain"), 3.0f, 1.0e-4f);
    EXPECT_EQ (contribution, 0.0f);

    host.set ("outputGain", 20.0f);
    ASSERT_TRUE (applyPresetXml (host.parameters, *parse (withOutput ("10")), contribution));
    // 20 - 0 + 10 = 30 is more than the parameter can hold, so it stops at 24, while contribution
    // keeps the 10 from the document.
    EXPECT_NEAR (host.raw ("outputGain"), 24.0f, 1.0e-4f);
    EXPECT_EQ (contribution, 10.0f);

    // The document's value as read and clamped is remembered, not the resulting parameter.
    ASSERT_TRUE (applyPresetXml (host.parameters, *parse (withOutput ("99")), contribution));
    EXPECT_EQ (contribution, 24.0f);
    EXPECT_NEAR (host.raw ("outputGain"), 24.0f, 1.0e-4f);
}

TEST (PresetXml, MissingGlobalGivesGlobalDefaults)
{
    ParameterHost host;
    host.set ("inputGain", 5.0f);
    host.set ("outputGain", 4.0f);
    host.set ("gainScale", 150.0f);
    for (const char* id : { "autoGain", "invert", "gainQ", "bypass" })
        host.set (id, 1.0f);
    host.set ("analog", 0.0f);
    host.set ("mode", 2.0f);
    host.set ("lpres", 2.0f);
    host.set ("character", 2.0f);

    // Without a Global element the preset counts as 0 dB, but the earlier contribution still has
    // to come off: 4.0 - 1.5 + 0 = 2.5. The lower-case root tag shows that its case does not
    // matter either.
    float contribution = 1.5f;
    ASSERT_TRUE (applyPresetXml (host.parameters, *parse ("<vorantpreset/>"), contribution));
    EXPECT_EQ (host.raw ("inputGain"), 0.0f);
    EXPECT_NEAR (host.raw ("outputGain"), 2.5f, 1.0e-4f);
    EXPECT_EQ (host.raw ("gainScale"), 100.0f);
    for (const char* id : { "autoGain", "invert", "gainQ" })
        EXPECT_EQ (host.raw (id), 0.0f) << id;
    EXPECT_EQ (contribution, 0.0f);

    // A preset neither stores nor changes these.
    EXPECT_EQ (host.raw ("bypass"), 1.0f);
    EXPECT_EQ (host.raw ("analog"), 0.0f);
    EXPECT_EQ (host.raw ("mode"), 2.0f);
    EXPECT_EQ (host.raw ("lpres"), 2.0f);
    EXPECT_EQ (host.raw ("character"), 2.0f);
}

TEST (PresetXml, ADocumentThatIsNoPresetChangesNothing)
{
    ParameterHost host;
    writeBand (host.parameters, 4, usedBand (bell, 700.0f, 2.0f));
    host.set ("inputGain", 2.0f);

    // A snapshot of every parameter's normalised value, so that a change to one the test does not
    // name is caught too.
    std::vector<float> before;
    for (auto* p : host.getParameters())
        before.push_back (p->getValue());

    float contribution = 0.5f;
    // A band on its own, a root whose name merely begins like the right one, and a preset nested
    // inside another element: only the root itself is looked at.
    for (const char* text : { "<Band/>", "<VORANTPresets><Global/></VORANTPresets>", "<State><VORANTPreset/></State>" })
    {
        EXPECT_FALSE (applyPresetXml (host.parameters, *parse (text), contribution)) << text;
        // contribution has to stay as well. If a refused document reset it, the next preset would
        // work out the user's trim from the wrong value.
        EXPECT_EQ (contribution, 0.5f);

        std::vector<float> after;
        for (auto* p : host.getParameters())
            after.push_back (p->getValue());
        EXPECT_EQ (after, before) << text;
    }
    EXPECT_STREQ (notAPresetMessage, "Not a VORANT preset");
}

TEST (PresetXml, SettingsRoundTripThroughClipboardText)
{
    ParameterHost source, target;
    source.set ("inputGain", -3.25f);
    source.set ("outputGain", 1.5f);
    source.set ("gainScale", 80.5f);
    source.set ("autoGain", 1.0f);
    source.set ("invert", 1.0f);
    source.set ("gainQ", 1.0f);

    // The values are chosen to reveal unwanted corrections: the trigger range is upside down, the
    // slope is the top one in the list, and the band is switched off, which must not keep it from
    // being stored.
    BandSettings dynamicBand = usedBand (highShelf, 7531.5f, -4.5f);
    dynamicBand.dynamic = true;
    dynamicBand.threshold = -41.0f;
    dynamicBand.range = 7.5f;
    dynamicBand.attack = 0.3f;
    dynamicBand.release = 1234.0f;
    dynamicBand.freeTrigger = true;
    dynamicBand.triggerLow = 3000.0f;
    dynamicBand.triggerHigh = 700.0f;
    dynamicBand.placement = placeSide;
    dynamicBand.slope = 1000;
    dynamicBand.on = false;
    writeBand (source.parameters, 0, dynamicBand);
    writeBand (source.parameters, 5, usedBand (lowCut, 31.0f));
    writeBand (source.parameters, 23, usedBand (flatTilt, 1200.0f, 6.0f));

    const auto text = settingsText (*buildPresetXml (source.parameters, "Mine", "Mixing", "Notes"));
    // Clipboard text begins with the root element, without an XML declaration, and uses CR LF.
    EXPECT_TRUE (text.startsWith ("<VORANTPreset formatVersion=\"2\" name=\"Mine\" category=\"Mixing\" description=\"Notes\">\r\n"));
    EXPECT_TRUE (text.endsWith ("</VORANTPreset>\r\n"));

    float contribution = 0.0f;
    ASSERT_TRUE (applyPresetXml (target.parameters, *parsePresetText (text), contribution));
    // Exact equality also holds for outputGain, because contribution is 0 and the target was not
    // touched before, so nothing but the stored 1.5 goes into the sum.
    for (const char* id : { "inputGain", "outputGain", "gainScale", "autoGain", "invert", "gainQ" })
        EXPECT_EQ (target.raw (id), source.raw (id)) << id;

    EXPECT_TRUE (sameBand (readBand (target.parameters, 0), readBand (source.parameters, 0)));
    EXPECT_TRUE (sameBand (readBand (target.parameters, 1), readBand (source.parameters, 5)));
    EXPECT_TRUE (sameBand (readBand (target.parameters, 2), readBand (source.parameters, 23)));
    EXPECT_FALSE (readBand (target.parameters, 3).used);
}

TEST (PresetXml, FileTextHasDeclarationCrLfAndWrapsAtSixty)
{
    ParameterHost host;
    writeBand (host.parameters, 0, usedBand (bell, 250.0f, -3.0f));
    const auto document = buildPresetXml (host.parameters, "File", "User", "");

    // createTempFile only picks an unused name, so the same name can serve for a folder.
    const auto folder = juce::File::createTempFile ("presetfile");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("File.vrnpreset");
    // Existing contents make sure that writing replaces the file and does not append to it.
    ASSERT_TRUE (file.replaceWithText ("old contents"));
    ASSERT_TRUE (writePresetDocument (*document, file));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();
    const auto reread = parsePresetFile (file);
    // Removed before the checks below, which need only the copies in memory; a failed ASSERT among
    // them would otherwise leave the folder behind.
    folder.deleteRecursively();

    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VORANTPreset "));
    EXPECT_TRUE (text.endsWith ("</VORANTPreset>\r\n"));
    // Once every CR LF pair is gone, any CR or LF still found stood alone.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "a line ends without CR LF";

    // An attribute list goes on to a new line, indented under the first attribute, once the
    // attributes already on the line take more than 60 characters.
    const auto lines = juce::StringArray::fromLines (text);
    int bandLines = 0;
    for (int i = 0; i < lines.size(); ++i)
    {
        const bool first = lines[i].startsWith ("  <Band ");
        // Exactly eight spaces, the width of two spaces plus the opening of the tag, which puts
        // the line under the first attribute. Lines before the band has begun are passed over.
        const bool continuation = lines[i].startsWith ("        ") && ! lines[i].startsWith ("         ");
        if (! first && ! (continuation && bandLines > 0))
            continue;

        ++bandLines;
        const auto attributes = lines[i].substring (7).upToLastOccurrenceOf ("/>", false, false);
        // Taking off the last attribute gives the length at the moment it was added, which must
        // not be over 60. The next check is the reverse: a line that does not end the element has
        // to be over 60. So a line of 55 takes one more attribute and may reach 70, but a line of
        // 61 takes none.
        EXPECT_LE (attributes.upToLastOccurrenceOf (" ", false, false).length(), 60) << lines[i];
        EXPECT_TRUE (lines[i].endsWith ("/>") || attributes.length() > 60) << lines[i];
    }
    // Guards the loop above, which would pass without checking anything if no line matched.
    EXPECT_GE (bandLines, 3);

    ASSERT_NE (reread, nullptr);
    EXPECT_EQ (bandsFromPresetXml (*reread), bandsFromPresetXml (*document));
    // Past the declaration and the blank line, the file holds the same text as the clipboard form.
    EXPECT_EQ (settingsText (*document), text.fromFirstOccurrenceOf ("\r\n\r\n", false, false));
}

// A document cut off anywhere before its last ">" is damaged: it must not parse as a preset,
// or applying it would clear every band the file held.
TEST (PresetXml, TruncatedTextIsDamagedNotEmpty)
{
    ParameterHost host;
    writeBand (host.parameters, 0, usedBand (bell, 250.0f, -3.0f));
    writeBand (host.parameters, 1, usedBand (lowCut, 40.0f));
    const auto document = buildPresetXml (host.parameters, "Cut", "User", "");

    const auto fileText = document->toString (presetFileFormat());
    // The trailing line end is taken off first, because a cut inside it would leave a complete
    // document. Every shorter prefix then lacks at least the final ">".
    const auto complete = fileText.trimEnd();
    for (int length = 0; length < complete.length(); ++length)
        EXPECT_EQ (parsePresetText (complete.substring (0, length)), nullptr) << complete.substring (0, length);

    EXPECT_NE (parsePresetText (fileText), nullptr);
    // A comment after the root is allowed, so the damage check cannot simply require the text to
    // end with the closing tag.
    EXPECT_NE (parsePresetText (complete + "\r\n<!-- edited by hand -->\r\n"), nullptr);
    EXPECT_EQ (parsePresetText ("<VORANTPreset formatVersion=\"2\" name=\"Cut\""), nullptr);
    EXPECT_EQ (parsePresetText ("hello"), nullptr);
    // This text has to be refused before it reaches the JUCE parser, since a parser that does not
    // return would hang the test instead of failing it.
    EXPECT_EQ (parsePresetText ("<VORANTPreset><?x?>t</VORANTPreset>"), nullptr) << "JUCE would never return";
    EXPECT_NE (parsePresetText ("<?xml version=\"1.0\"?>\n<VORANTPreset/>"), nullptr);
    // A file that cannot be read gives null, the same result as damaged text.
    EXPECT_EQ (parsePresetFile (juce::File ("/nonexistent/preset.vrnpreset")), nullptr);
}
