#include "InstallKind.h"

#include <cstdlib>

namespace vorant::update
{
namespace
{
    bool isSet (const char* variable)
    {
        const char* value = std::getenv (variable);
        return value != nullptr && *value != '\0';
    }
} // namespace

bool runsFromPackage()
{
    return isSet ("FLATPAK_ID") || isSet ("SNAP");
}

InstallKind installKindFor (bool fromPackage, const juce::File& programFolder)
{
    if (fromPackage)
        return InstallKind::packaged;
    if (programFolder != juce::File() && programFolder.getChildFile (uninstallerName).existsAsFile())
        return InstallKind::installed;
    return InstallKind::portable;
}

InstallKind detectInstallKind()
{
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    return installKindFor (runsFromPackage(), program.getParentDirectory());
}
} // namespace vorant::update
