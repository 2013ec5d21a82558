/*
 * Runs the preset model against real files in temporary folders: saving, loading, renaming,
 * duplicating, removing, favourites, the modified state and the notices to listeners. Most tests
 * share a fixture whose manager, parameter host and folders are made anew for each test. Files are
 * often written behind the manager's back, so a test calls refresh before it looks for their rows.
 * User ids are "user:" plus the path inside the preset folder, and a row's index is looked up by
 * id shortly before use because rebuilding the list can move it. The checks then compare the files
 * on disk, the list and the identity of the current preset.
 */
#include "presets/FactoryPresets.h"
#include "presets/ParameterHost.h"
#include "presets/PresetManager.h"
#include "presets/PresetXml.h"
#include "presets/UserTrash.h"
#include "support/TemporaryDocuments.h"
#include "support/TemporaryTrash.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

using namespace vorant;

namespace
{
// The order of the members matters. The manager takes its folder and its favourites from the
// documents folder while it is constructed, so the temporary folders come before it. It also
// refers to the host's parameters, so it is declared after the host and destroyed before it.
struct PresetLibrary : ::testing::Test
{
    test::TemporaryDocuments documents;
    test::TemporaryTrash trash;
    test::ParameterHost host;
    PresetManager presets { host.parameters };

    // Works out the path without creating the folder, which lets a test check that a refused save
    // has left no folder behind.
    juce::File presetFolder() const { return documents.folder.getChildFile ("VORANT/Presets"); }

    /** A file in the preset folder, written as it stands. */
    juce::File writeFile (const juce::String& relativePath, const juce::String& text)
    {
        auto file = presetFolder().getChildFile (relativePath);
        // Makes the subfolders of a path such as "Sub/A.vrnpreset", which would otherwise give the
        // file nowhere to go.
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    // The file name and the name attribute are given separately, so a test can make them differ
    // and see which one the list shows. The name goes into the XML unescaped and must hold no
    // quotes, ampersands or angle brackets. The manager learns of the file at its next refresh.
    juce::File writePreset (const juce::String& relativePath, const juce::String& name)
    {
        return writeFile (relativePath, "<VORANTPreset formatVersion=\"2\" name=\"" + name + "\" category=\"Mixing\"><Global/></VORANTPreset>");
    }

    // The reference points into the manager's array, so it must not be kept across anything that
    // rebuilds the list.
    const PresetEntry& row (const juce::String& id)
    {
        const int index = presets.indexOfId (id);
        EXPECT_GE (index, 0) << id;
        // EXPECT_GE does not stop the test, so a missing id (-1) is raised to 0 and falls back on
        // the first row instead of indexing before the array. The list has to be built by then.
        return presets.presets.getReference (juce::jmax (0, index));
    }

    int userRows() const
    {
        int n = 0;
        for (const auto& entry : presets.presets)
            n += entry.isFactory ? 0 : 1;
        return n;
    }
};
} // namespace

TEST_F (PresetLibrary, ModifiedStateFollowsValuesAboveTheThresholdButNeverBypass)
{
    presets.setCurrent (PresetManager::initId, "Init");
    EXPECT_FALSE (presets.isModified());
    // One value fewer than there are parameters, because bypass is left out of the comparison.
    EXPECT_EQ (presets.currentValues().size(), (size_t) numParameters - 1);

    auto* gain = host.parameters.getParameter ("b05_gain");
    const float clean = gain->getValue();

    struct Case { float offset; bool modified; };
    // Offsets are in the normalised 0 to 1 range and are added to the same clean value, so they do
    // not build up. The limit lies between 5.0e-6 and 2.0e-5, and the negative offset shows that
    // the size of the difference counts, not its sign.
    const Case cases[] = { { 2.0e-5f, true }, { 5.0e-6f, false }, { -3.0e-5f, true }, { 0.0f, false } };
    for (const auto& c : cases)
    {
        gain->setValueNotifyingHost (clean + c.offset);
        EXPECT_EQ (presets.isModified(), c.modified) << c.offset;
    }

    // The last case put the gain back to its clean value, so bypass is now the one difference, and
    // it must not count.
    host.set ("bypass", 1.0f);
    EXPECT_FALSE (presets.isModified());
}

TEST_F (PresetLibrary, SaveAsTrimsTheNameWritesTheFileAndMakesItCurrent)
{
    host.set ("b02_used", 1.0f);
    // Going by way of 20 makes the following 10 a real change even if the parameter already stood
    // at 10. The value then passes through the range's conversion and picks up the rounding error
    // that the check on "10.0" below depends on.
    host.set ("b02_att", 20.0f);
    host.set ("b02_att", 10.0f);
    ASSERT_NE (host.raw ("b02_att"), 10.0f);   // what a logarithmic range makes of 10 ms
    // The list is empty until the first refresh, so counting before it would make the later
    // "listed + 1" wrong by all the factory rows.
    presets.refresh();
    const int listed = presets.presets.size();

    ASSERT_TRUE (presets.saveAs ("  Warm Vocal  ", "", "", nullptr));

    const auto file = presetFolder().getChildFile ("Warm Vocal.vrnpreset");
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    // Compares the raw text, since parsing would hide the CRLF line endings and the blank line
    // after the declaration.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VORANTPreset")) << text;

    const auto root = parsePresetFile (file);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("formatVersion"), "2");
    EXPECT_EQ (root->getStringAttribute ("name"), "Warm Vocal");
    // An empty category is written as "User", while an empty description leaves its attribute out
    // altogether.
    EXPECT_EQ (root->getStringAttribute ("category"), "User");
    EXPECT_FALSE (root->hasAttribute ("description"));
    // Band 2 is the one band switched on, so the first Band element is the one whose attack was
    // set above.
    auto* band = root->getChildByName ("Band");
    ASSERT_NE (band, nullptr);
    EXPECT_EQ (band->getStringAttribute ("attack"), "10.0");   // not 10.00000190734863

    EXPECT_EQ (presets.presets.size(), listed + 1);
    EXPECT_EQ (presets.currentId, "user:Warm Vocal.vrnpreset");
    EXPECT_EQ (presets.currentName, "Warm Vocal");
    // The parameters were changed before saving, so this holds because saving takes the present
    // values as the new clean state.
    EXPECT_FALSE (presets.isModified());
    EXPECT_TRUE (presets.userPresetExists (" Warm Vocal"));

    // A category and description are trimmed and cut.
    ASSERT_TRUE (presets.saveAs ("Long", "  " + juce::String::repeatedString ("c", 70), juce::String::repeatedString ("d", 310) + " ", nullptr));
    const auto saved = parsePresetFile (presetFolder().getChildFile ("Long.vrnpreset"));
    ASSERT_NE (saved, nullptr);
    // Trimming has to come before cutting: two spaces and 70 letters give 64 letters this way, but
    // cutting first would keep the two spaces and leave 62 letters after the trim.
    EXPECT_EQ (saved->getStringAttribute ("category").length(), 64);
    EXPECT_EQ (saved->getStringAttribute ("description").length(), 300);
}

TEST_F (PresetLibrary, ValidateNameTable)
{
    // Exactly 64 characters is the longest name that passes; the table adds one more to show that
    // 65 is refused and not shortened.
    const auto n64 = juce::String::repeatedString ("x", 64);
    struct Case { juce::String name, result, error; };
    // An empty result stands for a refused name, and the error text tells the reasons apart. A
    // blank name and one made up of unusable characters both end up empty but get different
    // messages.
    const Case cases[] = {
        { "  Bass  ", "Bass", "" },
        { n64, n64, "" },
        { n64 + "y", "", "The name is too long (at most 64 characters)." },
        { "???", "", "The name contains only characters that cannot be used in a file name." },
        { "  ", "", "Please enter a preset name." },
        { "", "", "Please enter a preset name." },
        { juce::String::fromUTF8 ("\xd0\x91\xd0\xb0\xd1\x81"), juce::String::fromUTF8 ("\xd0\x91\xd0\xb0\xd1\x81"), "" },
    };
    for (const auto& c : cases)
    {
        // A new string for each case, so an accepted name also proves that no error text was
        // written.
        juce::String error;
        EXPECT_EQ (PresetManager::validateName (c.name, &error), c.result) << c.name;
        EXPECT_EQ (error, c.error) << c.name;
    }
    EXPECT_EQ (PresetManager::validateName ("???", nullptr), "");

    juce::String error;
    EXPECT_FALSE (presets.saveAs ("???", "", "", &error));
    // The name has to be checked before the folder is made, or a refused save would leave an empty
    // preset folder behind.
    EXPECT_FALSE (presetFolder().exists());
}

TEST_F (PresetLibrary, DuplicatesAreNamedCopyThenNumbered)
{
    presets.refresh();
    const int init = presets.indexOfId (PresetManager::initId);
    ASSERT_EQ (init, 0);

    // The first copy carries no number and the second starts at 2, because the plain "Init Copy"
    // counts as the first.
    const char* expected[] = { "Init Copy", "Init Copy 2", "Init Copy 3" };
    for (auto* name : expected)
    {
        // The result is the index of the new row in the list as it stands after the copy, so it
        // can be used without another refresh.
        const int index = presets.duplicatePreset (presets.indexOfId (PresetManager::initId), nullptr);
        ASSERT_GE (index, 0) << name;
        EXPECT_EQ (presets.presets[index].name, name);
        EXPECT_EQ (presets.presets[index].id, juce::String ("user:") + name + ".vrnpreset");

        const auto root = parsePresetFile (presetFolder().getChildFile (juce::String (name) + ".vrnpreset"));
        ASSERT_NE (root, nullptr) << name;
        EXPECT_EQ (root->getStringAttribute ("name"), name);
        // The category comes from the source preset, but no id is written, since a user preset's
        // id follows from its path.
        EXPECT_EQ (root->getStringAttribute ("category"), "Init");
        EXPECT_EQ (root->getStringAttribute ("formatVersion"), "2");
        EXPECT_FALSE (root->hasAttribute ("id"));
    }
    EXPECT_EQ (presets.currentId, "");   // duplicating changes no current preset

    const auto longName = juce::String::repeatedString ("L", 70);
    writePreset ("Long.vrnpreset", longName);
    presets.refresh();
    const int copy = presets.duplicatePreset (presets.indexOfId ("user:Long.vrnpreset"), nullptr);
    ASSERT_GE (copy, 0);
    // The 70 letters are cut to 56 before " Copy" is added, which makes 61 characters. The room
    // left under the limit of 64 is enough for a number of two digits: " Copy 99" is 8 characters,
    // and 56 + 8 = 64.
    EXPECT_EQ (presets.presets[copy].name, juce::String::repeatedString ("L", 56) + " Copy");

    juce::String error;
    // The size of the list is the first index past its end, the nearest one that has to be
    // refused.
    EXPECT_EQ (presets.duplicatePreset (presets.presets.size(), &error), -1);
    EXPECT_EQ (error, "Preset index out of range");
}

TEST_F (PresetLibrary, RenameMovesTheFileTheFavouriteAndTheCurrentId)
{
    const auto old = writePreset ("Sub/A.vrnpreset", "A");
    presets.refresh();
    // The preset is made a favourite and then loaded, so that its id is held in three places: the
    // list, the favourites and the current id. A rename changes the id, and all three have to
    // follow.
    presets.setFavorite (row ("user:Sub/A.vrnpreset"), true);
    ASSERT_TRUE (presets.loadPreset (presets.indexOfId ("user:Sub/A.vrnpreset"), nullptr));
    host.set ("outputGain", 2.0f);   // modified, and must stay so

    ASSERT_TRUE (presets.renamePreset (presets.indexOfId ("user:Sub/A.vrnpreset"), "B", nullptr));

    const auto renamed = presetFolder().getChildFile ("Sub/B.vrnpreset");
    EXPECT_FALSE (old.exists());
    ASSERT_TRUE (renamed.existsAsFile());
    const auto root = parsePresetFile (renamed);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("name"), "B");
    // Renaming rewrites the name attribute and keeps the rest, here the category that writePreset
    // gave the file.
    EXPECT_EQ (root->getStringAttribute ("category"), "Mixing");
    EXPECT_EQ (presets.favorites, juce::StringArray ("user:Sub/B.vrnpreset"));
    EXPECT_EQ (presets.currentId, "user:Sub/B.vrnpreset");
    EXPECT_EQ (presets.currentName, "B");
    EXPECT_TRUE (presets.isModified());
    EXPECT_EQ (presets.indexOfId ("user:Sub/A.vrnpreset"), -1);
    EXPECT_GE (presets.indexOfId ("user:Sub/B.vrnpreset"), 0);

    // A second manager reads the favourites from disk while it is constructed, so this shows that
    // the new id was written to the file and not just changed in memory.
    PresetManager reread (host.parameters);
    EXPECT_EQ (reread.favorites, juce::StringArray ("user:Sub/B.vrnpreset"));
}

TEST_F (PresetLibrary, RenameThatChangesOnlyTheLetterCaseMovesTheFile)
{
    // Needs a file system that tells "A" from "a". On one that does not, the old path would still
    // be found after the rename.
    const auto old = writePreset ("A.vrnpreset", "A");
    presets.refresh();

    ASSERT_TRUE (presets.renamePreset (presets.indexOfId ("user:A.vrnpreset"), "a", nullptr));

    EXPECT_FALSE (old.exists());
    const auto renamed = presetFolder().getChildFile ("a.vrnpreset");
    ASSERT_TRUE (renamed.existsAsFile());
    EXPECT_EQ (parsePresetFile (renamed)->getStringAttribute ("name"), "a");
    // A rename that wrote the new file and left the old one would show up here as two rows.
    EXPECT_EQ (userRows(), 1);
    EXPECT_EQ (row ("user:a.vrnpreset").name, "a");
}

TEST_F (PresetLibrary, RenameNeverReplacesAnotherPreset)
{
    const auto a = writePreset ("A.vrnpreset", "A");
    const auto b = writePreset ("b.vrnpreset", "b");
    presets.refresh();
    const auto bText = b.loadFileAsString();

    // "b" and "B" are two files here: renaming A to B must not touch b.
    struct Case { const char* newName; bool succeeds; };
    // The refused name comes first, because the successful rename takes "user:A.vrnpreset" away
    // and a later case would no longer find it.
    const Case cases[] = { { "b", false }, { "B", true } };
    for (const auto& c : cases)
    {
        presets.refresh();
        juce::String error;
        const bool renamed = presets.renamePreset (presets.indexOfId ("user:A.vrnpreset"), c.newName, &error);
        EXPECT_EQ (renamed, c.succeeds) << c.newName;
        if (! c.succeeds)
        {
            EXPECT_EQ (error, juce::String ("A user preset called \"") + c.newName + "\" already exists.");
            EXPECT_TRUE (a.existsAsFile());
        }
    }
    // Comparing the content, not just whether the file is there, would catch a rename that wrote
    // A's preset over b.
    EXPECT_EQ (b.loadFileAsString(), bText);
    EXPECT_FALSE (a.exists());
    EXPECT_TRUE (presetFolder().getChildFile ("B.vrnpreset").existsAsFile());

    // A folder of the target name counts as taken too.
    presetFolder().getChildFile ("Folder.vrnpreset").createDirectory();
    presets.refresh();
    juce::String error;
    EXPECT_FALSE (presets.renamePreset (presets.indexOfId ("user:B.vrnpreset"), "Folder", &error));
    EXPECT_EQ (error, "A user preset called \"Folder\" already exists.");
}

TEST_F (PresetLibrary, RenameReportsEveryFailureAndChangesNothing)
{
    const auto damaged = writeFile ("Damaged.vrnpreset", "hello");
    const auto good = writePreset ("Good.vrnpreset", "Good");
    presets.refresh();

    struct Case { int index; const char* name; const char* error; };
    // Row 0 is a factory preset, and an index outside the list gets the same message. A blank name
    // and a damaged file each have their own. The two looked-up indices date from the refresh
    // above, so the loop relies on a failed rename leaving the order of the rows alone.
    const Case cases[] = {
        { 0, "X", "Factory presets cannot be renamed. Duplicate it first." },
        { -1, "X", "Factory presets cannot be renamed. Duplicate it first." },
        { 100000, "X", "Factory presets cannot be renamed. Duplicate it first." },
        { presets.indexOfId ("user:Good.vrnpreset"), " ", "Please enter a preset name." },
        { presets.indexOfId ("user:Damaged.vrnpreset"), "X", "The preset file is damaged and cannot be renamed." },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_FALSE (presets.renamePreset (c.index, c.name, &error)) << c.index;
        EXPECT_EQ (error, c.error) << c.index;
    }

    // The old file cannot be deleted: that is a failure, and the new file goes again.
    presets.setFavorite (row ("user:Good.vrnpreset"), true);
    presets.setCurrent ("user:Good.vrnpreset", "Good");
    juce::File refused;
    // Takes the place of the real deletion: it notes which file the manager wanted gone and
    // reports failure. The rename has written "Better" by then and has to take it back, or the
    // preset would exist twice.
    presets.deleteReplacedFile = [&refused] (const juce::File& f) { refused = f; return false; };

    juce::String error;
    EXPECT_FALSE (presets.renamePreset (presets.indexOfId ("user:Good.vrnpreset"), "Better", &error));
    EXPECT_EQ (refused, good);
    EXPECT_EQ (error, "Could not delete " + good.getFullPathName());
    EXPECT_TRUE (good.existsAsFile());
    EXPECT_FALSE (presetFolder().getChildFile ("Better.vrnpreset").exists());
    // The current id and the favourite may move to the new id only once the old file is gone;
    // after this failure both must still name a file that exists.
    EXPECT_EQ (presets.currentId, "user:Good.vrnpreset");
    EXPECT_EQ (presets.favorites, juce::StringArray ("user:Good.vrnpreset"));
    EXPECT_TRUE (damaged.existsAsFile());
}

TEST_F (PresetLibrary, ListShowsEveryPresetFileDamagedOnesAsInvalid)
{
    writePreset ("b.vrnpreset", "Second");
    // The extension is matched without regard to case, and the id keeps the spelling found on
    // disk. Files whose names start with a dot and files in nested folders are listed as well.
    writePreset ("A.VRNPRESET", "First");
    writePreset (".hidden.vrnpreset", "Hidden");
    writePreset ("Deep/Er/c.VrnPreset", "Deep");
    writeFile ("X.vrnpreset", "hello");
    // Its content has the right root element, so it is the extension alone that keeps this file
    // out of the list.
    writeFile ("notes.txt", "<VORANTPreset/>");
    // Tags in lower case and a higher format version are accepted. The missing name falls back on
    // the file name, and the empty category on "User".
    writeFile ("NoName.vrnpreset", "<vorantpreset formatVersion=\"7\" category=\"\"><band type=\"Notch\"/></vorantpreset>");
    presets.refresh();

    const auto& table = factoryPresets();
    // Seven files were written and the text file does not count, which leaves six user rows after
    // the factory ones.
    ASSERT_EQ (presets.presets.size(), (int) table.size() + 6);
    EXPECT_EQ (presets.presets[0].id, "factory:init.flat");
    EXPECT_EQ (presets.presets[0].tags, juce::StringArray ("0 bands"));
    // Factory rows come first and in table order, so the row number and factoryIndex agree, and
    // the user rows start at table.size().
    EXPECT_EQ (presets.presets[(int) table.size() - 1].factoryIndex, (int) table.size() - 1);

    juce::StringArray userIds;
    for (int i = (int) table.size(); i < presets.presets.size(); ++i)
        userIds.add (presets.presets[i].id);
    // The order follows the path without regard to case: "b" stands before "Deep", where a plain
    // character comparison would put it after "X". Sorting by the displayed name would begin with
    // "Deep" instead.
    EXPECT_EQ (userIds, juce::StringArray ({ "user:.hidden.vrnpreset", "user:A.VRNPRESET", "user:b.vrnpreset",
                                             "user:Deep/Er/c.VrnPreset", "user:NoName.vrnpreset", "user:X.vrnpreset" }));

    const auto& damaged = row ("user:X.vrnpreset");
    EXPECT_FALSE (damaged.valid);
    EXPECT_EQ (damaged.name, "X");
    EXPECT_EQ (damaged.category, "User");
    EXPECT_EQ (damaged.description, "This file is damaged or is not a VORANT preset.");
    EXPECT_EQ (damaged.formatVersion, 0);
    EXPECT_TRUE (damaged.tags.isEmpty());

    const auto& noName = row ("user:NoName.vrnpreset");
    EXPECT_TRUE (noName.valid);
    EXPECT_EQ (noName.name, "NoName");
    EXPECT_EQ (noName.category, "User");
    EXPECT_EQ (noName.formatVersion, 7);
    EXPECT_EQ (noName.tags, juce::StringArray ("1 band"));
    EXPECT_EQ (row ("user:A.VRNPRESET").name, "First");
    EXPECT_EQ (row ("user:A.VRNPRESET").category, "Mixing");

    juce::String error;
    // A damaged file has a row in the list, but loading it is refused with an error that gives the
    // row's name.
    EXPECT_FALSE (presets.loadPreset (presets.indexOfId ("user:X.vrnpreset"), &error));
    EXPECT_EQ (error, "Could not read preset \"X\". The file is damaged or not a VORANT preset.");
    EXPECT_TRUE (presets.loadPreset (presets.indexOfId ("user:Deep/Er/c.VrnPreset"), nullptr));
    EXPECT_EQ (presets.currentId, "user:Deep/Er/c.VrnPreset");
    EXPECT_EQ (presets.currentName, "Deep");
}

TEST_F (PresetLibrary, RemovingMovesTheFileToTheTrashAndForgetsIt)
{
    const auto file = writePreset ("Gone Soon.vrnpreset", "Gone Soon");
    writePreset ("Stays.vrnpreset", "Stays");
    presets.refresh();
    presets.setFavorite (row ("user:Gone Soon.vrnpreset"), true);
    presets.setFavorite (row ("user:Stays.vrnpreset"), true);
    ASSERT_TRUE (presets.loadPreset (presets.indexOfId ("user:Gone Soon.vrnpreset"), nullptr));
    // Taken before the removal, to be compared afterwards. Removing the current preset clears its
    // id but must leave its name and the clean state, so that edits are still measured against the
    // same values.
    const auto clean = presets.cleanStateText();

    ASSERT_TRUE (presets.removePreset (presets.indexOfId ("user:Gone Soon.vrnpreset")));

    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (trash.folder.getChildFile ("files/Gone Soon.vrnpreset").existsAsFile());
    const auto info = trash.folder.getChildFile ("info/Gone Soon.vrnpreset.trashinfo").loadFileAsString();
    // The file name contains a space, so the expected path goes through trashInfoPath and is not
    // simply the full path name.
    EXPECT_TRUE (info.contains ("Path=" + trashInfoPath (file) + "\n")) << info;
    EXPECT_EQ (presets.indexOfId ("user:Gone Soon.vrnpreset"), -1);
    EXPECT_EQ (presets.favorites, juce::StringArray ("user:Stays.vrnpreset"));
    EXPECT_EQ (presets.currentId, "");
    EXPECT_EQ (presets.currentName, "Gone Soon");
    EXPECT_EQ (presets.cleanStateText(), clean);

    // Factory rows and bad indices: false at once, without a refresh.
    writePreset ("New.vrnpreset", "New");
    // "New" is on disk but not in the list yet, which makes it a probe: a refresh during the three
    // refused calls would raise the count by one.
    const int listed = presets.presets.size();
    EXPECT_FALSE (presets.removePreset (0));
    EXPECT_FALSE (presets.removePreset (-1));
    EXPECT_FALSE (presets.removePreset (listed));
    EXPECT_EQ (presets.presets.size(), listed);

    // A trash that cannot be made: false, the file stays, the list is refreshed anyway.
    trash.folder.deleteRecursively();
    // A plain file where the trash folder should be makes it impossible to create the folder.
    trash.folder.replaceWithText ("not a folder");
    EXPECT_FALSE (presets.removePreset (presets.indexOfId ("user:Stays.vrnpreset")));
    EXPECT_TRUE (presetFolder().getChildFile ("Stays.vrnpreset").existsAsFile());
    // "Stays" is still there and the refresh now picks up "New", hence one row more than before.
    EXPECT_EQ (presets.presets.size(), listed + 1);
    EXPECT_EQ (presets.favorites, juce::StringArray ("user:Stays.vrnpreset"));
}

TEST_F (PresetLibrary, LoadingFilesAndPastingSetTheIdentity)
{
    auto outside = documents.folder.getChildFile ("Elsewhere/Mine.vrnpreset");
    outside.getParentDirectory().createDirectory();
    outside.replaceWithText ("<VORANTPreset name=\"Shared\"><Global outputGain=\"-2\"/><Band type=\"HighCut\" freq=\"8000\"/></VORANTPreset>");

    ASSERT_TRUE (presets.loadPresetFile (outside, nullptr));
    // The file lies outside the preset folder, so there is no id to give it; the name comes from
    // its attribute. The single band lands in the first slot.
    EXPECT_EQ (presets.currentId, "");
    EXPECT_EQ (presets.currentName, "Shared");
    EXPECT_EQ (host.raw ("b01_used"), 1.0f);
    EXPECT_FLOAT_EQ (presets.presetOutputGain, -2.0f);
    EXPECT_FALSE (presets.isModified());

    const auto inside = writeFile ("Sub/Plain.vrnpreset", "<VORANTPreset/>");
    ASSERT_TRUE (presets.loadPresetFile (inside, nullptr));
    // A file inside the preset folder gets an id from its path even though the list has not been
    // refreshed. Without a name attribute, the file name is used.
    EXPECT_EQ (presets.currentId, "user:Sub/Plain.vrnpreset");
    EXPECT_EQ (presets.currentName, "Plain");

    struct Case { juce::File file; juce::String error; };
    const auto notXml = writeFile ("Broken.vrnpreset", "<VORANTPreset name=");
    const auto other = writeFile ("Other.vrnpreset", "<Something/>");
    // A missing file and a folder give the same message, while broken XML and a wrong root element
    // are told apart. After each failure the identity set by the last good load must remain.
    const Case cases[] = {
        { documents.folder.getChildFile ("missing.vrnpreset"), "Preset file not found: " + documents.folder.getChildFile ("missing.vrnpreset").getFullPathName() },
        { presetFolder(), "Preset file not found: " + presetFolder().getFullPathName() },
        { notXml, "Preset file is not valid XML: Broken.vrnpreset" },
        { other, "Not a VORANT preset" },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_FALSE (presets.loadPresetFile (c.file, &error)) << c.file.getFullPathName();
        EXPECT_EQ (error, c.error);
        EXPECT_EQ (presets.currentId, "user:Sub/Plain.vrnpreset");
    }

    // Settings copied in another instance arrive with their name and no id.
    test::ParameterHost other2;
    setParameterValue (other2.parameters, "b04_used", 1.0f);
    setParameterValue (other2.parameters, "b04_gain", 5.5f);
    PresetManager sender (other2.parameters);
    sender.setCurrent ("factory:x", "Their Preset");
    ASSERT_TRUE (presets.pasteSettings (sender.settingsText(), nullptr));
    EXPECT_EQ (presets.currentId, "");
    EXPECT_EQ (presets.currentName, "Their Preset");
    // The sender used band 4, but pasted bands are filled in from the first slot, so its gain of
    // 5.5 arrives in band 1 and band 2 stays unused.
    EXPECT_EQ (host.raw ("b01_used"), 1.0f);
    EXPECT_FLOAT_EQ (host.raw ("b01_gain"), 5.5f);
    EXPECT_EQ (host.raw ("b02_used"), 0.0f);

    ASSERT_TRUE (presets.pasteSettings ("<VORANTPreset/>", nullptr));
    // Settings without a name get this fixed one. The failed paste below has to leave it as it is.
    EXPECT_EQ (presets.currentName, "Pasted");

    juce::String error;
    // The text of a single band is also something the clipboard can hold, but it is not a whole
    // set of settings and must be refused.
    EXPECT_FALSE (presets.pasteSettings (bandText (BandSettings {}), &error));
    EXPECT_EQ (error, "The clipboard does not contain VORANT settings");
    EXPECT_EQ (presets.currentName, "Pasted");
}

TEST_F (PresetLibrary, ResetToInitClearsBandsAndGainsButKeepsTheEngineChoices)
{
    host.set ("b03_used", 1.0f);
    host.set ("outputGain", 4.0f);
    host.set ("gainScale", 50.0f);
    host.set ("bypass", 1.0f);
    // These two belong to the engine choices: the reset has to leave them as set here, while
    // bands, gains and bypass return to their starting values.
    host.set ("gainQ", 1.0f);
    host.set ("mode", 2.0f);
    presets.presetOutputGain = 3.0f;

    presets.resetToInit();

    EXPECT_EQ (host.raw ("b03_used"), 0.0f);
    EXPECT_EQ (host.raw ("outputGain"), 0.0f);
    EXPECT_FLOAT_EQ (host.raw ("gainScale"), 100.0f);
    EXPECT_EQ (host.raw ("bypass"), 0.0f);
    EXPECT_EQ (host.raw ("gainQ"), 1.0f);
    EXPECT_EQ (host.raw ("mode"), 2.0f);
    EXPECT_EQ (presets.presetOutputGain, 0.0f);
    EXPECT_EQ (presets.currentId, PresetManager::initId);
    EXPECT_EQ (presets.currentName, "Init");
    EXPECT_FALSE (presets.isModified());
}

TEST_F (PresetLibrary, CleanStateTravelsAsTextAndBadTextMakesTheCurrentValuesClean)
{
    presets.markClean();
    const auto text = presets.cleanStateText();
    // JUCE's base64 text starts with the number of bytes and a dot. Each compared value is a
    // 4-byte float, and bypass is not among them, hence (numParameters - 1) * 4.
    EXPECT_TRUE (text.startsWith (juce::String ((numParameters - 1) * 4) + "."));

    host.set ("b01_gain", 6.0f);
    presets.restoreCleanState (text);
    EXPECT_TRUE (presets.isModified());

    juce::MemoryBlock shorter;
    shorter.fromBase64Encoding (text);
    // Drops the last float, which gives text that decodes properly but holds one value too few, so
    // the size has to be checked as well as the decoding.
    shorter.setSize (shorter.getSize() - 4);
    for (const auto& bad : { juce::String(), juce::String ("not base64"), shorter.toBase64Encoding() })
    {
        // Restoring the good text first makes the state modified again, since the gain is still at
        // 6. The bad text must then turn it clean, which shows that it was not simply ignored.
        presets.restoreCleanState (text);
        presets.restoreCleanState (bad);
        EXPECT_FALSE (presets.isModified()) << bad;
    }
}

TEST_F (PresetLibrary, FavouritesAreReadForgivinglyAndWrittenOnChange)
{
    const auto file = documents.folder.getChildFile ("VORANT/Favorites.xml");
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<vorantfavorites><Preset id=\"user:A.vrnpreset\"/><preset id=\"factory:init.flat\"/>"
                          "<Preset id=\"user:A.vrnpreset\"/><Preset id=\"\"/><Preset id=\"   \"/><Preset/><Other id=\"x\"/>"
                          "</vorantfavorites>");
    // Called by hand because the manager read its favourites when it was constructed, before this
    // file existed. Repeated, empty, blank and missing ids and foreign elements are dropped, and
    // the order of first appearance is kept.
    presets.loadFavorites();
    EXPECT_EQ (presets.favorites, juce::StringArray (juce::String ("user:A.vrnpreset"), juce::String ("factory:init.flat")));

    presets.refresh();
    presets.setFavorite (presets.presets[1], true);
    const auto written = parsePresetFile (file);
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getTagName(), "VORANTFavorites");
    EXPECT_EQ (written->getStringAttribute ("formatVersion"), "1");
    // Two favourites were read and one added. "user:A.vrnpreset" is among them although no such
    // file exists, so refreshing does not weed out favourites without a preset.
    EXPECT_EQ (written->getNumChildElements(), 3);
    EXPECT_EQ (written->getChildElement (2)->getStringAttribute ("id"), presets.presets[1].id);

    // Nothing changes, nothing is written.
    ASSERT_TRUE (file.deleteFile());
    presets.setFavorite (presets.presets[1], true);
    presets.setFavorite (presets.presets[5], false);
    presets.setFavorite (PresetEntry {}, true);
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (presets.favorites.size(), 3);

    // Row 0 is "factory:init.flat", the second favourite in the file. Taking it out is a real
    // change, so the file is written again.
    presets.setFavorite (presets.presets[0], false);
    EXPECT_EQ (presets.favorites, juce::StringArray (juce::String ("user:A.vrnpreset"), presets.presets[1].id));
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (PresetLibrary, NamesStartingWithATildeStayInThePresetFolder)
{
    // File::getChildFile would read "~" as the home folder, so the paths are spelled out.
    const auto inFolder = [this] (const char* name) { return juce::File (presetFolder().getFullPathName() + "/" + name); };

    // Saving, renaming and duplicating each build a file name from a preset name, so each of them
    // is tried with a tilde.
    ASSERT_TRUE (presets.saveAs ("~Warm", "", "", nullptr));
    EXPECT_TRUE (inFolder ("~Warm.vrnpreset").existsAsFile());
    EXPECT_EQ (presets.currentId, "user:~Warm.vrnpreset");

    ASSERT_TRUE (presets.renamePreset (presets.indexOfId ("user:~Warm.vrnpreset"), "~Cold", nullptr));
    EXPECT_TRUE (inFolder ("~Cold.vrnpreset").existsAsFile());
    EXPECT_FALSE (inFolder ("~Warm.vrnpreset").exists());
    EXPECT_GE (presets.duplicatePreset (presets.indexOfId ("user:~Cold.vrnpreset"), nullptr), 0);
    EXPECT_TRUE (inFolder ("~Cold Copy.vrnpreset").existsAsFile());
}

TEST (PresetPaths, AreBuiltFromTheDocumentsFolder)
{
    test::TemporaryDocuments documents;
    EXPECT_EQ (PresetManager::defaultUserFolder(), documents.folder.getChildFile ("VORANT/Presets"));
    EXPECT_EQ (PresetManager::defaultPresetFile(), documents.folder.getChildFile ("VORANT/Default.vrnpreset"));
    EXPECT_FALSE (PresetManager::defaultPresetExists());
    documents.folder.getChildFile ("VORANT/Default.vrnpreset").createDirectory();
    // A folder standing where the default preset belongs does not count as one.
    EXPECT_FALSE (PresetManager::defaultPresetExists());

    test::ParameterHost host;
    PresetManager presets (host.parameters);
    EXPECT_EQ (presets.favoritesFile(), documents.folder.getChildFile ("VORANT/Favorites.xml"));
    // The id is worked out from the path alone: no such file has been written.
    EXPECT_EQ (presets.userIdForFile (presets.userFolder.getChildFile ("Mixing/Warm Vocal.vrnpreset")),
               "user:Mixing/Warm Vocal.vrnpreset");
    EXPECT_EQ (presets.indexOfId (""), -1);


    // The folder made above occupies the path of the default preset and has to go before the file
    // can be saved there.
    ASSERT_TRUE (documents.folder.getChildFile ("VORANT/Default.vrnpreset").deleteRecursively());
    ASSERT_TRUE (presets.saveDefaultPreset (nullptr));
    EXPECT_TRUE (PresetManager::defaultPresetExists());
    const auto root = parsePresetFile (PresetManager::defaultPresetFile());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("name"), "Default");
    EXPECT_EQ (root->getStringAttribute ("category"), "User");
    presets.refresh();
    EXPECT_EQ (presets.presets.size(), (int) factoryPresets().size());   // beside the folder, never listed
}

TEST (PresetPaths, WithoutADocumentsFolderEveryFileOperationFails)
{
    test::TemporaryDocuments documents;
    ::setenv (documentsOverrideVariable, "relative/path", 1);
    test::ParameterHost host;
    // The override is set before this line because the manager takes its user folder on
    // construction. A relative path is not accepted as a documents folder, which leaves an empty
    // File.
    PresetManager presets (host.parameters);
    EXPECT_EQ (presets.userFolder, juce::File());
    EXPECT_EQ (PresetManager::defaultPresetFile(), juce::File());

    presets.refresh();
    // Factory presets do not depend on the folder, so the list can still be built without one.
    EXPECT_EQ (presets.presets.size(), (int) factoryPresets().size());

    juce::String error;
    EXPECT_FALSE (presets.saveAs ("Name", "", "", &error));
    EXPECT_EQ (error, "Could not create folder Documents/VORANT");
    EXPECT_FALSE (presets.saveDefaultPreset (nullptr));
    // Row 0 can be read without a folder, so the copy gets as far as its name before it fails, and
    // the error gives the file it could not write.
    EXPECT_EQ (presets.duplicatePreset (0, &error), -1);
    EXPECT_EQ (error, "Could not write Init Copy.vrnpreset");
}

TEST_F (PresetLibrary, ListenersHearOfTheListTheCurrentPresetAndTheFavourites)
{
    struct Spy : PresetManager::Listener
    {
        int list = 0, current = 0, favourites = 0;
        void reset() { list = current = favourites = 0; }
        void presetListChanged() override { ++list; }
        void currentPresetChanged() override { ++current; }
        void favouritesChanged() override { ++favourites; }
    };

    struct Case { const char* what; std::function<void()> act; bool list, current, favourites; };
    // The cases run in order and build on each other: the first refresh makes row 2 available, and
    // the preset saved as "Heard" is made a favourite, renamed to "Told" and removed. It is both
    // current and a favourite by then, so renaming and removing have to raise all three notices.
    const Case cases[] = {
        { "refresh", [&] { presets.refresh(); }, true, false, false },
        { "set current", [&] { presets.setCurrent ("x", "X"); }, false, true, false },
        { "favourite", [&] { presets.setFavorite (presets.presets[2], true); }, false, false, true },
        { "save as", [&] { ASSERT_TRUE (presets.saveAs ("Heard", "", "", nullptr)); }, true, true, false },
        { "favourite the saved one", [&] { presets.setFavorite (row ("user:Heard.vrnpreset"), true); }, false, false, true },
        { "rename it", [&] { ASSERT_TRUE (presets.renamePreset (presets.indexOfId ("user:Heard.vrnpreset"), "Told", nullptr)); }, true, true, true },
        { "remove it", [&] { ASSERT_TRUE (presets.removePreset (presets.indexOfId ("user:Told.vrnpreset"))); }, true, true, true },
        { "a failed load", [&] { EXPECT_FALSE (presets.loadPreset (-1, nullptr)); }, false, false, false },
    };

    Spy spy;
    presets.addListener (&spy);
    for (const auto& c : cases)
    {
        spy.reset();
        c.act();
        // Checks whether a notice came, not how many, so an action may send the same one more than
        // once.
        EXPECT_EQ (spy.list > 0, c.list) << c.what;
        EXPECT_EQ (spy.current > 0, c.current) << c.what;
        EXPECT_EQ (spy.favourites > 0, c.favourites) << c.what;
    }

    // The spy is a local and the manager outlives it, so it has to be taken off the list of
    // listeners before the test returns.
    presets.removeListener (&spy);
    spy.reset();
    presets.refresh();
    EXPECT_EQ (spy.list, 0);
}

// The folder is read again only when it changed: a file added, removed or renamed (in a
// subfolder too), or written anew, even with its size kept within the same second; a look
// with nothing changed rebuilds nothing and tells no listener. What the model wrote itself
// counts as read.
TEST_F (PresetLibrary, TheFolderIsReadAgainOnlyWhenItChanged)
{
    struct Spy : PresetManager::Listener
    {
        int list = 0;
        void presetListChanged() override { ++list; }
    } spy;

    const auto warm = writePreset ("Warm.vrnpreset", "Warm");
    writePreset ("Mixing/Glue.vrnpreset", "Glue");
    presets.refresh();
    // Added after the first refresh, so the spy does not count the building of the list.
    presets.addListener (&spy);

    // A time of last writing moved by a millisecond within the same whole second.
    const auto rewriteWithinTheSecond = [] (const juce::File& file, const juce::String& text)
    {
        struct stat before {};
        ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &before), 0);
        ASSERT_TRUE (file.replaceWithText (text));
        // Starts from the old time, not the present one, so the whole second stays the same
        // however long the rewrite took.
        auto written = before.st_mtim;
        // Moves away from the nearer end of the second: 999500000 becomes 998500000 and 200000
        // becomes 1200000. Adding a millisecond in each case would carry the first value past
        // 999999999.
        written.tv_nsec = written.tv_nsec >= 500000000 ? written.tv_nsec - 1000000 : written.tv_nsec + 1000000;
        // utimensat takes the time of last access first and the time of last writing second; both
        // get the same value.
        const timespec times[2] = { written, written };
        ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);
    };

    // The cases share one folder and run in order: "Bright" is added, renamed to "Clear" and then
    // removed. "Cold" has as many letters as "Warm", which keeps the size of the rewritten file.
    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool readAgain;
        const char* listed; // an id the list then holds, or none
    } cases[] = {
        { "nothing changed", [] {}, false, "user:Warm.vrnpreset" },
        { "a file added", [&] { writePreset ("Bright.vrnpreset", "Bright"); }, true, "user:Bright.vrnpreset" },
        { "nothing changed since", [] {}, false, nullptr },
        { "a file added in a subfolder", [&] { writePreset ("Mixing/Air.vrnpreset", "Air"); }, true, "user:Mixing/Air.vrnpreset" },
        { "a file renamed", [&] { ASSERT_TRUE (presetFolder().getChildFile ("Bright.vrnpreset").moveFileTo (presetFolder().getChildFile ("Clear.vrnpreset"))); },
          true, "user:Clear.vrnpreset" },
        { "a file removed", [&] { ASSERT_TRUE (presetFolder().getChildFile ("Clear.vrnpreset").deleteFile()); }, true, nullptr },
        { "a file written anew, its size kept, within the second",
          [&] { rewriteWithinTheSecond (warm, "<VORANTPreset formatVersion=\"2\" name=\"Cold\" category=\"Mixing\"><Global/></VORANTPreset>"); },
          true, nullptr },
        { "a file that is no preset added", [&] { writeFile ("notes.txt", "not a preset"); }, false, nullptr },
        { "a preset the model saved itself", [&] { ASSERT_TRUE (presets.saveAs ("Saved", "", "", nullptr)); spy.list = 0; }, false,
          "user:Saved.vrnpreset" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The save case sets the count to zero once more inside its change, because saving sends a
        // list notice of its own and the check below is about refreshIfChanged.
        spy.list = 0;
        c.change();
        EXPECT_EQ (presets.refreshIfChanged(), c.readAgain);
        // Here the number matters: one notice for a rebuilt list, and none if nothing was read.
        EXPECT_EQ (spy.list, c.readAgain ? 1 : 0);
        if (c.listed != nullptr)
        {
            EXPECT_GE (presets.indexOfId (c.listed), 0);
        }
    }
    // The file kept its path and its size, so the new name can only come from reading its content
    // again.
    EXPECT_EQ (row ("user:Warm.vrnpreset").name, "Cold") << "the file written anew was read";
    EXPECT_LT (presets.indexOfId ("user:Clear.vrnpreset"), 0);
    presets.removeListener (&spy);
}

// A model whose list was never built builds it at the first look, factory presets and all.
TEST_F (PresetLibrary, TheFirstLookBuildsTheList)
{
    // The fixture does not refresh by itself, and this test depends on that.
    ASSERT_TRUE (presets.presets.isEmpty());
    EXPECT_TRUE (presets.refreshIfChanged());
    EXPECT_GE (presets.indexOfId (PresetManager::initId), 0);
    // The first look also has to remember the state of the folder, or the second would build the
    // list again.
    EXPECT_FALSE (presets.refreshIfChanged());
}
