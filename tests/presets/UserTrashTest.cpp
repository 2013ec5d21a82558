/*
 * Exercises moveToUserTrash and userTrashFolder on real files. The fixture pairs a temporary trash
 * with a separate work folder: a test writes a file there, moves it, then reads the content back
 * from files/ and the record from info/. The two halves share one name, so a record is found from
 * the name its file got in the trash. The last test needs only the folder lookup and does without
 * the fixture.
 */
#include "presets/UserTrash.h"
#include "support/TemporaryTrash.h"

#include <gtest/gtest.h>

#include <regex>

using namespace vorant;

namespace
{
struct Trash : ::testing::Test
{
    test::TemporaryTrash trash;
    // createTempFile only picks an unused name; the folder exists once the constructor has made
    // it.
    juce::File work { juce::File::createTempFile ("trash-work") };

    Trash() { work.createDirectory(); }
    ~Trash() override { work.deleteRecursively(); }

    juce::File makeFile (const juce::String& name, const juce::String& text)
    {
        // Joined as text because getChildFile takes a name starting with "~" for an absolute path,
        // which would put "~home.vrnpreset" outside the work folder.
        auto file = juce::File (work.getFullPathName() + "/" + name);
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    juce::StringPairArray infoLines (const juce::String& name)
    {
        juce::StringPairArray lines;
        juce::StringArray text;
        text.addLines (trash.folder.getChildFile ("info/" + name + ".trashinfo").loadFileAsString());
        // A missing record loads as empty text and text[0] is then an empty string, so this fails
        // without reading out of range.
        EXPECT_EQ (text[0], "[Trash Info]");
        for (int i = 1; i < text.size(); ++i)
            if (text[i].isNotEmpty())
                lines.set (text[i].upToFirstOccurrenceOf ("=", false, false), text[i].fromFirstOccurrenceOf ("=", false, false));
        return lines;
    }
};
} // namespace

TEST_F (Trash, AFreshMachineGetsItsTrashFolderAndARecord)
{
    ASSERT_FALSE (trash.folder.exists());
    // The two escaped bytes are one Cyrillic letter in UTF-8. With the spaces, "#" and "%", the
    // name has characters that the record's Path must percent-encode byte by byte.
    const auto name = juce::String::fromUTF8 ("Warm \xd0\x92ocal #1%.vrnpreset");
    const auto file = makeFile (name, "first");
    const auto before = juce::Time::getCurrentTime();

    ASSERT_TRUE (moveToUserTrash (file));

    EXPECT_FALSE (file.exists());
    EXPECT_EQ (trash.folder.getChildFile ("files/" + name).loadFileAsString(), "first");

    const auto lines = infoLines (name);
    EXPECT_EQ (lines.size(), 2);
    EXPECT_EQ (lines["Path"], work.getFullPathName() + "/Warm%20%D0%92ocal%20%231%25.vrnpreset");
    EXPECT_EQ (juce::URL::removeEscapeChars (lines["Path"]), file.getFullPathName());

    const auto date = lines["DeletionDate"].toStdString();
    ASSERT_TRUE (std::regex_match (date, std::regex ("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}"))) << date;
    // juce::Time counts months from 0, so "03" becomes 2. The match above has to be an ASSERT,
    // since stoi throws on text that is no number.
    const juce::Time deleted (std::stoi (date.substr (0, 4)), std::stoi (date.substr (5, 2)) - 1, std::stoi (date.substr (8, 2)),
                              std::stoi (date.substr (11, 2)), std::stoi (date.substr (14, 2)), std::stoi (date.substr (17, 2)));
    // The record holds whole seconds, so deleted can lie just before the earlier reading; hence
    // the absolute difference.
    EXPECT_LE (std::abs ((deleted - before).inSeconds()), 5.0);   // local time, no zone
}

TEST_F (Trash, NamesAlreadyInTheTrashAreNotReused)
{
    // Each move frees the source path, so the same name can be written again. The number goes
    // before the extension and starts at 2.
    for (const auto* text : { "one", "two", "three" })
        ASSERT_TRUE (moveToUserTrash (makeFile ("Bass.vrnpreset", text)));

    EXPECT_EQ (trash.folder.getChildFile ("files/Bass.vrnpreset").loadFileAsString(), "one");
    EXPECT_EQ (trash.folder.getChildFile ("files/Bass.2.vrnpreset").loadFileAsString(), "two");
    EXPECT_EQ (trash.folder.getChildFile ("files/Bass.3.vrnpreset").loadFileAsString(), "three");
    EXPECT_TRUE (trash.folder.getChildFile ("info/Bass.3.vrnpreset.trashinfo").existsAsFile());

    // A record without its file still holds its name.
    trash.folder.getChildFile ("info/Lead.vrnpreset.trashinfo").replaceWithText ("[Trash Info]\n");
    // files/ has no Lead.vrnpreset at this point, so looking there alone would wrongly find the
    // name free.
    ASSERT_TRUE (moveToUserTrash (makeFile ("Lead.vrnpreset", "lead")));
    EXPECT_EQ (trash.folder.getChildFile ("files/Lead.2.vrnpreset").loadFileAsString(), "lead");
    EXPECT_FALSE (trash.folder.getChildFile ("files/Lead.vrnpreset").exists());
}

TEST_F (Trash, FoldersAndOddNamesGoToo)
{
    auto folder = work.getChildFile ("Sub");
    folder.getChildFile ("inner").createDirectory();
    ASSERT_TRUE (moveToUserTrash (folder));
    EXPECT_TRUE (trash.folder.getChildFile ("files/Sub/inner").isDirectory());

    const auto tilde = makeFile ("~home.vrnpreset", "t");
    ASSERT_TRUE (moveToUserTrash (tilde));
    EXPECT_TRUE (juce::File (trash.folder.getFullPathName() + "/files/~home.vrnpreset").existsAsFile());
}

TEST_F (Trash, FailuresLeaveTheFileWhereItWas)
{
    // A file that doesn't exist counts as a success, as nothing is left to move.
    EXPECT_TRUE (moveToUserTrash (work.getChildFile ("never there")));

    const auto file = makeFile ("Keep.vrnpreset", "keep");
    trash.folder.replaceWithText ("a file where the trash folder should be");
    EXPECT_FALSE (moveToUserTrash (file));
    EXPECT_EQ (file.loadFileAsString(), "keep");

    // The trash itself is never trashed.
    trash.folder.deleteFile();
    trash.folder.getChildFile ("files").createDirectory();
    EXPECT_FALSE (moveToUserTrash (trash.folder));
    EXPECT_TRUE (trash.folder.isDirectory());
}

TEST (TrashFolder, FollowsXdgDataHomeOrTheHomeFolder)
{
    test::TemporaryTrash trash;
    EXPECT_EQ (userTrashFolder(), trash.dataHome.getChildFile ("Trash"));

    ::setenv ("XDG_DATA_HOME", "relative/share", 1);   // not absolute: ignored
    const auto home = juce::String::fromUTF8 (std::getenv ("HOME"));
    // The same process gets a different answer after setenv, so the folder can't be cached from
    // the first call.
    EXPECT_EQ (userTrashFolder(), juce::File (home + "/.local/share/Trash"));
}
