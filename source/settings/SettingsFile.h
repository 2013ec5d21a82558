#pragma once

#include <juce_core/juce_core.h>

namespace vorant
{
/** Environment variable that, when set to an absolute path, stands in for the user's
    Documents folder (tests point it at a temporary folder). */
inline constexpr const char* documentsOverrideVariable = "VORANT_DOCUMENTS_DIR";

/** The user's Documents folder: the override above when set, else the XDG documents
    folder (~/Documents). An empty File when neither gives an absolute path, so callers
    fail instead of writing relative to the working directory. */
juce::File documentsFolder();

/** Documents/VORANT, home of the settings file, favourites, the default preset and the
    user presets. Empty when documentsFolder() is. */
juce::File vorantFolder();

/** Documents/VORANT/Settings.xml. Empty when documentsFolder() is. */
juce::File settingsFile();

/** The per-user setting stored under key (exact, case-sensitive); an empty text when the
    file is missing, unreadable or not XML, or holds no such key. Message thread. */
juce::String readSetting (const juce::String& key);

/** Stores value under key, carrying every other attribute (and a foreign root) over
    unchanged. The file is replaced in one rename, so readers in other processes see the
    old file or the new one. A file that is not XML is kept beside it as
    "Settings (unreadable).xml" (a unique name) before a fresh file is written.
    Returns false when nothing could be written. Message thread. */
bool writeSetting (const juce::String& key, const juce::String& value);
} // namespace vorant
