#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorant
{

/** Brings a saved "PARAMETERS" element to the current slope numbering and parameter set, in place. */
void migrateParameterState (juce::XmlElement& parametersXml);

/** A value rounded to 5 significant digits, halves away from zero; 0 and non-finite values unchanged. */
double roundToSignificantDigits (double value) noexcept;

/** The XML of a JUCE state block (AudioProcessor::copyXmlToBinary), read as the preset reader
    reads text (vorant::parsePresetText): null for data that is no such block, is cut short,
    is not valid UTF-8, or whose text is damaged. Unlike getXmlFromBinary, never reads past
    the data or the text. */
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes);

/** Sets every ranged parameter whose value is not a finite number (a chunk's "nan" passes
    the parameter tree's own limiting) to its default, notifying the host. */
void resetNonFiniteParameters (juce::AudioProcessor& processor);

/** The preset identity the host state carries: the current preset's id and name and its
    clean values as text (PresetManager::cleanStateText). */
struct PresetIdentity
{
    juce::String id, name, clean;
};

/** The "UI" element of a state chunk: every property of ui, with presetName, presetId and
    presetClean set from identity (in place when ui holds them, else appended in that order). */
std::unique_ptr<juce::XmlElement> uiStateXml (const juce::ValueTree& ui, const PresetIdentity& identity);

/**
    Copies of the two message-thread parts of the host state, the "UI" tree and the preset
    identity, for hosts that save or restore on a thread of their own while an editor uses
    the originals.

    It watches the "UI" tree and publishes a copy after each of its changes (on the thread
    that makes them, the message thread once the processor is built); the owner publishes the
    identity after each change of the preset model, and a state restore may publish what it
    is about to apply. Any thread reads a consistent copy. A published tree is never changed
    afterwards, so a reader may serialise it outside the lock.
*/
class HostStateCopies : private juce::ValueTree::Listener
{
public:
    explicit HostStateCopies (juce::ValueTree& ui);
    ~HostStateCopies() override;

    /** Publishes a copy of the watched tree now. */
    void publishUi();
    /** Publishes a tree that no one changes afterwards. */
    void publishUi (juce::ValueTree unchangingCopy);
    void publishIdentity (const PresetIdentity& identity);

    juce::ValueTree ui() const;
    PresetIdentity identity() const;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { publishUi(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { publishUi(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { publishUi(); }
    void valueTreeRedirected (juce::ValueTree&) override { publishUi(); }

    juce::ValueTree& watched;
    mutable juce::SpinLock lock;
    juce::ValueTree uiCopy;
    PresetIdentity identityCopy;

    JUCE_DECLARE_NON_COPYABLE (HostStateCopies)
};

} // namespace vorant
