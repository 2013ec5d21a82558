#pragma once

#include "ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

namespace vorant::clap
{

/** Makes the processor an instance wraps. Called on the host's main thread. */
using ProcessorCreator = juce::AudioProcessor* (*)();

/** Applies a state chunk to a processor and says whether anything of it was taken: false
    leaves the processor as it was. Called on the host's main thread. */
using StateLoader = bool (*) (juce::AudioProcessor&, const void* data, int sizeInBytes);

/** The value the host reads of a parameter, by the parameter's identifier; none where it
    reads the parameter's own value. */
using HostReading = std::function<std::optional<double> (const juce::String& parameterId)>;

/** Writes the processor's state with each parameter's value kept as the host reads it, so that
    a host comparing what it wrote down at the save with what it reads after the load finds the
    two the same. Called on the host's main thread. */
using StateSaver = void (*) (juce::AudioProcessor&, juce::MemoryBlock& destData, const HostReading& reading);

/** The latency in samples that the processor's current settings imply, known as soon as a
    setting has changed (a processor reports its latency through setLatencySamples only later,
    on its message thread). Called on any thread, the audio thread included: it must take no
    lock and allocate nothing. */
using LatencyProbe = int (*) (const juce::AudioProcessor&);

/** Has the processor call `onEdit` on its message thread for each edit of the user's that no
    parameter gesture shows (an undo, a redo, another A/B slot chosen; it may call it for edits
    that begin a gesture too): the client marks the host's session modified then. An empty
    function ends it; the client hands one over before it lets the processor go. Called on the
    host's main thread. */
using EditWatcher = void (*) (juce::AudioProcessor&, std::function<void()> onEdit);

/** What the client needs of a plug-in beyond the processor's juce::AudioProcessor interface. */
struct ProcessorHooks
{
    /** Required. */
    ProcessorCreator create = nullptr;

    /** Without it, a state load hands any non-empty chunk to setStateInformation and counts
        as taken. */
    StateLoader loadState = nullptr;

    /** Without it, a state save is getStateInformation. */
    StateSaver saveState = nullptr;

    /** Without it, a latency change is seen when the processor reports it. */
    LatencyProbe latency = nullptr;

    /** Without it, the client hears of the user's edits through parameter gestures only. */
    EditWatcher watchEdits = nullptr;
};

/** Creates the CLAP plug-in object around a processor made by `hooks.create`. The host
    calls init() next and destroy() at the end; null when the arguments are unusable. */
const clap_plugin* createClapPlugin (const clap_host* host,
                                     const clap_plugin_descriptor* descriptor,
                                     const ProcessorHooks& hooks);

/** The CLAP id of a parameter: 32-bit FNV-1a of its UTF-8 identifier string. It depends on
    the identifier only, so saved automation survives parameters being added or reordered.
    Never returns the invalid id (0xffffffff). */
clap_id clapIdForIdentifier (const juce::String& identifier) noexcept;

} // namespace vorant::clap
