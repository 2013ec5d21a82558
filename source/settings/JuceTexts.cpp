#include "JuceTexts.h"

#include "Translations.h"

namespace vorant::i18n
{
const juce::StringArray& juceTexts()
{
    static const juce::StringArray texts {
        // FileChooserDialogBox and FileBrowserComponent
        "Open", "Save", "Choose", "Cancel", "New Folder", "file:", "Go up to parent directory",
        "Home folder", "Desktop", "Documents", "Music", "Pictures", "Hard Drive", "CD/DVD drive",
        // The file chooser's new-folder box
        "Please enter the name for the folder", "Create Folder", "Couldn't create the folder!",
        // AlertWindow's own buttons
        "OK",
        // TextEditor's menu, ComboBox without items
        "Cut", "Copy", "Paste", "Delete", "Select All", "Undo", "Redo", "(no choices)",
        // AudioDeviceSelectorComponent
        "Audio device type:", "Output:", "Device:", "Input:", "Test", "Plays a test tone", "Sample rate:",
        "Audio buffer size:", "Active output channels:", "Active input channels:", "(no audio output channels found)",
        "(no audio input channels found)", "none", "Control Panel", "Opens the device's own control panel", "Reset Device",
        "Resets the audio interface - sometimes needed after changing a device's properties in its custom control panel",
        "Show advanced settings...", "Error when trying to open audio device!",
    };
    return texts;
}

std::unique_ptr<juce::LocalisedStrings> juceMappingsFor (int languageIndex)
{
    if (languageIndex <= 0 || languageIndex >= (int) languageList().size())
        return nullptr;

    const auto& table = languageIndex == 1 ? translationTables().tables[russianTable] : translationTables().tables[spanishTable];
    const auto quoted = [] (const juce::String& text)
    {
        return "\"" + text.replace ("\"", "\\\"").replace ("\n", "\\n") + "\"";
    };

    // JUCE reads its own translation file format: "English" = "Translation", one a line, with
    // \" and \n as its only escapes (our texts hold no backslash).
    juce::String lines = "language: " + languageList()[(size_t) languageIndex].name + "\n";
    for (const auto& text : juceTexts())
        if (const auto found = table.find (text); found != table.end())
            lines << quoted (text) << " = " << quoted (found->second) << "\n";
    return std::make_unique<juce::LocalisedStrings> (lines, false);
}
} // namespace vorant::i18n
