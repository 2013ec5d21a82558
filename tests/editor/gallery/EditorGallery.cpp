// Renders the whole editor window at 1440 x 900, as a plug-in and as the standalone
// application, in each skin (and the plug-in once in each further language, for the length
// of the texts), into the folder given on the command line: editor-<kind>-<skin>-<language>.png.
#include "plugin/VorantAudioProcessor.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "support/PngFiles.h"
#include "theme/Skins.h"
#include "settings/Translations.h"
#include "theme/Retranslation.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>

namespace
{
using namespace vorant;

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
    if (test::hasContent (image) && test::writePng (image, file))
        return true;

    std::cerr << "could not render " << file.getFullPathName() << "\n";
    return false;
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
