// Renders the whole editor window at 1440 x 900, as a plug-in and as the standalone
// application, in each skin (and the plug-in once in each further language, for the length
// of the texts), into the folder given on the command line: editor-<kind>-<skin>-<language>.png.
// Then the standalone application's window as it opens (1440 x 962) with a few bands in
// use and one selected, in each skin: window-standalone-<skin>.png; the Classic one is the
// README's picture (docs/standalone.png).
#include "browser/PresetSidebarIds.h"
#include "editor/HeaderBarIds.h"
#include "editor/ModuleCardIds.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "graph/FrequencyGraphIds.h"
#include "plugin/VorantAudioProcessor.h"
#include "processor/ParameterLayout.h"
#include "settings/Translations.h"
#include "standalone/AudioFixtures.h"
#include "standalone/FilePlayer.h"
#include "standalone/StandaloneBar.h"
#include "standalone/StandaloneBarIds.h"
#include "support/BandMaker.h"
#include "support/FindControl.h"
#include "support/PictureProbes.h"
#include "support/PngFiles.h"
#include "support/XErrors.h"
#include "theme/IconButton.h"
#include "theme/Retranslation.h"
#include "theme/Skins.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>
#include <optional>

namespace
{
using namespace vorant;

/** What a picture of the editor shows where its controls are, in the colours they paint with:
    the header's icons, every card's open / collapse icon, the graph's frequency labels, the
    collapsed EQ Match strip's title and, in the standalone application, the bar's icons. */
juce::StringArray probeEditorPicture (const juce::Image& picture, VorantAudioProcessorEditor& editor, bool standalone)
{
    test::PictureProbes probes { picture, editor };
    const auto icon = [&] (const juce::String& id, std::optional<juce::Colour> colour = {})
    {
        const auto* button = test::findControl<theme::IconButton> (editor, id);
        probes.expectInkOn (button, colour.value_or (button != nullptr ? button->colour.colour() : juce::Colour()), 5, id + "'s icon");
    };

    icon (ids::header::presets, theme::paletteColour (theme::Role::cyan)); // the preset browser is shown
    icon (ids::header::settings);
    icon (ids::header::help);
    icon (ids::presets::hide);
    for (const char* card : { "band", "dynamic", "analyzer", "bands", "processing", "match", "global" })
        icon (ids::card::toggle (card));

    if (auto* graph = test::findControl<FrequencyGraph> (editor, ids::graph::display))
        probes.expectInkIn (editor.getLocalArea (graph, graph->getFrequencyScaleArea().toNearestInt()),
                            theme::paletteColour (theme::Role::textDim), 60, "the graph's frequency labels", 40);
    else
        probes.failures.add ("no graph");

    probes.expectInkOn (test::findControl (editor, ids::card::handle ("match")), theme::paletteColour (theme::Role::text), 20,
                        "the collapsed EQ Match strip's title", 40);

    if (standalone)
    {
        icon (ids::bar::play, theme::paletteColour (theme::Role::cyan));
        icon (ids::bar::loop, theme::paletteColour (theme::Role::cyan));
        icon (ids::bar::open);
        icon (ids::bar::exportFile);
    }
    return probes.failures;
}

/** The processor made as the standalone application makes it (file players, no Tracks button). */
juce::AudioProcessor::WrapperType wrapperFor (bool standalone)
{
    return standalone ? juce::AudioProcessor::wrapperType_Standalone : juce::AudioProcessor::wrapperType_Undefined;
}

bool render (const juce::File& folder, bool standalone, const juce::String& skin, const juce::String& language)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapperFor (standalone));
    VorantAudioProcessor processor;
    if (standalone)
        processor.createFilePlayers();

    VorantAudioProcessorEditor editor (processor, processor.presetManager, processor.players.get());
    editor.setSize (1440, 900);
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto file = folder.getChildFile ("editor-" + juce::String (standalone ? "standalone" : "plugin") + "-" + skin + "-"
                                           + language + ".png");
    if (! test::writePng (image, file))
    {
        std::cerr << "could not write " << file.getFullPathName() << "\n";
        return false;
    }

    // The probes read the file as written.
    const auto failures = probeEditorPicture (juce::ImageFileFormat::loadFrom (file), editor, standalone);
    for (const auto& failure : failures)
        std::cerr << file.getFileName() << ": " << failure << "\n";
    return failures.isEmpty();
}

/** Ten seconds of a stand-in for music at 48 kHz, stereo: pink noise (Paul Kellet's
    filter, a fixed seed) over a bass line and a few partials, so the analyser has a spectrum
    to show. */
bool writeMusic (const juce::File& file)
{
    juce::Random random (20261216);
    float b[7] {};
    float pink[2] {};
    juce::int64 lastFrame = -1;
    return test::writeWav (file, 48000.0, 2, 480000, [&] (int channel, juce::int64 frame)
    {
        if (frame != lastFrame)
        {
            lastFrame = frame;
            for (float& value : pink)
            {
                const float white = random.nextFloat() * 2.0f - 1.0f;
                b[0] = 0.99886f * b[0] + white * 0.0555179f;
                b[1] = 0.99332f * b[1] + white * 0.0750759f;
                b[2] = 0.96900f * b[2] + white * 0.1538520f;
                b[3] = 0.86650f * b[3] + white * 0.3104856f;
                b[4] = 0.55000f * b[4] + white * 0.5329522f;
                b[5] = -0.7616f * b[5] - white * 0.0168980f;
                value = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362f) * 0.05f;
                b[6] = white * 0.115926f;
            }
        }
        const double t = (double) frame / 48000.0;
        const double beat = std::fmod (t, 0.5);
        const double bass = 0.25 * std::exp (-beat * 6.0) * std::sin (juce::MathConstants<double>::twoPi * 55.0 * t);
        double partials = 0.0;
        for (const double f : { 220.0, 330.0, 440.0, 880.0, 1760.0 })
            partials += 0.02 * std::sin (juce::MathConstants<double>::twoPi * f * t);
        return (float) (pink[channel] + bass + partials);
    }, 16);
}

/** Plays about two seconds of the loaded file through the processor as the audio device
    would, letting the editor's timers run between blocks. */
void playThrough (VorantAudioProcessor& processor)
{
    auto& player = processor.players->filePlayer;
    const int channels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 190; ++block)
    {
        test::waitFor ([&] { return player.isWaitingForAudioThread() || player.getReadAheadFrames() >= 512; });
        buffer.clear();
        processor.processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
}

/** The standalone window at its opening size with a mix-bus style curve (a low cut, a low
    shelf, a cut in the low mids, a dynamic presence bell and an air shelf, the bell
    selected) while a file plays through it. */
bool renderStandaloneWindow (const juce::File& folder, const juce::File& music, const juce::String& skin)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapperFor (true));
    VorantAudioProcessor processor;
    processor.createFilePlayers();
    processor.prepareToPlay (48000.0, 512);
    auto presence = test::band (bell, 3200.0f, 2.5f, 1.2f);
    presence.dynamic = true;
    const std::pair<int, BandSettings> bands[] = {
        { 0, test::band (lowCut, 30.0f, 0.0f, 0.7071f, 24) }, { 1, test::band (lowShelf, 110.0f, 3.0f, 0.7f) },
        { 2, test::band (bell, 380.0f, -4.0f, 1.6f) },         { 3, presence },
        { 4, test::band (highShelf, 11000.0f, 3.5f, 0.7f) },
    };
    for (const auto& [index, band] : bands)
        writeBand (processor.parameters, index, band);

    VorantAudioProcessorEditor editor (processor, processor.presetManager, processor.players.get());
    editor.getGraphPanel().getGraph().updateCurves (true);
    editor.getBandActions().selection.selectOnly (3);
    if (editor.getStandaloneBar() == nullptr || ! editor.getStandaloneBar()->openFile (music))
    {
        std::cerr << "could not play " << music.getFullPathName() << "\n";
        return false;
    }
    playThrough (processor);

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto file = folder.getChildFile ("window-standalone-" + skin + ".png");
    if (image.getWidth() != 1440 || image.getHeight() != 962 || ! test::writePng (image, file))
    {
        std::cerr << "could not write " << file.getFullPathName() << " at 1440 x 962\n";
        return false;
    }

    const auto written = juce::ImageFileFormat::loadFrom (file); // the probes read the file as written
    auto failures = probeEditorPicture (written, editor, true);
    // The summed response, whose gradient starts in the curve's top colour at the left.
    if (auto* graph = test::findControl<FrequencyGraph> (editor, ids::graph::display))
    {
        test::PictureProbes probes { written, editor };
        const auto left = graph->getLocalBounds().removeFromLeft (graph->getWidth() / 5);
        probes.expectInkIn (editor.getLocalArea (graph, left), theme::paletteColour (theme::Role::curveTop), 150,
                            "the left end of the summed response curve", 60);
        failures.addArray (probes.failures);
    }
    for (const auto& failure : failures)
        std::cerr << file.getFileName() << ": " << failure << "\n";
    return failures.isEmpty();
}

int renderAll (const juce::File& folder)
{
    int written = 0;
    for (const auto& language : i18n::languageList())
    {
        i18n::setLanguage (language.code, false);
        for (const auto& skin : theme::skinList())
        {
            theme::setSkin (skin.id, false);
            for (const bool standalone : { false, true })
            {
                // Every skin in English, the other languages once.
                if (language.code != "en" && (standalone || skin.id != "classic"))
                    continue;
                if (! render (folder, standalone, skin.id, language.code))
                    return 1;
                ++written;
            }
        }
    }

    i18n::setLanguage ("en", false);
    const auto music = folder.getChildFile ("documents").getChildFile ("music.wav");
    if (! writeMusic (music))
        return 1;
    for (const auto& skin : theme::skinList())
    {
        theme::setSkin (skin.id, false);
        if (! renderStandaloneWindow (folder, music, skin.id))
            return 1;
        ++written;
    }

    theme::setSkin ("classic", false);
    std::cout << written << " editor pictures in " << folder.getFullPathName() << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    vorant::test::watchXErrors();
    const auto folder = vorant::test::galleryFolder (argc, argv, "vorant_editor_gallery");
    if (! vorant::test::useGalleryDocuments (folder))
        return 1;

    juce::ScopedJuceInitialiser_GUI juce;
    return vorant::test::exitCodeAfterXErrors (renderAll (folder));
}
