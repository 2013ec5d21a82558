/*
 * Turns band settings and plug-in parameters into XML documents and back. On the way out,
 * buildPresetXml reads the parameters, has bandToXml lay out each used band and then rewrites its
 * numbers in short form. On the way in, text passes the checks of parsePresetText, readBandElement
 * turns elements into bounded settings, and applyPresetXml writes them to the parameters. Both
 * directions rely on the same attribute names and type tokens, so they must change together. The
 * caller keeps presetOutputGain and must hand it from one applyPresetXml call to the next.
 */
#include "PresetXml.h"

#include "dsp/FilterDesign.h"
#include "processor/ParameterLayout.h"
#include "processor/ValueTexts.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vorant
{

namespace
{
    // Documents are written by hand as often as by the program: element names are matched
    // ignoring case (without JUCE's debug assertion on a case mismatch).
    bool tagIs (const juce::XmlElement& element, const char* name)
    {
        return element.getTagName().equalsIgnoreCase (name);
    }

    // A double becomes a float only when the float is finite: anything that would narrow to
    // infinity keeps the default, as does NaN. Values between FLT_MAX and the point where
    // rounding reaches infinity round down to FLT_MAX, as the narrowing itself would.
    float readNumber (const juce::XmlElement& element, const char* name, float defaultValue, float minimum, float maximum)
    {
        // A missing attribute returns the default as it stands, without clamping. Text that is
        // present but not a number reads as 0 and is then clamped, so a freq of "abc" becomes 10.
        if (! element.hasAttribute (name))
            return defaultValue;

        const double value = element.getDoubleAttribute (name, (double) defaultValue);
        // FLT_MAX is 2^128 - 2^104, and adding 2^103 gives the midpoint between it and 2^128. From
        // that midpoint on, rounding to float gives infinity, hence the strict comparison below.
        static const double overflowEdge = (double) FLT_MAX + std::ldexp (1.0, 103);

        // Written as a negated "less than" because every comparison with NaN is false: NaN takes
        // this branch together with the huge values.
        if (! (std::abs (value) < overflowEdge))
            return defaultValue;

        // The values just above FLT_MAX are pinned by hand, since a cast of a double outside the
        // float range is undefined in C++.
        const float narrowed = std::abs (value) > (double) FLT_MAX ? (value > 0 ? FLT_MAX : -FLT_MAX) : (float) value;
        return juce::jlimit (minimum, maximum, narrowed);
    }

    bool readFlag (const juce::XmlElement& element, const char* name, bool defaultValue)
    {
        // JUCE judges by the first character after white space: 1, t, T, y or Y means true and
        // anything else false. The default counts only when the attribute is missing.
        return element.getBoolAttribute (name, defaultValue);
    }

    int snapSlope (int slopeDbPerOct) noexcept
    {
        // The result is an entry of slopeList, so a number typed into a document does not become a
        // slope directly. This relies on slopeIndexFor returning a valid index for any int.
        return slopeList[(size_t) slopeIndexFor (slopeDbPerOct)];
    }

    float rawValue (juce::AudioProcessorValueTreeState& parameters, const char* id, float defaultValue)
    {
        // The tree returns null for an id it does not know; the value itself is an atomic float,
        // hence the load.
        if (auto* value = parameters.getRawParameterValue (id))
            return value->load();

        return defaultValue;
    }

    const juce::XmlElement* firstChildNamed (const juce::XmlElement& root, const char* name)
    {
        // The first match in document order wins, so a second "Global" element has no effect.
        for (auto* child : root.getChildIterator())
            if (tagIs (*child, name))
                return child;

        return nullptr;
    }

    void setNumber (juce::XmlElement& element, const char* name, float value)
    {
        // The float is widened as it is, which can show digits such as 1.2300000190734863. Where a
        // parameter is at hand, setParameterNumber gives the shorter text.
        element.setAttribute (name, (double) value);
    }

    void setFlag (juce::XmlElement& element, const char* name, bool value)
    {
        element.setAttribute (name, value ? "1" : "0");
    }

    /** The shortest decimal (at most 9 significant digits, enough for any float) that the
        parameter holds exactly as it holds value. A parameter keeps each value as the image
        of its normalised position, so 10 ms on a logarithmic range reads back as 10.0000019
        and 1.23 dB on a 0.01 grid as 1.2300000191: the file then says 10.0 and 1.23, and
        loading it gives the very same parameter values as the longer text would. */
    double shortestEquivalent (juce::AudioProcessorValueTreeState& parameters, const juce::String& id, float value)
    {
        // An unknown id gives null here, and the value is then written unshortened.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters.getParameter (id));

        if (parameter == nullptr || ! std::isfinite (value))
            return value;

        // Sends a number through the normalised position and back, which is what storing it in the
        // parameter does to it. Two numbers with the same result are interchangeable in a file.
        const auto held = [parameter] (float v) { return parameter->convertFrom0to1 (parameter->convertTo0to1 (v)); };
        const float target = held (value);

        // Digits are added one at a time, so the first match is the shortest. For 1.2300000191 on
        // a 0.01 grid, "1" and "1.2" land on other grid points and "1.23" matches.
        for (int digits = 1; digits <= 9; ++digits)
        {
            char text[48];
            // snprintf and strtod follow the same C locale, so the decimal separator written here
            // is the one read back on the next line.
            std::snprintf (text, sizeof (text), "%.*g", digits, (double) value);
            const double candidate = std::strtod (text, nullptr);

            // The exact float comparison is intended: a tolerance would let a saved file load as a
            // slightly different value.
            if (held ((float) candidate) == target)
                return candidate;
        }

        return value;
    }

    void setParameterNumber (juce::XmlElement& element, const char* name, juce::AudioProcessorValueTreeState& parameters,
                             const juce::String& id, float value)
    {
        element.setAttribute (name, shortestEquivalent (parameters, id, value));
    }
} // namespace

int integerAttribute (const juce::XmlElement& element, const char* name, int defaultValue)
{
    // Only absence gives the default. An attribute that is present but empty has no digits and
    // reads as 0.
    if (! element.hasAttribute (name))
        return defaultValue;

    auto p = element.getStringAttribute (name).getCharPointer().findEndOfWhitespace();
    bool negative = false;

    // One sign at most is consumed. In "-+5" the plus ends the number before any digit, which
    // gives 0.
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    // The 64-bit type leaves room for the step before the limit applies: 2147483647 * 10 + 9 is
    // 21474836479. The result therefore stays within plus or minus 2147483647.
    int64_t value = 0;

    // Saturates instead of overflowing on absurdly long digit runs.
    for (; *p >= '0' && *p <= '9'; ++p)
        value = juce::jmin ((int64_t) INT32_MAX, value * 10 + (int64_t) (*p - '0'));

    return (int) (negative ? -value : value);
}

const juce::StringArray& bandTypeTokens()
{
    // The position is the band type: readBandElement stores the index it finds here as the type,
    // and bandToXml indexes with the type. Reordering or renaming entries would change what
    // existing documents mean.
    static const juce::StringArray tokens { "Bell", "LowShelf", "HighShelf", "LowCut", "HighCut",
                                            "Notch", "BandPass", "TiltShelf", "AllPass", "FlatTilt" };
    return tokens;
}

std::unique_ptr<juce::XmlElement> bandToXml (const BandSettings& b)
{
    auto element = std::make_unique<juce::XmlElement> ("Band");
    // The index is limited first, so a type outside the list is written as the nearest end of it
    // instead of an empty string. Placement is treated the same way below.
    element->setAttribute ("type", bandTypeTokens()[juce::jlimit (0, numBandTypes - 1, (int) b.type)]);
    setNumber (*element, "freq", b.freq);
    setNumber (*element, "gain", b.gain);
    setNumber (*element, "q", b.q);
    // Written as a whole number because integerAttribute stops at the first character that is not
    // a digit.
    element->setAttribute ("slope", (int) b.slope);
    element->setAttribute ("placement", placementNames()[juce::jlimit (0, numPlacements - 1, (int) b.placement)]);
    setFlag (*element, "enabled", b.on);
    setFlag (*element, "dynamic", b.dynamic);
    setNumber (*element, "threshold", b.threshold);
    setNumber (*element, "range", b.range);
    setNumber (*element, "attack", b.attack);
    setNumber (*element, "release", b.release);
    setFlag (*element, "sidechain", b.sidechain);
    setFlag (*element, "autoTiming", b.autoTiming);
    setFlag (*element, "freeTrigger", b.freeTrigger);
    setNumber (*element, "triggerLow", b.triggerLow);
    setNumber (*element, "triggerHigh", b.triggerHigh);
    setFlag (*element, "spectral", b.spectral);
    return element;
}

BandSettings readBandElement (const juce::XmlElement& e, bool& ok)
{
    // A default-constructed band supplies the fallbacks for most attributes; type, q, enabled and
    // placement have their own below.
    const BandSettings d;
    BandSettings b;
    // An element in a document stands for a band in use. buildPresetXml skips bands without this
    // mark.
    b.used = true;
    b.on = true;

    // A missing type means a bell, whereas a type that is present but unknown makes the read fail.
    const auto typeText = e.getStringAttribute ("type", "Bell");
    int type = bandTypeTokens().indexOf (typeText, true);

    // Display names are tried second, so text that matches a token is never taken for a display
    // name. Both searches ignore case and give -1 when nothing matches.
    if (type < 0)
        type = bandTypeNames().indexOf (typeText, true);

    if (type < 0)
    {
        ok = false;
        return b;
    }

    b.type = type;
    b.freq = readNumber (e, "freq", d.freq, 10.0f, 40000.0f);
    b.gain = readNumber (e, "gain", d.gain, -30.0f, 30.0f);

    // The fallback for q depends on the type, so the type has to be known first: a LowCut without
    // q gets 0.7071, a Bell without q gets 1.0.
    const bool isCut = type == BandType::lowCut || type == BandType::highCut;
    b.q = readNumber (e, "q", isCut ? 0.7071f : 1.0f, 0.025f, 40.0f);
    // Read as an integer and then snapped, so the slope needs no range of its own.
    b.slope = snapSlope (integerAttribute (e, "slope", d.slope));
    b.on = readFlag (e, "enabled", true);
    b.dynamic = readFlag (e, "dynamic", d.dynamic);
    b.threshold = readNumber (e, "threshold", d.threshold, -80.0f, 0.0f);
    b.range = readNumber (e, "range", d.range, -30.0f, 30.0f);
    b.attack = readNumber (e, "attack", d.attack, 0.1f, 500.0f);
    b.release = readNumber (e, "release", d.release, 5.0f, 5000.0f);
    b.sidechain = readFlag (e, "sidechain", d.sidechain);
    b.autoTiming = readFlag (e, "autoTiming", d.autoTiming);
    b.freeTrigger = readFlag (e, "freeTrigger", d.freeTrigger);
    b.triggerLow = readNumber (e, "triggerLow", d.triggerLow, 20.0f, 20000.0f);
    b.triggerHigh = readNumber (e, "triggerHigh", d.triggerHigh, 20.0f, 20000.0f);
    b.spectral = readFlag (e, "spectral", d.spectral);
    // An unknown placement gives -1, which is raised to 0, the first entry of placementNames.
    // Unlike an unknown type, it does not cost the document the band.
    b.placement = juce::jmax (0, placementNames().indexOf (e.getStringAttribute ("placement", "Stereo"), true));
    // The format does not carry this setting, so a band from a document starts with it off.
    b.analog = false;
    ok = true;
    return b;
}

std::optional<BandSettings> bandFromXml (const juce::XmlElement& element)
{
    if (! tagIs (element, "Band"))
        return std::nullopt;

    // Translates the ok flag of readBandElement into an empty optional, so callers cannot use a
    // half-read band by mistake.
    bool ok = false;
    const auto band = readBandElement (element, ok);

    if (! ok)
        return std::nullopt;

    return band;
}

std::vector<BandSettings> bandsFromPresetXml (const juce::XmlElement& root)
{
    std::vector<BandSettings> bands;

    for (auto* child : root.getChildIterator())
    {
        // The limit counts accepted bands, not elements. Two unknown bands followed by a full set
        // of known ones still yield the full set.
        if (bands.size() >= (size_t) numBands)
            break;

        if (! tagIs (*child, "Band"))
            continue;

        bool ok = false;
        const auto band = readBandElement (*child, ok);

        // A band of unknown type is dropped without an error, and the rest of the document is
        // still used.
        if (ok)
            bands.push_back (band);
    }

    return bands;
}

juce::StringArray featureTags (const juce::XmlElement& root)
{
    const auto bands = bandsFromPresetXml (root);
    bool dynamicEq = false, midSide = false, leftRight = false, sidechain = false;

    for (const auto& b : bands)
    {
        // The dynamic flag counts only on types with a gain to move, and the sidechain flag only
        // together with it. A notch with both flags set earns neither tag if isGainType excludes
        // it. Whether a band is enabled plays no part.
        const bool dynamicGain = b.dynamic && isGainType (b.type);
        dynamicEq = dynamicEq || dynamicGain;
        sidechain = sidechain || (dynamicGain && b.sidechain);
        midSide = midSide || b.placement == placeMid || b.placement == placeSide;
        leftRight = leftRight || b.placement == placeLeft || b.placement == placeRight;
    }

    juce::StringArray tags;
    // Both branches are made juce::String so that the conditional has one type. No bands gives "0
    // bands".
    tags.add (bands.size() == 1 ? juce::String ("1 band") : juce::String ((int) bands.size()) + " bands");

    if (dynamicEq)
        tags.add ("Dynamic EQ");
    if (midSide)
        tags.add ("Mid/Side");
    if (leftRight)
        tags.add ("Left/Right");
    if (sidechain)
        tags.add ("Sidechain");

    return tags;
}

std::unique_ptr<juce::XmlElement> factoryPresetToXml (const FactoryPreset& preset)
{
    auto root = std::make_unique<juce::XmlElement> ("VORANTPreset");
    root->setAttribute ("formatVersion", "2");
    root->setAttribute ("id", preset.id);
    root->setAttribute ("name", preset.name);
    root->setAttribute ("category", preset.category);
    root->setAttribute ("description", preset.description);

    // The new child belongs to root; this pointer is only borrowed to fill it. Globals not written
    // here take their defaults when the document is applied, for example a gainScale of 100.
    auto* global = root->createNewChildElement ("Global");
    setNumber (*global, "outputGain", preset.outputGain);
    setFlag (*global, "autoGain", preset.autoGain);

    for (const auto& band : preset.bands)
        root->addChildElement (bandToXml (band).release());

    return root;
}

std::unique_ptr<juce::XmlElement> buildPresetXml (juce::AudioProcessorValueTreeState& parameters,
                                                  const juce::String& name,
                                                  const juce::String& category,
                                                  const juce::String& description)
{
    auto root = std::make_unique<juce::XmlElement> ("VORANTPreset");
    root->setAttribute ("formatVersion", "2");
    root->setAttribute ("name", name);
    root->setAttribute ("category", category.isEmpty() ? juce::String ("User") : category);

    if (description.isNotEmpty())
        root->setAttribute ("description", description);

    auto* global = root->createNewChildElement ("Global");
    setParameterNumber (*global, "inputGain", parameters, "inputGain", rawValue (parameters, "inputGain", 0.0f));
    setParameterNumber (*global, "outputGain", parameters, "outputGain", rawValue (parameters, "outputGain", 0.0f));
    // Switches are stored as floats, so the middle of the range separates off from on.
    setFlag (*global, "autoGain", rawValue (parameters, "autoGain", 0.0f) >= 0.5f);
    setParameterNumber (*global, "gainScale", parameters, "gainScale", rawValue (parameters, "gainScale", 100.0f));
    // The attribute is called "phaseInvert" but the parameter id is "invert"; applyPresetXml makes
    // the same translation.
    setFlag (*global, "phaseInvert", rawValue (parameters, "invert", 0.0f) >= 0.5f);
    setFlag (*global, "gainQ", rawValue (parameters, "gainQ", 0.0f) >= 0.5f);

    for (int slot = 0; slot < numBands; ++slot)
    {
        const auto band = readBand (parameters, slot);

        // Slot numbers are not written, so gaps close on loading: bands in slots 2 and 5 come back
        // in slots 1 and 2.
        if (! band.used)
            continue;

        // bandToXml sets up the full attribute list first. Setting an attribute again replaces its
        // value and keeps its place, so the order matches that of other documents.
        auto element = bandToXml (band);
        // Pairs each numeric attribute with the suffix of its parameter id and the field that
        // holds it. The suffixes differ from the attribute names in places, such as "thr" for
        // "threshold".
        struct Number { const char* attribute; const char* suffix; float BandSettings::*field; };
        static constexpr Number numbers[] = { { "freq", "freq", &BandSettings::freq },
                                              { "gain", "gain", &BandSettings::gain },
                                              { "q", "q", &BandSettings::q },
                                              { "threshold", "thr", &BandSettings::threshold },
                                              { "range", "range", &BandSettings::range },
                                              { "attack", "att", &BandSettings::attack },
                                              { "release", "rel", &BandSettings::release },
                                              { "triggerLow", "tlo", &BandSettings::triggerLow },
                                              { "triggerHigh", "thi", &BandSettings::triggerHigh } };

        // The same attributes in place, in their shortest equivalent form.
        for (const auto& n : numbers)
            setParameterNumber (*element, n.attribute, parameters, bandParameterId (slot, n.suffix), band.*n.field);

        root->addChildElement (element.release());
    }

    return root;
}

bool applyPresetXml (juce::AudioProcessorValueTreeState& parameters, const juce::XmlElement& root, float& presetOutputGain)
{
    // This test comes before the first write, so a refused document leaves both the parameters and
    // presetOutputGain as they were.
    if (! tagIs (root, "VORANTPreset"))
        return false;

    const auto bands = bandsFromPresetXml (root);
    // These values apply when "Global" or one of its attributes is missing, so nothing but the
    // output trim carries over from the previous settings.
    float inputGain = 0.0f, outputGain = 0.0f, gainScale = 100.0f;
    bool autoGain = false, phaseInvert = false, gainQ = false;

    if (const auto* global = firstChildNamed (root, "Global"))
    {
        inputGain = readNumber (*global, "inputGain", 0.0f, -24.0f, 24.0f);
        outputGain = readNumber (*global, "outputGain", 0.0f, -24.0f, 24.0f);
        gainScale = readNumber (*global, "gainScale", 100.0f, 0.0f, 200.0f);
        autoGain = readFlag (*global, "autoGain", false);
        phaseInvert = readFlag (*global, "phaseInvert", false);
        gainQ = readFlag (*global, "gainQ", false);
    }

    // The user's trim on top of the previous preset's output gain survives the change.
    const float previousContribution = std::isfinite (presetOutputGain) ? presetOutputGain : 0.0f;
    // With the gain at 5 dB, 3 dB of it from the previous preset, the user's trim is 2 dB; a
    // document with -2 dB then gives 5 - 3 - 2 = 0 dB. The current gain must be read before it is
    // overwritten below.
    const float trimmed = rawValue (parameters, "outputGain", 0.0f) - previousContribution + outputGain;

    setParameterValue (parameters, "inputGain", inputGain);
    setParameterValue (parameters, "outputGain", juce::jlimit (-24.0f, 24.0f, trimmed));
    // Keeps the document's own value, not the sum, so that the next call subtracts just this
    // preset's share.
    presetOutputGain = outputGain;
    setParameterValue (parameters, "gainScale", gainScale);
    setParameterValue (parameters, "autoGain", autoGain ? 1.0f : 0.0f);
    setParameterValue (parameters, "invert", phaseInvert ? 1.0f : 0.0f);
    setParameterValue (parameters, "gainQ", gainQ ? 1.0f : 0.0f);

    // Every slot is written, and those past the last band get default settings. Otherwise bands of
    // the previous preset would remain beside the new ones.
    for (int slot = 0; slot < numBands; ++slot)
        writeBand (parameters, slot, (size_t) slot < bands.size() ? bands[(size_t) slot] : BandSettings {});

    return true;
}

juce::XmlElement::TextFormat presetFileFormat()
{
    // JUCE's default format. Files and both clipboard texts start from this one function, so they
    // stay alike.
    return {};
}

bool writePresetDocument (const juce::XmlElement& document, const juce::File& file)
{
    return document.writeTo (file, presetFileFormat());
}

juce::String settingsText (const juce::XmlElement& document)
{
    return document.toString (presetFileFormat().withoutHeader());
}

juce::String bandText (const BandSettings& band)
{
    return bandToXml (band)->toString (presetFileFormat().singleLine().withoutHeader());
}

std::unique_ptr<juce::XmlElement> parsePresetText (const juce::String& text)
{
    // JUCE's parser reads past the end of a text that holds a broken UTF-8 sequence.
    if (! juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()))
        return nullptr;

    // Trailing white space is allowed, so a final line break does not count as damage.
    if (! text.trimEnd().endsWithChar ('>'))
        return nullptr;

    // JUCE 7's parser never returns from a processing instruction followed by text inside an
    // element ("<a><?x?>t</a>"). The program writes none after the declaration, and "<" may
    // not stand unescaped in an attribute, so any "<?" past the declaration marks a damaged text.
    auto body = text.trimStart();

    // Only a declaration at the very start is skipped. If its "?>" is missing, the body becomes
    // empty and the decision is left to the parser.
    if (body.startsWith ("<?xml"))
        body = body.fromFirstOccurrenceOf ("?>", false, false);

    if (body.contains ("<?"))
        return nullptr;

    // The parser gets the whole text; body served only for the search.
    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parsePresetFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return nullptr;

    // A file that cannot be read loads as an empty string, which fails the test for the closing
    // ">".
    return parsePresetText (file.loadFileAsString());
}

bool isBandText (const juce::String& text)
{
    // A cheap test before parsing. It also lets "<Bandwidth" through, which bandFromXml then
    // rejects by its full element name.
    if (! text.trimStart().startsWith ("<Band"))
        return false;

    const auto element = parsePresetText (text);
    return element != nullptr && bandFromXml (*element).has_value();
}

} // namespace vorant
