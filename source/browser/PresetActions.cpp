/*
 * Carries out what the user asks of the presets: loading, stepping, saving, renaming, deleting,
 * the two menus and the question before quitting. The model does the work on files and settings;
 * this code asks, reports errors and tells the view through presetLoaded and listChanged. Dialogs
 * and menus answer later, so their callbacks hold a weak pointer to alive and return once it has
 * expired. They also keep a preset's id, not its index, since the list may be read again
 * meanwhile. showDialog keeps one dialog at a time, and a failed save or rename leads back to its
 * dialog with the typed text.
 */
#include "PresetActions.h"

#include "PresetDialogIds.h"
#include "PresetMenus.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetManager.h"
#include "presets/UserTrash.h"
#include "processor/EqProcessor.h"
#include "QuitQuestion.h"
#include "settings/DesktopOpener.h"
#include "settings/Translations.h"
#include "theme/DialogFocus.h"
#include "theme/MessageWindow.h"

namespace vorant
{
namespace
{
    /** The category keys the save dialog offers: "User", then every category but Init. */
    juce::StringArray saveCategoryKeys()
    {
        // "User" must stay at index 0: it is what a category that is not found falls back to. The
        // keys are untranslated; only the dialog shows them translated.
        juce::StringArray keys { "User" };
        for (const auto& category : presetCategories())
            if (category != "Init")
                keys.add (category);
        return keys;
    }

    const juce::KeyPress returnKey (juce::KeyPress::returnKey);
    const juce::KeyPress escapeKey (juce::KeyPress::escapeKey);
} // namespace

// The clipboard, the menus and the error box are reached through function members, which get their
// JUCE defaults here. alive is the flag that later callbacks watch.
PresetActions::PresetActions (EqProcessor& p, PresetManager& presets, juce::Component& parent)
    : readClipboard ([] { return juce::SystemClipboard::getTextFromClipboard(); }),
      writeClipboard ([] (const juce::String& text) { juce::SystemClipboard::copyTextToClipboard (text); }),
      showMenu ([] (juce::PopupMenu menu, const juce::PopupMenu::Options& options, std::function<void (int)> chosen)
                { menu.showMenuAsync (options, std::move (chosen)); }),
      processor (p), model (presets), dialogParent (parent), alive (std::make_shared<bool> (true))
{
    // Captures the parent and not this object, as the box may be closed after this object has
    // gone.
    showErrorBox = [&parent] (const juce::String& message, std::function<void()> closed)
    {
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::WarningIcon)
                                          .withTitle ("VORANT")
                                          .withMessage (message)
                                          .withButton (i18n::translate ("OK"))
                                          .withAssociatedComponent (&parent),
                                      [closed = std::move (closed)] (int)
                                      {
                                          // showError passes a function only when there is
                                          // something to go back to.
                                          if (closed)
                                              closed();
                                      });
    };
}

PresetActions::~PresetActions()
{
    *alive = false;
    if (dialog != nullptr)
        dialog->exitModalState (0);
    // Callbacks test whether their weak pointer has expired, so this reset is what turns them off.
    // It comes before the chooser and the dialog are destroyed, so that nothing their end sets off
    // reaches a half destroyed object.
    alive.reset();
    chooser.reset();
    dialog.reset();
}

//==============================================================================
void PresetActions::presetLoaded()
{
    if (onPresetLoaded)
        onPresetLoaded();
}

void PresetActions::listChanged()
{
    if (onListChanged)
        onListChanged();
}

// Shows a message and, if back is given, runs it once the message is closed, which is how a dialog
// returns with what was typed.
void PresetActions::showError (const juce::String& message, std::function<void()> back)
{
    if (! showErrorBox)
        return;

    std::function<void()> closed;
    if (back)
    {
        // Counts the messages whose closing opens something again; a plain error leaves the count
        // alone.
        ++messagesLeadingBack;
        closed = [this, weak = std::weak_ptr<bool> (alive), back = std::move (back)]
        {
            // Must come first, since the counter and back both belong to an object that may have
            // gone.
            if (weak.expired())
                return;
            // Lowered before back runs, so the message no longer counts when its dialog opens
            // again.
            --messagesLeadingBack;
            back();
        };
    }

    // A message that is already in the current language passes through unchanged.
    showErrorBox (i18n::translate (message), std::move (closed));
}

PresetManager::BeforeChange PresetActions::recordUndo()
{
    // Handed to the model instead of being called here, so that the model can record the step once
    // it knows that the new settings can be read.
    return [this] { processor.stateManager.pushUndo(); };
}

//==============================================================================
bool PresetActions::load (int index)
{
    // A preset that cannot be read changes nothing, so nothing is recorded either.
    juce::String error;
    if (model.loadPreset (index, &error, recordUndo()))
    {
        presetLoaded();
        return true;
    }

    showError (error);
    return false;
}

void PresetActions::step (int delta)
{
    // Brings the list up to date before positions are taken from it; a file added or removed would
    // otherwise shift the neighbour that is loaded.
    model.refreshIfChanged();
    const int target = stepTarget (model.presets, model.indexOfId (model.currentId), delta);
    if (target >= 0)
        load (target);
}

void PresetActions::resetToInit()
{
    // Recorded before the reset, so that undo returns to the settings as they were. It is called
    // directly because this reset reports no failure.
    processor.stateManager.pushUndo();
    model.resetToInit();
    presetLoaded();
}

void PresetActions::revert()
{
    // Reverting is loading the current preset again, with its undo step. A current preset that is
    // not in the list has nothing to return to.
    const int current = model.indexOfId (model.currentId);
    if (current >= 0)
        load (current);
}

void PresetActions::toggleFavorite (int index)
{
    if (! juce::isPositiveAndBelow (index, model.presets.size()))
        return;

    // A copy, so the entry stays intact if setFavorite changes the list.
    const auto entry = model.presets[index];
    model.setFavorite (entry, ! model.favorites.contains (entry.id));
    listChanged();
}

void PresetActions::duplicate (int index)
{
    juce::String error;
    // A negative index means failure. The view is told to read the list again in either case.
    if (model.duplicatePreset (index, &error) < 0)
        showError (error);
    listChanged();
}

bool PresetActions::currentIsWritableUserPreset() const
{
    // Factory presets are never overwritten; neither is a file that could not be read.
    const int current = model.indexOfId (model.currentId);
    // The index is tested first because getReference needs one that exists.
    return current >= 0 && ! model.presets.getReference (current).isFactory && model.presets.getReference (current).valid;
}

// Writes over the current user preset without asking. For a factory preset, an unreadable one or
// one not in the list it opens the save dialog instead. afterSave runs only after a save that
// worked, whichever way it went.
void PresetActions::save (std::function<void()> afterSave)
{
    if (! currentIsWritableUserPreset())
    {
        saveAs (std::move (afterSave));
        return;
    }

    // A copy, so its file, name and texts hold while the preset is being written.
    const auto entry = model.presets[model.indexOfId (model.currentId)];
    juce::String error;
    const bool saved = model.writePresetFile (entry.file, entry.name, &error, entry.category, entry.description);
    // Only a written preset counts as clean; after a failure the changes must go on showing as
    // unsaved.
    if (saved)
        model.markClean();
    else
        showError (error);
    listChanged();

    if (saved && afterSave)
        afterSave();
}

void PresetActions::saveAs (std::function<void()> afterSave)
{
    const auto keys = saveCategoryKeys();
    const int current = model.indexOfId (model.currentId);
    // Points into the model's list, so it may only be used until that list changes; the fields
    // below copy what they need.
    const PresetEntry* entry = current >= 0 ? &model.presets.getReference (current) : nullptr;

    SaveFields fields;
    fields.name = model.currentName == "Init" ? i18n::translate ("My Preset") : model.currentName;
    // indexOf gives -1 for a category that is not offered, such as Init, and jmax turns that into
    // 0, "User".
    fields.category = entry != nullptr ? juce::jmax (0, keys.indexOf (entry->category)) : 0;
    // A factory preset's description is not carried over into the user's copy.
    fields.description = entry != nullptr && ! entry->isFactory ? entry->description : juce::String();
    openSaveDialog (fields, std::move (afterSave));
}

// Takes its contents as an argument so that it can open again with what the user had typed.
void PresetActions::openSaveDialog (const SaveFields& fields, std::function<void()> afterSave)
{
    const auto keys = saveCategoryKeys();
    auto window = makeDialog (i18n::translate ("Save preset"),
                              i18n::translate ("The preset is saved in your user library:") + "\n" + model.userFolder.getFullPathName(),
                              juce::MessageBoxIconType::NoIcon);

    window->addTextEditor ("name", fields.name, i18n::translate ("Name"));

    // Translated names in the same order as keys, so the index selected in the box also finds the
    // untranslated key.
    juce::StringArray shownKeys;
    for (const auto& key : keys)
        shownKeys.add (i18n::translate (key));
    window->addComboBox ("category", shownKeys, i18n::translate ("Category"));
    if (auto* box = window->getComboBoxComponent ("category"))
        box->setSelectedItemIndex (juce::jlimit (0, keys.size() - 1, fields.category), juce::dontSendNotification);

    window->addTextEditor ("description", fields.description, i18n::translate ("Description (optional)"));

    // Result 1 confirms and 0 declines; showDialog also closes a dialog it replaces with 0.
    window->addButton (i18n::translate ("Save"), 1, returnKey);
    window->addButton (i18n::translate ("Cancel"), 0, escapeKey);

    // keys is captured by value, so the chosen index refers to the very list that the box was
    // filled from.
    showDialog (std::move (window), [this, keys, afterSave = std::move (afterSave)] (int result, juce::AlertWindow& w)
    {
        // Cancelling drops afterSave too, so whatever waited for the save does not happen.
        if (result != 1)
            return;

        // What was typed, as typed: the dialog comes back with it when the name cannot be saved.
        SaveFields typed;
        typed.name = w.getTextEditorContents ("name");
        auto* box = w.getComboBoxComponent ("category");
        typed.category = box != nullptr ? juce::jmax (0, box->getSelectedItemIndex()) : 0;
        typed.description = w.getTextEditorContents ("description");
        // Holds copies of the fields, as the window is destroyed when this callback ends.
        const std::function<void()> back = [this, typed, afterSave] { openSaveDialog (typed, afterSave); };

        // The trimmed texts are checked and saved, while typed keeps the spaces for the way back.
        const auto name = typed.name.trim();
        const auto category = box != nullptr ? keys[typed.category] : juce::String ("User");
        const auto description = typed.description.trim();

        juce::String error;
        // An empty return means that the name was refused, with the reason in error.
        if (PresetManager::validateName (name, &error).isEmpty())
        {
            showError (error, back);
            return;
        }

        if (model.userPresetExists (name))
        {
            // The question is a dialog of its own, opened once this one has closed and gone.
            juce::MessageManager::callAsync ([this, weak = std::weak_ptr<bool> (alive), name, category, description, back, afterSave]
            {
                if (weak.expired())
                    return;
                // Declining leads back to the save dialog, so the typed fields survive a no as
                // well as a failed save.
                confirm (i18n::translate ("Replace preset?"),
                         i18n::translate ("A user preset called \"{name}\" already exists. Replace it?", { { "name", name } }),
                         i18n::translate ("Replace"),
                         [this, name, category, description, back, afterSave] { saveAsChosen (name, category, description, back, afterSave); },
                         back);
            });
            return;
        }

        saveAsChosen (name, category, description, back, afterSave);
    });
}

// The last step for a new name and for a confirmed replacement alike.
void PresetActions::saveAsChosen (const juce::String& name, const juce::String& category, const juce::String& description,
                                  std::function<void()> back, std::function<void()> afterSave)
{
    juce::String error;
    const bool saved = model.saveAs (name, category, description, &error);
    // back carries its own copy of afterSave, so a failed attempt does not lose it: it runs if a
    // later try works.
    if (! saved)
        showError (error, std::move (back));
    listChanged();
    if (saved && afterSave)
        afterSave();
}

void PresetActions::rename (int index)
{
    if (! juce::isPositiveAndBelow (index, model.presets.size()) || model.presets.getReference (index).isFactory)
        return;

    const auto& entry = model.presets.getReference (index);
    // Passes the id, because the preset's position may change while the dialog is open.
    openRenameDialog (entry.id, entry.name);
}

void PresetActions::openRenameDialog (const juce::String& id, const juce::String& name)
{
    auto window = makeDialog (i18n::translate ("Rename preset"), {}, juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("name", name, i18n::translate ("New name"));
    window->addButton (i18n::translate ("Rename"), 1, returnKey);
    window->addButton (i18n::translate ("Cancel"), 0, escapeKey);

    showDialog (std::move (window), [this, id] (int result, juce::AlertWindow& w)
    {
        if (result != 1)
            return;

        const auto typed = w.getTextEditorContents ("name");
        juce::String error;
        // The position is looked up when the user confirms, not when the dialog opened.
        if (! model.renamePreset (model.indexOfId (id), typed, &error))
        {
            // Back to the dialog with the typed name, unless the preset itself has gone.
            showError (error, [this, id, typed]
            {
                if (model.indexOfId (id) >= 0)
                    openRenameDialog (id, typed);
            });
        }
        listChanged();
    });
}

void PresetActions::remove (int index)
{
    if (! juce::isPositiveAndBelow (index, model.presets.size()) || model.presets.getReference (index).isFactory)
        return;

    // Where deleted files go, by the desktop's own name for it: the Recycle Bin on Windows,
    // the Trash elsewhere (on Linux the freedesktop trash, where moveToUserTrash puts them).
   #if JUCE_WINDOWS
    const auto question = i18n::translate ("\"{name}\" will be moved to the Recycle Bin.", { { "name", model.presets[index].name } });
    const auto failure = i18n::translate ("The preset could not be moved to the Recycle Bin.");
   #else
    const auto question = i18n::translate ("\"{name}\" will be moved to the Trash.", { { "name", model.presets[index].name } });
    const auto failure = i18n::translate ("The preset could not be moved to the Trash.");
   #endif

    // The id is copied into the callback and turned into an index only when the user agrees. No
    // decline function is given, so Cancel just closes the question.
    confirm (i18n::translate ("Delete preset?"), question, i18n::translate ("Delete"),
             [this, id = model.presets[index].id, failure]
             {
                 if (! model.removePreset (model.indexOfId (id)))
                     showError (failure);
                 listChanged();
             });
}

void PresetActions::loadFromFile()
{
    // Kept as a member because a FileChooser must live until its asynchronous answer arrives; a
    // new one destroys the one before.
    chooser = std::make_unique<juce::FileChooser> (i18n::translate ("Load VORANT preset"), model.userFolder,
                                                   juce::String ("*") + PresetManager::presetExtension);

    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this, weak = std::weak_ptr<bool> (alive)] (const juce::FileChooser& fc)
    {
        if (weak.expired())
            return;

        const auto file = fc.getResult();
        // A cancelled chooser gives an empty file, which is no error.
        if (file.getFullPathName().isEmpty())
            return;

        juce::String error;
        if (model.loadPresetFile (file, &error, recordUndo()))
            presetLoaded();
        else
            showError (error);
    });
}

void PresetActions::openUserFolder()
{
    const auto& folder = model.userFolder;
    if (folder == juce::File())
        return;
    if (! folder.isDirectory())
        folder.createDirectory();
    // Asked again because creating the folder may have failed; then nothing opens.
    if (folder.isDirectory())
        openFolderWithDesktop (folder);
}

//==============================================================================
void PresetActions::showPresetMenu (int index, juce::Component* target, juce::Rectangle<int> area)
{
    if (! juce::isPositiveAndBelow (index, model.presets.size()))
        return;

    // The menu opens beside the row, not beside the whole list (which is as tall as all its
    // rows, most of them scrolled out of view); the target component still gives it the
    // editor's look and scale.
    auto options = juce::PopupMenu::Options().withTargetComponent (target);
    // The area is relative to the target, while the menu expects screen coordinates. An empty area
    // leaves the menu at the target itself.
    if (target != nullptr && ! area.isEmpty())
        options = options.withTargetScreenArea (target->localAreaToGlobal (area));

    // The index is good only for now, so the callback takes the id and the file from this copy.
    const auto entry = model.presets[index];
    showMenu (toPopupMenu (presetMenu (model, index)), options,
              [this, weak = std::weak_ptr<bool> (alive), id = entry.id, file = entry.file] (int result)
              {
                  if (! weak.expired())
                      handlePresetMenuResult (result, id, file);
              });
}

// The id is turned into an index again here. If the preset has gone the index is negative, which
// toggleFavorite, rename and remove ignore. A dismissed menu gives 0 and ends in the default case.
void PresetActions::handlePresetMenuResult (int result, const juce::String& id, const juce::File& file)
{
    const int index = model.indexOfId (id);

    switch (result)
    {
        case PresetMenuId::load:      load (index); break;
        case PresetMenuId::favourite: toggleFavorite (index); break;
        case PresetMenuId::duplicate: duplicate (index); break;
        case PresetMenuId::rename:    rename (index); break;
        case PresetMenuId::remove:    remove (index); break;
        case PresetMenuId::showInFolder:
        {
            // The file manager shows the folder the file lies in.
            const auto folder = file.getParentDirectory();
            // An entry without a file has no folder to show. The file comes from the time the menu
            // opened, so this works without the index.
            if (file != juce::File() && folder.isDirectory())
                openFolderWithDesktop (folder);
            break;
        }
        default: break;
    }
}

void PresetActions::showOptionsMenu (juce::Component* target)
{
    // Files added to or removed from the user folder since the list was read show in the menu.
    model.refreshIfChanged();

    // A preset is chosen by its id: the list may be read again while the menu is open.
    juce::StringArray listed;
    for (const auto& entry : model.presets)
        listed.add (entry.id);

    showMenu (toPopupMenu (optionsMenu (model, readClipboard ? readClipboard() : juce::String())),
              juce::PopupMenu::Options().withTargetComponent (target),
              [this, weak = std::weak_ptr<bool> (alive), listed] (int result)
              {
                  if (weak.expired())
                      return;
                  // A preset's item number is firstPreset plus its place in listed: firstPreset +
                  // 2 is listed[2]. That id then finds the preset wherever it is now.
                  if (result >= OptionsMenuId::firstPreset)
                      load (model.indexOfId (listed[result - OptionsMenuId::firstPreset]));
                  else
                      handleOptionsMenuResult (result);
              });
}

void PresetActions::handleOptionsMenuResult (int result)
{
    // The menu callback deals with presets before it calls this. Here the number is taken as a
    // position in the list as it stands.
    if (result >= OptionsMenuId::firstPreset)
    {
        load (result - OptionsMenuId::firstPreset);
        return;
    }

    switch (result)
    {
        case OptionsMenuId::saveAs:       saveAs(); break;
        case OptionsMenuId::save:         save(); break;
        case OptionsMenuId::revert:       revert(); break;
        case OptionsMenuId::resetToInit:  resetToInit(); break;
        case OptionsMenuId::loadFile:     loadFromFile(); break;
        case OptionsMenuId::openFolder:   openUserFolder(); break;
        case OptionsMenuId::copySettings:
            if (writeClipboard)
                writeClipboard (model.settingsText());
            break;
        case OptionsMenuId::pasteSettings:
        {
            juce::String error;
            // The clipboard is read again, since it may have changed after the menu was built. The
            // undo step is recorded through the model, as for a loaded preset.
            if (model.pasteSettings (readClipboard ? readClipboard() : juce::String(), &error, recordUndo()))
                presetLoaded();
            else
                showError (error);
            break;
        }
        case OptionsMenuId::saveDefault:
        {
            juce::String error;
            if (! model.saveDefaultPreset (&error))
                showError (error);
            break;
        }
        case OptionsMenuId::clearDefault:
        {
            // The default goes to the trash, where it can be restored; a failure says nothing.
            const auto file = PresetManager::defaultPresetFile();
            if (file != juce::File())
                moveToUserTrash (file);
            break;
        }
        default: break;
    }
}

//==============================================================================
void PresetActions::confirm (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                             std::function<void()> onConfirm, std::function<void()> onDecline)
{
    auto window = makeDialog (title, message, juce::MessageBoxIconType::QuestionIcon);
    window->addButton (confirmText, 1, returnKey);
    window->addButton (i18n::translate ("Cancel"), 0, escapeKey);

    showDialog (std::move (window), [onConfirm = std::move (onConfirm), onDecline = std::move (onDecline)] (int result, juce::AlertWindow&)
    {
        // Any result but 1 counts as declining, Escape included. Either function may be empty.
        const auto& then = result == 1 ? onConfirm : onDecline;
        if (then)
            then();
    });
}

//==============================================================================
QuitSlots PresetActions::quitSlots() const
{
    auto& states = processor.stateManager;
    QuitSlots slots;
    slots.inViewModified = model.isModified();
    slots.inViewIsUserPreset = currentIsWritableUserPreset();
    slots.inViewName = model.currentName;
    // There are two slots, 0 and 1, so the other one is whichever is not current.
    slots.otherSlot = states.getCurrentSlot() == 0 ? 1 : 0;
    // The snapshot lets the other slot be judged and named without switching to it, so asking does
    // not change what is heard.
    const auto other = states.getSlotSnapshot (slots.otherSlot);
    slots.otherModified = model.isModified (other);
    slots.otherName = other.extra.getProperty ("name").toString();
    return slots;
}

// Calls quit at once when quitStep sees no need to ask, brings an open dialog forward when one is
// pending, and otherwise asks. Then quit waits in the callback and may never be called, so the
// caller must not count on it.
void PresetActions::askBeforeQuit (std::function<void()> quit)
{
    const auto slots = quitSlots();
    switch (quitStep (slots, isDialogPending()))
    {
        case QuitStep::quit:
            if (quit)
                quit();
            return;

        case QuitStep::showOpenDialog:
            // The preset dialog, or the message that leads back to it, on top of everything.
            if (dialog != nullptr)
                dialog->toFront (true);
            else if (auto* modal = juce::Component::getCurrentlyModalComponent())
                modal->toFront (true);
            return;

        case QuitStep::ask:
            break;
    }

    const auto question = quitQuestion (slots);
    auto window = makeDialog (question.title, question.message, juce::MessageBoxIconType::QuestionIcon);
    window->setComponentID (ids::presets::quitQuestion);

    const std::pair<QuitAnswer, const char*> buttonIds[] = { { QuitAnswer::save, ids::presets::quitSave },
                                                             { QuitAnswer::switchSlot, ids::presets::quitSwitchSlot },
                                                             { QuitAnswer::quitWithoutSaving, ids::presets::quitWithoutSaving },
                                                             { QuitAnswer::cancel, ids::presets::quitCancel } };
    for (size_t i = 0; i < question.buttons.size(); ++i)
    {
        const auto& [answer, text] = question.buttons[i];
        // Each button returns its answer as a number, which quitOutcome reads back. The first gets
        // Return, and Cancel gets Escape unless it is itself the first; the others have no key.
        window->addButton (text, (int) answer, i == 0 ? returnKey : answer == QuitAnswer::cancel ? escapeKey : juce::KeyPress());
    }

    // JUCE keeps an AlertWindow's buttons to itself: they are its text buttons, each with the
    // result it gives as its command.
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            for (const auto& [answer, id] : buttonIds)
                if (button->getCommandID() == (int) answer)
                    button->setComponentID (id);

    showDialog (std::move (window), [this, quit = std::move (quit)] (int result, juce::AlertWindow&)
    {
        switch (quitOutcome (result))
        {
            case QuitOutcome::stay:
                break;

            case QuitOutcome::quit:
                if (quit)
                    quit();
                break;

            case QuitOutcome::switchSlot:
            {
                auto& states = processor.stateManager;
                // Switching does not quit: the user gets to see the other slot and has to ask to
                // quit again.
                states.selectSlot (states.getCurrentSlot() == 0 ? 1 : 0);
                presetLoaded();
                break;
            }

            // The function given to save runs only after a successful save, so a cancelled or
            // failed one leaves the program open.
            case QuitOutcome::saveThenAskAgain:
                // Once saved, asked again on the next turn, after the save dialog has gone: the
                // other slot may still hold changes.
                save ([this, weak = std::weak_ptr<bool> (alive), quit]
                {
                    juce::MessageManager::callAsync ([this, weak, quit]
                    {
                        // Tested inside the posted call, because the object may go between the
                        // save and the next turn.
                        if (! weak.expired())
                            askBeforeQuit (quit);
                    });
                });
                break;
        }
    });
}

std::unique_ptr<juce::AlertWindow> PresetActions::makeDialog (const juce::String& title, const juce::String& message,
                                                              juce::MessageBoxIconType icon)
{
    auto window = std::make_unique<theme::MessageWindow> (title, message, icon, &dialogParent);
    // Before any field is added: a text editor colours its text when the text goes in.
    adoptParentLookAndFeel (*window);
    return window;
}

void PresetActions::adoptParentLookAndFeel (juce::AlertWindow& window)
{
    auto& lookAndFeel = dialogParent.getLookAndFeel();
    // makeDialog and showDialog both come through here; the test spares the window a needless
    // restyling the second time.
    if (&window.getLookAndFeel() != &lookAndFeel)
        window.setLookAndFeel (&lookAndFeel);
}

// Takes over the window and shows it modally without waiting. onResult gets the button's number
// and the window, still alive, so that its fields can be read.
void PresetActions::showDialog (std::unique_ptr<juce::AlertWindow> window, DialogResult onResult)
{
    // The dialog it replaces closes without its result: its callback finds itself replaced.
    if (dialog != nullptr)
    {
        // The modal callback of the old window arrives later, when dialog no longer holds that
        // window, and returns without calling its onResult.
        dialog->exitModalState (0);
        dialog.reset();
    }

    adoptParentLookAndFeel (*window);

    // A question without fields is sized to its text, now that its buttons are in.
    if (auto* box = dynamic_cast<theme::MessageWindow*> (window.get()))
        box->fitToText();

    // The window hands the keyboard focus to the name field (which selects its text) once the
    // window manager has given the window the focus, and Tab goes down the fields.
    theme::rankFieldsFirst (*window);

    // Taken before the move empties window. The callback compares this pointer to tell whether its
    // dialog is still the current one.
    auto* const address = window.get();
    dialog = std::move (window);

    // The last argument, false, keeps JUCE from deleting the window when it is dismissed, as the
    // unique_ptr owns it.
    address->enterModalState (true,
                              juce::ModalCallbackFunction::create (
                                  [this, weak = std::weak_ptr<bool> (alive), onResult = std::move (onResult), address] (int result)
                                  {
                                      // The weak pointer is tested first because dialog is a
                                      // member and may be read only while this object exists.
                                      if (weak.expired() || dialog.get() != address)
                                          return;

                                      // Moved out before onResult runs, so dialog is empty and
                                      // onResult can open the next one without destroying the
                                      // window it is still reading. The old window goes when this
                                      // callback returns.
                                      const std::unique_ptr<juce::AlertWindow> closing = std::move (dialog);
                                      onResult (result, *closing);
                                  }),
                              false);
}
} // namespace vorant
