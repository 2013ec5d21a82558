#pragma once

#include "ClapParameter.h"

#include <atomic>
#include <optional>
#include <memory>
#include <vector>

namespace vorant::clap
{

class Instance;

/** The params extension: the processor's parameters under stable CLAP ids, their values and
    texts, the host's value events applied where they fall, and the changes the plug-in makes
    itself (editor edits with their gestures, values the processor writes) sent to the host.

    A host reads back the plain value it set, and otherwise the value of fewest digits that the
    parameter holds (HostParameter::reading), so that a host that keeps values of its own and
    compares them with what it reads finds them the same.

    Threads: the table is built on the main thread in init and read-only afterwards. Events come
    on the audio thread in process(), or in flush() on the audio thread while active and on the
    main thread otherwise. The plug-in's own changes may come on any thread; they wait in atomics
    for the next process() or flush(). */
class Parameters
{
public:
    explicit Parameters (Instance& instance) noexcept : owner (instance) {}

    /** Builds the table from the processor's parameters. Main thread, once. */
    void init();

    uint32_t count() const noexcept { return (uint32_t) params.size(); }
    bool info (uint32_t index, clap_param_info& info) const;
    bool value (clap_id id, double& value) const;
    bool valueToText (clap_id id, double value, char* out, uint32_t capacity) const;
    bool textToValue (clap_id id, const char* text, double& value) const;
    void flush (const clap_input_events* in, const clap_output_events* out);

    /** Applies one host event if it is a value for one of the parameters. */
    void handleEvent (const clap_event_header* event);

    /** Sends the plug-in's own changes that are waiting. */
    void sendOutgoing (const clap_output_events* out);

    /** A parameter was set to `normalisedValue`, by whoever set it (its listeners hear of every
        value, the host's own included). Any thread. */
    void valueSet (int index, float normalisedValue) noexcept;

    /** The processor reports a change of its own (a gesture, a value). Any thread. */
    void processorChangedValue (int index, float normalisedValue);
    void processorBeganGesture (int index);
    void processorEndedGesture (int index);

    /** The processor's parameter names or ranges changed: the host rescans them on the next
        turn. Any thread. */
    void markInfoChanged() noexcept;

    /** Every parameter's normalised value, in table order. Main thread. */
    std::vector<float> currentValues() const;

    /** The host rescans values on the next turn. Any thread. */
    void rescanValuesLater() noexcept;

    /** The value the host reads of the parameter with this identifier (get_value); none for an
        identifier the table does not hold. Main thread. */
    std::optional<double> readingFor (const juce::String& identifier) const noexcept;

    /** On a turn: the rescan flags for the host, 0 for none. */
    uint32_t takeRescan() noexcept { return rescanDue.exchange (0); }

    /** On a turn: whether the host is to be asked for a flush now. */
    bool takeFlushRequest() noexcept { return flushDue.exchange (false); }

    /** The host's params extension, or null. */
    const clap_host_params* hostInterface() const noexcept { return hostParams; }

    static const clap_plugin_params extension;

private:
    int indexForId (clap_id id) const noexcept;
    float currentNormalised (size_t index) const noexcept;
    double reading (size_t index) const noexcept;
    void queueOutgoing (int index, uint32_t flag, float value);
    static bool pushGesture (const clap_output_events* out, clap_id id, uint16_t type);

    Instance& owner;
    const clap_host_params* hostParams = nullptr;

    std::vector<HostParameter> params;
    std::vector<std::pair<clap_id, int>> idToIndex; // sorted by id

    // The normalised value each parameter was last set to, and what the parameter gave back
    // then (the two floats' bits in one word). JUCE's ranged parameters keep a plain value, so
    // the value a parameter is set to comes back from getValue() a few float steps off, and
    // further off with each round trip: a state saved and loaded again, or the host sending
    // back what it read, would move the value the host reads. The host reads the value set,
    // for as long as the parameter gives back what it gave then.
    std::unique_ptr<std::atomic<uint64_t>[]> lastSet;

    // The plain value the host last set each parameter to (NaN for none): a host reads back what
    // it set, not what the range computes from the normalised value, which is a few float steps
    // off it. Written where the host's events are applied, read on the main thread.
    std::unique_ptr<std::atomic<double>[]> hostPlain;

    // Changes the plug-in makes itself, from any thread, waiting for the next process() or flush().
    std::unique_ptr<std::atomic<float>[]> outgoingValue;
    std::unique_ptr<std::atomic<uint32_t>[]> outgoingFlags;
    std::atomic<bool> outgoingPending { false };
    std::atomic<uint32_t> rescanDue { 0 };
    std::atomic<bool> flushDue { false };

};

} // namespace vorant::clap
