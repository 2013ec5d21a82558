#pragma once

#include "ClapAudioPorts.h"
#include "ClapClient.h"
#include "ClapGui.h"
#include "ClapLatency.h"
#include "ClapMessageLoop.h"
#include "ClapParams.h"
#include "ClapRender.h"
#include "ClapState.h"
#include "ClapTransport.h"
#include "ClapTurns.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace vorant::clap
{

/** One CLAP plug-in instance around one processor: the clap_plugin the host holds, its
    lifecycle (init, activate, deactivate, reset, destroy), process(), and the parts that make
    up its extensions, each reaching the processor and the host through the instance.

    Threads: the host's main thread, which is JUCE's message thread (the first instance sets
    up JUCE's runtime there), for everything but process(), reset() and what the parts say
    may come from the audio thread.

    Every call of the host into the plug-in that reaches the processor or the host is marked
    (HostCall): init, destroy, activate, deactivate, reset, process, get_extension and every
    call of every extension (the parameters read and flushed, the state saved and loaded,
    render.set, the latency and the tail read, the ports, the editor). Not marked are
    start_processing and stop_processing, which do nothing, and the three through which the
    host runs the plug-in's own loop: on_main_thread, the timer's on_timer and the descriptor's
    on_fd. The plug-in asks the host to act (a flush from the main thread, a rescan, mark_dirty,
    a restart) only on a turn of that loop (Turns), so inside one of those three, where a host
    may act there and then, and never inside a JUCE callback; a turn that comes inside a marked
    call is put off. */
class Instance final : private juce::AudioProcessorListener
{
public:
    Instance (const clap_host& host, const clap_plugin_descriptor& descriptor, const ProcessorHooks& hooks);
    ~Instance() override;

    static Instance& of (const clap_plugin* plugin) noexcept { return *static_cast<Instance*> (plugin->plugin_data); }

    const clap_plugin* handle() const noexcept { return &plugin; }

    const clap_host& host;
    const ProcessorHooks hooks;

    /** Exists from init() on. */
    juce::AudioProcessor& processor() const noexcept { return *ownedProcessor; }

    /** Between activate() and deactivate(). Any thread. */
    bool isActive() const noexcept { return active.load(); }

    /** Asks the host for a main-thread callback. Any thread. */
    void requestCallback() noexcept { host.request_callback (&host); }

    /** A turn of the plug-in's own loop on the main thread, soon (Turns). Any thread. */
    void wantTurn() noexcept { turns.want(); }

    /** A turn in `ms` or soon after, unless one comes before. Main thread. */
    void wantTurnIn (int ms) { turns.wantIn (ms); }

    /** A turn: what the parts have come to ask of the host is asked now. Main thread, from
        Turns only. */
    void turn();

    /** The host's calls that run the plug-in's loop (MessageLoop) and bring its turns (Turns).
        The instance may be gone once they return. */
    void onTimer (clap_id id);
    void onFd (int fd);

    AudioPorts& audioPorts() noexcept { return ports; }
    Parameters& parameters() noexcept { return params; }
    State& state() noexcept { return stateChunks; }
    Latency& latency() noexcept { return latencyReport; }
    Render& render() noexcept { return renderMode; }
    Gui& gui() noexcept { return editorWindow; }
    MessageLoop& messageLoop() noexcept { return loop; }

private:
    bool init();
    bool activate (double sampleRate, uint32_t maxFrames);
    void prepare (double sampleRate, uint32_t maxFrames);
    void deactivate();
    void reset();
    int32_t process (const clap_process& p);
    const void* extension (const char* id);
    void onMainThread();

    void prepareChannels (const clap_process& p);
    void processSegment (const clap_process& p, uint32_t start, uint32_t length);
    const float* auxInputChannel (const clap_process& p, int channel) const;
    void finishChannels (const clap_process& p);

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void userEdited() noexcept;

    static const clap_plugin_tail tailExtension;

    clap_plugin plugin {};

    // The JUCE runtime (the message manager on the host's main thread) lives as long as any
    // instance; the processor and the parts are gone before it.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    std::unique_ptr<juce::AudioProcessor> ownedProcessor;

    AudioPorts ports { *this };
    Parameters params { *this };
    State stateChunks { *this };
    Latency latencyReport { *this };
    Render renderMode { *this };
    Gui editorWindow { *this };
    MessageLoop loop { *this };
    Turns turns { *this };

    // Held only by the instance: a turn that calls into the host watches it, as the host may
    // destroy the instance inside the call.
    std::shared_ptr<char> life = std::make_shared<char>();

    // Set in activate(), read by the audio thread.
    std::atomic<bool> active { false };
    bool preparing = false; // main thread: activate() is preparing the processor

    uint32_t maxBlock = 0;
    int bufferChannels = 0;
    juce::AudioBuffer<float> scratch;
    std::vector<float*> channelBase;
    std::vector<float*> segmentPointers;
    juce::MidiBuffer midi;
    TransportPlayHead playHead;
    std::atomic<uint32_t> tailSamples { 0 };
};

} // namespace vorant::clap
