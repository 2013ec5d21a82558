#pragma once

#include "settings/SettingsFile.h"

#include <cstdlib>

namespace vorant::test
{
/** Points the Documents folder at a fresh temporary folder for the life of the object,
    so a test never reads or writes the user's own settings and presets. */
struct TemporaryDocuments
{
    TemporaryDocuments()
    {
        folder = juce::File::createTempFile ("documents");
        folder.createDirectory();
        ::setenv (documentsOverrideVariable, folder.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryDocuments()
    {
        ::unsetenv (documentsOverrideVariable);
        folder.deleteRecursively();
    }

    juce::File folder;
};
} // namespace vorant::test
