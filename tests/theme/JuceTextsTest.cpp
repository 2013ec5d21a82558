/*
 * Checks that the texts JUCE itself supplies come out in the chosen language, first by asking
 * juce::translate for each listed text, then by building JUCE's real file chooser and reading its
 * buttons, labels and painted texts. The language and the default look-and-feel are shared by the
 * whole process, so local objects put them back in their destructors. A chooser takes its texts
 * when it is built, so the language is set before that; one that is already open is passed to
 * retranslate together with the index of the language it was showing.
 */
#include "editor/OverlayTestSupport.h"
#include "settings/JuceTexts.h"
#include "settings/Translations.h"
#include "standalone/AudioFixtures.h"
#include "support/PaintedTexts.h"
#include "theme/LookAndFeel.h"
#include "theme/Retranslation.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vorant;

namespace
{
// Restores English from a destructor because a failed ASSERT returns from the test at once and
// would skip a plain call at its end.
struct EnglishAfterwards
{
    ~EnglishAfterwards() { i18n::setLanguage ("en", false); }
};

/** The texts of the buttons and labels below root, in child order. */
juce::StringArray textsOf (juce::Component& root)
{
    juce::StringArray texts;
    // A std::function rather than auto, since the lambda has to call itself by name. Components
    // that are neither button nor label add nothing, but their children are still visited, so
    // nested texts are found.
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        if (auto* button = dynamic_cast<juce::Button*> (&c))
            texts.add (button->getButtonText());
        else if (auto* label = dynamic_cast<juce::Label*> (&c))
            texts.add (label->getText());
        for (auto* child : c.getChildren())
            walk (*child);
    };
    walk (root);
    return texts;
}

/** JUCE's save chooser as FileChooser builds it where the desktop offers none. */
struct SaveChooser
{
    explicit SaveChooser (const juce::File& folder)
        : browser (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles, folder, &filter, nullptr),
          box ("Export processed audio", {}, browser, false, juce::Colours::black, nullptr)
    {
        // Gives the dialog its size and so lays out its children; the test reads positions and
        // painted texts, which need real bounds.
        box.setSize (600, 500);
    }

    // Finds the path box by its type among the browser's direct children; nullptr if there is
    // none.
    juce::ComboBox* pathBox()
    {
        for (auto* child : browser.getChildren())
            if (auto* combo = dynamic_cast<juce::ComboBox*> (child))
                return combo;
        return nullptr;
    }

    // Depth-first search for the first button whose text matches exactly, or nullptr. The text
    // must be in the language the chooser currently shows.
    juce::Button* button (const juce::String& text)
    {
        std::function<juce::Button* (juce::Component&)> find = [&] (juce::Component& c) -> juce::Button*
        {
            if (auto* b = dynamic_cast<juce::Button*> (&c); b != nullptr && b->getButtonText() == text)
                return b;
            for (auto* child : c.getChildren())
                if (auto* found = find (*child))
                    return found;
            return nullptr;
        };
        return find (box);
    }

    // The order of these members matters: the browser is given a pointer to the filter and the
    // dialog a reference to the browser, so each must be built before, and destroyed after, the
    // one that uses it.
    juce::WildcardFileFilter filter { "*.wav", "*", {} };
    juce::FileBrowserComponent browser;
    juce::FileChooserDialogBox box;
};
} // namespace

// Every text of JUCE's own windows that users meet reaches JUCE in the chosen language, as
// the tables have it, and English again once English is chosen.
TEST (JuceTexts, JuceTranslatesEachOfItsTextsAsTheTablesDo)
{
    EnglishAfterwards english;
    // An empty list would let the loops below pass without checking anything.
    ASSERT_GT (i18n::juceTexts().size(), 20);
    for (const auto& language : i18n::languageList())
    {
        i18n::setLanguage (language.code, false);
        for (const auto& text : i18n::juceTexts())
        {
            EXPECT_EQ (juce::translate (text), i18n::translate (text)) << language.code;
            if (language.code != "en")
            {
                // Equality alone would also hold if both sides handed the English text back for
                // want of a line. This catches that, and so a listed text may not have a
                // translation identical to its English.
                EXPECT_NE (juce::translate (text), text) << language.code << " has no line for " << text;
            }
        }
    }
    i18n::setLanguage ("en", false);
    EXPECT_EQ (juce::translate (juce::String ("Cancel")), "Cancel");
}

// JUCE's save chooser and its new-folder box speak the language they open in, and an open
// chooser follows a switch of language.
TEST (JuceTexts, TheFileChooserAndItsNewFolderBoxSpeakTheLanguage)
{
    EnglishAfterwards english;
    test::ScratchFolder scratch;
    // JUCE's windows take the default look-and-feel, which the application makes this one.
    theme::LookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    // Declared after lookAndFeel and so destroyed before it: JUCE is back on its own look, which
    // nullptr selects, before the object it was using goes away.
    struct JucesAfterwards { ~JucesAfterwards() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); } } jucesAfterwards;
    struct Case
    {
        const char* language;
        // The positions carry meaning: chooser[0] is the file label and chooser[3] the button that
        // opens the folder box; newFolder holds that box's title, its message and its two buttons.
        juce::StringArray chooser, newFolder;
    };
    const Case cases[] = {
        { "en", { "file:", "Save", "Cancel", "New Folder" }, { "New Folder", "Please enter the name for the folder", "Create Folder", "Cancel" } },
        { "ru", { juce::String::fromUTF8 ("файл:"), juce::String::fromUTF8 ("Сохранить"), juce::String::fromUTF8 ("Отмена"),
                  juce::String::fromUTF8 ("Новая папка") },
                { juce::String::fromUTF8 ("Новая папка"), juce::String::fromUTF8 ("Введите имя папки"),
                  juce::String::fromUTF8 ("Создать папку"), juce::String::fromUTF8 ("Отмена") } },
        { "es", { "archivo:", "Guardar", "Cancelar", "Nueva carpeta" }, { "Nueva carpeta", "Escribe el nombre de la carpeta", "Crear carpeta", "Cancelar" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.language);
        i18n::setLanguage (c.language, false);
        SaveChooser chooser (scratch.folder);
        const auto shown = textsOf (chooser.box);
        for (const auto& text : c.chooser)
            EXPECT_TRUE (shown.contains (text)) << text << " not in " << shown.joinIntoString (" | ");

        // The file box's label reads whole, from the path box's left edge on.
        const auto painted = test::paintedTexts (chooser.box);
        const auto label = std::find_if (painted.begin(), painted.end(), [&] (const auto& t) { return t.text == c.chooser[0]; });
        ASSERT_NE (label, painted.end());
        EXPECT_FALSE (label->cutShort) << label->describe();
        auto* pathBox = chooser.pathBox();
        ASSERT_NE (pathBox, nullptr);
        // The path box is nested inside the browser, so its bounds are converted to the dialog's
        // coordinates before the left edges are compared.
        EXPECT_GE (label->room.getX(), (float) chooser.box.getLocalArea (pathBox, pathBox->getLocalBounds()).getX()) << label->describe();

        auto* newFolder = chooser.button (c.chooser[3]);
        ASSERT_NE (newFolder, nullptr);
        // triggerClick only posts the click, so the box does not exist yet when this returns; the
        // message loop has to run first.
        newFolder->triggerClick();
        juce::AlertWindow* box = nullptr;
        // The condition also stores the box it finds. The cast gives nullptr while nothing is
        // modal or the modal component is of another type, so box is valid once the wait succeeds.
        ASSERT_TRUE (test::runMessagesUntil ([&] { return (box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent())) != nullptr; }));
        EXPECT_EQ (box->getName(), c.newFolder[0]);
        // The description joins title and message, in English "New Folder. Please enter the name
        // for the folder".
        EXPECT_EQ (box->getDescription(), c.newFolder[0] + ". " + c.newFolder[1]);
        const auto buttons = textsOf (*box);
        EXPECT_TRUE (buttons.contains (c.newFolder[2]) && buttons.contains (c.newFolder[3])) << buttons.joinIntoString (" | ");
        // Zero is the result of a cancelled box, so no folder is made. The wait that follows keeps
        // the box from outliving this chooser or being taken for the next language's box.
        box->exitModalState (0);
        ASSERT_TRUE (test::runMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
    }

    // Opened in English, switched to Spanish while open.
    i18n::setLanguage ("en", false);
    SaveChooser open (scratch.folder);
    // chooseLanguage returns the index of the language it replaces, here 0 for English, and
    // retranslate needs it to bring the open dialog over.
    const int previous = i18n::chooseLanguage ("es", false);
    ASSERT_EQ (previous, 0);
    i18n::retranslate (open.box, previous);
    const auto shown = textsOf (open.box);
    // Row 2 is the Spanish case: the switched dialog must show the same words as one built in
    // Spanish.
    for (const auto& text : cases[2].chooser)
        EXPECT_TRUE (shown.contains (text)) << text << " not in " << shown.joinIntoString (" | ");
}
