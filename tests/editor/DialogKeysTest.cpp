// The dialogs of the editor with a text field, as a user meets them in a window on the display:
// the dialog opens, the window manager gives its window the focus, the user types and presses
// Return. Every key goes through the dialog window's peer to whatever holds the keyboard
// focus, as a user's keys do; what was typed must be what the command then uses.

#include "browser/PresetActions.h"
#include "browser/PresetMenus.h"
#include "editor/VorantAudioProcessorEditor.h"
#include "plugin/VorantAudioProcessor.h"
#include "standalone/AudioFixtures.h"
#include "standalone/FilePlayer.h"
#include "standalone/StandaloneBar.h"
#include "standalone/StandaloneBarIds.h"
#include "standalone/StandalonePlayers.h"
#include "support/DialogTyping.h"
#include "support/FindControl.h"
#include "support/PaintedTexts.h"
#include "support/TemporaryDocuments.h"
#include "tools/MatchPanel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vorant;

namespace
{
/** A standalone editor on the display, with a file player, its own Documents folder and a
    folder of audio files. */
struct DialogKeys : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
            << "this test needs a display (scripts/test.sh starts one)";
        processor.createFilePlayers();
        processor.players->filePlayer.prepareToPlay (512, 48000.0);
        processor.players->referencePlayer.prepareToPlay (512, 48000.0);
        for (const auto& file : { song, hit })
            ASSERT_TRUE (test::writeWav (file, 8000.0, 1, 8000 * 2, [] (int, juce::int64) { return 0.1f; }, 16));

        editor = std::make_unique<VorantAudioProcessorEditor> (processor, processor.presetManager, processor.players.get());
        editor->getPresetActions().showErrorBox = [this] (const juce::String& message, std::function<void()>) { errors.add (message); };
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (test::focus (*editor));
    }

    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        test::deliverPostedMessages();
        editor = nullptr;
    }

    /** Clicks the standalone bar's button id through the window, as the pointer does. */
    void clickBar (const char* id)
    {
        auto* button = test::findControl<juce::Button> (*editor, id);
        ASSERT_NE (button, nullptr) << id;
        ASSERT_TRUE (test::clickThroughWindow (*button)) << id;
    }

    /** Writes a user preset file (a bell of gain dB at 1 kHz) and reads the list again. */
    int addUserPreset (const juce::String& name, float gainDb)
    {
        auto& model = processor.presetManager;
        setParameterValue (processor.parameters, "b01_used", 1.0f);
        setParameterValue (processor.parameters, "b01_gain", gainDb);
        EXPECT_TRUE (model.writePresetFile (model.userFolder.getChildFile (name + ".vrnpreset"), name, nullptr));
        processor.presetManager.resetToInit();
        model.refresh();
        return model.indexOfId ("user:" + name + ".vrnpreset");
    }

    /** The "file:" box of JUCE's file chooser: the text editor its "file:" label is attached to. */
    static juce::TextEditor* fileBox (juce::Component& chooser)
    {
        if (auto* label = dynamic_cast<juce::Label*> (&chooser); label != nullptr && label->getText() == juce::translate ("file:"))
            return dynamic_cast<juce::TextEditor*> (label->getAttachedComponent());
        for (auto* child : chooser.getChildren())
            if (auto* box = fileBox (*child))
                return box;
        return nullptr;
    }

    /** The showing text button of root's tree with that text. */
    static juce::TextButton* buttonIn (juce::Component& root, const juce::String& text)
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (&root); button != nullptr && button->getButtonText() == text && button->isShowing())
            return button;
        for (auto* child : root.getChildren())
            if (auto* button = buttonIn (*child, text))
                return button;
        return nullptr;
    }

    test::TemporaryDocuments documents;
    test::EnglishAfterwards english;
    test::ScratchFolder scratch;
    juce::File song = scratch.file ("Night Drive.wav"), hit = scratch.file ("Reference Hit.wav");
    VorantAudioProcessor processor;
    std::unique_ptr<VorantAudioProcessorEditor> editor;
    juce::StringArray errors;
};

/** The dialog on top once it has the focus, typed into and confirmed with Return; false when
    it never showed or never closed. expectField: the field that must hold the focus with its
    text selected before the first key. returns: how many times Return is pressed. */
template <typename Dialog>
bool typeIntoDialog (const juce::String& text, const std::function<juce::TextEditor* (Dialog&)>& expectField, int returns = 1)
{
    juce::Component::SafePointer<Dialog> dialog (test::waitForModal<Dialog>());
    if (dialog == nullptr)
    {
        ADD_FAILURE() << "no dialog opened";
        return false;
    }
    if (! test::focusDialogWindow (*dialog))
    {
        ADD_FAILURE() << "the dialog's window never had the focus";
        return false;
    }

    auto* field = expectField (*dialog);
    if (field == nullptr)
    {
        ADD_FAILURE() << "the dialog has no such field";
        return false;
    }
    EXPECT_TRUE (test::focusedWithTextSelected (*field)) << "before typing \"" << text << "\"";

    EXPECT_TRUE (test::typeThenReturn (*field, text)) << "the field lost the focus while \"" << text << "\" was typed";
    for (int i = 1; i < returns && dialog != nullptr; ++i)
    {
        test::deliverPostedMessages(); // the text editor hands Return on through a message
        if (dialog == nullptr)
            break;
        EXPECT_TRUE (test::keyInto (*field, juce::KeyPress (juce::KeyPress::returnKey))) << "the field lost the focus";
    }
    const bool closed = test::runMessagesUntil ([&] { return dialog == nullptr || ! dialog->isCurrentlyModal(); });
    EXPECT_TRUE (closed) << "Return did not close the dialog; its field holds \"" << (closed ? juce::String() : field->getText()) << "\"";
    return closed;
}
} // namespace

TEST_F (DialogKeys, ThePresetDialogsTakeTheTypedNameOnReturn)
{
    auto& model = processor.presetManager;
    auto& actions = editor->getPresetActions();
    const int old = addUserPreset ("Old Name", 4.0f);
    ASSERT_GE (old, 0);
    const auto oldEntry = model.presets[old];

    struct Case
    {
        const char* title;
        std::function<void()> open;
        const char* typed;
        std::function<void()> alsoCheck;
    } cases[] = {
        { "Rename preset", [&] { actions.handlePresetMenuResult (PresetMenuId::rename, oldEntry.id, oldEntry.file); }, "Renamed",
          [&] { EXPECT_FALSE (oldEntry.file.existsAsFile()); } },
        // Opened with the mouse from the sidebar, over the Init settings ("My Preset" in the field).
        { "Save preset", [&] { ASSERT_TRUE (test::clickThroughWindow (editor->getPresetSidebar().getSaveAsButton())); },
          "Typed Name",
          [&]
          {
              EXPECT_EQ (model.currentName, "Typed Name");
              EXPECT_EQ (model.currentId, "user:Typed Name.vrnpreset");
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        c.open();
        ASSERT_NE (actions.getOpenDialog(), nullptr);
        EXPECT_EQ (actions.getOpenDialog()->getName(), c.title);
        ASSERT_TRUE (typeIntoDialog<juce::AlertWindow> (c.typed, [] (juce::AlertWindow& d) { return d.getTextEditor ("name"); }));
        EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("; ");

        // On disk under the typed name, and so in the model's list.
        const auto file = model.userFolder.getChildFile (juce::String (c.typed) + ".vrnpreset");
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr) << file.getFullPathName();
        EXPECT_EQ (xml->getStringAttribute ("name"), c.typed);
        const int index = model.indexOfId ("user:" + juce::String (c.typed) + ".vrnpreset");
        ASSERT_GE (index, 0);
        EXPECT_EQ (model.presets[index].name, c.typed);
        c.alsoCheck();
    }
}

TEST_F (DialogKeys, JucesFileChoosersTakeTheTypedFileOnReturn)
{
    ASSERT_FALSE (juce::FileChooser::isPlatformDialogAvailable())
        << "this test needs JUCE's own file chooser, which is used where neither zenity nor kdialog is installed";
    auto& model = processor.presetManager;
    auto* bar = editor->getStandaloneBar();
    ASSERT_NE (bar, nullptr);
    addUserPreset ("Other", -5.0f);
    auto* matchFile = test::findControl<juce::Button> (*editor, "match.file");
    ASSERT_NE (matchFile, nullptr);
    auto* match = matchFile->findParentComponentOfClass<MatchPanel>();
    ASSERT_NE (match, nullptr);
    const auto exported = scratch.file ("Typed Export.wav");

    struct Case
    {
        const char* what;
        std::function<void()> open;
        juce::String typed;
        int returns;
        std::function<bool()> used;
    } cases[] = {
        // Opens in the user preset folder: the name alone is enough.
        { "Load preset file", [&] { editor->getPresetActions().handleOptionsMenuResult (OptionsMenuId::loadFile); },
          "Other.vrnpreset", 1, [&] { return model.currentName == "Other"; } },
        // Opens in the folder of the file playing.
        { "open an audio file", [&] { clickBar (ids::bar::open); }, hit.getFileName(), 1,
          [&] { return processor.players->filePlayer.getFile() == hit; } },
        { "reference track", [&] { clickBar (ids::bar::reference); }, song.getFileName(), 1,
          [&] { return processor.players->referencePlayer.getFile() == song; } },
        // Opens with the input's name and " (VORANT).wav" in the box: typing replaces it.
        { "export", [&] { clickBar (ids::bar::exportFile); }, exported.getFileName(), 1,
          [&] { return exported.existsAsFile() && ! bar->isExporting(); } },
        // Opens in the user's music folder: a whole path takes JUCE's chooser to the file's
        // folder with its name in the box, and the next Return chooses it.
        { "EQ match reference", [&] { match->chooseReferenceFile(); }, song.getFullPathName(), 2,
          [&] { return ! match->getSession().getReferenceSpectrum().empty(); } },
    };

    ASSERT_TRUE (bar->openFile (song));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.open();
        ASSERT_TRUE (typeIntoDialog<juce::FileChooserDialogBox> (c.typed, [] (juce::FileChooserDialogBox& d) { return fileBox (d); },
                                                                 c.returns));
        EXPECT_TRUE (test::runMessagesUntil (c.used)) << "\"" << c.typed << "\" was not used";
        EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("; ");
        ASSERT_TRUE (test::focus (*editor));
    }
}

// Escape closes JUCE's file choosers as their Cancel does, with the focus in the file box
// (where it starts, text selected), as it closes the editor's own dialogs: nothing is opened,
// loaded or written, and the window is the user's again.
TEST_F (DialogKeys, EscapeClosesEveryFileChooserAsCancelDoesAndTheEditorsOwnDialogs)
{
    ASSERT_FALSE (juce::FileChooser::isPlatformDialogAvailable())
        << "this test needs JUCE's own file chooser, which is used where neither zenity nor kdialog is installed";
    auto& model = processor.presetManager;
    auto* bar = editor->getStandaloneBar();
    ASSERT_NE (bar, nullptr);
    const int old = addUserPreset ("Old Name", 4.0f);
    ASSERT_GE (old, 0);
    const auto oldEntry = model.presets[old];
    auto* matchFile = test::findControl<juce::Button> (*editor, "match.file");
    ASSERT_NE (matchFile, nullptr);
    auto* match = matchFile->findParentComponentOfClass<MatchPanel>();
    ASSERT_NE (match, nullptr);
    ASSERT_TRUE (bar->openFile (song));
    processor.players->filePlayer.pause();
    const auto exported = song.getSiblingFile ("Night Drive (VORANT).wav");

    struct Case
    {
        const char* what;
        std::function<void()> open;
        std::function<bool()> unchanged;
    } choosers[] = {
        { "open an audio file", [&] { clickBar (ids::bar::open); }, [&] { return processor.players->filePlayer.getFile() == song; } },
        { "reference track", [&] { clickBar (ids::bar::reference); }, [&] { return ! processor.players->referencePlayer.hasFile(); } },
        { "export", [&] { clickBar (ids::bar::exportFile); }, [&] { return ! exported.exists() && ! bar->isExporting(); } },
        { "EQ match reference", [&] { match->chooseReferenceFile(); }, [&] { return match->getSession().getReferenceSpectrum().empty(); } },
        { "Load preset file", [&] { editor->getPresetActions().handleOptionsMenuResult (OptionsMenuId::loadFile); },
          [&] { return model.currentName != "Old Name"; } },
    };

    for (const auto& c : choosers)
    {
        SCOPED_TRACE (c.what);
        c.open();
        juce::Component::SafePointer<juce::FileChooserDialogBox> chooser (test::waitForModal<juce::FileChooserDialogBox>());
        ASSERT_NE (chooser, nullptr);
        ASSERT_TRUE (test::focusDialogWindow (*chooser));
        auto* field = fileBox (*chooser);
        ASSERT_NE (field, nullptr);
        ASSERT_TRUE (test::focusedWithTextSelected (*field));

        ASSERT_TRUE (test::keyInto (*field, juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_TRUE (test::runMessagesUntil ([&] { return chooser == nullptr || ! chooser->isCurrentlyModal(); }))
            << "Escape did not close the chooser";
        test::deliverPostedMessages();
        EXPECT_TRUE (c.unchanged()) << "a cancelled chooser opens nothing";
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        ASSERT_TRUE (test::focus (*editor));
    }

    // The editor's own dialogs, for comparison: Escape in the rename dialog's field.
    auto& actions = editor->getPresetActions();
    actions.handlePresetMenuResult (PresetMenuId::rename, oldEntry.id, oldEntry.file);
    juce::Component::SafePointer<juce::AlertWindow> rename (test::waitForModal<juce::AlertWindow>());
    ASSERT_NE (rename, nullptr);
    ASSERT_TRUE (test::focusDialogWindow (*rename));
    auto* name = rename->getTextEditor ("name");
    ASSERT_NE (name, nullptr);
    ASSERT_TRUE (test::keyInto (*name, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (test::runMessagesUntil ([&] { return rename == nullptr || ! rename->isCurrentlyModal(); }));
    EXPECT_TRUE (oldEntry.file.existsAsFile()) << "nothing renamed";
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("; ");
}

TEST_F (DialogKeys, TheNewFolderBoxOfTheExportChooserTakesTheTypedName)
{
    ASSERT_FALSE (juce::FileChooser::isPlatformDialogAvailable())
        << "this test needs JUCE's own file chooser, which is used where neither zenity nor kdialog is installed";
    auto* bar = editor->getStandaloneBar();
    ASSERT_NE (bar, nullptr);
    ASSERT_TRUE (bar->openFile (song));
    ASSERT_NO_FATAL_FAILURE (clickBar (ids::bar::exportFile));

    juce::Component::SafePointer<juce::FileChooserDialogBox> chooser (test::waitForModal<juce::FileChooserDialogBox>());
    ASSERT_NE (chooser, nullptr);
    ASSERT_TRUE (test::focusDialogWindow (*chooser));
    auto* newFolder = buttonIn (*chooser, juce::translate ("New Folder"));
    ASSERT_NE (newFolder, nullptr);
    ASSERT_TRUE (test::clickThroughWindow (*newFolder));

    ASSERT_TRUE (typeIntoDialog<juce::AlertWindow> ("Mixes", [] (juce::AlertWindow& d) { return d.getTextEditor ("Folder Name"); }));
    EXPECT_TRUE (test::runMessagesUntil ([this] { return scratch.file ("Mixes").isDirectory(); }));

    ASSERT_NE (chooser, nullptr);
    chooser->exitModalState (0);
}

TEST_F (DialogKeys, TabGoesDownTheSaveDialogsFieldsToItsButtonsAndShiftTabBack)
{
    auto& actions = editor->getPresetActions();
    actions.saveAs();
    juce::Component::SafePointer<juce::AlertWindow> dialog (actions.getOpenDialog());
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (test::focusDialogWindow (*dialog));
    ASSERT_TRUE (test::focusedWithTextSelected (*dialog->getTextEditor ("name")));

    const auto focusedName = []
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (auto* button = dynamic_cast<juce::Button*> (focused))
            return button->getButtonText();
        return focused != nullptr ? focused->getName() : juce::String ("(nothing)");
    };
    // JUCE tells the focus listeners of a change through a message, which arrives before a
    // user's next key (the first one too): each key comes once the ones posted before it have
    // arrived, and the focus is read once its own have, where whatever listens has acted. The
    // window manager's events arrive meanwhile too: should another window have taken the
    // focus, the dialog's window asks for it back, as a user's click on it would, and JUCE
    // returns it to the component that had it.
    const auto settled = [&]
    {
        for (int attempt = 0; attempt < 10 && dialog != nullptr; ++attempt)
        {
            if (! test::focusDialogWindow (*dialog))
                return false;
            test::deliverPostedMessages();
            if (dialog != nullptr && dialog->getPeer() != nullptr && dialog->getPeer()->isFocused() && dialog->hasKeyboardFocus (true))
                return true;
        }
        return false;
    };
    ASSERT_TRUE (settled());
    const auto press = [&] (const juce::KeyPress& key)
    {
        ASSERT_NE (dialog, nullptr);
        test::pressThroughWindow (*dialog, key);
        ASSERT_TRUE (settled()) << "the dialog's window did not keep the focus";
    };
    const juce::StringArray down { "category", "description", "Save", "Cancel" };
    for (const auto& expected : down)
    {
        press (juce::KeyPress (juce::KeyPress::tabKey));
        EXPECT_EQ (focusedName(), expected);
    }
    const juce::StringArray up { "Save", "description", "category", "name" };
    for (const auto& expected : up)
    {
        press (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
        EXPECT_EQ (focusedName(), expected);
    }
    ASSERT_NE (dialog, nullptr);
    dialog->exitModalState (0);
}

// A name that cannot be used keeps what was typed: the "already exists" message's OK brings the
// rename dialog back, and No to "Replace preset?" the save dialog, each holding the typed name in
// its field with the keyboard there and the name selected, so the next keys replace it.
TEST_F (DialogKeys, ANameThatExistsBringsTheDialogBackWithTheTypedNameSelected)
{
    auto& model = processor.presetManager;
    auto& actions = editor->getPresetActions();
    std::function<void()> closeMessage;
    actions.showErrorBox = [&] (const juce::String& message, std::function<void()> closed)
    {
        errors.add (message);
        closeMessage = std::move (closed);
    };
    addUserPreset ("Taken", 2.0f);
    const auto other = model.presets[addUserPreset ("Other", 3.0f)];

    actions.handlePresetMenuResult (PresetMenuId::rename, other.id, other.file);
    ASSERT_TRUE (typeIntoDialog<juce::AlertWindow> ("Taken", [] (juce::AlertWindow& d) { return d.getTextEditor ("name"); }));
    ASSERT_TRUE (test::runMessagesUntil ([&] { return ! errors.isEmpty(); }));
    EXPECT_EQ (errors, juce::StringArray ("A user preset called \"Taken\" already exists."));
    ASSERT_TRUE (closeMessage);
    closeMessage(); // the message's OK

    const auto backWithTheName = [] (const juce::String& title, const juce::String& typed)
    {
        auto* dialog = test::waitForModal<juce::AlertWindow>();
        ASSERT_NE (dialog, nullptr) << title;
        EXPECT_EQ (dialog->getName(), title);
        ASSERT_TRUE (test::focusDialogWindow (*dialog)) << title;
        auto* name = dialog->getTextEditor ("name");
        ASSERT_NE (name, nullptr);
        EXPECT_EQ (name->getText(), typed);
        EXPECT_TRUE (test::focusedWithTextSelected (*name)) << title;
        dialog->exitModalState (0);
        test::deliverPostedMessages();
    };
    backWithTheName ("Rename preset", "Taken");
    EXPECT_TRUE (other.file.existsAsFile());

    actions.saveAs();
    ASSERT_TRUE (typeIntoDialog<juce::AlertWindow> ("Taken", [] (juce::AlertWindow& d) { return d.getTextEditor ("name"); }));
    ASSERT_TRUE (test::runMessagesUntil ([&] { return actions.getOpenDialog() != nullptr; }));
    ASSERT_EQ (actions.getOpenDialog()->getName(), "Replace preset?");
    juce::Component::SafePointer<juce::AlertWindow> replace (actions.getOpenDialog());
    ASSERT_TRUE (test::focusDialogWindow (*replace));
    test::pressThroughWindow (*replace, juce::KeyPress (juce::KeyPress::escapeKey)); // No
    ASSERT_TRUE (test::runMessagesUntil ([&] { return replace == nullptr; }));
    backWithTheName ("Save preset", "Taken");
    EXPECT_EQ (errors.size(), 1);
}

// Preset files another program adds to the user folder show once the window gains the focus
// again (the user comes back from the file manager).
TEST_F (DialogKeys, APresetFileAddedMeanwhileShowsOnceTheWindowGainsTheFocus)
{
    auto& model = processor.presetManager;
    auto& sidebar = editor->getPresetSidebar();
    ASSERT_TRUE (sidebar.isShowing());
    const auto listed = [&] { return model.indexOfId ("user:From Elsewhere.vrnpreset") >= 0; };

    test::OtherWindow elsewhere;
    ASSERT_TRUE (elsewhere.takeFocus());

    auto file = model.userFolder.getChildFile ("From Elsewhere.vrnpreset");
    ASSERT_TRUE (model.writePresetFile (file, "From Elsewhere", nullptr));
    test::deliverPostedMessages();
    EXPECT_FALSE (listed()) << "nothing read the folder while another window had the focus";

    const auto userHeader = [&]
    {
        for (const auto& row : sidebar.getList().getRows())
            if (row.kind == RowKind::categoryHeader && row.text == "User Presets")
                return true;
        return false;
    };
    EXPECT_FALSE (userHeader());

    ASSERT_TRUE (test::focus (*editor));
    EXPECT_TRUE (test::runMessagesUntil (listed));
    EXPECT_TRUE (userHeader()) << "the sidebar lists it";

    // Moves of the focus inside the window read nothing.
    ASSERT_TRUE (file.deleteFile());
    sidebar.getSearchBox().grabKeyboardFocus();
    test::deliverPostedMessages();
    EXPECT_TRUE (listed());
}

// The export's outcome in the bar's status line follows a switch of language.
TEST_F (DialogKeys, TheExportsOutcomeInTheBarFollowsALanguageSwitch)
{
    ASSERT_FALSE (juce::FileChooser::isPlatformDialogAvailable())
        << "this test needs JUCE's own file chooser, which is used where neither zenity nor kdialog is installed";
    auto* bar = editor->getStandaloneBar();
    ASSERT_NE (bar, nullptr);
    ASSERT_TRUE (bar->openFile (song));
    ASSERT_NO_FATAL_FAILURE (clickBar (ids::bar::exportFile));
    const auto exported = scratch.file ("song.wav");
    ASSERT_TRUE (typeIntoDialog<juce::FileChooserDialogBox> (exported.getFileName(),
                                                             [] (juce::FileChooserDialogBox& d) { return fileBox (d); }));
    ASSERT_TRUE (test::runMessagesUntil ([&] { return exported.existsAsFile() && ! bar->isExporting()
                                                      && bar->getStatusMessage() == "Exported song.wav"; }, 60.0))
        << bar->getStatusMessage();

    const auto painted = [&]
    {
        juce::StringArray texts;
        for (const auto& t : test::paintedTexts (*bar))
            texts.add (t.text);
        return texts;
    };
    EXPECT_TRUE (painted().contains ("Exported song.wav")) << painted().joinIntoString (" | ");

    i18n::setLanguage ("es", false);
    EXPECT_EQ (bar->getStatusMessage(), juce::String::fromUTF8 ("Exportado: song.wav"));
    EXPECT_TRUE (painted().contains (juce::String::fromUTF8 ("Exportado: song.wav"))) << painted().joinIntoString (" | ");
    i18n::setLanguage ("ru", false);
    EXPECT_TRUE (painted().contains (juce::String::fromUTF8 ("Экспортировано: song.wav"))) << painted().joinIntoString (" | ");
}
