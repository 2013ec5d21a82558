#pragma once

#include "ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorant::clap
{

/** Makes the processor an instance wraps. Called on the host's main thread. */
using ProcessorCreator = juce::AudioProcessor* (*)();

/** Applies a state chunk to a processor and says whether anything of it was taken: false
    leaves the processor as it was. Called on the host's main thread. */
using StateLoader = bool (*) (juce::AudioProcessor&, const void* data, int sizeInBytes);

/** Creates the CLAP plug-in object around a processor made by `create`. The host
    calls init() next and destroy() at the end; null when the arguments are unusable.
    Without `loadState`, a state load hands any non-empty chunk to setStateInformation
    and counts as taken. */
const clap_plugin* createClapPlugin (const clap_host* host,
                                     const clap_plugin_descriptor* descriptor,
                                     ProcessorCreator create,
                                     StateLoader loadState = nullptr);

/** The CLAP id of a parameter: 32-bit FNV-1a of its UTF-8 identifier string. It depends on
    the identifier only, so saved automation survives parameters being added or reordered.
    Never returns the invalid id (0xffffffff). */
clap_id clapIdForIdentifier (const juce::String& identifier) noexcept;

} // namespace vorant::clap
