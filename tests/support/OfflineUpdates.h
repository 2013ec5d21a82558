#pragma once

#include "editor/UpdateWiring.h"

namespace vorant::test
{
/** Editors made from now on never fetch the update list, so the test programs' editors
    stay off the network. A test of the update check sets its own fetch. Message thread. */
inline void keepUpdateChecksOffline()
{
    updateEnvironment().fetchList = {};
}
} // namespace vorant::test
