#pragma once

#include <juce_core/juce_core.h>

namespace vorant::update
{
/** How the running copy was installed, which decides how an update is applied. */
enum class InstallKind : int
{
    packaged = 0,  // runs from a Flatpak or Snap package: the package manager updates it, no check
    installed = 1, // installed by a setup program that can replace it: the offer downloads, checks and
                   // starts the setup program. Never detected on Linux (see detectInstallKind).
    portable = 2,  // a standalone copy in a folder of its own: the offer opens the download page
    plugin = 3     // a plug-in inside a host that holds its files: as portable
};

/** Whether the process runs inside a Flatpak (FLATPAK_ID set) or a Snap (SNAP set). */
bool runsFromPackage();

/** The kind of the running standalone application: packaged when runsFromPackage(),
    otherwise portable. A Linux copy is never installed: no setup program installs it, and
    no Linux copy carries a code signature that a downloaded setup program could be checked
    against, so every copy outside a package opens the download page for an update, whatever
    lies beside the executable. The plug-ins never ask; they are InstallKind::plugin.
    Message thread. */
InstallKind detectInstallKind();
} // namespace vorant::update
