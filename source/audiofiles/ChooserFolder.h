#pragma once

// Where a chooser of audio files opens.

#include <juce_core/juce_core.h>

namespace vorant
{
/** Where the file choosers open: the playing file's folder, else the music folder, else
    home, the first of them that exists (a chooser given a missing folder opens elsewhere
    with the folder's name typed into its file name box). */
juce::File chooserStartFolder (const juce::File& playingFile, const juce::File& musicFolder, const juce::File& home);

/** chooserStartFolder of the file in use with the user's music and home folders. */
juce::File audioChooserFolder (const juce::File& fileInUse);
} // namespace vorant
