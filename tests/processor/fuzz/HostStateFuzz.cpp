// libFuzzer target for the host state reader: whatever bytes a host hands back, random or a
// damaged chunk, setStateInformation must not crash, must leave every parameter inside its
// range and the engine's solo level inside its limits, and the state saved afterwards must be
// a readable chunk again.
//
// The first byte chooses how the rest is handed over: even, as the raw state block; odd, as
// XML text inside JUCE's state-block framing, so mutations reach the XML reader and the
// migration rather than stopping at the framing.

#include "plugin/VorantAudioProcessor.h"
#include "settings/SettingsFile.h"
#include "support/FuzzCheck.h"

#include <cstdlib>

namespace
{
using namespace vorant;

[[noreturn]] void fail (const char* what, const juce::String& detail)
{
    test::fuzzFailure ("state", what, detail);
}

using test::within;

// Made once and never destroyed: the process ends inside libFuzzer, after JUCE's own statics
// may already be gone. An empty Documents folder, so every reset starts from Init.
VorantAudioProcessor& processor()
{
    static auto* documents = []
    {
        auto* folder = new juce::File (juce::File::createTempFile ("state-fuzz-documents"));
        folder->createDirectory();
        ::setenv (documentsOverrideVariable, folder->getFullPathName().toRawUTF8(), 1);
        return folder;
    }();
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = new VorantAudioProcessor();
    juce::ignoreUnused (documents, juce);
    return *instance;
}

juce::MemoryBlock framedText (const uint8_t* text, size_t size)
{
    // JUCE's state block: a magic number, the text's length, the text and a terminating zero.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) size);
    out.write (text, size);
    out.writeByte (0);
    return out.getMemoryBlock();
}

void checkProcessor (VorantAudioProcessor& p)
{
    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        const auto& range = ranged->getNormalisableRange();
        const float raw = p.parameters.getRawParameterValue (ranged->getParameterID())->load();

        if (! within (raw, range.start, range.end) || ! within (ranged->getValue(), 0.0f, 1.0f))
            fail ("parameter out of range", ranged->getParameterID() + " = " + juce::String (raw));
    }

    if (! within (p.engine.getSoloLevelDb(), -24.0f, 24.0f))
        fail ("solo level out of range", juce::String (p.engine.getSoloLevelDb()));

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());

    if (xml == nullptr || ! xml->hasTagName ("VORANTState") || xml->getChildByName ("PARAMETERS") == nullptr)
        fail ("the state saved after a load is not a chunk", juce::String ((int) saved.getSize()) + " bytes");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    processor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    auto& p = processor();
    p.resetToDefault();

    const bool framed = (data[0] & 1) != 0;
    const auto block = framed ? framedText (data + 1, size - 1) : juce::MemoryBlock (data + 1, size - 1);
    p.setStateInformation (block.getData(), (int) block.getSize());

    checkProcessor (p);
    return 0;
}
