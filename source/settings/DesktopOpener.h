#pragma once

#include <juce_core/juce_core.h>

namespace vorant
{
/** Hands one target (a web address, a mailto: address, or a folder or file by its absolute
    path) to the desktop's opener as a single argument, so nothing in it is ever read by a
    shell: on Linux "xdg-open" is started from PATH with the target as its only argument.
    JUCE's own Linux opener (Process::openDocument, behind File::startAsProcess and
    File::revealToUser) runs a shell command line built from the text, which a file name
    holding quotes, "$(...)" or backticks would turn into a command.

    Returns whether the opener was started, not whether it then succeeded. The opener runs
    detached and is never waited for. Any thread. */
bool openWithDesktop (const juce::String& target);

/** Opens a folder in the desktop's file manager: only an absolute path of an existing
    folder is handed over (so it can never be read as an option of the opener). */
bool openFolderWithDesktop (const juce::File& folder);
} // namespace vorant
