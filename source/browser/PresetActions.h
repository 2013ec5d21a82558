#pragma once

#include "presets/PresetManager.h"
#include "QuitQuestion.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vorant
{
class EqProcessor;

/**
    The one door of the editor to the preset model: the context menu of a preset, the preset
    options menu, the save, rename, delete and replace dialogs, the preset file chooser and
    the error box. Each choice becomes operations of the PresetManager; everything that
    replaces the parameters records one undo step first. The sidebar and the header's preset
    control hold no preset logic of their own: they call this.

    At most one dialog is open: opening another closes the first without its result. Every
    continuation (menu results, the chooser's result, a dialog's result, the posted replace
    question) holds a weak reference to this object's alive flag and does nothing once the
    object is gone. Folders are handed to the desktop as one argument (openFolderWithDesktop),
    never through a shell command line. Message thread.
*/
class PresetActions
{
public:
    /** dialogParent: the editor; the dialogs take its look-and-feel. */
    PresetActions (EqProcessor& processor, PresetManager& presets, juce::Component& dialogParent);
    ~PresetActions();

    /** After the parameters were replaced by a preset or by settings (load, revert, reset,
        paste, load from file). */
    std::function<void()> onPresetLoaded;
    /** After the preset list or the favourites may have changed. */
    std::function<void()> onListChanged;

    /** Shows an error message to the user: an asynchronous warning box titled "VORANT"
        with one OK button, unless replaced (tests record the messages). closed, when set,
        runs once the user has closed it: where a dialog comes back with what was typed. */
    std::function<void (const juce::String& message, std::function<void()> closed)> showErrorBox;

    /** The clipboard, juce::SystemClipboard unless replaced (the system's is shared by every
        program on the display). */
    std::function<juce::String()> readClipboard;
    std::function<void (const juce::String&)> writeClipboard;

    /** Shows a menu with these options and hands the choice (0 when dismissed) to the
        callback: JUCE's asynchronous popup menu, unless replaced (tests record where a menu
        opens). */
    std::function<void (const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)>)> showMenu;

    //==============================================================================
    /** Records an undo step, then applies entry index and makes it current; false (with the
        error shown, and nothing recorded) when the entry cannot be read. */
    bool load (int index);
    /** Rewrites the current user preset in place; for anything else opens "Save preset".
        afterSave runs once the preset is saved. */
    void save (std::function<void()> afterSave = {});
    /** The "Save preset" dialog; afterSave runs once the preset is saved. A name that cannot
        be saved (none, one that exists and is not to be replaced, one the disk refuses)
        brings the dialog back with what was typed. */
    void saveAs (std::function<void()> afterSave = {});
    /** Loads the previous (-1) or next (+1) valid entry of the re-read list. */
    void step (int delta);
    void resetToInit();
    /** Loads the current preset again, when it is a listed one. */
    void revert();
    void toggleFavorite (int index);
    void duplicate (int index);
    /** The "Rename preset" dialog for a user preset; a rename that fails (a name that
        exists, or none) brings it back with the typed name once its message is closed. */
    void rename (int index);
    /** Asks "Delete preset?", then moves the user preset's file to the trash. */
    void remove (int index);
    /** The preset file chooser, in the user folder. */
    void loadFromFile();
    /** Creates the user folder if needed and opens it in the file manager. */
    void openUserFolder();

    /** The context menu of a preset row, beside area of target (target's local
        coordinates: the row that was clicked), or beside the whole of target when area is
        empty. */
    void showPresetMenu (int index, juce::Component* target, juce::Rectangle<int> area = {});
    /** The preset options menu, at target. */
    void showOptionsMenu (juce::Component* target);

    /** What a choice of the context menu of the preset id (its file for Show in folder) does;
        the id is looked up again, so a preset renamed or deleted meanwhile is not mistaken
        for another. 0 does nothing. */
    void handlePresetMenuResult (int result, const juce::String& id, const juce::File& file);
    /** What a choice of the options menu does; a preset item's index is that of the list
        the menu was built from. 0 does nothing. */
    void handleOptionsMenuResult (int result);

    /** Asked before the standalone application quits: quit runs at once while the settings
        of both A/B slots are those of their presets; otherwise a question says which slot
        holds changes and offers to save those in view ("Save" for a user preset, "Save as..."
        for any other; once saved, the question comes again while the other slot still holds
        changes), to switch to the other slot to save it there (nothing quits), to quit
        without saving, or to cancel (nothing closes). While a preset dialog is open it comes
        to the front and nothing closes. */
    void askBeforeQuit (std::function<void()> quit);

    /** What quitting now would lose, slot by slot. */
    QuitSlots quitSlots() const;

    /** The preset model the commands act on. */
    PresetManager& getModel() const noexcept { return model; }

    /** The open dialog, or null. */
    juce::AlertWindow* getOpenDialog() const noexcept { return dialog.get(); }
    /** Whether a dialog is open, or an error message that brings one back once closed. */
    bool isDialogPending() const noexcept { return dialog != nullptr || messagesLeadingBack > 0; }
    /** The most recent file chooser, or null. */
    juce::FileChooser* getFileChooser() const noexcept { return chooser.get(); }

private:
    using DialogResult = std::function<void (int result, juce::AlertWindow& window)>;

    /** What the "Save preset" dialog holds: a category by its index among the keys. */
    struct SaveFields
    {
        juce::String name;
        int category = 0;
        juce::String description;
    };

    /** A dialog associated with the parent, in the parent's look-and-feel. */
    std::unique_ptr<juce::AlertWindow> makeDialog (const juce::String& title, const juce::String& message,
                                                   juce::MessageBoxIconType icon);
    void adoptParentLookAndFeel (juce::AlertWindow& window);
    /** onDecline runs for the Cancel button (and Escape), not when another dialog replaces it. */
    void confirm (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                  std::function<void()> onConfirm, std::function<void()> onDecline = {});
    void showDialog (std::unique_ptr<juce::AlertWindow> window, DialogResult onResult);
    /** Shows the error; then, once the user closed it, runs back (while this object lives). */
    void showError (const juce::String& message, std::function<void()> back = {});
    void openSaveDialog (const SaveFields& fields, std::function<void()> afterSave);
    void openRenameDialog (const juce::String& id, const juce::String& name);
    void saveAsChosen (const juce::String& name, const juce::String& category, const juce::String& description,
                       std::function<void()> back, std::function<void()> afterSave);
    /** The undo step of a command that replaces the settings, recorded only once it has
        something to apply. */
    PresetManager::BeforeChange recordUndo();
    void listChanged();
    void presetLoaded();
    /** The current preset is a user preset that save() writes again. */
    bool currentIsWritableUserPreset() const;

    EqProcessor& processor;
    PresetManager& model;
    juce::Component& dialogParent;
    std::unique_ptr<juce::AlertWindow> dialog;
    std::unique_ptr<juce::FileChooser> chooser;
    std::shared_ptr<bool> alive;
    int messagesLeadingBack = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetActions)
};
} // namespace vorant
