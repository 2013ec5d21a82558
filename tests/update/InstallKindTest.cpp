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

TEST (InstallKind, NothingBesideTheProgramMakesALinuxCopyInstalled)
{
    // An uninstaller beside the executable, as a setup program on another system leaves it,
    // does not make this copy one that downloads and starts setup programs.
    const ScopedVariable flatpak ("FLATPAK_ID", nullptr), snap ("SNAP", nullptr);
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    for (const char* name : { "uninstall", "unins000.exe" })
    {
        const auto uninstaller = folder.getChildFile (name);
        const bool made = ! uninstaller.exists() && uninstaller.replaceWithText ("#!/bin/sh\n");
        ASSERT_TRUE (uninstaller.existsAsFile()) << name;
        EXPECT_EQ (detectInstallKind(), InstallKind::portable) << name;
        if (made)
            uninstaller.deleteFile();
    }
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
        EXPECT_EQ (detectInstallKind(), c.packaged ? InstallKind::packaged : InstallKind::portable);
    }
}
