// Renders the lower module row of a 1440 x 900 plug-in editor in its default layout (Analyzer,
// Bands, Processing, collapsed EQ Match, Global) with three bands, in each skin and each
// language, and each of those four panels by itself, enlarged, into the folder
// given on the command line: rack-<skin>-<language>.png, panel-<id>-<skin>-<language>.png; the
// Bands panel also without bands and with more than it can show (panel-bands-none-..., -many-...).
#include "editor/VorantAudioProcessorEditor.h"
#include "plugin/VorantAudioProcessor.h"
#include "processor/ParameterLayout.h"
#include "settings/Translations.h"
#include "support/BandMaker.h"
#include "support/PngFiles.h"
#include "support/XErrors.h"
#include "theme/Retranslation.h"
#include "theme/Skins.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace
{
using namespace vorant;

// A picture without content counts as a failure and is not written, because `hasContent` is asked
// first and the && stops there. Both kinds of failure give the same message.
bool write (const juce::Image& image, const juce::File& file)
{
    if (test::hasContent (image) && test::writePng (image, file))
        return true;
    std::cerr << "could not render " << file.getFullPathName() << "\n";
    return false;
}

// Looks through the rack's direct children and skips those that are not module cards. The card
// still belongs to the rack, so the pointer must not outlive the editor. The callers turn a null
// result into their own 0.
vorant::ModuleCard* findCard (vorant::ModuleRack& rack, const char* id)
{
    for (auto* child : rack.getChildren())
        if (auto* c = dynamic_cast<vorant::ModuleCard*> (child); c != nullptr && c->id == id)
            return c;
    std::cerr << "no card " << id << "\n";
    return nullptr;
}

/** The Bands panel alone with no band and with sixteen. */
int renderBandExtremes (const juce::File& folder, const juce::String& suffix)
{
    // Returns 2 when both pictures are written. Any failure gives 0, even if the first picture is
    // already on disk.
    int written = 0;
    for (const int count : { 0, 16 })
    {
        // A new processor for each count, so no bands carry over from the round before.
        VorantAudioProcessor processor;
        // Bells and notches alternate, each 1.4 times higher than the last: band 0 is at 40 Hz,
        // band 1 at 56 Hz and band 15 at about 6.2 kHz.
        for (int i = 0; i < count; ++i)
            writeBand (processor.parameters, i, test::band (i % 2 == 0 ? bell : notch, 40.0f * std::pow (1.4f, (float) i)));

        VorantAudioProcessorEditor editor (processor, processor.presetManager, processor.players.get());
        editor.setSize (1440, 900);
        editor.getBandsPanel().refresh();
        auto* card = findCard (editor.getLowerRack(), "bands");
        if (card == nullptr)
            return 0;
        // The area is in the content's coordinates but the snapshot is taken of the editor, so the
        // two must coincide, with the content unscaled at the editor's origin.
        const auto area = editor.getContent().getLocalArea (card, card->getLocalBounds());
        if (! write (editor.createComponentSnapshot (area, true, 3.0f),
                     folder.getChildFile (juce::String ("panel-bands-") + (count == 0 ? "none-" : "many-") + suffix)))
            return 0;
        ++written;
    }
    return written;
}

// Returns the number of pictures written, 7 on success: the rack, four panels and the two band
// extremes. 0 means failure.
int render (const juce::File& folder, const juce::String& skin, const juce::String& language)
{
    VorantAudioProcessor processor;
    // The bands go into slots 4, 1 and 8, so the used slots have gaps between them, and the one in
    // slot 8 is switched off.
    writeBand (processor.parameters, 4, test::band (bell, 200.0f, 3.0f));
    writeBand (processor.parameters, 1, test::band (lowCut, 80.0f, 0.0f, 0.7071f, 24));
    auto off = test::band (highShelf, 3000.0f, -2.0f);
    off.on = false;
    writeBand (processor.parameters, 8, off);
    setParameterValue (processor.parameters, "autoGain", 1.0f);
    setParameterValue (processor.parameters, "mode", 2.0f);
    setParameterValue (processor.parameters, "lpres", 1.0f);

    VorantAudioProcessorEditor editor (processor, processor.presetManager, processor.players.get());
    editor.setSize (1440, 900);
    editor.getBandActions().selection.set ({ 4, 8 }, 4);
    // No message loop runs in this function, so the panel is brought up to date by hand once the
    // bands and the selection are set.
    editor.getBandsPanel().refresh();

    const auto suffix = skin + "-" + language + ".png";
    auto& rack = editor.getLowerRack();
    // The margin of 10 around the rack becomes 20 pixels in the picture at scale 2.
    const auto area = editor.getContent().getLocalArea (&rack, rack.getLocalBounds()).expanded (10);
    if (! write (editor.createComponentSnapshot (area, true, 2.0f), folder.getChildFile ("rack-" + suffix)))
        return 0;
    int written = 1;

    for (const char* id : { "analyzer", "bands", "processing", "global" })
    {
        auto* card = findCard (rack, id);
        if (card == nullptr)
            return 0;
        const auto cardArea = editor.getContent().getLocalArea (card, card->getLocalBounds());
        if (! write (editor.createComponentSnapshot (cardArea, true, 3.0f),
                     folder.getChildFile ("panel-" + juce::String (id) + "-" + suffix)))
            return 0;
        ++written;
    }

    // The suffix already ends in ".png", which gives names such as
    // panel-bands-none-classic-en.png.
    const int extremes = renderBandExtremes (folder, suffix);
    return extremes == 0 ? 0 : written + extremes;
}

int renderAll (const juce::File& folder)
{
    int written = 0;
    for (const auto& language : i18n::languageList())
    {
        i18n::setLanguage (language.code, false);
        for (const auto& skin : theme::skinList())
        {
            // Language and skin are set before `render` builds its editors, so each editor is
            // created under them.
            theme::setSkin (skin.id, false);
            const int n = render (folder, skin.id, language.code);
            if (n == 0)
                return 1;
            written += n;
        }
    }

    theme::setSkin ("classic", false);
    i18n::setLanguage ("en", false);
    std::cout << written << " panel pictures in " << folder.getFullPathName() << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    vorant::test::watchXErrors();
    const auto folder = vorant::test::galleryFolder (argc, argv, "vorant_panel_gallery");
    const auto documents = folder.getChildFile ("documents");
    // The empty folder is tested first, so no documents directory is created for it.
    if (folder == juce::File() || ! documents.createDirectory())
        return 1;
    ::setenv ("VORANT_DOCUMENTS_DIR", documents.getFullPathName().toRawUTF8(), 1);

    // Must be constructed before the first component and outlive the last one; the editors are all
    // gone when `renderAll` returns.
    juce::ScopedJuceInitialiser_GUI juce;
    return vorant::test::exitCodeAfterXErrors (renderAll (folder));
}
