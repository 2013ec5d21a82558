/*
 * Adds presets and the standalone file players to the EqProcessor. The constructor connects the
 * preset identity, creates the players when standalone, and then loads the starting preset. The
 * players are owned by a unique_ptr, while the audio callbacks reach them through an atomic
 * pointer that stays null when there are none.
 */
#include "VorantAudioProcessor.h"

using namespace vorant;

VorantAudioProcessor::VorantAudioProcessor()
{
    // Undo, redo and A/B carry the preset identity; host threads save from its copy.
    bindPresetIdentity (stateManager, presetManager);
    // Set before the presets are loaded below, so an identity change made there is published as
    // well.
    presetManager.onIdentityChanged = [this]
    {
        publishPresetIdentity ({ presetManager.currentId, presetManager.currentName, presetManager.cleanStateText() });
    };

    if (isStandalone)
        createFilePlayers();

    presetManager.refresh();
    loadStartingPreset();
}

VorantAudioProcessor::~VorantAudioProcessor()
{
    // Runs before the members are destroyed, so the pointer is null by the time the players go.
    playersForAudio.store (nullptr);
}

void VorantAudioProcessor::createFilePlayers()
{
    // A second set would destroy the first while playersForAudio still points to it.
    if (players != nullptr)
        return;

    players = std::make_unique<StandalonePlayers>();
    // Published only once construction is complete; the store pairs with the acquire loads in
    // replaceInput() and replaceOutput().
    playersForAudio.store (players.get());
}

void VorantAudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    EqProcessor::prepareToPlay (newSampleRate, maximumExpectedSamplesPerBlock);

    // The players get the processor's maxBlockSize and not the argument, so the base class is
    // prepared first.
    if (players != nullptr)
        players->prepareToPlay (maxBlockSize.load(), newSampleRate);
}

void VorantAudioProcessor::releaseResources()
{
    EqProcessor::releaseResources();

    if (players != nullptr)
        players->releaseResources();
}

void VorantAudioProcessor::replaceInput (float* const* channels, int numChannels, int numSamples) noexcept
{
    // Loaded once into a local, so the null check and the call use the same pointer. With no
    // players the input stays as it is.
    if (auto* p = playersForAudio.load (std::memory_order_acquire))
        p->replaceInput (channels, numChannels, numSamples);
}

void VorantAudioProcessor::replaceOutput (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (auto* p = playersForAudio.load (std::memory_order_acquire))
        p->replaceOutput (channels, numChannels, numSamples);
}

void VorantAudioProcessor::restorePresetIdentity (const PresetIdentity& identity)
{
    presetManager.setCurrent (identity.id, identity.name);
    presetManager.restoreCleanState (identity.clean);
}

void VorantAudioProcessor::reloadStartingPreset()
{
    // Clears the gain left by the previous preset before the starting one is loaded.
    presetManager.presetOutputGain = 0.0f;
    loadStartingPreset();
}

void VorantAudioProcessor::loadStartingPreset()
{
    // A default preset that cannot be read leaves the parameters at their defaults: that is Init.
    const bool loaded = PresetManager::defaultPresetExists()
                        && presetManager.loadPresetFile (PresetManager::defaultPresetFile(), nullptr);

    if (! loaded)
        presetManager.setCurrent (PresetManager::initId, "Init");

    // Comes last, so that the load or the fallback to Init is not itself counted as a
    // modification.
    presetManager.markClean();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The JUCE wrapper that calls this takes ownership of the object.
    return new VorantAudioProcessor();
}
