// libFuzzer target for the preset reader: any byte string, read as preset text the way a
// file or the clipboard is, must neither crash the reader nor put a value outside its range
// into a band record or the parameter tree.

#include "presets/PresetXml.h"
#include "presets/ParameterHost.h"
#include "support/FuzzCheck.h"

#include <algorithm>

namespace
{
using namespace vorant;

[[noreturn]] void fail (const char* what, const juce::String& detail)
{
    test::fuzzFailure ("preset", what, detail);
}

using test::within;

void checkBand (const BandSettings& b)
{
    const bool slopeListed = std::find (slopeList.begin(), slopeList.end(), b.slope) != slopeList.end();

    if (! (b.type >= 0 && b.type < numBandTypes && b.placement >= 0 && b.placement < numPlacements && slopeListed
           && within (b.freq, 10.0f, 40000.0f) && within (b.gain, -30.0f, 30.0f) && within (b.q, 0.025f, 40.0f)
           && within (b.threshold, -80.0f, 0.0f) && within (b.range, -30.0f, 30.0f) && within (b.attack, 0.1f, 500.0f)
           && within (b.release, 5.0f, 5000.0f) && within (b.triggerLow, 20.0f, 20000.0f)
           && within (b.triggerHigh, 20.0f, 20000.0f) && b.used && ! b.analog))
        fail ("band out of range", bandText (b));
}

void checkParameters (test::ParameterHost& host)
{
    for (auto* parameter : host.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        const auto& range = ranged->getNormalisableRange();
        const float raw = host.raw (ranged->getParameterID());
        const float normalised = ranged->getValue();

        if (! within (raw, range.start, range.end) || ! within (normalised, 0.0f, 1.0f))
            fail ("parameter out of range", ranged->getParameterID() + " = " + juce::String (raw));
    }

    for (int slot = 0; slot < numBands; ++slot)
        if (readBand (host.parameters, slot).used)
            checkBand (readBand (host.parameters, slot));
}

// Made once and never destroyed: the process ends inside libFuzzer, after JUCE's own statics
// may already be gone.
test::ParameterHost& host()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = new test::ParameterHost();
    juce::ignoreUnused (juce);
    return *instance;
}

void resetToDefaults (test::ParameterHost& h)
{
    for (auto* parameter : h.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    host();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Files are read with the same conversion, so this is what a damaged preset file gives.
    const auto text = juce::String::createStringFromData (data, (int) size);

    (void) isBandText (text);
    const auto root = parsePresetText (text);

    if (root == nullptr)
        return 0;

    if (const auto band = bandFromXml (*root))
        checkBand (*band);

    for (auto* child : root->getChildIterator())
    {
        bool ok = false;
        const auto band = readBandElement (*child, ok);
        if (ok)
            checkBand (band);
    }

    const auto bands = bandsFromPresetXml (*root);
    if (bands.size() > (size_t) numBands)
        fail ("too many bands", juce::String ((int) bands.size()));
    for (const auto& band : bands)
        checkBand (band);

    (void) featureTags (*root);

    // Applied twice: the second time the output gain combines the trim left by the first.
    auto& h = host();
    resetToDefaults (h);
    float contribution = 0.0f;

    for (int pass = 0; pass < 2; ++pass)
    {
        const bool applied = applyPresetXml (h.parameters, *root, contribution);

        if (applied != root->getTagName().equalsIgnoreCase ("VORANTPreset"))
            fail ("applied a document that is no preset, or refused a preset", root->getTagName());
        if (! within (contribution, -24.0f, 24.0f))
            fail ("preset output gain out of range", juce::String (contribution));

        checkParameters (h);
    }

    return 0;
}
