#pragma once

// The host state chunk: its reading, checking, migration and the copies of the UI state
// saved with it.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vorant
{

/** Brings a saved "PARAMETERS" element to the current slope numbering and parameter set, in place. */
void migrateParameterState (juce::XmlElement& parametersXml);

/** The number a state chunk keeps for a parameter's value: the value as a float, written with
    six significant digits as printf's "%g" writes it (in the C locale), read back. A host that keeps the values it
    reads as floats and writes them into its own text so (Qtractor) finds every value of a state
    loaded again the same as the one it wrote down at the save. 0 and non-finite values
    unchanged. */
double stateValue (double value) noexcept;

/** The deepest element nesting a state chunk may have. The program's own states nest three
    deep (VORANTState, PARAMETERS, PARAM); the margin is for hand-made ones. */
constexpr int maxStateNesting = 32;

/** Whether XML text (size bytes, or up to a NUL) is plain markup that JUCE's recursive parser
    can take on any thread's stack: every tag closed by the next ">" with no "<" inside and its
    double quotes paired (apostrophes only inside them), elements nested at most maxDepth deep
    and all closed at the end, comments allowed, and no processing instruction after the
    declaration, no CDATA and no DTD (JUCE's parser never returns from some instructions, and a
    DTD's entities expand into elements). A linear scan without recursion. What JUCE writes
    always passes. */
bool isSafeXmlMarkup (const char* text, size_t size, int maxDepth) noexcept;

/** The XML of a JUCE state block (AudioProcessor::copyXmlToBinary), or null when the data is
    none, is cut short, is not valid UTF-8, or its text fails isSafeXmlMarkup (with maxStateNesting) or does not
    parse. Nothing is parsed before the checks pass. Any thread. */
std::unique_ptr<juce::XmlElement> readStateChunk (const void* data, int sizeInBytes);

/** Whether setStateInformation would take anything from the chunk: a readable "VORANTState"
    holding the parameters or the "UI" tree, or a bare parameter tree. */
bool stateChunkApplies (const void* data, int sizeInBytes);

/** Gives every "PARAM" child of a "PARAMETERS" element whose id the tree knows a finite value
    inside its parameter's range: a number outside the range is limited to it, and a missing or
    non-finite value becomes the parameter's current one. So neither a loaded state nor a saved
    one ever carries NaN, an infinity or a value out of range, and a state that lacks a value
    leaves that parameter as it was. */
void sanitiseParameterValues (juce::XmlElement& parametersXml, juce::AudioProcessorValueTreeState& tree);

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
