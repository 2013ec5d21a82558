/*
 * Runs the preset commands (save, rename, delete, load, paste, quit and others) with the test in
 * the user's place. Error messages and the clipboard are routed into the fixture, so a message is
 * only noted down and the test decides when it closes. Dialogs are answered by ending their modal
 * state, after which the message loop has to run before the result takes effect. The outcome is
 * then read from the files, the undo history, the model's current preset and the counted
 * callbacks. Many tests check that a command that is refused, cancelled or overtaken changes
 * nothing.
 */
#include "PresetRig.h"
#include "browser/PresetActions.h"
#include "browser/PresetMenus.h"
#include "browser/QuitQuestion.h"

#include "settings/Translations.h"
#include "theme/Retranslation.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vorant;

namespace
{
// The processor, the model and the folders come from PresetRig. As a base class it is built before
// the members below and destroyed after them, so the references that the actions take stay valid.
struct PresetCommands : ::testing::Test, test::PresetRig
{
    PresetCommands()
    {
        // No box is shown. What should happen on closing is stored instead of called, so a test
        // can look at the state between the message and its closing.
        actions->showErrorBox = [this] (const juce::String& message, std::function<void()> closed)
        {
            errors.add (message);
            closeError = std::move (closed);
        };
        actions->onPresetLoaded = [this] { ++loads; };
        actions->onListChanged = [this] { ++listChanges; };
        // Copy and paste go through a string, so the tests neither depend on the system clipboard
        // nor overwrite it.
        actions->readClipboard = [this] { return clipboard; };
        actions->writeClipboard = [this] (const juce::String& text) { clipboard = text; };
    }

    /** The open dialog's title, empty for none. */
    juce::String openDialogTitle() const
    {
        auto* dialog = actions->getOpenDialog();
        return dialog != nullptr ? dialog->getName() : juce::String();
    }

    /** Closes the open dialog as its button with this result would, and waits until it is gone. */
    void answer (int result)
    {
        // Turns null once the dialog is deleted, which is what the wait below looks for; a plain
        // pointer could not tell.
        juce::Component::SafePointer<juce::AlertWindow> dialog (actions->getOpenDialog());
        ASSERT_NE (dialog, nullptr);
        // This only asks for the end of the modal state. The result is handed over later from the
        // message loop, so the commands have done nothing yet when it returns.
        dialog->exitModalState (result);
        ASSERT_TRUE (test::runMessagesUntil ([&dialog] { return dialog == nullptr; }));
    }

    /** Opens "Rename preset" for the preset at index, types typed and presses Rename. */
    void renameTo (int index, const juce::String& typed)
    {
        actions->rename (index);
        ASSERT_EQ (openDialogTitle(), "Rename preset");
        actions->getOpenDialog()->getTextEditor ("name")->setText (typed);
        // In these dialogs 1 is the confirming button and 0 is Cancel or No; the quit question has
        // its own QuitAnswer values.
        answer (1);
    }

    /** Reports when the component it listens to is being deleted. */
    struct DeletionWatch : juce::ComponentListener
    {
        std::function<void()> onDelete;
        // Runs from the component's destructor, so onDelete must not use the component. It must
        // also be set before listening starts, since calling an empty std::function throws.
        void componentBeingDeleted (juce::Component&) override { onDelete(); }
    };

    // Declared before the actions that refer to it: members are destroyed in reverse order, so the
    // actions go first.
    juce::Component parent;
    // Held by pointer so that a test can destroy the actions early, while a dialog is open.
    std::unique_ptr<PresetActions> actions = std::make_unique<PresetActions> (processor, model, parent);
    juce::StringArray errors;
    /** What closing the last error message does, as its OK button would (empty: nothing). */
    std::function<void()> closeError;
    juce::String clipboard;
    int loads = 0, listChanges = 0;
};
} // namespace

TEST_F (PresetCommands, SaveOfAnythingButAReadableUserPresetOpensSavePresetAndWritesNothing)
{
    const int damaged = addDamagedPreset ("Broken.vrnpreset");
    const auto outside = documents.folder.getChildFile ("Elsewhere.vrnpreset");
    ASSERT_TRUE (model.writePresetFile (outside, "Elsewhere", nullptr));
    // Taken once the damaged file exists, so a later difference can only come from the commands
    // under test.
    const auto before = userFiles();

    struct Case
    {
        const char* what;
        // Makes the current settings come from something that save() cannot write back to.
        std::function<void()> arrange;
    } cases[] = {
        { "a factory preset", [this] { ASSERT_TRUE (model.loadPreset (firstOfCategory ("Vocals"), nullptr)); } },
        { "a file from outside the user folder", [&] { ASSERT_TRUE (model.loadPresetFile (outside, nullptr)); } },
        { "pasted settings", [this] { ASSERT_TRUE (model.pasteSettings (model.settingsText(), nullptr)); } },
        { "a damaged user file", [&] { model.setCurrent (model.presets[damaged].id, "Broken"); } },
    };

    for (const auto& c : cases)
    {
        c.arrange();
        changeSomething();
        actions->save();

        EXPECT_EQ (openDialogTitle(), "Save preset") << c.what;
        EXPECT_EQ (userFiles(), before) << c.what;
        // Cancel must write nothing either, hence the second comparison of the files.
        answer (0);
        EXPECT_EQ (userFiles(), before) << c.what;
        EXPECT_TRUE (errors.isEmpty()) << c.what << ": " << errors.joinIntoString ("; ");
    }
}

TEST_F (PresetCommands, SaveRewritesTheCurrentUserPresetInPlace)
{
    // Category and description are given so that the test can see them survive a save that asks
    // for neither.
    const int mine = addUserPreset ("Mine.vrnpreset", "Mine", "Drums", "Punchy");
    ASSERT_TRUE (actions->load (mine));
    changeSomething();
    ASSERT_TRUE (model.isModified());

    actions->save();
    EXPECT_EQ (actions->getOpenDialog(), nullptr);
    EXPECT_FALSE (model.isModified());
    EXPECT_EQ (listChanges, 1);

    // Reads the list again, so that the entry shows what the file holds.
    model.refresh();
    const auto& entry = model.presets[model.indexOfId ("user:Mine.vrnpreset")];
    EXPECT_EQ (entry.category, "Drums");
    EXPECT_EQ (entry.description, "Punchy");
    const auto saved = model.presetXml (model.indexOfId (entry.id), nullptr);
    ASSERT_NE (saved, nullptr);
    // Compares with XML built from the settings as they are now, which shows that the change
    // itself reached the file.
    EXPECT_EQ (saved->toString(), model.buildPresetXml ("Mine", "Drums", "Punchy")->toString());
}

TEST_F (PresetCommands, TheReplaceQuestionOpensOnlyOnceTheSaveDialogIsGoneAndCancelWritesNothing)
{
    addUserPreset ("Vocal Bus.vrnpreset", "Vocal Bus", "Vocals");
    const auto file = model.userFolder.getChildFile ("Vocal Bus.vrnpreset");
    const auto original = file.loadFileAsString();
    changeSomething();

    // Cancel comes first because it leaves file and settings as they were, so the second pass
    // starts from the same state. After a confirmed replace the settings would no longer be
    // modified.
    for (const int choice : { 0, 1 })
    {
        actions->saveAs();
        ASSERT_EQ (openDialogTitle(), "Save preset");
        juce::Component::SafePointer<juce::AlertWindow> saveDialog (actions->getOpenDialog());
        // The blanks around the name have to be dropped for it to meet the existing "Vocal Bus".
        saveDialog->getTextEditor ("name")->setText ("  Vocal Bus ");

        // What is open while the save dialog is being deleted: nothing yet.
        DeletionWatch watch;
        // Stays like this if the deletion is never reported, so the check for an empty title fails
        // instead of passing by accident.
        juce::String openWhileDeleted = "(not deleted)";
        watch.onDelete = [&] { openWhileDeleted = openDialogTitle(); };
        // The watch is local to this pass, so the dialog has to be gone before the pass ends; the
        // wait below sees to that.
        saveDialog->addComponentListener (&watch);
        saveDialog->exitModalState (1);

        ASSERT_TRUE (test::runMessagesUntil ([this] { return openDialogTitle() == "Replace preset?"; }));
        EXPECT_EQ (saveDialog, nullptr);
        EXPECT_EQ (openWhileDeleted, "");

        answer (choice);
        EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("; ");
        if (choice == 0)
        {
            EXPECT_EQ (file.loadFileAsString(), original);
            EXPECT_EQ (listChanges, 0);
            EXPECT_TRUE (model.isModified());
        }
        else
        {
            EXPECT_NE (file.loadFileAsString(), original);
            // The settings now belong to the replaced preset, whose id is "user:" followed by its
            // file name.
            EXPECT_EQ (model.currentId, "user:Vocal Bus.vrnpreset");
            EXPECT_FALSE (model.isModified());
            EXPECT_EQ (listChanges, 1);
        }
    }
}

TEST_F (PresetCommands, SaveAsOffersTheCurrentNameCategoryAndRejectsAnEmptyName)
{
    ASSERT_TRUE (actions->load (firstOfCategory ("Mastering")));
    actions->saveAs();
    auto* dialog = actions->getOpenDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("name"), model.currentName);
    ASSERT_NE (dialog->getComboBoxComponent ("category"), nullptr);
    EXPECT_EQ (dialog->getComboBoxComponent ("category")->getText(), "Mastering");
    // A category added to the box or taken from it changes this number.
    EXPECT_EQ (dialog->getComboBoxComponent ("category")->getNumItems(), 22);
    EXPECT_EQ (dialog->getTextEditorContents ("description"), ""); // a factory preset's description is not offered

    dialog->getTextEditor ("name")->setText ("   ");
    // A name of blanks alone counts as empty.
    answer (1);
    EXPECT_EQ (errors, juce::StringArray ("Please enter a preset name."));
    EXPECT_TRUE (userFiles().isEmpty());

    // closeError has not been called, so the rejected dialog does not come back and saveAs() opens
    // a new one based on Init.
    actions->resetToInit();
    actions->saveAs();
    // Init does not offer its own name; a general one takes its place.
    EXPECT_EQ (actions->getOpenDialog()->getTextEditorContents ("name"), "My Preset");
    EXPECT_EQ (actions->getOpenDialog()->getComboBoxComponent ("category")->getText(), "User"); // Init is no key
    answer (0);
}

TEST_F (PresetCommands, AMenuChoiceForAPresetThatIsGoneMeetsTheRightMessageOrNothing)
{
    // The preset behind it takes its place in the list: only the id tells them apart.
    const int index = addUserPreset ("A Temp.vrnpreset", "Temp");
    addUserPreset ("B Next.vrnpreset", "Next");
    // A copy, since the refresh below puts another preset at this index.
    const auto entry = model.presets[index];
    ASSERT_TRUE (entry.file.deleteFile());
    model.refresh();
    ASSERT_EQ (model.presets[index].name, "Next");

    struct Case
    {
        int choice;
        // Null where the command is expected to pass over the missing preset in silence.
        const char* error;
        bool undoStep;
    } cases[] = {
        { PresetMenuId::load, "Preset index out of range", false },
        { PresetMenuId::duplicate, "Preset index out of range", false },
        { PresetMenuId::rename, nullptr, false },
        { PresetMenuId::remove, nullptr, false },
        { PresetMenuId::favourite, nullptr, false },
    };

    for (const auto& c : cases)
    {
        errors.clear();
        processor.stateManager.clearHistory();
        // Id and file are those of the deleted preset, as a menu opened before the deletion would
        // pass them on.
        actions->handlePresetMenuResult (c.choice, entry.id, entry.file);

        EXPECT_EQ (errors, c.error != nullptr ? juce::StringArray (c.error) : juce::StringArray()) << c.choice;
        EXPECT_EQ (processor.stateManager.canUndo(), c.undoStep) << c.choice;
        EXPECT_EQ (actions->getOpenDialog(), nullptr) << c.choice;
        EXPECT_EQ (loads, 0);
        // Acting on the old index instead of the id would have loaded this neighbour.
        EXPECT_NE (model.currentName, "Next");
    }
    EXPECT_TRUE (model.favorites.isEmpty());
    // One file left means that "Next" was neither deleted nor duplicated.
    EXPECT_EQ (userFiles().size(), 1);
}

TEST_F (PresetCommands, ASecondDialogClosesTheFirstWithoutItsResult)
{
    const int index = addUserPreset ("Keep.vrnpreset", "Keep");
    const auto file = model.presets[index].file;

    actions->remove (index);
    ASSERT_EQ (openDialogTitle(), "Delete preset?");
    juce::Component::SafePointer<juce::AlertWindow> first (actions->getOpenDialog());

    actions->rename (index);
    // The first dialog is already gone when rename() returns, without the message loop having run.
    EXPECT_EQ (first, nullptr);
    ASSERT_EQ (openDialogTitle(), "Rename preset");
    auto* second = actions->getOpenDialog();

    // The first dialog's late result must neither act nor take the second dialog with it.
    test::deliverPostedMessages();
    EXPECT_EQ (actions->getOpenDialog(), second);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (listChanges, 0);

    second->getTextEditor ("name")->setText ("Kept");
    answer (1);
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("; ");
    EXPECT_FALSE (file.existsAsFile());
    EXPECT_GE (model.indexOfId ("user:Kept.vrnpreset"), 0);
    // Exactly one change, from the rename; the closed delete question added none.
    EXPECT_EQ (listChanges, 1);
}

TEST_F (PresetCommands, DeleteMovesTheFileToTheTrashOnlyWhenConfirmed)
{
    const int index = addUserPreset ("Gone.vrnpreset", "Gone");
    const auto file = model.presets[index].file;

    actions->remove (index);
    answer (0);
    EXPECT_TRUE (file.existsAsFile());

    actions->remove (index);
    answer (1);
    EXPECT_FALSE (file.existsAsFile());
    EXPECT_TRUE (trash.folder.getChildFile ("files/Gone.vrnpreset").existsAsFile());
    // indexOfId() gives a negative number for an id that is not in the list.
    EXPECT_LT (model.indexOfId ("user:Gone.vrnpreset"), 0);
    EXPECT_TRUE (errors.isEmpty());

    actions->remove (firstOfCategory ("Bass")); // factory presets are not deleted, nor asked about
    EXPECT_EQ (actions->getOpenDialog(), nullptr);
}

// The delete question names where the file goes as the desktop does: the Trash on Linux (the
// freedesktop trash the file is moved to), the Recycle Bin on Windows, in each language.
TEST_F (PresetCommands, TheDeleteQuestionNamesTheDesktopsTrash)
{
    // Restores English in its destructor, so that a failed ASSERT, which leaves the test early,
    // cannot pass another language on to later tests.
    struct EnglishAfterwards { ~EnglishAfterwards() { i18n::setLanguage ("en", false); } } englishAfterwards;
   #if JUCE_WINDOWS
    const char* const expected[] = { "\"Gone\" will be moved to the Recycle Bin.", "«Gone» будет перемещён в корзину Windows.",
                                     "«Gone» se moverá a la Papelera de reciclaje." };
   #else
    const char* const expected[] = { "\"Gone\" will be moved to the Trash.", "«Gone» будет перемещён в корзину.",
                                     "«Gone» se moverá a la Papelera." };
   #endif
    const int index = addUserPreset ("Gone.vrnpreset", "Gone");
    // The index serves both lists, so the expected texts must stand in the order of
    // languageList(): English, Russian, Spanish.
    for (int language = 0; language < 3; ++language)
    {
        i18n::setLanguage (i18n::languageList()[(size_t) language].code, false);
        actions->remove (index);
        auto* dialog = actions->getOpenDialog();
        ASSERT_NE (dialog, nullptr);
        // The window gives its title and its message to assistive technology as one text.
        EXPECT_EQ (dialog->getDescription(), dialog->getName() + ". " + juce::String::fromUTF8 (expected[language]));
        // Cancel keeps the preset in place, so the same index is good for the next language.
        answer (0);
    }
}

TEST_F (PresetCommands, EveryCommandThatReplacesTheSettingsRecordsOneUndoStepFirst)
{
    const int vocals = firstOfCategory ("Vocals");
    ASSERT_TRUE (model.loadPreset (firstOfCategory ("Bass"), nullptr));
    const auto bassName = model.currentName;

    // They run in this order, each on what the one before left: step() goes on from Init, revert()
    // from where step() landed.
    const std::function<void()> commands[] = {
        [&] { actions->load (vocals); },
        [&] { actions->resetToInit(); },
        [&] { actions->step (1); },
        [&] { actions->revert(); },
        [&] {
            // The text is that of the current settings, so a paste is recorded even when it
            // changes no value.
            clipboard = model.settingsText();
            actions->handleOptionsMenuResult (OptionsMenuId::pasteSettings);
        },
    };

    for (const auto& command : commands)
    {
        // Without this, the step of the command before would satisfy the check for this one.
        processor.stateManager.clearHistory();
        command();
        EXPECT_TRUE (processor.stateManager.canUndo());
    }
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("; ");

    // One undo brings back what the first load replaced.
    processor.stateManager.clearHistory();
    ASSERT_TRUE (model.loadPreset (firstOfCategory ("Bass"), nullptr));
    actions->load (vocals);
    processor.stateManager.undo();
    EXPECT_EQ (model.currentName, bassName);
}

TEST_F (PresetCommands, CopyThenPasteBringsBackTheSettingsUnderTheirName)
{
    ASSERT_TRUE (actions->load (firstOfCategory ("Guitar")));
    const auto name = model.currentName;
    const auto values = model.currentValues();

    actions->handleOptionsMenuResult (OptionsMenuId::copySettings);
    const auto text = clipboard;
    // On failure only the first 40 characters are printed, not the whole preset.
    EXPECT_TRUE (text.startsWith ("<VORANTPreset")) << text.substring (0, 40);
    EXPECT_TRUE (holdsPresetSettings (text));

    // Moves away from the copied settings, so that the paste has something to bring back.
    actions->resetToInit();
    actions->handleOptionsMenuResult (OptionsMenuId::pasteSettings);
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("; ");
    EXPECT_EQ (model.currentName, name);
    // Pasted settings keep their name but belong to no listed preset, which is why save() opens
    // "Save preset" for them.
    EXPECT_EQ (model.currentId, "");
    EXPECT_EQ (model.currentValues(), values);
}

TEST_F (PresetCommands, TheDefaultPresetIsWrittenAndClearedIntoTheTrash)
{
    const auto file = PresetManager::defaultPresetFile();
    actions->handleOptionsMenuResult (OptionsMenuId::saveDefault);
    EXPECT_TRUE (file.existsAsFile());
    // The default preset is no entry of the list, so nobody is told of a list change.
    EXPECT_EQ (listChanges, 0);

    actions->handleOptionsMenuResult (OptionsMenuId::clearDefault);
    EXPECT_FALSE (file.existsAsFile());
    EXPECT_TRUE (trash.folder.getChildFile ("files").getChildFile (file.getFileName()).existsAsFile());
}

TEST_F (PresetCommands, FoldersGoToTheFileManagerAsOneArgumentWhateverTheirNames)
{
    test::FakeDesktopOpener opener;
    // To a shell each part has a meaning: both substitutions would run touch and create a file,
    // the semicolon ends a command and the quote opens a string.
    const juce::String folderName = "$(touch pwned) `touch pwned2`; \"x";
    const int index = addUserPreset (folderName + "/Odd.vrnpreset", "Odd");
    ASSERT_GE (index, 0);
    const auto entry = model.presets[index];

    actions->handlePresetMenuResult (PresetMenuId::showInFolder, entry.id, entry.file);
    // The whole path is expected as one line, with its blanks and quotes intact. It is the folder
    // that is opened, not the preset in it.
    EXPECT_EQ (opener.nextArguments(), entry.file.getParentDirectory().getFullPathName() + "\n");

    actions->handleOptionsMenuResult (OptionsMenuId::openFolder);
    EXPECT_EQ (opener.nextArguments(), model.userFolder.getFullPathName() + "\n");

    // touch with a relative name would have left its files in the working directory.
    for (const auto* name : { "pwned", "pwned2" })
        EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile (name).exists()) << name;
}

TEST_F (PresetCommands, ResultsThatArriveAfterDestructionDoNothing)
{
    const int index = addUserPreset ("Stay.vrnpreset", "Stay");
    const auto file = model.presets[index].file;

    actions->remove (index);
    juce::Component::SafePointer<juce::AlertWindow> dialog (actions->getOpenDialog());
    ASSERT_NE (dialog, nullptr);
    // With the delete question above, a dialog and two menus are now waiting for an answer.
    actions->showOptionsMenu (&parent);
    actions->showPresetMenu (index, &parent);

    actions.reset();
    EXPECT_EQ (dialog, nullptr);
    // Makes any menu still open give its result now, when the actions that asked for it no longer
    // exist.
    juce::PopupMenu::dismissAllActiveMenus();
    test::deliverPostedMessages();
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (listChanges, 0);
}

TEST_F (PresetCommands, DialogsTakeTheLookOfTheirParentFieldsIncluded)
{
    // A text editor colours its text as the text goes in: the look must be there before.
    // The name's text is selected once the window manager has given the dialog the focus,
    // which may come before the picture or after it: selected, it takes the look's colour
    // for selected text.
    juce::LookAndFeel_V4 look;
    look.setColour (juce::TextEditor::textColourId, juce::Colours::lime);
    look.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::lime);
    // Black behind the text keeps lime pixels a sign of the text alone.
    look.setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    parent.setLookAndFeel (&look);

    actions->saveAs();
    auto* dialog = actions->getOpenDialog();
    ASSERT_NE (dialog, nullptr);
    // Compares addresses: it must be the parent's own look, not an equal one.
    EXPECT_EQ (&dialog->getLookAndFeel(), &look);

    auto* name = dialog->getTextEditor ("name");
    ASSERT_NE (name, nullptr);
    const auto picture = name->createComponentSnapshot (name->getLocalBounds());
    // The edges of letters are blended with the background, so pixels near lime count too, and
    // more than ten are enough as proof.
    int lime = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            lime += test::coloursNear (picture.getPixelAt (x, y), juce::Colours::lime, 40) ? 1 : 0;
    EXPECT_GT (lime, 10);

    answer (0);
    // The look is a local and the parent outlives it, so the parent has to let go of it here. The
    // dialog, which uses it as well, is closed just before.
    parent.setLookAndFeel (nullptr);
}

// A preset that cannot be read, an index that is gone and a clipboard without settings change
// nothing: nothing is recorded either, so Undo does not light up for them; the message says why.
TEST_F (PresetCommands, ACommandThatAppliesNothingRecordsNothing)
{
    const int damaged = addDamagedPreset ("Broken.vrnpreset");
    ASSERT_TRUE (model.loadPreset (firstOfCategory ("Bass"), nullptr));
    const auto values = model.currentValues();
    const auto id = model.currentId;

    struct Case
    {
        const char* what;
        std::function<void()> command;
        const char* error;
    } cases[] = {
        { "a damaged preset", [&] { EXPECT_FALSE (actions->load (damaged)); },
          "Could not read preset \"Broken\". The file is damaged or not a VORANT preset." },
        { "an index past the list", [&] { EXPECT_FALSE (actions->load (model.presets.size())); }, "Preset index out of range" },
        { "a clipboard without settings",
          [&]
          {
              clipboard = "not settings";
              actions->handleOptionsMenuResult (OptionsMenuId::pasteSettings);
          },
          "The clipboard does not contain VORANT settings" },
    };

    for (const auto& c : cases)
    {
        errors.clear();
        processor.stateManager.clearHistory();
        c.command();
        EXPECT_FALSE (processor.stateManager.canUndo()) << c.what;
        // Comparing the whole list also rules out a second message for the same failure.
        EXPECT_EQ (errors, juce::StringArray (c.error)) << c.what;
        EXPECT_EQ (model.currentValues(), values) << c.what;
        EXPECT_EQ (model.currentId, id) << c.what;
    }
    EXPECT_EQ (loads, 0);

    // The file chooser's load: a file that is XML but no preset is told before anything changes.
    const auto notAPreset = documents.folder.getChildFile ("Other.xml");
    ASSERT_TRUE (notAPreset.replaceWithText ("<Something/>"));
    int recorded = 0;
    juce::String error;
    // The last argument is what a caller uses to record before the settings change. No call at all
    // shows that the file was turned down before that point.
    EXPECT_FALSE (model.loadPresetFile (notAPreset, &error, [&] { ++recorded; }));
    EXPECT_EQ (error, "Not a VORANT preset");
    EXPECT_EQ (recorded, 0);
}

// A name that cannot be used keeps what was typed: once its message is closed, the dialog is back
// with the typed name (and, for Save, the category and description) in its fields.
TEST_F (PresetCommands, ANameThatCannotBeUsedBringsTheDialogBackWithWhatWasTyped)
{
    addUserPreset ("Taken.vrnpreset", "Taken", "Drums");
    const int mine = addUserPreset ("Mine.vrnpreset", "Mine");
    // Kept as a copy, because the rename below gives the preset a new id.
    const auto mineId = model.presets[mine].id;

    // Rename to a name that exists: the message, and back to "Rename preset" holding it.
    ASSERT_NO_FATAL_FAILURE (renameTo (mine, "Taken"));
    EXPECT_EQ (errors, juce::StringArray ("A user preset called \"Taken\" already exists."));
    EXPECT_EQ (actions->getOpenDialog(), nullptr);
    // Between the message and its closing no dialog is open, yet one is still to come.
    // askBeforeQuit() has to respect this state too, as the quit test checks.
    EXPECT_TRUE (actions->isDialogPending()) << "the message leads back to the dialog";
    // Checked first, since calling an empty std::function throws.
    ASSERT_TRUE (closeError);
    closeError();
    ASSERT_EQ (openDialogTitle(), "Rename preset");
    EXPECT_EQ (actions->getOpenDialog()->getTextEditorContents ("name"), "Taken");
    actions->getOpenDialog()->getTextEditor ("name")->setText ("Fresh");
    answer (1);
    EXPECT_GE (model.indexOfId ("user:Fresh.vrnpreset"), 0);
    EXPECT_LT (model.indexOfId (mineId), 0);
    EXPECT_FALSE (actions->isDialogPending());

    // Save as a name that exists, then No to "Replace preset?": back to "Save preset" with all three fields.
    changeSomething();
    struct Case
    {
        const char* typed;
        const char* error; // null: the replace question
    } cases[] = { { " Taken ", nullptr }, { "   ", "Please enter a preset name." } };
    for (const auto& c : cases)
    {
        errors.clear();
        // Cleared so that the check further down proves that this case set it.
        closeError = nullptr;
        const auto taken = model.userFolder.getChildFile ("Taken.vrnpreset").loadFileAsString();
        actions->saveAs();
        auto* dialog = actions->getOpenDialog();
        ASSERT_NE (dialog, nullptr);
        dialog->getTextEditor ("name")->setText (c.typed);
        // The box shows translated names. In English the translation of this key is the key
        // itself, which the comparison below relies on.
        dialog->getComboBoxComponent ("category")->setText (i18n::translate ("Mastering"), juce::dontSendNotification);
        dialog->getTextEditor ("description")->setText ("Kept as typed");
        answer (1);

        if (c.error == nullptr)
        {
            // An existing name leads to a second dialog, which opens only from the message loop;
            // an empty name leads to a message instead.
            ASSERT_TRUE (test::runMessagesUntil ([this] { return openDialogTitle() == "Replace preset?"; }));
            answer (0);
        }
        else
        {
            EXPECT_EQ (errors, juce::StringArray (c.error));
            ASSERT_TRUE (closeError);
            closeError();
        }

        ASSERT_EQ (openDialogTitle(), "Save preset") << c.typed;
        // The old pointer is of no use any more: the dialog that came back is a new one.
        dialog = actions->getOpenDialog();
        // The blanks around " Taken " must still be there: they are dropped for the file's name,
        // not from what was typed.
        EXPECT_EQ (dialog->getTextEditorContents ("name"), c.typed);
        EXPECT_EQ (dialog->getComboBoxComponent ("category")->getText(), "Mastering");
        EXPECT_EQ (dialog->getTextEditorContents ("description"), "Kept as typed");
        EXPECT_EQ (model.userFolder.getChildFile ("Taken.vrnpreset").loadFileAsString(), taken) << c.typed;
        answer (0);
        EXPECT_EQ (actions->getOpenDialog(), nullptr) << "Cancel closes it for good";
    }
}

// The message of a failed rename leads back to the dialog only while its preset is listed:
// another program deleted the file meanwhile and the list was read again.
TEST_F (PresetCommands, AFailedRenameLeadsNowhereOnceItsPresetIsGone)
{
    addUserPreset ("Taken.vrnpreset", "Taken");
    const int mine = addUserPreset ("Mine.vrnpreset", "Mine");
    const auto mineId = model.presets[mine].id;

    ASSERT_NO_FATAL_FAILURE (renameTo (mine, "Taken"));
    ASSERT_EQ (errors.size(), 1);
    ASSERT_TRUE (closeError);

    ASSERT_TRUE (model.userFolder.getChildFile ("Mine.vrnpreset").deleteFile());
    // The model learns of the deletion only by reading the folder again; until then it would still
    // list the preset.
    EXPECT_TRUE (model.refreshIfChanged());
    ASSERT_LT (model.indexOfId (mineId), 0);
    // Taken after the refresh, so that only what closing the message does is compared.
    const int changes = listChanges;
    closeError();
    test::deliverPostedMessages();

    EXPECT_EQ (actions->getOpenDialog(), nullptr);
    EXPECT_FALSE (actions->isDialogPending());
    EXPECT_EQ (errors.size(), 1) << "no new message";
    EXPECT_EQ (listChanges, changes);
    EXPECT_GE (model.indexOfId ("user:Taken.vrnpreset"), 0);
}

// Asked before the standalone application quits: with nothing to lose it quits at once; an open
// preset dialog, or the message on its way back to one, stops the quit and comes to the front.
TEST_F (PresetCommands, QuittingAsksOnlyWhenTheSettingsWouldBeLostAndNeverOverAnOpenDialog)
{
    int quits = 0;
    const auto quit = [&quits] { ++quits; };

    // Nothing has been changed yet, so quit is called at once, before askBeforeQuit() returns.
    actions->askBeforeQuit (quit);
    EXPECT_EQ (quits, 1);
    EXPECT_EQ (actions->getOpenDialog(), nullptr);

    actions->saveAs();
    auto* saveDialog = actions->getOpenDialog();
    actions->askBeforeQuit (quit);
    EXPECT_EQ (quits, 1);
    // The same pointer shows that the dialog was kept, not closed and opened anew with its fields
    // reset.
    EXPECT_EQ (actions->getOpenDialog(), saveDialog) << "the dialog and what it holds stay";
    answer (0);

    changeSomething();
    actions->askBeforeQuit (quit);
    EXPECT_EQ (quits, 1);
    ASSERT_NE (actions->getOpenDialog(), nullptr);
    // The question is told from the other dialogs by its component id, which does not depend on
    // the language.
    EXPECT_EQ (actions->getOpenDialog()->getComponentID(), "presets.quitQuestion");
    answer ((int) QuitAnswer::quitWithoutSaving);
    EXPECT_EQ (quits, 2);
    // The changed settings were given up, not saved on the way out.
    EXPECT_TRUE (userFiles().isEmpty());

    // A rename whose message leads back to its dialog.
    addUserPreset ("A.vrnpreset", "A");
    // Renaming B to A fails because A exists, which leaves the message waiting to lead back to the
    // dialog.
    actions->rename (addUserPreset ("B.vrnpreset", "B"));
    actions->getOpenDialog()->getTextEditor ("name")->setText ("A");
    answer (1);
    ASSERT_TRUE (closeError);
    actions->askBeforeQuit (quit);
    // Still 2: no dialog is open, but the pending way back to one is enough to stop the quit, and
    // no quit question opens either.
    EXPECT_EQ (quits, 2);
    EXPECT_EQ (actions->getOpenDialog(), nullptr);
    // The refused quit did not break the way back: closing the message still opens the rename
    // dialog.
    closeError();
    EXPECT_EQ (openDialogTitle(), "Rename preset");
}
