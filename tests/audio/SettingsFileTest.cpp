/*
 * Exercises readSetting and writeSetting on a real file and checks both the values read back and
 * what lies on disk. A TemporaryDocuments object comes first in the tests that write, because
 * settingsFile() resolves into its folder while it lives. The last test sets the override variable
 * itself instead, to a path that gives no folder.
 */
#include "audio/SettingsFile.h"
#include "support/TemporaryDocuments.h"

#include <gtest/gtest.h>

using vorant::readSetting;
using vorant::settingsFile;
using vorant::writeSetting;

namespace
{
// Comparing the whole text pins down attribute order, line wrapping and line endings, which a
// parsed comparison would let through.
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
    // Nothing has created the folder yet, so this read meets a missing file and the write below
    // has to make both.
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
    // skin was written last but keeps its first place; only its value changed.
    EXPECT_EQ (fileText(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VORANT_SETTINGS skin=\"neon\" language=\"ru\"/>\r\n");

    // Attributes wrap onto a further line once those on a line pass 60 characters.
    writeSetting ("updateSkipVersion", "1.3.0-preview.2");
    writeSetting ("updateLastCheck", "2026-12-15");
    // The wrapped attribute is indented by 17 spaces, the width of "<VORANT_SETTINGS ", so it
    // lines up under the first one.
    EXPECT_EQ (fileText(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                           "<VORANT_SETTINGS skin=\"neon\" language=\"ru\" updateSkipVersion=\"1.3.0-preview.2\"\r\n"
                           "                 updateLastCheck=\"2026-12-15\"/>\r\n");
}

TEST (SettingsFile, ForeignRootKeepsItsTagAttributesAndChildren)
{
    vorant::test::TemporaryDocuments documents;
    // The file is placed by hand here, so the folder that a first writeSetting would create has to
    // be made first.
    settingsFile().getParentDirectory().createDirectory();
    settingsFile().replaceWithText ("<Mine skin=\"light\" note=\"hand edited\"><Child a=\"1\"/></Mine>");

    EXPECT_EQ (readSetting ("skin"), "light");
    ASSERT_TRUE (writeSetting ("language", "es"));

    // Parsed instead of compared as text, since the rewrite may lay the file out differently and
    // only its content has to survive.
    const auto root = juce::parseXML (settingsFile());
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
    // The old text moves to this name beside the new file, so starting afresh loses nothing a user
    // had typed.
    const auto kept = folder.getChildFile ("Settings (unreadable).xml");
    ASSERT_TRUE (kept.existsAsFile());
    EXPECT_EQ (kept.loadFileAsString(), "skin=dark, not XML");
}

TEST (SettingsFile, KeysAreCaseSensitiveAndEmptyValuesReadAsMissing)
{
    vorant::test::TemporaryDocuments documents;
    writeSetting ("Skin", "dark");
    EXPECT_EQ (readSetting ("skin"), "");
    EXPECT_EQ (readSetting ("Skin"), "dark");

    writeSetting ("language", "");
    // An empty value is stored as an attribute and not removed, though readSetting gives the same
    // result as for a missing key.
    EXPECT_TRUE (fileText().contains ("language=\"\""));
    EXPECT_EQ (readSetting ("language"), "");
}

TEST (SettingsFile, WithoutADocumentsFolderNothingIsWritten)
{
    ::setenv (vorant::documentsOverrideVariable, "relative/path", 1);
    // A relative override yields an empty juce::File, which the write has to report as failure and
    // the read as an empty value.
    EXPECT_EQ (settingsFile(), juce::File());
    EXPECT_FALSE (writeSetting ("skin", "dark"));
    EXPECT_EQ (readSetting ("skin"), "");
    // A relative path resolved against the working directory would have left a folder here.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("relative").exists());
    ::unsetenv (vorant::documentsOverrideVariable);
}
