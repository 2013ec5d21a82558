/*
 * Picks the first existing folder from a short list; the second function feeds the first with the
 * user's music and home folders.
 */
#include "ChooserFolder.h"

namespace vorant
{
juce::File chooserStartFolder (const juce::File& playingFile, const juce::File& musicFolder, const juce::File& home)
{
    // An empty file has no parent, so its candidate stays empty and is skipped.
    for (const auto& folder : { playingFile == juce::File() ? juce::File() : playingFile.getParentDirectory(), musicFolder })
        if (folder != juce::File() && folder.isDirectory())
            return folder;
    return home;
}

juce::File audioChooserFolder (const juce::File& fileInUse)
{
    return chooserStartFolder (fileInUse, juce::File::getSpecialLocation (juce::File::userMusicDirectory),
                               juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}
} // namespace vorant
