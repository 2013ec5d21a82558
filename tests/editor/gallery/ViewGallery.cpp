// Renders, in each skin and in Russian, the views whose texts and colours a skin or a language
// changes, into the folder given on the command line:
//  - the whole editor at Compact and at Extra large, as a plug-in and as the standalone
//    application, with the EQ Match card open and long texts showing (Auto Gain and Level
//    Match on): view-<kind>-<size>-<skin>.png, and its header, preset sidebar,
//    upper and lower rows enlarged: view-<kind>-<size>-<part>-<skin>.png, and EQ Match while it
//    reads a reference file: view-<kind>-<size>-match-reading-<skin>.png;
//  - the editor opened in English at Compact and switched to Russian or Spanish while open,
//    as a plug-in and as the standalone application: view-switched-<language>-<kind>-<skin>.png,
//    and its upper row and standalone bar enlarged: view-switched-<language>-<kind>-<part>-<skin>.png;
//  - in Russian and Spanish, the windows JUCE opens by itself over a plug-in editor: its file
//    chooser on a folder of two files, the export's save chooser and its new-folder box, a
//    message box, the empty-file message and the damaged-preset message, the save dialog with a name typed, the
//    delete question, the audio settings: window-<which>-<language>-<skin>.png; and the
//    standalone bar playing a file that holds less than its header promises, and one whose
//    header states a size no file could have: view-incomplete-<language>-standalone-bar-<skin>.png
//    and view-damaged-<language>-standalone-bar-<skin>.png.
// Each picture must show content, and the file chooser's texts must read (contrast 4.5).
#include "editor/VorantAudioProcessorEditor.h"
#include "plugin/VorantAudioProcessor.h"
#include "settings/Translations.h"
#include "standalone/AudioFixtures.h"
#include "standalone/StandaloneBar.h"
#include "support/BusyProcessor.h"
#include "support/JuceWindowPictures.h"
#include "support/FindControl.h"
#include "support/PngFiles.h"
#include "support/XErrors.h"
#include "theme/Retranslation.h"
#include "theme/Skins.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace
{
using namespace vorant;

bool write (const juce::Image& image, const juce::File& file)
{
    if (test::hasContent (image) && test::writePng (image, file))
        return true;
    std::cerr << "could not render " << file.getFullPathName() << "\n";
    return false;
}

bool runMessagesUntil (const std::function<bool()>& done)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + 20000.0;
    while (! done() && juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return done();
}

int renderEditor (const juce::File& folder, bool standalone, const char* sizeName, int width, int height, const juce::String& skin)
{
    auto processor = test::busyProcessor (standalone);
    VorantAudioProcessorEditor editor (*processor, processor->presetManager, processor->players.get());
    editor.setSize (width, height);
    editor.applyModuleLayout ("band:1,dynamic:1|analyzer:1,bands:1,processing:1,match:1,global:1");
    editor.getBandActions().selection.selectOnly (0);
    editor.getBandsPanel().refresh();

    const auto stem = juce::String ("view-") + (standalone ? "standalone-" : "plugin-") + sizeName + "-";
    if (! write (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), folder.getChildFile (stem + skin + ".png")))
        return 0;
    int written = 1;

    const std::pair<const char*, juce::Component*> parts[] = {
        { "header", &editor.getHeaderBar() }, { "sidebar", &editor.getPresetSidebar() },
        { "upper", &editor.getUpperRack() },  { "lower", &editor.getLowerRack() },
    };
    for (const auto& [name, part] : parts)
    {
        const auto area = editor.getLocalArea (part, part->getLocalBounds()).expanded (6);
        if (! write (editor.createComponentSnapshot (area, true, 2.0f), folder.getChildFile (stem + name + "-" + skin + ".png")))
            return 0;
        ++written;
    }

    // EQ Match while it reads a reference file.
    auto* fileButton = test::findControl (editor, "match.file");
    auto* match = fileButton != nullptr ? dynamic_cast<MatchPanel*> (fileButton->getParentComponent()) : nullptr;
    test::ScratchFolder scratch;
    const auto song = scratch.file (juce::String::fromUTF8 ("длинная песня.wav"));
    if (match == nullptr
        || ! test::writeWav (song, 48000.0, 1, 48000 * 30, [] (int, juce::int64 i) { return 0.1f * (float) std::sin (0.05 * (double) i); }))
        return 0;
    match->loadReferenceFile (song);
    const auto area = editor.getLocalArea (match, match->getLocalBounds()).expanded (6);
    if (! write (editor.createComponentSnapshot (area, true, 2.0f), folder.getChildFile (stem + "match-reading-" + skin + ".png")))
        return 0;
    return written + 1;
}

int renderSwitched (const juce::File& folder, bool standalone, const juce::String& language, const juce::String& skin)
{
    i18n::setLanguage ("en", false);
    auto processor = test::busyProcessor (standalone);
    VorantAudioProcessorEditor editor (*processor, processor->presetManager, processor->players.get());
    editor.setSize (1100, standalone ? 742 : 680);
    editor.getBandActions().selection.selectOnly (0);

    // What the language items do to an open window (setLanguage re-translates the desktop's).
    if (const int previous = i18n::chooseLanguage (language, false); previous >= 0)
        i18n::retranslate (editor, previous);

    const auto stem = "view-switched-" + language + (standalone ? "-standalone-" : "-plugin-");
    if (! write (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), folder.getChildFile (stem + skin + ".png")))
        return 0;
    int written = 1;
    std::vector<std::pair<const char*, juce::Component*>> parts { { "upper", &editor.getUpperRack() } };
    if (auto* bar = editor.getStandaloneBar())
        parts.emplace_back ("bar", bar);
    for (const auto& [name, part] : parts)
    {
        const auto area = editor.getLocalArea (part, part->getLocalBounds()).expanded (6);
        if (! write (editor.createComponentSnapshot (area, true, 2.0f), folder.getChildFile (stem + name + "-" + skin + ".png")))
            return 0;
        ++written;
    }
    return written;
}

/** Writes the picture of dialog, a window JUCE opened modal, and closes it. */
bool writeModal (juce::Component* dialog, const juce::File& file)
{
    if (dialog == nullptr)
        return false;
    const bool ok = write (dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 2.0f), file);
    dialog->exitModalState (0);
    runMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
    return ok;
}

int renderJuceWindows (const juce::File& folder, const juce::String& language, const juce::String& skin)
{
    VorantAudioProcessor processor;
    VorantAudioProcessorEditor editor (processor, processor.presetManager, nullptr);
    const auto name = [&] (const char* which) { return folder.getChildFile ("window-" + juce::String (which) + "-" + language + "-" + skin + ".png"); };
    int written = 0;

    test::ScratchFolder scratch;
    for (const char* file : { "01 song.wav", "02 take.wav" })
        scratch.file (file).replaceWithText ("RIFF");
    test::JuceFileChooser chooser (i18n::translate ("Reference audio file"), scratch.folder, "*.wav", "02 take.wav", runMessagesUntil);
    const auto chooserPicture = chooser.picture();
    for (const auto& area : { chooser.titleArea(), chooser.firstRowNameArea(), chooser.fileBoxArea() })
    {
        const auto shown = test::textContrast (chooserPicture, area);
        if (! chooser.listed || shown.ratio < 4.5)
        {
            std::cerr << "the file chooser in " << skin << " shows " << shown.describe() << " in " << area.toString() << "\n";
            return 0;
        }
    }
    if (! write (chooserPicture, name ("chooser")))
        return 0;
    ++written;

    // The export's save chooser and the new-folder box it opens.
    juce::WildcardFileFilter wavFiles ("*.wav", "*", {});
    juce::FileBrowserComponent saveBrowser (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                                            scratch.file ("02 take (VORANT).wav"), &wavFiles, nullptr);
    juce::FileChooserDialogBox saveBox (i18n::translate ("Export processed audio"), {}, saveBrowser, false,
                                        saveBrowser.findColour (juce::AlertWindow::backgroundColourId), nullptr);
    saveBox.setSize (600, 500);
    if (! write (saveBox.createComponentSnapshot (saveBox.getLocalBounds(), true, 1.0f), name ("export")))
        return 0;
    ++written;
    std::function<juce::Button* (juce::Component&)> newFolderButton = [&] (juce::Component& c) -> juce::Button*
    {
        if (auto* b = dynamic_cast<juce::Button*> (&c); b != nullptr && b->getButtonText() == juce::translate ("New Folder"))
            return b;
        for (auto* child : c.getChildren())
            if (auto* found = newFolderButton (*child))
                return found;
        return nullptr;
    };
    if (auto* button = newFolderButton (saveBox))
        button->triggerClick();
    runMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; });
    if (! writeModal (juce::Component::getCurrentlyModalComponent(), name ("newfolder")))
        return 0;
    ++written;

    const std::tuple<const char*, juce::String, juce::String> messages[] = {
        { "message", i18n::translate ("Cannot open file"), i18n::translate ("File not found: {file}", { { "file", "take 3.wav" } }) },
        { "empty", i18n::translate ("Cannot open file"),
          i18n::translate ("\"{file}\" is empty (0 bytes): it holds no audio.", { { "file", "take 3.wav" } }) },
        { "damaged", "VORANT", i18n::translate ("Could not read preset \"{name}\". The file is damaged or not a VORANT preset.",
                                      { { "name", juce::String::fromUTF8 ("Тёплый вокал") } }) },
    };
    for (const auto& [which, title, text] : messages)
    {
        std::unique_ptr<juce::AlertWindow> message (editor.getLookAndFeel().createAlertWindow (
            title, text, i18n::translate ("OK"), {}, {}, juce::MessageBoxIconType::InfoIcon, 1, &editor));
        if (! write (message->createComponentSnapshot (message->getLocalBounds(), true, 2.0f), name (which)))
            return 0;
        ++written;
    }

    editor.getPresetActions().saveAs();
    if (auto* dialog = editor.getPresetActions().getOpenDialog())
    {
        if (auto* field = dialog->getTextEditor ("name"))
            field->insertTextAtCaret (juce::String::fromUTF8 (" тёплый"));
        const bool ok = write (dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 2.0f), name ("save"));
        dialog->exitModalState (0);
        if (! ok)
            return 0;
        ++written;
    }

    // The delete question of a user preset.
    juce::String error;
    if (processor.presetManager.saveAs (juce::String::fromUTF8 ("Тёплый вокал"), "User", {}, &error))
    {
        editor.getPresetActions().remove (processor.presetManager.indexOfId (processor.presetManager.currentId));
        auto* dialog = editor.getPresetActions().getOpenDialog();
        if (dialog == nullptr || ! write (dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 2.0f), name ("delete")))
            return 0;
        dialog->exitModalState (0);
        ++written;
    }

    juce::AudioDeviceManager devices;
    devices.initialise (0, 2, nullptr, false);
    juce::AudioDeviceSelectorComponent settings (devices, 0, 2, 0, 2, false, false, true, false);
    settings.setSize (500, 450);
    juce::DialogWindow window (i18n::translate ("Audio settings"), settings.findColour (juce::ResizableWindow::backgroundColourId),
                               true, false);
    window.setUsingNativeTitleBar (true); // as the standalone application opens it
    window.setContentNonOwned (&settings, true);
    if (! write (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f), name ("audio")))
        return 0;
    ++written;
    return written;
}

/** The standalone bar playing a file whose header promises 16 s and that holds 3.5 s, or (damaged)
    a WAV whose RF64 header states INT64_MAX - 1 bytes over 3.5 s. */
int renderIncompleteFile (const juce::File& folder, const juce::String& language, const juce::String& skin, bool damaged)
{
    auto processor = test::busyProcessor (true);
    VorantAudioProcessorEditor editor (*processor, processor->presetManager, processor->players.get());
    editor.setSize (1360, 922);
    auto* bar = editor.getStandaloneBar();
    test::ScratchFolder scratch;
    const auto file = scratch.file (juce::String::fromUTF8 (damaged ? "запись 3 (обрыв).wav" : "запись 3 (обрыв).flac"));
    const auto stated = test::statedSizeWav (true, std::numeric_limits<juce::int64>::max() - 1, 48000.0, 2, 48000 * 7 / 2);
    const bool written = damaged ? file.replaceWithData (stated.getData(), stated.getSize())
                                 : test::writeCutFile (juce::FlacAudioFormat(), file, 48000.0, 2, 16.0, 3.5 / 16.0);
    if (bar == nullptr || ! written || ! bar->openFile (file))
        return 0;
    auto& player = processor->players->filePlayer;
    player.pause();
    if (! runMessagesUntil ([&] { return player.isIncomplete(); }))
        return 0;
    player.setPosition (1.2);
    bar->timerCallback();
    const auto area = editor.getLocalArea (bar, bar->getLocalBounds()).expanded (6);
    return write (editor.createComponentSnapshot (area, true, 2.0f),
                  folder.getChildFile (juce::String (damaged ? "view-damaged-" : "view-incomplete-") + language
                                       + "-standalone-bar-" + skin + ".png")) ? 1 : 0;
}

int renderAll (const juce::File& folder)
{
    int written = 0;
    i18n::setLanguage ("ru", false);
    for (const auto& skin : theme::skinList())
    {
        theme::setSkin (skin.id, false);
        for (const bool standalone : { false, true })
            for (const auto& [name, w, h] : { std::tuple { "compact", 1100, 680 }, { "xl", 1920, 1200 } })
            {
                const int n = renderEditor (folder, standalone, name, w, h + (standalone ? 62 : 0), skin.id);
                if (n == 0)
                    return 1;
                written += n;
            }
        for (const char* language : { "ru", "es" })
        {
            i18n::setLanguage (language, false);
            const int windows = renderJuceWindows (folder, language, skin.id);
            const int incomplete = renderIncompleteFile (folder, language, skin.id, false)
                                 + renderIncompleteFile (folder, language, skin.id, true);
            if (windows == 0 || incomplete < 2)
                return 1;
            written += windows + incomplete;
        }
        i18n::setLanguage ("ru", false);

        for (const char* language : { "ru", "es" })
            for (const bool standalone : { false, true })
            {
                const int switched = renderSwitched (folder, standalone, language, skin.id);
                if (switched == 0)
                    return 1;
                written += switched;
            }
        i18n::setLanguage ("ru", false);
    }

    theme::setSkin ("classic", false);
    i18n::setLanguage ("en", false);
    std::cout << written << " view pictures in " << folder.getFullPathName() << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    vorant::test::watchXErrors();
    const auto folder = vorant::test::galleryFolder (argc, argv, "vorant_view_gallery");
    if (! vorant::test::useGalleryDocuments (folder))
        return 1;

    juce::ScopedJuceInitialiser_GUI juce;
    return vorant::test::exitCodeAfterXErrors (renderAll (folder));
}
