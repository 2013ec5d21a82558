#pragma once

#include "StandaloneSession.h"

namespace vorant::test
{
/** Opens a WAV file through the bar's open chooser, plays it on the JACK device (stop,
    then the play button), checks the position advancing and the device receiving sound,
    pauses with Space, then exports through the bar's export chooser and reads the WAV. */
void playAndExport (StandaloneSession& session);
} // namespace vorant::test
