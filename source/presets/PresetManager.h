#pragma once

#include "processor/StateManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vorant
{

/** One row of the preset list: a factory preset or a user preset file. */
struct PresetEntry
{
    juce::String id;            // "factory:init.flat", or "user:" + path below the user folder ("user:Mixing/Warm.vrnpreset")
    juce::String name;          // at most 64 characters
    juce::String category;      // "User" for a user file without one; at most 64 characters
    juce::String description;   // at most 300 characters; a damaged file's row holds the translated damage text
    juce::StringArray tags;     // English feature tags ("3 bands", "Dynamic EQ" ...)
    int formatVersion = 0;      // 2 for factory rows; a file's attribute, 1 when missing, 0 when damaged
    bool isFactory = false;
    bool valid = false;         // false for a user file that is not a readable preset
    juce::File file;            // user rows only
    int factoryIndex = -1;      // position in factoryPresets(), -1 for user rows
};

/**
    The preset model of one processor: the list of factory presets and user preset files,
    the favourites, the identity of the current preset (id and name) with the values against
    which the settings count as modified, and every file operation on presets.

    User presets are ".vrnpreset" files (in any letter case, hidden ones included) in
    Documents/VORANT/Presets and its subfolders; Documents/VORANT holds "Favorites.xml" and the
    default preset "Default.vrnpreset" that new instances start from. Without a Documents folder
    the list holds the factory presets alone and every file operation fails with its message.

    Operations that can fail for the user return false (or -1) and, when error is not null,
    set it to a translated message for the caller to show; they then leave the parameters,
    the list, the favourites and the current preset as they were. The model shows nothing.

    Callers read presets, favorites, currentId, currentName and userFolder directly and change
    them only through the operations. Parameters change only through setParameterValue and
    writeBand, which notify the host.

    Message thread only, and no lock: the processor's host-state calls bring their preset part
    over to the message thread.
*/
class PresetManager
{
public:
    static constexpr const char* presetExtension = ".vrnpreset";
    static constexpr const char* initId = "factory:init.flat";
    static constexpr int maxNameLength = 64;
    static constexpr int maxCategoryLength = 64;
    static constexpr int maxDescriptionLength = 300;

    /** Binds the parameter tree (which must hold all its parameters by now) and reads the
        favourites. Current id empty, name "Init", no clean values. */
    explicit PresetManager (juce::AudioProcessorValueTreeState& parameters);

    //==============================================================================
    /** Documents/VORANT/Presets (not created here); empty without a Documents folder. */
    static juce::File defaultUserFolder();
    /** Documents/VORANT/Default.vrnpreset; empty without a Documents folder. */
    static juce::File defaultPresetFile();
    /** Whether the default preset file exists as a file. */
    static bool defaultPresetExists();
    /** Favorites.xml beside the user folder. */
    juce::File favoritesFile() const;
    /** "user:" + the file's path relative to userFolder, "/" between folders. */
    juce::String userIdForFile (const juce::File& file) const;
    /** The first row whose id equals id exactly, -1 for none or an empty id. */
    int indexOfId (const juce::String& id) const;
    /** Rebuilds presets: the factory rows, then every preset file below userFolder sorted by
        full path ignoring case. A damaged file becomes an invalid row; nothing fails. */
    void refresh();
    /** Rebuilds presets as refresh does, but only when the user folder changed since the list
        was last built: a preset file added, removed or renamed, or one written anew (its size
        or its time of last writing moved). Without a change it only lists the folder and
        tells no listener (what a window's focus asks for, whatever the number of presets).
        Whether it rebuilt the list. */
    bool refreshIfChanged();

    //==============================================================================
    /** Sets the current id and name, then markClean. */
    void setCurrent (const juce::String& id, const juce::String& name);
    /** The current values become the clean values. */
    void markClean();
    /** Whether any value (bypass aside) is more than 1e-5 away from its clean value, or the
        clean values are of another count. Allocates only the list of current values. */
    bool isModified() const;
    /** The normalised value of every parameter with an identifier but bypass, in order. */
    std::vector<float> currentValues() const;
    /** The clean values as JUCE base64 text of the 32-bit floats (the host state and undo
        snapshots carry it). */
    juce::String cleanStateText() const;
    /** Takes clean values from such a text when it decodes to the current count of values;
        otherwise the current values become clean. */
    void restoreCleanState (const juce::String& text);
    /** Whether a snapshot's parameters differ from the clean values its "Preset" tree
        carries, as isModified judges the current ones: the other A/B slot's. False for an
        empty snapshot. */
    bool isModified (const StateSnapshot& snapshot) const;

    //==============================================================================
    /** Runs once a preset has been read and found a preset, right before the parameters
        change: where the caller records its undo step. Never when nothing is applied. */
    using BeforeChange = std::function<void()>;

    /** The document of a row, or null with "Preset index out of range" or the damage message. */
    std::unique_ptr<juce::XmlElement> presetXml (int index, juce::String* error) const;
    /** Applies a row and makes it current and clean. */
    bool loadPreset (int index, juce::String* error, const BeforeChange& beforeChange = {});
    /** Applies a preset file from anywhere; it becomes current with its user id when it lies
        in userFolder, else with an empty id. */
    bool loadPresetFile (const juce::File& file, juce::String* error, const BeforeChange& beforeChange = {});
    /** Applies settings text from the clipboard; current id empty, name from the text or "Pasted". */
    bool pasteSettings (const juce::String& text, juce::String* error, const BeforeChange& beforeChange = {});
    /** The Init settings (bypass off, gains 0, gain scale 100 %, no bands); current and clean. */
    void resetToInit();
    /** Applies a document to the parameters (see vorant::applyPresetXml); the identity stays. */
    bool applyPresetXml (const juce::XmlElement& root, juce::String* error);
    /** The document of the current settings. */
    std::unique_ptr<juce::XmlElement> buildPresetXml (const juce::String& name,
                                                      const juce::String& category,
                                                      const juce::String& description) const;
    /** The current settings as clipboard text, under the current name. */
    juce::String settingsText() const;

    //==============================================================================
    /** The trimmed name, or empty with the message for an empty, too long (over 64
        characters) or unusable name. */
    static juce::String validateName (const juce::String& name, juce::String* error);
    /** Whether the file saveAs would write for name exists. */
    bool userPresetExists (const juce::String& name) const;
    /** Writes the current settings to file, creating its folder; changes no model state. */
    bool writePresetFile (const juce::File& file, const juce::String& name, juce::String* error,
                          const juce::String& category = {}, const juce::String& description = {}) const;
    /** Writes userFolder/<name>.vrnpreset (replacing one of that name), refreshes, and makes
        it current and clean. The caller asks before replacing. */
    bool saveAs (const juce::String& name, const juce::String& category, const juce::String& description,
                 juce::String* error);
    /** Writes the current settings as the default preset; list and current preset stay. */
    bool saveDefaultPreset (juce::String* error);
    /** Renames a user preset: writes the new file beside the old one, then deletes the old
        one; a favourite and the current id follow; refreshes. Never replaces another preset;
        a rename that changes only the letter case moves the file too. */
    bool renamePreset (int index, const juce::String& newName, juce::String* error);
    /** Writes a copy of a row as "<name> Copy" (then " Copy 2" ...) into userFolder and
        refreshes; the new row's index, or -1. */
    int duplicatePreset (int index, juce::String* error);
    /** Moves a user preset's file to the trash, drops its favourite, clears currentId when it
        was current, and refreshes. False at once for a factory row or a bad index. */
    bool removePreset (int index);

    //==============================================================================
    /** Adds or removes a row's id in favorites and writes the favourites file when that
        changes anything. */
    void setFavorite (const PresetEntry& entry, bool favourite);
    /** Writes the favourites file; failures are ignored. */
    void saveFavorites();
    /** Reads the favourites file; a missing or unreadable one gives no favourites. */
    void loadFavorites();

    //==============================================================================
    /** What the preset browser and the preset bar hear of the model, synchronously on the
        message thread, after the change. The modified state is not announced: it follows
        every parameter change, automation included, so views poll isModified on a timer. */
    struct Listener
    {
        virtual ~Listener() = default;
        /** presets was rebuilt (refresh, and every operation that writes or removes a file). */
        virtual void presetListChanged() {}
        /** currentId, currentName or the clean values changed (loads, saves, undo and A/B, a host state). */
        virtual void currentPresetChanged() {}
        /** favorites changed (or was read again). */
        virtual void favouritesChanged() {}
    };

    /** A count that moves with every change of currentId, currentName or the clean values:
        with the processor's settings count it tells a view when the modified state can have
        changed, so it compares values only then. */
    juce::uint32 identityChangeCount() const noexcept { return identityChanges; }

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Called after every change of currentId, currentName or the clean values, before the
        listeners. The processor's: it keeps the copy of the identity that host threads save from. */
    std::function<void()> onIdentityChanged;

    /** Deletes the old file of a rename: juce::File::deleteFile unless replaced (tests make
        it fail). */
    std::function<bool (const juce::File&)> deleteReplacedFile;

    const juce::File userFolder;
    juce::Array<PresetEntry> presets;
    juce::StringArray favorites;
    juce::String currentId;
    juce::String currentName { "Init" };
    /** The output gain in dB that the last applied preset contributed. */
    float presetOutputGain = 0.0f;

private:
    /** A preset file as the folder lists it: what tells that it changed. */
    struct ListedFile
    {
        juce::File file;
        juce::int64 size = 0;
        juce::int64 writtenNs = 0; // time of last writing, ns since the epoch
        bool operator== (const ListedFile& other) const noexcept
        {
            return size == other.size && writtenNs == other.writtenNs && file.getFullPathName() == other.file.getFullPathName();
        }
    };

    void identityChanged();
    /** The preset files below userFolder, in the order the folders list them. */
    std::vector<ListedFile> listUserFolder() const;
    /** presets from the factory rows and the files listed. */
    void listPresets (std::vector<ListedFile> files);
    void readFavorites();
    /** userFolder/<legal file name of name>.vrnpreset; empty without a user folder. */
    juce::File userFileFor (const juce::String& name) const;

    juce::AudioProcessorValueTreeState& parameters;
    /** The values of a clean state text, when it holds one for each compared parameter. */
    std::optional<std::vector<float>> decodeCleanState (const juce::String& text) const;

    std::vector<juce::AudioProcessorParameter*> comparedParameters;
    std::vector<float> cleanValues;
    juce::ListenerList<Listener> listeners;
    juce::uint32 identityChanges = 0;
    /** The user folder as the list was last built from it; nothing before the first build. */
    std::optional<std::vector<ListedFile>> listedFiles;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};

} // namespace vorant
