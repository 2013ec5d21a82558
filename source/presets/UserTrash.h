#pragma once

#include <juce_core/juce_core.h>

namespace vorant
{

/** The user's home trash as the freedesktop.org trash layout defines it: the folder
    "Trash" in XDG_DATA_HOME (when that is an absolute path), else in ~/.local/share.
    Empty when neither gives an absolute path. */
juce::File userTrashFolder();

/** Moves a file or folder into the user's home trash, where the desktop's file manager can
    restore it: creates Trash/files and Trash/info when they are missing, reserves a name
    that neither holds (the file's own name, else "name.2.ext", "name.3.ext" ...), writes
    info/<name>.trashinfo with the original path and the deletion time, then moves the file
    into files/ (copying and deleting it when it lies on another file system).
    Returns true when the file is in the trash, and also when it did not exist; false, with
    the file left where it was and no record written, when anything failed.
    JUCE's File::moveToTrash writes no record and fails while the trash folder is missing. */
bool moveToUserTrash (const juce::File& file);

/** The Path line's value of a .trashinfo record: the absolute path with every byte outside
    A-Z a-z 0-9 - _ . ~ / percent-encoded. */
juce::String trashInfoPath (const juce::File& file);

} // namespace vorant
