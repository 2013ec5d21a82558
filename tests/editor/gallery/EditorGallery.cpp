// Renders the whole editor window at 1440 x 900, as a plug-in and as the standalone
// application, in each skin (and the plug-in once in each further language, for the length
// of the texts), into the folder given on the command line: editor-<kind>-<skin>-<language>.png.
#include "plugin/VorantAudioProcessor.h"
#include "browser/PresetSidebarIds.h"
#include "editor/HeaderBarIds.h"
#include "editor/ModuleCardIds.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "graph/FrequencyGraphIds.h"
#include "standalone/StandaloneBarIds.h"
#include "support/FindControl.h"
#include "support/PictureProbes.h"
#include "support/PngFiles.h"
#include "theme/IconButton.h"
#include "theme/Skins.h"
#include "settings/Translations.h"
#include "theme/Retranslation.h"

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

bool render (const juce::File& folder, bool standalone, const juce::String& skin, const juce::String& language)
{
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

    theme::setSkin ("classic", false);
    i18n::setLanguage ("en", false);
    std::cout << written << " editor pictures in " << folder.getFullPathName() << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const auto folder = vorant::test::galleryFolder (argc, argv, "vorant_editor_gallery");
    if (! vorant::test::useGalleryDocuments (folder))
        return 1;

    juce::ScopedJuceInitialiser_GUI juce;
    return renderAll (folder);
}
