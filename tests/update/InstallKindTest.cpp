#include "update/InstallKind.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vorant::update;

namespace
{
/** Sets or clears an environment variable for the life of the object. */
struct ScopedVariable
{
    ScopedVariable (const char* variableName, const char* value) : name (variableName)
    {
        if (const char* old = std::getenv (name))
            saved = old, hadValue = true;
        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    ~ScopedVariable()
    {
        if (hadValue)
            ::setenv (name, saved.c_str(), 1);
        else
            ::unsetenv (name);
    }

    const char* name;
    std::string saved;
    bool hadValue = false;
};
} // namespace

TEST (InstallKind, TheUninstallerBesideTheProgramMeansInstalledUnlessPackaged)
{
    const auto folder = juce::File::createTempFile ("install-kind");
    ASSERT_TRUE (folder.createDirectory());
    const auto uninstaller = folder.getChildFile (uninstallerName);

    EXPECT_EQ (installKindFor (false, folder), InstallKind::portable);
    EXPECT_EQ (installKindFor (false, {}), InstallKind::portable);

    ASSERT_TRUE (uninstaller.createDirectory()); // a folder of that name does not count
    EXPECT_EQ (installKindFor (false, folder), InstallKind::portable);
    ASSERT_TRUE (uninstaller.deleteRecursively());

    ASSERT_TRUE (uninstaller.replaceWithText ("#!/bin/sh\n"));
    EXPECT_EQ (installKindFor (false, folder), InstallKind::installed);
    EXPECT_EQ (installKindFor (true, folder), InstallKind::packaged); // the package wins
    EXPECT_EQ (installKindFor (true, {}), InstallKind::packaged);

    folder.deleteRecursively();
}

TEST (InstallKind, FlatpakAndSnapCountAsPackages)
{
    const struct
    {
        const char *flatpak, *snap;
        bool packaged;
    } cases[] = {
        { nullptr, nullptr, false }, { "com.calderwynsounds.Vorant", nullptr, true }, { nullptr, "/snap/vorant/12", true },
        { "", "", false }, { "x", "/snap/x", true },
    };
    for (const auto& c : cases)
    {
        const ScopedVariable flatpak ("FLATPAK_ID", c.flatpak), snap ("SNAP", c.snap);
        EXPECT_EQ (runsFromPackage(), c.packaged) << (c.flatpak ? c.flatpak : "-") << " " << (c.snap ? c.snap : "-");
        // The test program has no uninstaller beside it.
        EXPECT_EQ (detectInstallKind(), c.packaged ? InstallKind::packaged : InstallKind::portable);
    }
}
