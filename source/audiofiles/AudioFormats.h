#pragma once

// The audio formats the program reads and writes, registered in one order.

#include <juce_audio_formats/juce_audio_formats.h>

namespace vorant
{
/** Registers the decoders the standalone application reads, in the order that fixes the
    extension lists of its messages and file choosers: WAV (the default), AIFF, FLAC,
    Ogg Vorbis, Opus, MP3. Does nothing to a manager that already knows formats. */
void registerPlayableFormats (juce::AudioFormatManager& formats);
} // namespace vorant
