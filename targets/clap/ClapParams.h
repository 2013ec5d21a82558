#pragma once

#include "ClapParameter.h"

#include <atomic>
#include <memory>
#include <vector>

namespace vorant::clap
{

class Instance;

/** The params extension: the processor's parameters under stable CLAP ids, their values and
    texts, the host's value events applied where they fall, and the changes the plug-in makes
    itself (editor edits with their gestures, values the processor writes) sent to the host.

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

    /** The processor reports a change of its own (a gesture, a value). Any thread. */
    void processorChangedValue (int index, float normalisedValue);
    void processorBeganGesture (int index);
    void processorEndedGesture (int index);

    /** The processor's parameter names or ranges changed: the host rescans on the next
        main-thread callback, which the caller asks for. Any thread. */
    void markInfoChanged() noexcept { infoDirty = true; }

    /** Tells the host to read every value and text again. Main thread. */
    void rescanValues();

    void onMainThread();

    /** While one exists on a thread, values and state applied there come from the host, so
        the processor's notifications of them are not sent back to it as edits. */
    class HostChange
    {
    public:
        HostChange() noexcept;
        ~HostChange();

    private:
        const bool wasApplying;
    };

    static bool isApplyingHostChange() noexcept;

    /** While one exists on a thread, it runs process() or flush(), which send the plug-in's own
        changes themselves: asking the host for a flush is pointless then. */
    class ProcessCall
    {
    public:
        ProcessCall() noexcept;
        ~ProcessCall();

    private:
        const bool wasInside;
    };

    static bool isInsideProcessCall() noexcept;

    static const clap_plugin_params extension;

private:
    int indexForId (clap_id id) const noexcept;
    void queueOutgoing (int index, uint32_t flag, float value);
    static bool pushGesture (const clap_output_events* out, clap_id id, uint16_t type);

    Instance& owner;
    const clap_host_params* hostParams = nullptr;

    std::vector<HostParameter> params;
    std::vector<std::pair<clap_id, int>> idToIndex; // sorted by id

    // Changes the plug-in makes itself, from any thread, waiting for the next process() or flush().
    std::unique_ptr<std::atomic<float>[]> outgoingValue;
    std::unique_ptr<std::atomic<uint32_t>[]> outgoingFlags;
    std::atomic<bool> outgoingPending { false };
    std::atomic<bool> infoDirty { false };
};

} // namespace vorant::clap
