// The editor's CPU the way a host sees it (scripts/editor-cpu.sh): VORANT.vst3 loaded through
// JUCE's own VST3 hosting, its editor in a window of the host's, while a thread stands in for
// an audio device and runs the hosted instance on 512-sample blocks of a moving tone with
// noise at 48 kHz in real time, until the program is ended. Given "window" in place of
// "editor" it shows an empty window of the same size with the same audio playing: the
// reference, whose figure is the processing and JUCE's window alone.
//
//   vorant_vst3_editor_window <VORANT.vst3> editor|window [bands=none|static|dynamic] [size=WxH] [scale=S]
//
// The bands and the editor's size and interface scale go in through the plug-in's state, as a
// saved session brings them; the analyser is as the editor opens (pre and post).

#include "PlayingAudio.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <optional>

namespace
{
/** The band parameters of one band as the plug-in's state holds them (plain values; the
    type and the slope as indices). */
void writeBandState (juce::XmlElement& parameters, int index, const vorant::BandSettings& b)
{
    const auto id = [index] (const char* name) { return juce::String::formatted ("b%02d_", index + 1) + name; };
    const std::pair<juce::String, double> values[] {
        { id ("used"), b.used ? 1.0 : 0.0 }, { id ("on"), 1.0 },           { id ("type"), (double) b.type },
        { id ("freq"), b.freq },             { id ("gain"), b.gain },      { id ("q"), b.q },
        { id ("dyn"), b.dynamic ? 1.0 : 0.0 }, { id ("thr"), b.threshold }, { id ("range"), b.range },
    };
    for (const auto& [name, value] : values)
        for (auto* p : parameters.getChildIterator())
            if (p->getStringAttribute ("id") == name)
                p->setAttribute ("value", value);
}

/** The hosted instance's state with the case's bands, size and scale in it. The host keeps the
    plug-in's own chunk (a "VORANTState" document in JUCE's binary form) in its "IComponent"
    element. False when the state does not read as that. */
bool putCaseInState (juce::AudioPluginInstance& plugin, const vorant::bench::PlayingCase& c)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    auto host = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    auto* component = host != nullptr ? host->getChildByName ("IComponent") : nullptr;
    if (component == nullptr)
        return false;

    juce::MemoryBlock chunk;
    if (! chunk.fromBase64Encoding (component->getAllSubText().trim()))
        return false;
    auto own = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    auto* parameters = own != nullptr ? own->getChildByName ("PARAMETERS") : nullptr;
    auto* ui = own != nullptr ? own->getChildByName ("UI") : nullptr;
    if (parameters == nullptr || ui == nullptr)
        return false;

    for (int i = 0; i < vorant::numBands; ++i)
        writeBandState (*parameters, i, vorant::test::graphSceneBand (c.bands, i));
    ui->setAttribute ("editorWidth", juce::roundToInt ((float) c.width * c.scale));
    ui->setAttribute ("editorHeight", juce::roundToInt ((float) c.height * c.scale));
    ui->setAttribute ("uiScale", (double) c.scale);

    juce::MemoryBlock newChunk;
    juce::AudioProcessor::copyXmlToBinary (*own, newChunk);
    component->deleteAllTextElements();
    component->addTextElement (newChunk.toBase64Encoding());
    juce::MemoryBlock newState;
    juce::AudioProcessor::copyXmlToBinary (*host, newState);
    plugin.setStateInformation (newState.getData(), (int) newState.getSize());
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    const bool modeNamed = argc >= 3 && (juce::String (argv[2]) == "editor" || juce::String (argv[2]) == "window");
    vorant::bench::PlayingCase defaults;
    defaults.editor = modeNamed && juce::String (argv[2]) == "editor";
    const auto c = modeNamed ? vorant::bench::playingCase (defaults, 3, argc, argv) : std::nullopt;
    if (! c.has_value())
    {
        std::fprintf (stderr, "%s <VORANT.vst3> editor|window [bands=none|static|dynamic] [size=WxH] [scale=0.75..2]\n", argv[0]);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, argv[1]);
    if (found.isEmpty())
    {
        std::fprintf (stderr, "no plug-in in %s\n", argv[1]);
        return 1;
    }
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found[0], rate, blockSize, error);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "%s\n", error.toRawUTF8());
        return 1;
    }
    plugin->setPlayConfigDetails (2, 2, rate, blockSize);
    plugin->prepareToPlay (rate, blockSize);
    if (! putCaseInState (*plugin, *c))
    {
        std::fprintf (stderr, "the plug-in's state does not read as VORANT's\n");
        return 1;
    }

    juce::MidiBuffer midi;
    std::optional<vorant::bench::PlayingDevice> device;
    device.emplace (rate, blockSize, [&] (juce::AudioBuffer<float>& buffer) { plugin->processBlock (buffer, midi); });

    {
        juce::DocumentWindow window ("VORANT.vst3 hosted", juce::Colours::black, juce::DocumentWindow::allButtons);
        window.setUsingNativeTitleBar (true);
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        if (c->editor)
        {
            editor.reset (plugin->createEditorIfNeeded());
            if (editor == nullptr)
            {
                std::fprintf (stderr, "the plug-in made no editor\n");
                return 1;
            }
            window.setContentNonOwned (editor.get(), true);
        }
        else
        {
            window.setContentOwned (new juce::Component(), false);
            window.setSize (juce::roundToInt ((float) c->width * c->scale), juce::roundToInt ((float) c->height * c->scale));
        }
        window.setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoop();
        window.clearContentComponent();
        editor.reset();
    }
    device.reset();
    plugin->releaseResources();
    return 0;
}
