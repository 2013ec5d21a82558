/*
 * Combines the constant factory table and the preset files on disk into one row list, and keeps
 * favourites and the identity of the loaded preset beside it. Loading runs in a fixed order: parse
 * and check the document, let the caller record its undo step, write the parameters, then take
 * their values as the clean state. That state is a vector of normalised values in a parameter
 * order fixed at construction, and edits are found by comparing against it. Operations that write
 * or remove a listed file end by rebuilding the list, so row indices and references from before
 * such a call must not be reused.
 */
#include "PresetManager.h"

#include "FactoryPresets.h"
#include "PresetXml.h"
#include "processor/ParameterLayout.h"
#include "settings/SettingsFile.h"
#include "settings/Translations.h"
#include "UserTrash.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>
#include <cmath>
#include <cstring>

namespace vorant
{

namespace
{
    // Leaves room for the suffix within maxNameLength: 56 characters plus " Copy" make 61, so a
    // counter up to " 99" still fits into 64.
    constexpr int duplicateBaseLength = 56;
    // Measured on normalised values, so rounding in a conversion to real units and back does not
    // count as an edit. On a linear range of 48 dB it is about 0.0005 dB.
    constexpr float modifiedThreshold = 1.0e-5f;

    // The constant false lets a caller report and leave in one statement, and a null error simply
    // drops the message.
    bool fail (juce::String* error, const juce::String& message)
    {
        if (error != nullptr)
            *error = message;
        return false;
    }

    // Accepts null, which is what a failed parse hands over, so callers can test the result of
    // parsing directly.
    bool isPresetRoot (const juce::XmlElement* root)
    {
        return root != nullptr && root->getTagName().equalsIgnoreCase ("VORANTPreset");
    }

    /** folder/name for a plain file name. File::getChildFile would read a name that starts
        with "~" as a home folder and resolve it against the working directory. */
    juce::File childNamed (const juce::File& folder, const juce::String& name)
    {
        return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + name);
    }

    /** Whether two paths name one directory entry, as a case-insensitive file system makes of
        names that differ only in letter case. */
    bool sameEntryOnDisk (const juce::File& a, const juce::File& b)
    {
        // Requires the paths to match apart from case before looking at the disk, so two hard
        // links with unrelated names do not count as one entry.
        if (! a.getFullPathName().equalsIgnoreCase (b.getFullPathName()))
            return false;

        // An inode number is unique only within its file system, so the device has to match as
        // well. If either path cannot be examined the answer is false.
        struct stat sa {}, sb {};
        return ::stat (a.getFullPathName().toRawUTF8(), &sa) == 0 && ::stat (b.getFullPathName().toRawUTF8(), &sb) == 0
               && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }

    /** Factory rows depend on nothing but the constant catalogue: built once per process. */
    const juce::Array<PresetEntry>& factoryRows()
    {
        static const juce::Array<PresetEntry> rows = []
        {
            juce::Array<PresetEntry> built;
            const auto& table = factoryPresets();

            for (size_t i = 0; i < table.size(); ++i)
            {
                const auto& preset = table[i];
                PresetEntry row;
                row.id = juce::String ("factory:") + preset.id;
                row.name = preset.name;
                row.category = preset.category;
                row.description = preset.description;
                // Tags are derived from the XML form because user files go through the same
                // featureTags call, which keeps both kinds of row comparable.
                row.tags = featureTags (*factoryPresetToXml (preset));
                row.formatVersion = 2;
                row.isFactory = true;
                row.valid = true;
                // presetXml uses this to get back to the table entry, so it must stay the table
                // position and not the position in a sorted or filtered view.
                row.factoryIndex = (int) i;
                built.add (row);
            }

            return built;
        }();

        return rows;
    }
} // namespace

// No clean values are taken here, so isModified reports true until the first markClean or
// restoreCleanState, given at least one compared parameter.
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& tree)
    : userFolder (defaultUserFolder()), parameters (tree)
{
    // The order built here is the order of cleanValues and of the saved clean text, which stores
    // no identifiers. Bypass is left out so that toggling it never marks a preset as modified.
    for (auto* parameter : parameters.processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            if (withId->paramID.isNotEmpty() && withId->paramID != "bypass")
                comparedParameters.push_back (parameter);

    loadFavorites();
}

//==============================================================================
juce::File PresetManager::defaultUserFolder()
{
    const auto folder = vorantFolder();
    // The empty file is passed on as it is, because appending a child name would turn the "no
    // folder" signal into a path that looks usable.
    return folder == juce::File() ? juce::File() : folder.getChildFile ("Presets");
}

juce::File PresetManager::defaultPresetFile()
{
    const auto folder = vorantFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile (juce::String ("Default") + presetExtension);
}

bool PresetManager::defaultPresetExists()
{
    const auto file = defaultPresetFile();
    return file != juce::File() && file.existsAsFile();
}

juce::File PresetManager::favoritesFile() const
{
    return userFolder == juce::File() ? juce::File() : userFolder.getParentDirectory().getChildFile ("Favorites.xml");
}

juce::String PresetManager::userIdForFile (const juce::File& file) const
{
    // The extension stays part of the id, and so do the subfolders, so moving or renaming a file
    // gives it a new id.
    auto relative = file.getRelativePathFrom (userFolder);

    // On this system a backslash is part of a file name, not a separator.
    if (juce::File::getSeparatorChar() == '\\')
        relative = relative.replaceCharacter ('\\', '/');

    return "user:" + relative;
}

int PresetManager::indexOfId (const juce::String& id) const
{
    // An empty id is what a pasted preset or one from outside the user folder leaves in currentId;
    // it must not match a row.
    if (id.isEmpty())
        return -1;

    for (int i = 0; i < presets.size(); ++i)
        if (presets.getReference (i).id == id)
            return i;

    return -1;
}

// Rebuilds and notifies even when nothing changed on disk. The array is complete before the
// listeners run, so they can read it at once.
void PresetManager::refresh()
{
    listPresets (listUserFolder());
    listeners.call ([] (Listener& l) { l.presetListChanged(); });
}

bool PresetManager::refreshIfChanged()
{
    auto files = listUserFolder();
    // The comparison covers the order of the files too. Before the first build listedFiles holds
    // nothing, so the first call always builds, even for an empty folder.
    if (listedFiles.has_value() && files == *listedFiles)
        return false;
    // Hands over the listing just compared, which saves a second walk and makes the stored state
    // exactly the one that was judged.
    listPresets (std::move (files));
    listeners.call ([] (Listener& l) { l.presetListChanged(); });
    return true;
}

std::vector<PresetManager::ListedFile> PresetManager::listUserFolder() const
{
    std::vector<ListedFile> files;
    if (userFolder == juce::File() || ! userFolder.isDirectory())
        return files;

    // One look at each entry, as the folder lists it: a file that is no preset by its name
    // costs nothing more, a preset file one stat relative to its folder (its size and time of
    // last writing to the nanosecond; JUCE's listing stats every file, asks for its access
    // too, and keeps whole seconds). Links are followed, a folder reached again is not entered
    // again (no cycles), hidden files and folders count.
    std::set<std::pair<dev_t, ino_t>> entered;
    // A std::function, because the lambda has to call itself by name for the subfolders.
    const std::function<void (const juce::String&)> walk = [&] (const juce::String& folder)
    {
        // O_DIRECTORY makes the open fail for anything but a folder. A folder that cannot be
        // opened is skipped without an error, and the rest of the walk goes on.
        const int folderHandle = ::open (folder.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderHandle < 0)
            return;
        struct stat self {};
        DIR* listing = ::fstat (folderHandle, &self) == 0 && entered.insert ({ self.st_dev, self.st_ino }).second
                           ? ::fdopendir (folderHandle)
                           : nullptr;
        // Once fdopendir succeeds the stream owns the handle and closedir releases it. In the
        // other cases, a failed fstat, a folder already entered or a failed fdopendir, the handle
        // still belongs to this function.
        if (listing == nullptr)
        {
            ::close (folderHandle);
            return;
        }

        // Subfolders are collected and walked only after closedir, so the number of open handles
        // does not grow with the depth of the tree.
        std::vector<juce::String> subfolders;
        while (const auto* entry = ::readdir (listing))
        {
            const juce::String name (juce::CharPointer_UTF8 (entry->d_name));
            if (name == "." || name == "..")
                continue;
            const bool preset = name.endsWithIgnoreCase (presetExtension);
            // Only an entry reported as a regular file can be dropped by name alone. Folders,
            // links and entries of unknown type need the stat below to show what they are.
            if (entry->d_type == DT_REG && ! preset)
                continue;

            struct stat info {};
            // Flags of 0 follow a link, so a linked preset is stamped with the size and time of
            // its target. A link without a target fails here, yet is still listed with zeros if
            // its name is a preset's.
            const bool known = ::fstatat (folderHandle, entry->d_name, &info, 0) == 0;
            const auto path = folder + "/" + name;
            // The folder test comes first, so a folder whose name ends in the preset extension is
            // walked and not listed. For files, seconds are widened to 64 bits before scaling: 1 s
            // and 500 ns become 1000000500.
            if (known && S_ISDIR (info.st_mode))
                subfolders.push_back (path);
            else if (preset)
                files.push_back ({ juce::File (path), known ? (juce::int64) info.st_size : 0,
                                   known ? (juce::int64) info.st_mtim.tv_sec * 1000000000 + (juce::int64) info.st_mtim.tv_nsec : 0 });
        }
        ::closedir (listing);
        for (const auto& subfolder : subfolders)
            walk (subfolder);
    };
    walk (userFolder.getFullPathName());
    return files;
}

void PresetManager::listPresets (std::vector<ListedFile> files)
{
    presets = factoryRows();
    // The listing was taken before the files are parsed below. A file written in between gets a
    // newer stamp, so the next refreshIfChanged sees a difference and reads it again.
    listedFiles = std::move (files);

    // The rows by full path ignoring case; the listing stays in the folder's order, in which
    // the next look lists it again.
    std::vector<juce::File> sorted;
    sorted.reserve (listedFiles->size());
    for (const auto& listed : *listedFiles)
        sorted.push_back (listed.file);
    std::sort (sorted.begin(), sorted.end(), [] (const juce::File& a, const juce::File& b)
    {
        // Names equal but for case are ordered by exact comparison. std::sort is not stable, so
        // without this "a" and "A" could swap places between rebuilds.
        const int order = a.getFullPathName().compareIgnoreCase (b.getFullPathName());
        return order != 0 ? order < 0 : a.getFullPathName() < b.getFullPathName();
    });

    for (const auto& file : sorted)
    {
        PresetEntry row;
        row.id = userIdForFile (file);
        // The file name stands in until the document supplies a name, and remains the name of a
        // damaged file's row.
        row.name = file.getFileNameWithoutExtension();
        row.category = "User";
        row.file = file;

        const auto root = parsePresetFile (file);

        if (isPresetRoot (root.get()))
        {
            row.name = root->getStringAttribute ("name", row.name).substring (0, maxNameLength);
            row.category = root->getStringAttribute ("category", "User").substring (0, maxCategoryLength);
            // The default passed above applies only when the attribute is missing; one that is
            // present but empty needs this check.
            if (row.category.isEmpty())
                row.category = "User";
            row.description = root->getStringAttribute ("description").substring (0, maxDescriptionLength);
            row.formatVersion = integerAttribute (*root, "formatVersion", 1);
            row.tags = featureTags (*root);
            row.valid = true;
        }
        else
        {
            row.name = row.name.substring (0, maxNameLength);
            // Translated while the list is built, so the row keeps the language of that moment
            // until the next rebuild.
            row.description = i18n::translate ("This file is damaged or is not a VORANT preset.");
            row.formatVersion = 0;
            row.valid = false;
        }

        presets.add (row);
    }
}

//==============================================================================
void PresetManager::setCurrent (const juce::String& id, const juce::String& name)
{
    // Id and name are set before markClean because that call announces the change. Callers apply
    // the parameters first, since the clean values are read from them here.
    currentId = id;
    currentName = name;
    markClean();
}

void PresetManager::markClean()
{
    cleanValues = currentValues();
    identityChanged();
}

bool PresetManager::isModified() const
{
    const auto values = currentValues();

    // Covers the time before any clean values exist, when cleanValues is empty.
    if (values.size() != cleanValues.size())
        return true;

    // The test is written as "not within the threshold" so that a NaN counts as modified. From a
    // clean 0.5, a value of 0.500005 is still clean and 0.50002 is not.
    for (size_t i = 0; i < values.size(); ++i)
        if (! (std::abs (values[i] - cleanValues[i]) <= modifiedThreshold))
            return true;

    return false;
}

std::vector<float> PresetManager::currentValues() const
{
    std::vector<float> values;
    values.reserve (comparedParameters.size());

    for (auto* parameter : comparedParameters)
        values.push_back (parameter->getValue());

    return values;
}

juce::String PresetManager::cleanStateText() const
{
    // The text is the raw bytes of the floats, with no count, names or version. Its length is the
    // only thing a reader can check, and its meaning depends on the order of comparedParameters.
    static_assert (sizeof (float) == 4);
    return juce::MemoryBlock (cleanValues.data(), cleanValues.size() * sizeof (float)).toBase64Encoding();
}

std::optional<std::vector<float>> PresetManager::decodeCleanState (const juce::String& text) const
{
    juce::MemoryBlock block;
    const auto count = comparedParameters.size();

    // With 10 compared parameters only a text of exactly 40 bytes is accepted, so one saved with
    // another number of parameters is refused as a whole.
    if (text.isEmpty() || ! block.fromBase64Encoding (text) || block.getSize() != count * sizeof (float))
        return std::nullopt;

    std::vector<float> values (count);
    // Copied bytewise because the block promises no float objects; the size check above guarantees
    // an exact fit.
    std::memcpy (values.data(), block.getData(), block.getSize());
    return values;
}

void PresetManager::restoreCleanState (const juce::String& text)
{
    if (auto values = decodeCleanState (text))
    {
        cleanValues = std::move (*values);
        identityChanged();
        // Falling through would let markClean overwrite the restored values and announce a second
        // time.
        return;
    }

    markClean();
}

bool PresetManager::isModified (const StateSnapshot& snapshot) const
{
    if (! snapshot.holdsState())
        return false;

    // Clean values that do not decode make the snapshot's own values clean, as a restore does.
    const auto clean = decodeCleanState (snapshot.extra.getProperty ("clean").toString());
    if (! clean)
        return false;

    for (size_t i = 0; i < comparedParameters.size(); ++i)
    {
        auto* parameter = comparedParameters[i];
        // A parameter that is not ranged, or has no entry in the snapshot, is judged at its
        // default. When stored is valid, ranged cannot be null, which the next statement relies
        // on.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto stored = ranged != nullptr ? snapshot.parameters.getChildWithProperty ("id", ranged->paramID) : juce::ValueTree();
        // The snapshot stores values in real units while clean values are normalised: on a linear
        // range from -24 to 24, a stored 0 becomes 0.5.
        const float value = stored.isValid() ? ranged->convertTo0to1 ((float) stored.getProperty ("value"))
                                             : parameter->getDefaultValue();
        if (! (std::abs (value - (*clean)[i]) <= modifiedThreshold))
            return true;
    }
    return false;
}

void PresetManager::identityChanged()
{
    // Moves before anyone is told, so a callback that reads the count already sees the new one. It
    // wraps at 32 bits, so only a difference has meaning, not its size.
    ++identityChanges;
    if (onIdentityChanged)
        onIdentityChanged();

    listeners.call ([] (Listener& l) { l.currentPresetChanged(); });
}

void PresetManager::addListener (Listener* listener)
{
    // The list keeps the bare pointer and does not own it; a listener must be removed before it is
    // destroyed.
    listeners.add (listener);
}

void PresetManager::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> PresetManager::presetXml (int index, juce::String* error) const
{
    // Also catches the -1 that indexOfId returns for an unknown id.
    if (! juce::isPositiveAndBelow (index, presets.size()))
    {
        fail (error, i18n::translate ("Preset index out of range"));
        return nullptr;
    }

    const auto& row = presets.getReference (index);

    if (row.isFactory)
        return factoryPresetToXml (factoryPresets()[(size_t) row.factoryIndex]);

    // The file is read afresh on each call, so a row listed as valid can still fail here if the
    // file has changed or gone since.
    auto root = parsePresetFile (row.file);

    if (! isPresetRoot (root.get()))
    {
        fail (error, i18n::translate ("Could not read preset \"{name}\". The file is damaged or not a VORANT preset.",
                                      { { "name", row.name } }));
        return nullptr;
    }

    return root;
}

bool PresetManager::loadPreset (int index, juce::String* error, const BeforeChange& beforeChange)
{
    const auto document = presetXml (index, error);

    if (document == nullptr)
        return false;

    // Runs after the last check made here and before the first parameter write, so a caller can
    // still capture the old settings.
    if (beforeChange)
        beforeChange();
    if (! applyPresetXml (*document, error))
        return false;

    const auto& row = presets.getReference (index);
    // Must follow the apply: taken earlier, the clean values would be those of the previous
    // settings and the preset would show as modified.
    setCurrent (row.id, row.name);
    return true;
}

bool PresetManager::loadPresetFile (const juce::File& file, juce::String* error, const BeforeChange& beforeChange)
{
    if (file == juce::File() || ! file.existsAsFile())
        return fail (error, i18n::translate ("Preset file not found: {file}", { { "file", file.getFullPathName() } }));

    const auto root = parsePresetFile (file);

    if (root == nullptr)
        return fail (error, i18n::translate ("Preset file is not valid XML: {file}", { { "file", file.getFileName() } }));

    if (! isPresetRoot (root.get()))
        return fail (error, i18n::translate (notAPresetMessage));

    if (beforeChange)
        beforeChange();
    if (! applyPresetXml (*root, error))
        return false;

    // The list is not rebuilt here, so the id of a file newly placed in the user folder may match
    // no row until the next refresh.
    const bool inLibrary = userFolder != juce::File() && file.isAChildOf (userFolder);
    const auto name = root->getStringAttribute ("name", file.getFileNameWithoutExtension()).substring (0, maxNameLength);
    setCurrent (inLibrary ? userIdForFile (file) : juce::String(), name);
    return true;
}

bool PresetManager::pasteSettings (const juce::String& text, juce::String* error, const BeforeChange& beforeChange)
{
    const auto root = parsePresetText (text);

    if (! isPresetRoot (root.get()))
        return fail (error, i18n::translate ("The clipboard does not contain VORANT settings"));

    if (beforeChange)
        beforeChange();
    if (! applyPresetXml (*root, error))
        return false;

    setCurrent ({}, root->getStringAttribute ("name", "Pasted").substring (0, maxNameLength));
    return true;
}

void PresetManager::resetToInit()
{
    setParameterValue (parameters, "inputGain", 0.0f);
    setParameterValue (parameters, "outputGain", 0.0f);
    // Reset along with the parameter, since Init contributes no gain of its own.
    presetOutputGain = 0.0f;
    setParameterValue (parameters, "autoGain", 0.0f);
    setParameterValue (parameters, "gainScale", 100.0f);
    setParameterValue (parameters, "invert", 0.0f);
    setParameterValue (parameters, "bypass", 0.0f);

    // Every slot is written, not just the used ones, so no band of the previous settings survives.
    for (int band = 0; band < numBands; ++band)
        writeBand (parameters, band, BandSettings {});

    setCurrent (initId, "Init");
}

bool PresetManager::applyPresetXml (const juce::XmlElement& root, juce::String* error)
{
    // The qualifier is needed: inside the class the plain name finds this member, which hides the
    // free function.
    if (vorant::applyPresetXml (parameters, root, presetOutputGain))
        return true;

    return fail (error, i18n::translate (notAPresetMessage));
}

std::unique_ptr<juce::XmlElement> PresetManager::buildPresetXml (const juce::String& name,
                                                                 const juce::String& category,
                                                                 const juce::String& description) const
{
    return vorant::buildPresetXml (parameters, name, category, description);
}

juce::String PresetManager::settingsText() const
{
    return vorant::settingsText (*buildPresetXml (currentName, "User", {}));
}

//==============================================================================
juce::String PresetManager::validateName (const juce::String& name, juce::String* error)
{
    const auto trimmed = name.trim();
    juce::String problem;

    if (trimmed.isEmpty())
        problem = i18n::translate ("Please enter a preset name.");
    else if (trimmed.length() > maxNameLength)
        problem = i18n::translate ("The name is too long (at most {n} characters).", { { "n", juce::String (maxNameLength) } });
    else if (juce::File::createLegalFileName (trimmed).trim().isEmpty())
        problem = i18n::translate ("The name contains only characters that cannot be used in a file name.");

    // Returns the name as typed apart from outer spaces, not its file form: "A/B" stays the
    // display name although its file is AB.vrnpreset.
    if (problem.isEmpty())
        return trimmed;

    fail (error, problem);
    return {};
}

juce::File PresetManager::userFileFor (const juce::String& name) const
{
    if (userFolder == juce::File())
        return {};

    // Different names can lead to one file, as "A/B" and "AB" do. Existence checks therefore go by
    // the file and not by the names in the list.
    return childNamed (userFolder, juce::File::createLegalFileName (name.trim()) + presetExtension);
}

bool PresetManager::userPresetExists (const juce::String& name) const
{
    const auto file = userFileFor (name);
    return file != juce::File() && file.existsAsFile();
}

bool PresetManager::writePresetFile (const juce::File& file, const juce::String& name, juce::String* error,
                                     const juce::String& category, const juce::String& description) const
{
    // Without a Documents folder there is nowhere to write.
    if (file == juce::File())
        return fail (error, i18n::translate ("Could not create folder {file}", { { "file", "Documents/VORANT" } }));

    const auto folder = file.getParentDirectory();

    if (! folder.createDirectory().wasOk())
        return fail (error, i18n::translate ("Could not create folder {file}", { { "file", folder.getFullPathName() } }));

    if (! writePresetDocument (*buildPresetXml (name, category, description), file))
        return fail (error, i18n::translate ("Could not write {file}", { { "file", file.getFullPathName() } }));

    return true;
}

bool PresetManager::saveAs (const juce::String& name, const juce::String& category, const juce::String& description,
                            juce::String* error)
{
    const auto trimmed = validateName (name, error);

    if (trimmed.isEmpty())
        return false;

    const auto file = userFileFor (trimmed);

    if (! writePresetFile (file, trimmed, error, category.trim().substring (0, maxCategoryLength),
                           description.trim().substring (0, maxDescriptionLength)))
        return false;

    // The list is rebuilt first so that listeners told of the new current preset can already find
    // its row by id.
    refresh();
    setCurrent (userIdForFile (file), trimmed);
    return true;
}

bool PresetManager::saveDefaultPreset (juce::String* error)
{
    // This file lies beside the user folder and not in it, so no list refresh is needed.
    return writePresetFile (defaultPresetFile(), "Default", error, "User", {});
}

bool PresetManager::renamePreset (int index, const juce::String& newName, juce::String* error)
{
    // The index test must come first, as getReference needs a valid index.
    if (! juce::isPositiveAndBelow (index, presets.size()) || presets.getReference (index).isFactory)
        return fail (error, i18n::translate ("Factory presets cannot be renamed. Duplicate it first."));

    const auto name = validateName (newName, error);

    if (name.isEmpty())
        return false;

    // A copy, because refresh replaces the array. The reference named old points into this copy
    // and is still read after the refresh on the failure path.
    const auto row = presets.getReference (index);
    auto document = parsePresetFile (row.file);

    if (! isPresetRoot (document.get()))
        return fail (error, i18n::translate ("The preset file is damaged and cannot be renamed."));

    const auto& old = row.file;
    // The new file goes into the old one's folder, so a preset in a subfolder stays there.
    const auto target = childNamed (old.getParentDirectory(), juce::File::createLegalFileName (name) + presetExtension);

    // Paths are compared exactly: on this file system "a" and "A" are two presets, and a
    // rename that changes only the letter case moves the file. A folder that ignores case
    // shows the old file under the new name; that one is not another preset.
    const bool samePath = target.getFullPathName() == old.getFullPathName();
    const bool sameEntry = samePath || sameEntryOnDisk (old, target);

    // exists() follows links and reports false for one without a target, so links are tested
    // separately to keep them from being overwritten.
    if (! sameEntry && (target.exists() || target.isSymbolicLink()))
        return fail (error, i18n::translate ("A user preset called \"{name}\" already exists.", { { "name", name } }));

    document->setAttribute ("name", name);

    // The new file is written before the old one is deleted, so a failed write leaves the preset
    // under its old name.
    if (! writePresetDocument (*document, target))
        return fail (error, i18n::translate ("Could not write {file}", { { "file", target.getFullPathName() } }));

    // When both names lead to one entry the write above has already updated it, and deleting the
    // old path would destroy the preset.
    if (! sameEntry)
    {
        const bool deleted = deleteReplacedFile ? deleteReplacedFile (old) : old.deleteFile();

        if (! deleted)
        {
            // Back to the one old file; should even that fail, the list shows both.
            if (! target.deleteFile())
                refresh();

            return fail (error, i18n::translate ("Could not delete {file}", { { "file", old.getFullPathName() } }));
        }
    }

    const auto oldId = row.id;
    const auto newId = userIdForFile (target);

    // The id stays the same when both names give the same file name, for example "A/B" renamed to
    // "AB"; the favourites file is then left alone. Otherwise the favourite moves to the end of
    // the list.
    if (newId != oldId && favorites.contains (oldId))
    {
        favorites.removeString (oldId);
        favorites.add (newId);
        saveFavorites();
    }

    // Deliberately not setCurrent: that would take the present values as clean and hide edits made
    // since the preset was loaded.
    if (currentId == oldId)
    {
        currentId = newId;
        currentName = name;
        identityChanged();
    }

    refresh();
    return true;
}

int PresetManager::duplicatePreset (int index, juce::String* error)
{
    auto document = presetXml (index, error);

    if (document == nullptr)
        return -1;

    // A name of 60 characters is cut to 56, so its first copy has 61 characters and its second,
    // with " 2", has 63.
    const auto base = presets.getReference (index).name.substring (0, duplicateBaseLength) + " Copy";
    auto candidate = base;

    // Asks the disk and not the list, so files added since the last refresh count too. If "Warm
    // Copy" is taken, "Warm Copy 2" is tried next.
    for (int n = 2; userPresetExists (candidate); ++n)
        candidate = base + " " + juce::String (n);

    document->setAttribute ("name", candidate);
    document->setAttribute ("formatVersion", "2");
    // An id carried over from the source would name the source and not the copy.
    document->removeAttribute ("id");

    const auto file = userFileFor (candidate);

    if (file == juce::File() || ! userFolder.createDirectory().wasOk() || ! writePresetDocument (*document, file))
    {
        const auto shown = file == juce::File() ? juce::File::createLegalFileName (candidate) + presetExtension
                                                : file.getFullPathName();
        fail (error, i18n::translate ("Could not write {file}", { { "file", shown } }));
        return -1;
    }

    refresh();
    // The position depends on the sort order, so it can be known only after the refresh.
    return indexOfId (userIdForFile (file));
}

bool PresetManager::removePreset (int index)
{
    if (! juce::isPositiveAndBelow (index, presets.size()) || presets.getReference (index).isFactory)
        return false;

    // A copy, so the row stays valid even if a listener called below rebuilds the list.
    const auto row = presets.getReference (index);
    const bool moved = moveToUserTrash (row.file);

    if (moved)
    {
        if (favorites.contains (row.id))
        {
            favorites.removeString (row.id);
            saveFavorites();
        }

        if (currentId == row.id)
        {
            // Only the id is cleared. The name, the parameters and the clean values stay, so the
            // settings remain in use without a row behind them.
            currentId = {};
            identityChanged();
        }
    }

    // Runs after a failed move as well, so the list shows what the folder really holds.
    refresh();
    return moved;
}

//==============================================================================
void PresetManager::setFavorite (const PresetEntry& entry, bool favourite)
{
    // Leaving when the state already matches avoids a duplicate id and a needless write.
    if (entry.id.isEmpty() || favorites.contains (entry.id) == favourite)
        return;

    if (favourite)
        favorites.add (entry.id);
    else
        favorites.removeString (entry.id);

    saveFavorites();
}

void PresetManager::saveFavorites()
{
    const auto file = favoritesFile();

    if (file != juce::File() && file.getParentDirectory().createDirectory().wasOk())
    {
        juce::XmlElement root ("VORANTFavorites");
        root.setAttribute ("formatVersion", "1");

        for (const auto& id : favorites)
            root.createNewChildElement ("Preset")->setAttribute ("id", id);

        writePresetDocument (root, file);
    }

    // Sent even when nothing could be written, because the list in memory is what views show.
    listeners.call ([] (Listener& l) { l.favouritesChanged(); });
}

void PresetManager::loadFavorites()
{
    readFavorites();
    listeners.call ([] (Listener& l) { l.favouritesChanged(); });
}

void PresetManager::readFavorites()
{
    // Cleared before any early return, so a missing or foreign file leaves no stale favourites.
    favorites.clear();
    const auto file = favoritesFile();

    if (file == juce::File())
        return;

    const auto root = parsePresetFile (file);

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase ("VORANTFavorites"))
        return;

    // Duplicates are dropped, but ids are not checked against the preset list, so a favourite
    // outlasts the temporary absence of its file.
    for (auto* child : root->getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("Preset"))
            favorites.addIfNotAlreadyThere (child->getStringAttribute ("id"));

    // Runs backwards because removing an item shifts the later ones down. Entries without an id
    // attribute arrive as empty text and go here.
    for (int i = favorites.size(); --i >= 0;)
        if (favorites[i].trim().isEmpty())
            favorites.remove (i);
}

} // namespace vorant
