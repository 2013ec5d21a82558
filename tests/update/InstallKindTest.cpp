#include "support/ChildTrials.h"
#include "update/InstallKind.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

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

// An uninstaller beside the executable, as a setup program on another system leaves it,
// does not make this copy one that downloads and starts setup programs. The test program
// runs again as if started from a temporary folder of its own (a copy of it there, with the
// uninstallers beside it) and tells which folder it finds itself in and what kind it detects.
TEST (InstallKind, NothingBesideTheProgramMakesALinuxCopyInstalled)
{
    constexpr const char* variable = "VORANT_INSTALL_KIND_CHILD";
    const ScopedVariable flatpak ("FLATPAK_ID", nullptr), snap ("SNAP", nullptr);
    if (vorant::test::childTrial (variable) >= 0)
    {
        const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        std::cout << "folder=" << program.getParentDirectory().getFullPathName() << "\nkind=" << (int) detectInstallKind()
                  << std::endl;
        return;
    }

    const struct Folder
    {
        Folder() { path.createDirectory(); }
        ~Folder() { path.deleteRecursively(); }
        juce::File path = juce::File::createTempFile ("install-kind");
    } folder;
    const auto copy = folder.path.getChildFile ("vorant_tests");
    // A copy, not a link: JUCE follows a link to the folder of its target.
    ASSERT_TRUE (juce::File::getSpecialLocation (juce::File::currentExecutableFile).copyFileTo (copy));
    for (const char* name : { "uninstall", "unins000.exe" })
        ASSERT_TRUE (folder.path.getChildFile (name).replaceWithText ("#!/bin/sh\n")) << name;

    vorant::test::runTrialsInChildren (variable, 0, 1, 1, [&] (unsigned, const vorant::test::ChildOutcome& outcome)
    {
        ASSERT_TRUE (outcome.passed()) << outcome.describe() << "\n" << outcome.output;
        const auto at = outcome.output.find ("\nfolder=");
        const auto from = at == std::string::npos ? outcome.output.size() : at + 8;
        EXPECT_EQ (outcome.output.substr (from, outcome.output.find ('\n', from) - from), folder.path.getFullPathName().toStdString())
            << outcome.output;
        EXPECT_EQ (outcome.number ("kind", -1.0), (double) InstallKind::portable) << outcome.output;
    }, std::chrono::seconds (120), copy.getFullPathName().toStdString());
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
