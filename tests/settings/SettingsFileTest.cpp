/*
 * Checks that single settings are stored as attributes on the root element of one XML file and
 * read back from there. Tests that write successfully first create a TemporaryDocuments, whose
 * folder becomes the parent of the settings path, then call writeSetting and compare both
 * readSetting and the text on disk. The two tests without a usable documents folder change
 * environment variables instead. Those variables belong to the whole process, so these tests must
 * run one after another and put back what they changed.
 */
#include "settings/SettingsFile.h"
#include "plugin/VorantAudioProcessor.h"
#include "support/TemporaryDocuments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using vorant::readSetting;
using vorant::settingsFile;
using vorant::writeSetting;

namespace
{
// Goes past readSetting to the stored text, so attribute order, line ends and wrapping can be
// compared exactly.
juce::String fileText() { return settingsFile().loadFileAsString(); }
} // namespace

TEST (SettingsFile, LivesInDocumentsVorant)
{
    vorant::test::TemporaryDocuments documents;
    EXPECT_EQ (settingsFile(), documents.folder.getChildFile ("VORANT").getChildFile ("Settings.xml"));
}

TEST (SettingsFile, MissingFileReadsEmptyAndFirstWriteCreatesFolderAndFile)
{
    vorant::test::TemporaryDocuments documents;
    EXPECT_EQ (readSetting ("skin"), "");

    ASSERT_TRUE (writeSetting ("skin", "dark"));
    EXPECT_EQ (fileText(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VORANT_SETTINGS skin=\"dark\"/>\r\n");
    EXPECT_EQ (readSetting ("skin"), "dark");
}

TEST (SettingsFile, NewKeysAppendAndExistingKeysChangeInPlace)
{
    vorant::test::TemporaryDocuments documents;
    writeSetting ("skin", "dark");
    writeSetting ("language", "ru");
    writeSetting ("skin", "neon");
    // The second write of skin replaces the value where it stands, so skin stays ahead of language
    // although it was written last.
    EXPECT_EQ (fileText(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VORANT_SETTINGS skin=\"neon\" language=\"ru\"/>\r\n");

    // Attributes wrap onto a further line once those on a line pass 60 characters.
    writeSetting ("updateSkipVersion", "1.3.0-preview.2");
    writeSetting ("updateLastCheck", "2026-12-15");
    // Counted with their leading spaces, the first three attributes take 12 + 14 + 36 = 62
    // characters, past 60, so the fourth wraps. Its 17 spaces line it up under the first
    // attribute, after "<VORANT_SETTINGS ".
    EXPECT_EQ (fileText(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                           "<VORANT_SETTINGS skin=\"neon\" language=\"ru\" updateSkipVersion=\"1.3.0-preview.2\"\r\n"
                           "                 updateLastCheck=\"2026-12-15\"/>\r\n");
}

TEST (SettingsFile, ForeignRootKeepsItsTagAttributesAndChildren)
{
    vorant::test::TemporaryDocuments documents;
    // The file is written directly here, not through writeSetting, so the folder has to be made
    // first.
    settingsFile().getParentDirectory().createDirectory();
    settingsFile().replaceWithText ("<Mine skin=\"light\" note=\"hand edited\"><Child a=\"1\"/></Mine>");

    EXPECT_EQ (readSetting ("skin"), "light");
    ASSERT_TRUE (writeSetting ("language", "es"));

    const auto root = juce::parseXML (settingsFile());
    // The checks below dereference root, so a failed parse must end the test here.
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Mine");
    EXPECT_EQ (root->getStringAttribute ("note"), "hand edited");
    EXPECT_EQ (root->getStringAttribute ("language"), "es");
    ASSERT_NE (root->getChildByName ("Child"), nullptr);
}

TEST (SettingsFile, UnreadableFileReadsEmptyAndIsKeptAsideWhenAKeyIsWritten)
{
    vorant::test::TemporaryDocuments documents;
    const auto folder = settingsFile().getParentDirectory();
    folder.createDirectory();
    settingsFile().replaceWithText ("skin=dark, not XML");

    EXPECT_EQ (readSetting ("skin"), "");
    ASSERT_TRUE (writeSetting ("skin", "neon"));

    EXPECT_EQ (readSetting ("skin"), "neon");
    const auto kept = folder.getChildFile ("Settings (unreadable).xml");
    ASSERT_TRUE (kept.existsAsFile());
    // The old text must survive unchanged under the other name, since the write has put a new file
    // in its place.
    EXPECT_EQ (kept.loadFileAsString(), "skin=dark, not XML");
}

TEST (SettingsFile, KeysAreCaseSensitiveAndEmptyValuesReadAsMissing)
{
    vorant::test::TemporaryDocuments documents;
    writeSetting ("Skin", "dark");
    EXPECT_EQ (readSetting ("skin"), "");
    EXPECT_EQ (readSetting ("Skin"), "dark");

    writeSetting ("language", "");
    // An empty value is stored as an attribute, not removed; readSetting returns an empty string
    // for both cases, so only the file text tells them apart.
    EXPECT_TRUE (fileText().contains ("language=\"\""));
    EXPECT_EQ (readSetting ("language"), "");
}

// Uses EXPECT throughout, because a failing ASSERT would return before the variable is unset and
// leak it into later tests.
TEST (SettingsFile, WithoutADocumentsFolderNothingIsWritten)
{
    ::setenv (vorant::documentsOverrideVariable, "relative/path", 1);
    EXPECT_EQ (settingsFile(), juce::File());
    EXPECT_FALSE (writeSetting ("skin", "dark"));
    EXPECT_EQ (readSetting ("skin"), "");
    // Looks for the first path component, so even a partly created folder under the working
    // directory is noticed.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("relative").exists());
    ::unsetenv (vorant::documentsOverrideVariable);
}

TEST (SettingsFile, WithoutAnAbsoluteHomeThereIsNoDocumentsFolder)
{
    // JUCE would build "/Documents" on an empty home and a folder under the working
    // directory on a relative one.
    const char* const home = std::getenv ("HOME");
    // Copied into a string because setenv may invalidate the pointer from getenv. The optional
    // keeps an unset HOME apart from an empty one, so that the end of the test can restore either.
    const std::optional<std::string> savedHome = home != nullptr ? std::optional<std::string> (home) : std::nullopt;
    ::unsetenv (vorant::documentsOverrideVariable);

    for (const char* bad : { "", "relative/home" })
    {
        ::setenv ("HOME", bad, 1);
        EXPECT_EQ (vorant::documentsFolder(), juce::File()) << bad;
        EXPECT_EQ (settingsFile(), juce::File()) << bad;
        EXPECT_FALSE (writeSetting ("skin", "dark")) << bad;
        EXPECT_EQ (readSetting ("skin"), "") << bad;
    }
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("relative").exists());

    if (savedHome)
        ::setenv ("HOME", savedHome->c_str(), 1);
    else
        ::unsetenv ("HOME");
}

TEST (SettingsFile, InstancesInOneProcessSeeEachOthersWrites)
{
    vorant::test::TemporaryDocuments documents;
    VorantAudioProcessor first, second;   // one host process, one file, no copy per instance

    // Each instance's editor writes its own choice; every read goes to the file.
    ASSERT_TRUE (writeSetting ("skin", "neon"));       // in the first instance
    EXPECT_EQ (readSetting ("skin"), "neon");           // the second sees it at its next read
    ASSERT_TRUE (writeSetting ("language", "es"));     // in the second
    ASSERT_TRUE (writeSetting ("skin", "light"));      // in the first again: keeps "language"

    EXPECT_EQ (readSetting ("language"), "es");
    EXPECT_EQ (readSetting ("skin"), "light");
    // A write based on a copy of the settings read before language was added would lose that
    // attribute here.
    EXPECT_EQ (fileText(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VORANT_SETTINGS skin=\"light\" language=\"es\"/>\r\n");
}
