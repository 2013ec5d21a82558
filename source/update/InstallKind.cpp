/*
 * Tells a packaged copy from a portable one by environment variables alone; a variable that is set
 * but empty counts as absent.
 */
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

InstallKind detectInstallKind()
{
    return runsFromPackage() ? InstallKind::packaged : InstallKind::portable;
}
} // namespace vorant::update
