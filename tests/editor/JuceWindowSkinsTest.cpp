#include "OverlayTestSupport.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "plugin/VorantAudioProcessor.h"
#include "standalone/AudioFixtures.h"
#include "support/JuceWindowPictures.h"
#include "support/TemporaryDocuments.h"
#include "theme/LookAndFeel.h"
#include "theme/Skins.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vorant;
using theme::Role;

namespace
{
/** The windows JUCE opens by itself take the default look-and-feel: the one a plug-in
    editor shares while it is open, or the one the standalone application sets. */
struct DefaultOf
{
    explicit DefaultOf (bool standaloneApplication)
    {
        if (standaloneApplication)
        {
            application = std::make_unique<theme::LookAndFeel>();
            juce::LookAndFeel::setDefaultLookAndFeel (application.get());
        }
    }
    ~DefaultOf()
    {
        if (application != nullptr)
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
    std::unique_ptr<theme::LookAndFeel> application;
};

bool messagesUntil (const std::function<bool()>& done)
{
    return test::runMessagesUntil (done, 20.0);
}

/** The text of area in picture: readable (WCAG contrast 4.5 at least) and in the skin's
    text colour. */
void expectSkinText (const juce::Image& picture, juce::Rectangle<int> area, const juce::String& what)
{
    const auto shown = test::textContrast (picture, area);
    EXPECT_GE (shown.ratio, 4.5) << what << ": " << shown.describe();
    EXPECT_TRUE (test::coloursNear (shown.text, theme::paletteColour (Role::text), 48)) << what << ": " << shown.describe();
}
} // namespace

// JUCE's own file chooser, which a desktop without zenity or kdialog shows: its title, a file
// of the folder and the typed file name read in the skin's text colour, on the skin's surface,
// and the file's size reads too, in every skin, as a plug-in and in the standalone
// application, after a switch of skin.
TEST (JuceWindowSkins, JucesOwnFileChooserReadsInEverySkin)
{
    test::TemporaryDocuments documents;
    test::ClassicAfterwards classic;
    test::ScratchFolder scratch;
    for (const char* name : { "a song.wav", "b take.wav" })
        ASSERT_TRUE (scratch.file (name).replaceWithText ("RIFF"));

    for (const bool standaloneApplication : { false, true })
    {
        DefaultOf defaults (standaloneApplication);
        VorantAudioProcessor processor;
        VorantAudioProcessorEditor editor (processor, processor.presetManager, nullptr);
        for (const auto& skin : theme::skinList())
        {
            SCOPED_TRACE ((standaloneApplication ? "standalone, " : "plug-in, ") + skin.id);
            theme::setSkin (skin.id, false);
            test::JuceFileChooser chooser ("Reference audio file", scratch.folder, "*.wav", "b take.wav", messagesUntil);
            ASSERT_TRUE (chooser.listed);
            const auto picture = chooser.picture();

            expectSkinText (picture, chooser.titleArea(), "the title");
            expectSkinText (picture, chooser.firstRowNameArea(), "a file's name");
            expectSkinText (picture, chooser.fileBoxArea(), "the file box");
            const auto size = test::textContrast (picture, chooser.firstRowSizeArea());
            EXPECT_GE (size.ratio, 4.5) << "a file's size: " << size.describe();

            const auto window = test::textContrast (picture, chooser.titleArea()).background;
            EXPECT_TRUE (test::coloursNear (window, theme::paletteColour (Role::surface), 8)) << window.toDisplayString (false);
            // The file box is a faint wash over the window, no slab of another scheme.
            const auto fileBox = test::textContrast (picture, chooser.fileBoxArea()).background;
            EXPECT_LT (test::contrastRatio (fileBox, window), 1.25) << fileBox.toDisplayString (false);
        }
    }
}

// A message box as JUCE builds it for a component (the component's look-and-feel makes it; the
// window then draws with the default one) and a text-entry dialog: the message and the typed
// text read in the skin's text colour in every skin.
TEST (JuceWindowSkins, MessageBoxesAndTextEntryDialogsReadInEverySkin)
{
    test::TemporaryDocuments documents;
    test::ClassicAfterwards classic;
    VorantAudioProcessor processor;
    VorantAudioProcessorEditor editor (processor, processor.presetManager, nullptr);
    for (const auto& skin : theme::skinList())
    {
        SCOPED_TRACE (skin.id);
        theme::setSkin (skin.id, false);

        std::unique_ptr<juce::AlertWindow> message (editor.getLookAndFeel().createAlertWindow (
            "Cannot open file", "File not found: take 3.wav", "OK", {}, {}, juce::MessageBoxIconType::InfoIcon, 1, &editor));
        juce::Component* ok = nullptr;
        for (auto* child : message->getChildren())
            if (dynamic_cast<juce::TextButton*> (child) != nullptr)
                ok = child;
        ASSERT_NE (ok, nullptr);
        ASSERT_GT (ok->getY(), 30) << message->getBounds().toString();
        expectSkinText (message->createComponentSnapshot (message->getLocalBounds(), true, 1.0f),
                        message->getLocalBounds().withBottom (ok->getY()).reduced (12, 8), "the message");

        juce::AlertWindow entry ("Rename preset", "New name", juce::MessageBoxIconType::NoIcon, &editor);
        entry.addTextEditor ("name", "Warm Vocal");
        entry.addButton ("OK", 1);
        auto* field = entry.getTextEditor ("name");
        ASSERT_NE (field, nullptr);
        expectSkinText (entry.createComponentSnapshot (entry.getLocalBounds(), true, 1.0f),
                        entry.getLocalArea (field, field->getLocalBounds().reduced (4, 3)), "the typed name");
    }
}
