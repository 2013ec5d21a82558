#pragma once

#include <juce_core/juce_core.h>

namespace vorant::update
{
/** How the running copy was installed, which decides how an update is applied. */
enum class InstallKind : int
{
    packaged = 0,  // runs from a Flatpak or Snap package: the package manager updates it, no check
    installed = 1, // the setup program's uninstaller lies beside the program: self-update
    portable = 2,  // a standalone copy unpacked by hand: the offer opens the product page
    plugin = 3     // a plug-in inside a host that holds its files: as portable
};

/** The file name of the uninstaller that the Linux setup program leaves beside the program. */
inline constexpr const char* uninstallerName = "uninstall";

/** Whether the process runs inside a Flatpak (FLATPAK_ID set) or a Snap (SNAP set). */
bool runsFromPackage();

/** packaged when fromPackage, whatever lies beside the program; installed when
    programFolder holds a file (not a folder) named uninstallerName; portable otherwise. */
InstallKind installKindFor (bool fromPackage, const juce::File& programFolder);

/** The kind of the running standalone application: installKindFor (runsFromPackage(), the
    running executable's folder). The plug-ins never ask; they are InstallKind::plugin.
    Message thread. */
InstallKind detectInstallKind();
} // namespace vorant::update
