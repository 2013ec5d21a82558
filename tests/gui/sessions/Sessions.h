#pragma once

#include "StandaloneSession.h"

namespace vorant::test
{
/** Opens a WAV file through the bar's open chooser, plays it on the JACK device (stop,
    then the play button), checks the position advancing and the device receiving sound,
    pauses with Space, then exports through the bar's export chooser and reads the WAV. */
void playAndExport (StandaloneSession& session);

/** Creates a band by a drag from the graph's curve, drags its handle, selects it with a
    click and deletes it with the Delete key; undo brings it back. */
void editBands (StandaloneSession& session);
} // namespace vorant::test
