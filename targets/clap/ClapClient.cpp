#include "ClapClient.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <vector>

namespace juce
{
// Runs one pending message of JUCE's Linux message queue; defined in juce_events.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace vorant::clap
{

clap_id clapIdForIdentifier (const juce::String& identifier) noexcept
{
    // 32-bit FNV-1a (offset basis 2166136261, prime 16777619).
    uint32_t hash = 2166136261u;

    for (auto* c = identifier.toRawUTF8(); *c != 0; ++c)
    {
        hash ^= (uint8_t) *c;
        hash *= 16777619u;
    }

    return hash == clapInvalidId ? hash - 1 : hash;
}

namespace
{

// Per-thread flags of the host's calls. A thread_local of a dlopen'ed library normally gets
// its storage from malloc on its first use in each thread, which would be the first process()
// on the host's audio thread. The initial-exec model puts these few bytes in the static TLS
// that every thread already has.
#define VORANT_STATIC_TLS __attribute__ ((tls_model ("initial-exec")))

// Set while this thread applies a value that came from the host, or loads host state, so
// the processor's change notifications are not sent back to the host as edits.
thread_local bool applyingHostChange VORANT_STATIC_TLS = false;

// Set while this thread runs process() or params.flush(); requests for a flush are pointless then.
thread_local bool insideProcessOrFlush VORANT_STATIC_TLS = false;

constexpr uint32_t timerPeriodMs = 15;
constexpr uint32_t maxDispatchPerTick = 64;
constexpr uint32_t streamChunkBytes = 64 * 1024;

enum : uint32_t
{
    pendingValue = 1u << 0,
    pendingGestureBegin = 1u << 1,
    pendingGestureEnd = 1u << 2
};

template <typename T>
const T* hostExtension (const clap_host* host, const char* id)
{
    return host->get_extension != nullptr ? static_cast<const T*> (host->get_extension (host, id)) : nullptr;
}

void copyString (char* dest, size_t capacity, const juce::String& text)
{
    if (capacity == 0)
        return;

    text.copyToUTF8 (dest, capacity);
    dest[capacity - 1] = 0;
}

//==============================================================================
/** The processor's view of the host transport, rebuilt from the CLAP transport event of each
    block. Audio thread only. */
class TransportPlayHead final : public juce::AudioPlayHead
{
public:
    void update (const clap_event_transport* transport, int64_t sampleTime) noexcept
    {
        juce::AudioPlayHead::PositionInfo info;

        if (transport != nullptr)
        {
            constexpr double timeFactor = (double) (1ll << 31);
            const auto flags = transport->flags;

            if ((flags & (1u << 0)) != 0)
                info.setBpm (transport->tempo);

            if ((flags & (1u << 1)) != 0)
            {
                info.setPpqPosition ((double) transport->song_pos_beats / timeFactor);
                info.setPpqPositionOfLastBarStart ((double) transport->bar_start / timeFactor);
                info.setBarCount (transport->bar_number);

                if ((flags & (1u << 6)) != 0)
                    info.setLoopPoints (juce::AudioPlayHead::LoopPoints { (double) transport->loop_start_beats / timeFactor,
                                                                          (double) transport->loop_end_beats / timeFactor });
            }

            if ((flags & (1u << 2)) != 0)
                info.setTimeInSeconds ((double) transport->song_pos_seconds / timeFactor);

            if ((flags & (1u << 3)) != 0)
                info.setTimeSignature (juce::AudioPlayHead::TimeSignature { transport->tsig_num, transport->tsig_denom });

            info.setIsPlaying ((flags & (1u << 4)) != 0);
            info.setIsRecording ((flags & (1u << 5)) != 0);
            info.setIsLooping ((flags & (1u << 6)) != 0);
        }

        info.setTimeInSamples (sampleTime);
        position = info;
    }

    juce::Optional<PositionInfo> getPosition() const override { return position; }

private:
    PositionInfo position;
};

class Instance;

//==============================================================================
/** Connects JUCE's message loop to the host's. JUCE on Linux runs its messages, timers and
    X11 events from file descriptors; each one is registered with a host that offers
    posix-fd-support, so the host's main loop calls back when one is readable. The set is
    process-wide, so it is registered through one instance at a time (the first of the
    instances whose host supports it) and moved on when that instance goes. Main thread only. */
class EventLoopBridge final : private juce::LinuxEventLoopInternal::Listener
{
public:
    static void addDriver (Instance& instance);
    static void removeDriver (Instance& instance);
    static void syncIfNeeded();

private:
    void fdCallbacksChanged() override;
    void sync();
    void unregisterAll();

    static std::unique_ptr<EventLoopBridge>& bridge()
    {
        static std::unique_ptr<EventLoopBridge> instance;
        return instance;
    }

    std::vector<Instance*> drivers;
    std::set<int> registeredFds;
    Instance* registeredWith = nullptr;
    std::atomic<bool> needsSync { false };
};

//==============================================================================
class Instance final : private juce::AudioProcessorListener,
                       private juce::ComponentListener
{
public:
    Instance (const clap_host* hostIn, const clap_plugin_descriptor* descriptor, ProcessorCreator createIn,
              StateLoader loadStateIn)
        : host (hostIn), create (createIn), stateLoader (loadStateIn)
    {
        plugin.desc = descriptor;
        plugin.plugin_data = this;
        plugin.init = [] (const clap_plugin* p) { return self (p).init(); };
        plugin.destroy = [] (const clap_plugin* p) { delete &self (p); };
        plugin.activate = [] (const clap_plugin* p, double rate, uint32_t minFrames, uint32_t maxFrames)
        { return self (p).activate (rate, minFrames, maxFrames); };
        plugin.deactivate = [] (const clap_plugin* p) { self (p).deactivate(); };
        plugin.start_processing = [] (const clap_plugin*) { return true; };
        plugin.stop_processing = [] (const clap_plugin*) {};
        plugin.reset = [] (const clap_plugin* p) { self (p).reset(); };
        plugin.process = [] (const clap_plugin* p, const clap_process* process) { return self (p).process (*process); };
        plugin.get_extension = [] (const clap_plugin* p, const char* id) { return self (p).getExtension (id); };
        plugin.on_main_thread = [] (const clap_plugin* p) { self (p).onMainThread(); };
    }

    ~Instance() override
    {
        destroyEditor();

        if (timerId != clapInvalidId && hostTimer != nullptr)
            hostTimer->unregister_timer (host, timerId);

        if (hostFd != nullptr)
            EventLoopBridge::removeDriver (*this);

        if (processor != nullptr)
        {
            processor->removeListener (this);

            if (active)
                processor->releaseResources();

            processor->setPlayHead (nullptr);
        }

        processor.reset();
    }

    clap_plugin plugin {};
    const clap_host* const host;
    const clap_host_posix_fd_support* hostFd = nullptr;

    static Instance& self (const clap_plugin* p) { return *static_cast<Instance*> (p->plugin_data); }

private:
    //==========================================================================
    struct Parameter
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        juce::RangedAudioParameter* ranged = nullptr;
        clap_id id = clapInvalidId;
        juce::String module;
        double minValue = 0.0, maxValue = 1.0, defaultValue = 0.0;
        uint32_t flags = 0;
    };

    struct PortConfig
    {
        clap_id id;
        const char* name;
        juce::AudioProcessor::BusesLayout layout;
    };

    //==========================================================================
    bool init()
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
        processor.reset (create());

        if (processor == nullptr)
            return false;

        hostParams = hostExtension<clap_host_params> (host, clapExtParams);
        hostLatency = hostExtension<clap_host_latency> (host, clapExtLatency);
        hostGui = hostExtension<clap_host_gui> (host, clapExtGui);
        hostTimer = hostExtension<clap_host_timer_support> (host, clapExtTimerSupport);
        hostFd = hostExtension<clap_host_posix_fd_support> (host, clapExtPosixFdSupport);
        hostState = hostExtension<clap_host_state> (host, clapExtState);

        buildParameters();
        buildPortConfigs();

        if (! portConfigs.empty())
            processor->setBusesLayout (portConfigs.front().layout);

        processor->setPlayHead (&playHead);
        processor->addListener (this);
        reportedLatency = (uint32_t) juce::jmax (0, processor->getLatencySamples());

        // JUCE's messages are serviced through the host's fd callbacks, or failing that by
        // polling from a host timer, or failing that from main-thread callbacks that the
        // audio thread asks for while the plug-in processes (so a latency change still
        // reaches the message thread, which asks the host for the restart).
        if (hostFd != nullptr)
            EventLoopBridge::addDriver (*this);
        else if (hostTimer != nullptr && ! hostTimer->register_timer (host, timerPeriodMs, &timerId))
            timerId = clapInvalidId;

        pollFromCallbacks = hostFd == nullptr && timerId == clapInvalidId;

        return true;
    }

    void buildParameters()
    {
        const auto& all = processor->getParameters();
        params.resize ((size_t) all.size());

        std::vector<std::pair<const juce::AudioProcessorParameter*, juce::String>> modules;
        collectModules (processor->getParameterTree(), {}, modules);

        std::set<clap_id> used;

        for (int i = 0; i < all.size(); ++i)
        {
            auto& p = params[(size_t) i];
            p.parameter = all[i];
            p.ranged = dynamic_cast<juce::RangedAudioParameter*> (p.parameter);

            juce::String identifier;

            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p.parameter))
                identifier = withId->paramID;
            else
                identifier = "index:" + juce::String (i);

            // A collision of two identifiers' hashes is resolved in parameter order, which
            // keeps it stable too; the current identifiers have none.
            p.id = clapIdForIdentifier (identifier);
            while (p.id == clapInvalidId || used.count (p.id) != 0)
                p.id = p.id + 1;
            used.insert (p.id);

            for (auto& m : modules)
                if (m.first == p.parameter)
                    p.module = m.second;

            if (p.ranged != nullptr)
            {
                const auto& range = p.ranged->getNormalisableRange();
                p.minValue = range.start;
                p.maxValue = range.end;
                p.defaultValue = p.ranged->convertFrom0to1 (p.ranged->getDefaultValue());
            }
            else
            {
                p.defaultValue = p.parameter->getDefaultValue();
            }

            if (p.parameter->isAutomatable())
                p.flags |= clapParamIsAutomatable;

            if (p.parameter->isDiscrete() || p.parameter->isBoolean())
                p.flags |= clapParamIsStepped;

            if (dynamic_cast<juce::AudioParameterChoice*> (p.parameter) != nullptr)
                p.flags |= clapParamIsEnum;

            if (p.parameter == processor->getBypassParameter())
                p.flags |= clapParamIsBypass;
        }

        idToIndex.clear();
        for (size_t i = 0; i < params.size(); ++i)
            idToIndex.emplace_back (params[i].id, (int) i);
        std::sort (idToIndex.begin(), idToIndex.end());

        outgoingValue.reset (new std::atomic<float>[params.size()]);
        outgoingFlags.reset (new std::atomic<uint32_t>[params.size()]);

        for (size_t i = 0; i < params.size(); ++i)
        {
            outgoingValue[i] = 0.0f;
            outgoingFlags[i] = 0;
        }
    }

    static void collectModules (const juce::AudioProcessorParameterGroup& group, const juce::String& path,
                                std::vector<std::pair<const juce::AudioProcessorParameter*, juce::String>>& out)
    {
        for (auto* node : group)
        {
            if (auto* p = node->getParameter())
                out.emplace_back (p, path);
            else if (auto* sub = node->getGroup())
                collectModules (*sub, path.isEmpty() ? sub->getName() : path + "/" + sub->getName(), out);
        }
    }

    // The main bus stereo, then mono, each with every auxiliary input bus enabled as wide as the
    // main bus if the processor allows it (else at its default width, else disabled).
    void buildPortConfigs()
    {
        portConfigs.clear();

        struct Candidate { clap_id id; const char* name; juce::AudioChannelSet main; };
        const Candidate candidates[] { { 0, "Stereo", juce::AudioChannelSet::stereo() },
                                       { 1, "Mono", juce::AudioChannelSet::mono() } };

        const int numIns = processor->getBusCount (true);
        const int numOuts = processor->getBusCount (false);

        for (auto& c : candidates)
        {
            juce::AudioProcessor::BusesLayout layout;

            for (int b = 0; b < numIns; ++b)
                layout.inputBuses.add (b == 0 ? c.main : juce::AudioChannelSet::disabled());

            for (int b = 0; b < numOuts; ++b)
                layout.outputBuses.add (b == 0 ? c.main : juce::AudioChannelSet::disabled());

            if (! processor->checkBusesLayoutSupported (layout))
                continue;

            for (int b = 1; b < numIns; ++b)
            {
                for (auto set : { c.main, processor->getBus (true, b)->getDefaultLayout() })
                {
                    auto trial = layout;
                    trial.inputBuses.getReference (b) = set;

                    if (! set.isDisabled() && processor->checkBusesLayoutSupported (trial))
                    {
                        layout = trial;
                        break;
                    }
                }
            }

            portConfigs.push_back ({ c.id, c.name, layout });
        }

        currentConfig = 0;
    }

    //==========================================================================
    bool activate (double sampleRate, uint32_t, uint32_t maxFrames)
    {
        if (active || maxFrames == 0)
            return false;

        maxBlock = maxFrames;
        const int numIns = processor->getTotalNumInputChannels();
        const int numOuts = processor->getTotalNumOutputChannels();
        bufferChannels = juce::jmax (numIns, numOuts);

        scratch.setSize (juce::jmax (1, bufferChannels), (int) maxFrames, false, true, false);
        channelBase.assign ((size_t) juce::jmax (1, bufferChannels), nullptr);
        segmentPointers.assign ((size_t) juce::jmax (1, bufferChannels), nullptr);

        processor->setRateAndBufferSizeDetails (sampleRate, (int) maxFrames);
        processor->prepareToPlay (sampleRate, (int) maxFrames);
        callbackIntervalFrames = (uint32_t) juce::jmax (1.0, sampleRate * timerPeriodMs / 1000.0);
        framesSinceCallback = 0;

        const auto tail = processor->getTailLengthSeconds();
        tailSamples = std::isfinite (tail) && tail * sampleRate < 4.0e9 ? (uint32_t) juce::jmax (0.0, tail * sampleRate)
                                                                          : std::numeric_limits<uint32_t>::max();

        active = true;
        restartRequested = false;
        reportLatencyIfChanged();
        return true;
    }

    void deactivate()
    {
        if (! active)
            return;

        // The host hears of a latency changed meanwhile when it activates the plug-in again:
        // the protocol allows the report only then.
        processor->releaseResources();
        active = false;
    }

    void reset()
    {
        if (processor != nullptr)
            processor->reset();
    }

    // Inside activate() only.
    void reportLatencyIfChanged()
    {
        const auto latency = (uint32_t) juce::jmax (0, processor->getLatencySamples());

        if (latency != reportedLatency)
        {
            reportedLatency = latency;

            if (hostLatency != nullptr)
                hostLatency->changed (host);
        }
    }

    //==========================================================================
    int32_t process (const clap_process& p)
    {
        const juce::ScopedValueSetter<bool> inside (insideProcessOrFlush, true);
        const juce::ScopedNoDenormals noDenormals;

        sendOutgoing (p.out_events);
        playHead.update (p.transport, p.steady_time);

        const auto frames = p.frames_count;
        requestPollIfDue (frames);
        const uint32_t numEvents = p.in_events != nullptr ? p.in_events->size (p.in_events) : 0;
        uint32_t nextEvent = 0;

        if (! active || p.audio_outputs_count == 0 || p.audio_outputs == nullptr)
        {
            for (; nextEvent < numEvents; ++nextEvent)
                handleEvent (p.in_events->get (p.in_events, nextEvent));

            sendOutgoing (p.out_events);
            return active ? clapProcessContinue : clapProcessError;
        }

        prepareChannels (p);

        for (uint32_t pos = 0; pos < frames;)
        {
            uint32_t end = frames;

            for (; nextEvent < numEvents; ++nextEvent)
            {
                const auto* event = p.in_events->get (p.in_events, nextEvent);

                if (event->time > pos)
                {
                    end = juce::jmin (end, event->time);
                    break;
                }

                handleEvent (event);
            }

            end = juce::jmin (end, pos + maxBlock);
            processSegment (p, pos, end - pos);
            pos = end;
        }

        for (; nextEvent < numEvents; ++nextEvent)
            handleEvent (p.in_events->get (p.in_events, nextEvent));

        finishChannels (p);
        sendOutgoing (p.out_events);
        return clapProcessContinue;
    }

    // A host with neither fds nor timers for the plug-in runs JUCE's messages from
    // on_main_thread, asked for about every timer period of audio. Audio thread.
    void requestPollIfDue (uint32_t frames)
    {
        if (! pollFromCallbacks)
            return;

        framesSinceCallback += frames;

        if (framesSinceCallback >= callbackIntervalFrames && ! pollRequested.exchange (true))
        {
            framesSinceCallback = 0;
            host->request_callback (host);
        }
    }

    // Points the JUCE buffer's channels at the host's main output (copying the input there when
    // the host does not process in place) and at scratch space for anything the host lacks.
    void prepareChannels (const clap_process& p)
    {
        const auto frames = juce::jmin (p.frames_count, maxBlock);
        const auto& out = p.audio_outputs[0];
        const auto* in = p.audio_inputs_count > 0 && p.audio_inputs != nullptr ? &p.audio_inputs[0] : nullptr;
        const int mainIns = processor->getMainBusNumInputChannels();
        const int mainOuts = processor->getMainBusNumOutputChannels();

        for (int c = 0; c < bufferChannels; ++c)
        {
            float* target = nullptr;

            if (c < mainOuts && out.data32 != nullptr && (uint32_t) c < out.channel_count)
                target = out.data32[c];

            channelBase[(size_t) c] = target;

            if (c >= mainIns || target == nullptr)
                continue;

            const float* source = in != nullptr && in->data32 != nullptr && (uint32_t) c < in->channel_count
                                      ? in->data32[c] : nullptr;

            if (source == nullptr)
                std::fill (target, target + p.frames_count, 0.0f);
            else if (source != target)
                std::copy (source, source + p.frames_count, target);
        }

        juce::ignoreUnused (frames);
    }

    void processSegment (const clap_process& p, uint32_t start, uint32_t length)
    {
        if (length == 0)
            return;

        const int mainIns = processor->getMainBusNumInputChannels();

        // A sidechain port the host leaves unconnected is no sidechain: the processor then gets
        // the main channels only, so its sidechain-triggered bands listen to their own input
        // instead of to silence.
        const bool sidechainConnected = p.audio_inputs_count > 1 && p.audio_inputs != nullptr
                                     && p.audio_inputs[1].data32 != nullptr && p.audio_inputs[1].channel_count > 0;
        const int channelsUsed = sidechainConnected ? bufferChannels
                                                    : juce::jmin (bufferChannels, juce::jmax (mainIns, processor->getMainBusNumOutputChannels()));

        for (int c = 0; c < channelsUsed; ++c)
        {
            if (auto* base = channelBase[(size_t) c])
            {
                segmentPointers[(size_t) c] = base + start;
                continue;
            }

            // Channels the host does not supply: the main input when the output is missing, and the
            // auxiliary inputs (copied, since the processor may write into any buffer channel).
            auto* dest = scratch.getWritePointer (c);
            const float* source = nullptr;

            if (c < mainIns && p.audio_inputs_count > 0 && p.audio_inputs[0].data32 != nullptr
                && (uint32_t) c < p.audio_inputs[0].channel_count)
                source = p.audio_inputs[0].data32[c];
            else if (c >= mainIns)
                source = auxInputChannel (p, c);

            if (source != nullptr)
                std::copy (source + start, source + start + length, dest);
            else
                std::fill (dest, dest + length, 0.0f);

            segmentPointers[(size_t) c] = dest;
        }

        juce::AudioBuffer<float> buffer (segmentPointers.data(), channelsUsed, (int) length);
        midi.clear();

        if (processor->isSuspended())
            buffer.clear();
        else
            processor->processBlock (buffer, midi);
    }

    // The host buffer for JUCE's input channel `channel` when it falls in an auxiliary bus.
    const float* auxInputChannel (const clap_process& p, int channel) const
    {
        int first = 0;

        for (int b = 0; b < processor->getBusCount (true); ++b)
        {
            const int width = processor->getChannelCountOfBus (true, b);

            if (channel < first + width)
            {
                if ((uint32_t) b >= p.audio_inputs_count || p.audio_inputs == nullptr)
                    return nullptr;

                const auto& port = p.audio_inputs[b];
                const auto k = (uint32_t) (channel - first);
                return port.data32 != nullptr && k < port.channel_count ? port.data32[k] : nullptr;
            }

            first += width;
        }

        return nullptr;
    }

    // Silences host output channels the processor does not fill.
    void finishChannels (const clap_process& p)
    {
        const int mainOuts = processor->getMainBusNumOutputChannels();

        for (uint32_t port = 0; port < p.audio_outputs_count; ++port)
        {
            const auto& out = p.audio_outputs[port];

            if (out.data32 == nullptr)
                continue;

            for (uint32_t c = (port == 0 ? (uint32_t) mainOuts : 0); c < out.channel_count; ++c)
                if (out.data32[c] != nullptr)
                    std::fill (out.data32[c], out.data32[c] + p.frames_count, 0.0f);
        }
    }

    //==========================================================================
    int indexForId (clap_id id) const noexcept
    {
        const auto it = std::lower_bound (idToIndex.begin(), idToIndex.end(), std::make_pair (id, -1));
        return it != idToIndex.end() && it->first == id ? it->second : -1;
    }

    float normalised (const Parameter& p, double value) const noexcept
    {
        const auto clamped = juce::jlimit (p.minValue, p.maxValue, value);
        return p.ranged != nullptr ? p.ranged->convertTo0to1 ((float) clamped) : (float) clamped;
    }

    double plain (const Parameter& p, float normalisedValue) const noexcept
    {
        return p.ranged != nullptr ? (double) p.ranged->convertFrom0to1 (normalisedValue) : (double) normalisedValue;
    }

    void handleEvent (const clap_event_header* event)
    {
        if (event == nullptr || event->space_id != clapCoreEventSpaceId || event->type != clapEventParamValue)
            return;

        const auto& change = *reinterpret_cast<const clap_event_param_value*> (event);
        const int index = indexForId (change.param_id);

        if (index < 0)
            return;

        // A NaN or an infinity from the host is no value: the parameter keeps its own.
        if (! std::isfinite (change.value))
            return;

        auto& p = params[(size_t) index];
        const auto value = normalised (p, change.value);

        if (p.parameter->getValue() == value)
            return;

        // The parameter's listeners (the value tree's atomics among them) learn of the value
        // through JUCE's notification, as under JUCE's own plug-in clients.
        const juce::ScopedValueSetter<bool> fromHost (applyingHostChange, true);
        p.parameter->setValue (value);
        p.parameter->sendValueChangedMessageToListeners (value);
    }

    // Sends the editor's and the processor's own parameter changes to the host.
    void sendOutgoing (const clap_output_events* out)
    {
        if (out == nullptr || ! outgoingPending.exchange (false))
            return;

        for (size_t i = 0; i < params.size(); ++i)
        {
            const auto flags = outgoingFlags[i].exchange (0);

            if (flags == 0)
                continue;

            const auto id = params[i].id;
            bool sent = true;

            if ((flags & pendingGestureBegin) != 0)
                sent &= pushGesture (out, id, clapEventParamGestureBegin);

            if ((flags & pendingValue) != 0)
            {
                clap_event_param_value e {};
                e.header = { sizeof (clap_event_param_value), 0, clapCoreEventSpaceId, clapEventParamValue, 0 };
                e.param_id = id;
                e.note_id = -1;
                e.port_index = -1;
                e.channel = -1;
                e.key = -1;
                auto v = outgoingValue[i].load();
                e.value = plain (params[i], std::isfinite (v) ? v : params[i].parameter->getValue());
                sent &= out->try_push (out, &e.header);
            }

            if ((flags & pendingGestureEnd) != 0)
                sent &= pushGesture (out, id, clapEventParamGestureEnd);

            if (! sent)
            {
                outgoingFlags[i].fetch_or (flags);
                outgoingPending = true;
            }
        }
    }

    static bool pushGesture (const clap_output_events* out, clap_id id, uint16_t type)
    {
        clap_event_param_gesture e {};
        e.header = { sizeof (clap_event_param_gesture), 0, clapCoreEventSpaceId, type, 0 };
        e.param_id = id;
        return out->try_push (out, &e.header);
    }

    void queueOutgoing (int index, uint32_t flag, float value)
    {
        if (applyingHostChange || index < 0 || (size_t) index >= params.size())
            return;

        if ((flag & pendingValue) != 0)
            outgoingValue[(size_t) index] = value;

        outgoingFlags[(size_t) index].fetch_or (flag);
        outgoingPending = true;

        if (! insideProcessOrFlush && hostParams != nullptr)
            hostParams->request_flush (host);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        queueOutgoing (index, pendingValue, value);
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        queueOutgoing (index, pendingGestureBegin, 0.0f);
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        queueOutgoing (index, pendingGestureEnd, 0.0f);
    }

    // May come from any thread, the audio thread included.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        bool callback = false;

        if (details.latencyChanged)
        {
            // The latency may change only while deactivated: an active plug-in asks for a restart
            // and reports the new figure from activate(); an inactive one reports it there too.
            if (active && ! restartRequested.exchange (true))
                host->request_restart (host);
        }

        if (details.parameterInfoChanged)
        {
            paramInfoDirty = true;
            callback = true;
        }

        if (details.nonParameterStateChanged && ! applyingHostChange)
        {
            stateDirty = true;
            callback = true;
        }

        if (callback)
            host->request_callback (host);
    }

    void onMainThread()
    {
        EventLoopBridge::syncIfNeeded();

        if (pollFromCallbacks && pollRequested.exchange (false))
            dispatchMessages();

        if (paramInfoDirty.exchange (false) && hostParams != nullptr)
            hostParams->rescan (host, clapParamRescanValues | clapParamRescanText);

        if (stateDirty.exchange (false) && hostState != nullptr)
            hostState->mark_dirty (host);
    }

    //==========================================================================
    const void* getExtension (const char* id)
    {
        if (id == nullptr)
            return nullptr;

        const auto is = [id] (const char* name) { return std::strcmp (id, name) == 0; };

        if (is (clapExtAudioPorts))        return &audioPortsExtension;
        if (is (clapExtAudioPortsConfig))  return &audioPortsConfigExtension;
        if (is (clapExtParams))            return &paramsExtension;
        if (is (clapExtState))             return &stateExtension;
        if (is (clapExtLatency))           return &latencyExtension;
        if (is (clapExtTail))              return &tailExtension;
        if (is (clapExtTimerSupport))      return &timerExtension;
        if (is (clapExtPosixFdSupport))    return &fdExtension;
        if (is (clapExtRender))            return &renderExtension;
        if (is (clapExtGui) && processor != nullptr && processor->hasEditor())
            return &guiExtension;

        return nullptr;
    }

    //==========================================================================
    // audio-ports and audio-ports-config

    uint32_t portCount (bool isInput) const
    {
        if (portConfigs.empty())
            return 0;

        const auto& layout = portConfigs[currentConfig].layout;
        uint32_t n = 0;

        for (auto& set : (isInput ? layout.inputBuses : layout.outputBuses))
            n += set.isDisabled() ? 0u : 1u;

        return n;
    }

    bool portInfo (uint32_t index, bool isInput, clap_audio_port_info& info) const
    {
        if (portConfigs.empty())
            return false;

        const auto& buses = isInput ? portConfigs[currentConfig].layout.inputBuses
                                    : portConfigs[currentConfig].layout.outputBuses;
        uint32_t n = 0;

        for (int b = 0; b < buses.size(); ++b)
        {
            if (buses[b].isDisabled() || n++ != index)
                continue;

            std::memset (&info, 0, sizeof (info));
            info.id = (clap_id) b;
            copyString (info.name, sizeof (info.name), processor->getBus (isInput, b)->getName());
            info.flags = b == 0 ? (uint32_t) clapAudioPortIsMain : 0u;
            info.channel_count = (uint32_t) buses[b].size();
            info.port_type = buses[b] == juce::AudioChannelSet::mono()     ? clapPortMono
                           : buses[b] == juce::AudioChannelSet::stereo()   ? clapPortStereo
                                                                           : nullptr;
            info.in_place_pair = b == 0 ? 0 : clapInvalidId;
            return true;
        }

        return false;
    }

    bool configInfo (uint32_t index, clap_audio_ports_config& config) const
    {
        if (index >= portConfigs.size())
            return false;

        const auto& c = portConfigs[index];
        std::memset (&config, 0, sizeof (config));
        config.id = c.id;
        copyString (config.name, sizeof (config.name), c.name);

        for (auto& set : c.layout.inputBuses)
            config.input_port_count += set.isDisabled() ? 0u : 1u;

        for (auto& set : c.layout.outputBuses)
            config.output_port_count += set.isDisabled() ? 0u : 1u;

        const auto typeOf = [] (const juce::AudioChannelSet& set)
        { return set == juce::AudioChannelSet::mono() ? clapPortMono : set == juce::AudioChannelSet::stereo() ? clapPortStereo : nullptr; };

        if (! c.layout.inputBuses.isEmpty() && ! c.layout.inputBuses[0].isDisabled())
        {
            config.has_main_input = true;
            config.main_input_channel_count = (uint32_t) c.layout.inputBuses[0].size();
            config.main_input_port_type = typeOf (c.layout.inputBuses[0]);
        }

        if (! c.layout.outputBuses.isEmpty() && ! c.layout.outputBuses[0].isDisabled())
        {
            config.has_main_output = true;
            config.main_output_channel_count = (uint32_t) c.layout.outputBuses[0].size();
            config.main_output_port_type = typeOf (c.layout.outputBuses[0]);
        }

        return true;
    }

    bool selectConfig (clap_id id)
    {
        if (active)
            return false;

        for (size_t i = 0; i < portConfigs.size(); ++i)
        {
            if (portConfigs[i].id == id && processor->setBusesLayout (portConfigs[i].layout))
            {
                currentConfig = i;
                return true;
            }
        }

        return false;
    }

    //==========================================================================
    // params

    bool paramInfo (uint32_t index, clap_param_info& info) const
    {
        if (index >= params.size())
            return false;

        const auto& p = params[index];
        std::memset (&info, 0, sizeof (info));
        info.id = p.id;
        info.flags = p.flags;
        copyString (info.name, sizeof (info.name), p.parameter->getName ((int) sizeof (info.name) - 1));
        copyString (info.module, sizeof (info.module), p.module);
        info.min_value = p.minValue;
        info.max_value = p.maxValue;
        info.default_value = p.defaultValue;
        return true;
    }

    bool paramValue (clap_id id, double& value) const
    {
        const int index = indexForId (id);

        if (index < 0)
            return false;

        const auto& p = params[(size_t) index];
        value = plain (p, p.parameter->getValue());

        if (! std::isfinite (value))
            value = p.defaultValue;

        return true;
    }

    // The parameter's text with its unit: "1.00k" and "Hz" read "1.00 kHz", "+3.00" and "dB" "+3.00 dB".
    juce::String displayText (const Parameter& p, float normalisedValue) const
    {
        auto text = p.parameter->getText (normalisedValue, 1024);
        const auto label = p.parameter->getLabel();

        if (label.isEmpty() || text.endsWith (label))
            return text;

        if (text.length() > 1 && text.getLastCharacter() == 'k' && juce::CharacterFunctions::isDigit (text[text.length() - 2]))
            return text.dropLastCharacters (1) + " k" + label;

        return text + " " + label;
    }

    bool valueToText (clap_id id, double value, char* out, uint32_t capacity) const
    {
        const int index = indexForId (id);

        if (index < 0 || out == nullptr || capacity == 0 || ! std::isfinite (value))
            return false;

        const auto& p = params[(size_t) index];
        copyString (out, capacity, displayText (p, normalised (p, value)));
        return true;
    }

    static juce::String squashed (const juce::String& text) { return text.removeCharacters (" ").toLowerCase(); }

    // Whether `typed` is the text the parameter shows for this value, with its unit or without.
    bool showsAs (const Parameter& p, float normalisedValue, const juce::String& typed) const
    {
        const auto t = squashed (typed);
        return squashed (displayText (p, normalisedValue)) == t || squashed (p.parameter->getText (normalisedValue, 1024)) == t;
    }

    // The normalised grid cannot hold every value a text names (10.0 kHz lands on 9999.999,
    // which reads "10.00 kHz"). A neighbour a few steps away that, once the host has sent it
    // back, still reads as the text typed is taken instead: a text comes back as itself.
    float faithfulNormalised (const Parameter& p, float n, const juce::String& typed) const
    {
        const auto faithful = [&] (float c)
        { return c >= 0.0f && c <= 1.0f && showsAs (p, c, typed) && showsAs (p, normalised (p, plain (p, c)), typed); };

        if (faithful (n))
            return n;

        float up = n, down = n;

        for (int i = 0; i < 16; ++i)
        {
            up = std::nextafter (up, 2.0f);
            down = std::nextafter (down, -1.0f);

            if (faithful (up))
                return up;

            if (faithful (down))
                return down;
        }

        return n;
    }

    bool textToValue (clap_id id, const char* text, double& value) const
    {
        const int index = indexForId (id);

        if (index < 0 || text == nullptr)
            return false;

        const auto& p = params[(size_t) index];
        const auto typed = juce::String::fromUTF8 (text).trim();
        auto input = typed;
        const auto label = p.parameter->getLabel();

        if (label.isNotEmpty() && input.endsWithIgnoreCase (label))
            input = input.dropLastCharacters (label.length()).trim();

        const bool number = input.containsAnyOf ("0123456789");
        float n = 0.0f;

        if ((p.flags & clapParamIsStepped) != 0)
        {
            // A stepped parameter reads one of its own value texts, or its value as a number.
            if (number && input.containsOnly ("0123456789.-+ "))
            {
                n = normalised (p, input.getDoubleValue());
            }
            else
            {
                n = p.parameter->getValueForText (input);

                if (! showsAs (p, n, typed) && ! showsAs (p, n, input))
                    return false;
            }
        }
        else
        {
            // Numbers and note names carry a digit; a text without one names no value.
            if (! number)
                return false;

            n = faithfulNormalised (p, p.parameter->getValueForText (input), typed);
        }

        if (! std::isfinite (n))
            return false;

        value = plain (p, n);
        return std::isfinite (value);
    }

    void flush (const clap_input_events* in, const clap_output_events* out)
    {
        const juce::ScopedValueSetter<bool> inside (insideProcessOrFlush, true);

        if (in != nullptr)
            for (uint32_t i = 0, n = in->size (in); i < n; ++i)
                handleEvent (in->get (in, i));

        sendOutgoing (out);
    }

    //==========================================================================
    // state

    bool saveState (const clap_ostream* stream)
    {
        if (stream == nullptr)
            return false;

        juce::MemoryBlock data;
        processor->getStateInformation (data);

        auto* bytes = static_cast<const char*> (data.getData());
        uint64_t written = 0;

        while (written < data.getSize())
        {
            const auto n = stream->write (stream, bytes + written, data.getSize() - written);

            if (n <= 0)
                return false;

            written += (uint64_t) n;
        }

        return true;
    }

    bool loadState (const clap_istream* stream)
    {
        if (stream == nullptr)
            return false;

        juce::MemoryOutputStream data;
        std::vector<char> chunk (streamChunkBytes);

        for (;;)
        {
            const auto n = stream->read (stream, chunk.data(), chunk.size());

            if (n < 0)
                return false;

            if (n == 0)
                break;

            data.write (chunk.data(), (size_t) n);
        }

        // The whole chunk is in hand before anything of it is applied; the processor takes
        // all of it or nothing.
        if (data.getDataSize() == 0 || data.getDataSize() > (size_t) std::numeric_limits<int>::max())
            return false;

        bool taken = true;

        {
            const juce::ScopedValueSetter<bool> fromHost (applyingHostChange, true);

            if (stateLoader != nullptr)
                taken = stateLoader (*processor, data.getData(), (int) data.getDataSize());
            else
                processor->setStateInformation (data.getData(), (int) data.getDataSize());
        }

        if (taken && hostParams != nullptr)
            hostParams->rescan (host, clapParamRescanValues | clapParamRescanText);

        return taken;
    }

    //==========================================================================
    // render

    bool setRenderMode (int32_t mode)
    {
        if (mode != clapRenderRealtime && mode != clapRenderOffline)
            return false;

        processor->setNonRealtime (mode == clapRenderOffline);
        return true;
    }

    //==========================================================================
    // gui

    static bool displayAvailable()
    {
        const auto* display = std::getenv ("DISPLAY");
        return display != nullptr && *display != 0;
    }

    bool guiCreate (const char* api, bool floating)
    {
        if (floating || api == nullptr || std::strcmp (api, clapWindowApiX11) != 0 || ! displayAvailable())
            return false;

        if (editor != nullptr)
            return true;

        editor.reset (processor->createEditorIfNeeded());

        if (editor == nullptr)
            return false;

        editor->setScaleFactor ((float) guiScale);
        editor->addComponentListener (this);
        return true;
    }

    void destroyEditor()
    {
        if (editor == nullptr)
            return;

        editor->removeComponentListener (this);
        editor->setVisible (false);
        editor->removeFromDesktop();
        editor.reset();
    }

    bool guiSetScale (double scale)
    {
        if (scale <= 0.0)
            return false;

        guiScale = scale;

        if (editor != nullptr)
            editor->setScaleFactor ((float) scale);

        return true;
    }

    bool guiGetSize (uint32_t* width, uint32_t* height) const
    {
        if (editor == nullptr || width == nullptr || height == nullptr)
            return false;

        *width = (uint32_t) juce::roundToInt (editor->getWidth() * guiScale);
        *height = (uint32_t) juce::roundToInt (editor->getHeight() * guiScale);
        return true;
    }

    bool guiResizeHints (clap_gui_resize_hints* hints) const
    {
        if (editor == nullptr || hints == nullptr)
            return false;

        const bool resizable = editor->isResizable();
        hints->can_resize_horizontally = resizable;
        hints->can_resize_vertically = resizable;
        hints->preserve_aspect_ratio = false;
        hints->aspect_ratio_width = 1;
        hints->aspect_ratio_height = 1;

        if (auto* constrainer = editor->getConstrainer())
        {
            const auto ratio = constrainer->getFixedAspectRatio();

            if (ratio > 0.0)
            {
                hints->preserve_aspect_ratio = true;
                hints->aspect_ratio_width = (uint32_t) juce::roundToInt (ratio * 1000.0);
                hints->aspect_ratio_height = 1000;
            }
        }

        return true;
    }

    bool guiAdjustSize (uint32_t* width, uint32_t* height) const
    {
        if (editor == nullptr || width == nullptr || height == nullptr || ! editor->isResizable())
            return false;

        auto w = (double) *width / guiScale;
        auto h = (double) *height / guiScale;

        if (auto* constrainer = editor->getConstrainer())
        {
            w = juce::jlimit ((double) constrainer->getMinimumWidth(), (double) constrainer->getMaximumWidth(), w);
            h = juce::jlimit ((double) constrainer->getMinimumHeight(), (double) constrainer->getMaximumHeight(), h);

            if (const auto ratio = constrainer->getFixedAspectRatio(); ratio > 0.0)
                h = w / ratio;
        }

        *width = (uint32_t) juce::roundToInt (w * guiScale);
        *height = (uint32_t) juce::roundToInt (h * guiScale);
        return true;
    }

    bool guiSetSize (uint32_t width, uint32_t height)
    {
        if (editor == nullptr)
            return false;

        const juce::ScopedValueSetter<bool> fromHost (hostResizing, true);
        editor->setSize (juce::roundToInt (width / guiScale), juce::roundToInt (height / guiScale));
        return true;
    }

    bool guiSetParent (const clap_window* window)
    {
        if (editor == nullptr || window == nullptr || window->api == nullptr
            || std::strcmp (window->api, clapWindowApiX11) != 0)
            return false;

        editor->setOpaque (true);
        editor->addToDesktop (0, reinterpret_cast<void*> (window->x11));
        return true;
    }

    bool guiShow (bool visible)
    {
        if (editor == nullptr)
            return false;

        editor->setVisible (visible);
        return true;
    }

    // The editor resized itself (its own corner or a layout change): ask the host to follow.
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized && ! hostResizing && hostGui != nullptr && editor != nullptr)
            hostGui->request_resize (host,
                                     (uint32_t) juce::roundToInt (editor->getWidth() * guiScale),
                                     (uint32_t) juce::roundToInt (editor->getHeight() * guiScale));
    }

    //==========================================================================
    void onTimer (clap_id id)
    {
        if (id == timerId)
            dispatchMessages();
    }

    void dispatchMessages()
    {
        for (uint32_t i = 0; i < maxDispatchPerTick && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
    }

    //==========================================================================
    static const clap_plugin_audio_ports audioPortsExtension;
    static const clap_plugin_audio_ports_config audioPortsConfigExtension;
    static const clap_plugin_params paramsExtension;
    static const clap_plugin_state stateExtension;
    static const clap_plugin_latency latencyExtension;
    static const clap_plugin_tail tailExtension;
    static const clap_plugin_timer_support timerExtension;
    static const clap_plugin_posix_fd_support fdExtension;
    static const clap_plugin_gui guiExtension;
    static const clap_plugin_render renderExtension;

    //==========================================================================
    // The JUCE runtime (message manager on the host's main thread) lives as long as any instance.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    ProcessorCreator create;
    StateLoader stateLoader;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    const clap_host_params* hostParams = nullptr;
    const clap_host_latency* hostLatency = nullptr;
    const clap_host_gui* hostGui = nullptr;
    const clap_host_timer_support* hostTimer = nullptr;
    const clap_host_state* hostState = nullptr;
    clap_id timerId = clapInvalidId;

    std::vector<Parameter> params;
    std::vector<std::pair<clap_id, int>> idToIndex;

    // Changes the plug-in makes itself, from any thread, waiting for the next process() or flush().
    std::unique_ptr<std::atomic<float>[]> outgoingValue;
    std::unique_ptr<std::atomic<uint32_t>[]> outgoingFlags;
    std::atomic<bool> outgoingPending { false };

    std::vector<PortConfig> portConfigs;
    size_t currentConfig = 0;

    // Audio thread state, sized in activate().
    std::atomic<bool> active { false };
    uint32_t maxBlock = 0;
    int bufferChannels = 0;
    juce::AudioBuffer<float> scratch;
    std::vector<float*> channelBase;
    std::vector<float*> segmentPointers;
    juce::MidiBuffer midi;
    TransportPlayHead playHead;
    uint32_t tailSamples = 0;

    uint32_t reportedLatency = 0;
    bool pollFromCallbacks = false;
    std::atomic<bool> pollRequested { false };
    uint32_t callbackIntervalFrames = 1, framesSinceCallback = 0;
    std::atomic<bool> restartRequested { false };
    std::atomic<bool> paramInfoDirty { false };
    std::atomic<bool> stateDirty { false };

    double guiScale = 1.0;
    bool hostResizing = false;

    friend class EventLoopBridge;
};

//==============================================================================
const clap_plugin_audio_ports Instance::audioPortsExtension {
    [] (const clap_plugin* p, bool isInput) { return self (p).portCount (isInput); },
    [] (const clap_plugin* p, uint32_t index, bool isInput, clap_audio_port_info* info)
    { return info != nullptr && self (p).portInfo (index, isInput, *info); }
};

const clap_plugin_audio_ports_config Instance::audioPortsConfigExtension {
    [] (const clap_plugin* p) { return (uint32_t) self (p).portConfigs.size(); },
    [] (const clap_plugin* p, uint32_t index, clap_audio_ports_config* config)
    { return config != nullptr && self (p).configInfo (index, *config); },
    [] (const clap_plugin* p, clap_id id) { return self (p).selectConfig (id); }
};

const clap_plugin_params Instance::paramsExtension {
    [] (const clap_plugin* p) { return (uint32_t) self (p).params.size(); },
    [] (const clap_plugin* p, uint32_t index, clap_param_info* info)
    { return info != nullptr && self (p).paramInfo (index, *info); },
    [] (const clap_plugin* p, clap_id id, double* value) { return value != nullptr && self (p).paramValue (id, *value); },
    [] (const clap_plugin* p, clap_id id, double value, char* out, uint32_t capacity)
    { return self (p).valueToText (id, value, out, capacity); },
    [] (const clap_plugin* p, clap_id id, const char* text, double* value)
    { return value != nullptr && self (p).textToValue (id, text, *value); },
    [] (const clap_plugin* p, const clap_input_events* in, const clap_output_events* out) { self (p).flush (in, out); }
};

const clap_plugin_state Instance::stateExtension {
    [] (const clap_plugin* p, const clap_ostream* stream) { return self (p).saveState (stream); },
    [] (const clap_plugin* p, const clap_istream* stream) { return self (p).loadState (stream); }
};

const clap_plugin_latency Instance::latencyExtension {
    [] (const clap_plugin* p) { return (uint32_t) juce::jmax (0, self (p).processor->getLatencySamples()); }
};

const clap_plugin_render Instance::renderExtension {
    [] (const clap_plugin*) { return false; },
    [] (const clap_plugin* p, int32_t mode) { return self (p).setRenderMode (mode); }
};

const clap_plugin_tail Instance::tailExtension {
    [] (const clap_plugin* p) { return self (p).tailSamples; }
};

const clap_plugin_timer_support Instance::timerExtension {
    [] (const clap_plugin* p, clap_id id) { self (p).onTimer (id); }
};

const clap_plugin_posix_fd_support Instance::fdExtension {
    [] (const clap_plugin*, int fd, uint32_t) { juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd); }
};

const clap_plugin_gui Instance::guiExtension {
    [] (const clap_plugin*, const char* api, bool floating)
    { return ! floating && api != nullptr && std::strcmp (api, clapWindowApiX11) == 0; },
    [] (const clap_plugin*, const char** api, bool* floating)
    {
        if (api == nullptr || floating == nullptr)
            return false;

        *api = clapWindowApiX11;
        *floating = false;
        return true;
    },
    [] (const clap_plugin* p, const char* api, bool floating) { return self (p).guiCreate (api, floating); },
    [] (const clap_plugin* p) { self (p).destroyEditor(); },
    [] (const clap_plugin* p, double scale) { return self (p).guiSetScale (scale); },
    [] (const clap_plugin* p, uint32_t* w, uint32_t* h) { return self (p).guiGetSize (w, h); },
    [] (const clap_plugin* p) { return self (p).editor != nullptr && self (p).editor->isResizable(); },
    [] (const clap_plugin* p, clap_gui_resize_hints* hints) { return self (p).guiResizeHints (hints); },
    [] (const clap_plugin* p, uint32_t* w, uint32_t* h) { return self (p).guiAdjustSize (w, h); },
    [] (const clap_plugin* p, uint32_t w, uint32_t h) { return self (p).guiSetSize (w, h); },
    [] (const clap_plugin* p, const clap_window* window) { return self (p).guiSetParent (window); },
    [] (const clap_plugin*, const clap_window*) { return false; },
    [] (const clap_plugin*, const char*) {},
    [] (const clap_plugin* p) { return self (p).guiShow (true); },
    [] (const clap_plugin* p) { return self (p).guiShow (false); }
};

//==============================================================================
void EventLoopBridge::addDriver (Instance& instance)
{
    auto& b = bridge();

    if (b == nullptr)
    {
        b.reset (new EventLoopBridge());
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*b);
    }

    b->drivers.push_back (&instance);
    b->sync();
}

void EventLoopBridge::removeDriver (Instance& instance)
{
    auto& b = bridge();

    if (b == nullptr)
        return;

    if (b->registeredWith == &instance)
        b->unregisterAll();

    b->drivers.erase (std::remove (b->drivers.begin(), b->drivers.end(), &instance), b->drivers.end());

    if (b->drivers.empty())
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*b);
        b.reset();
        return;
    }

    b->sync();
}

void EventLoopBridge::syncIfNeeded()
{
    if (auto& b = bridge(); b != nullptr && b->needsSync.exchange (false))
        b->sync();
}

void EventLoopBridge::fdCallbacksChanged()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        sync();
        return;
    }

    needsSync = true;

    if (! drivers.empty())
        drivers.front()->host->request_callback (drivers.front()->host);
}

void EventLoopBridge::unregisterAll()
{
    if (registeredWith != nullptr)
        for (auto fd : registeredFds)
            registeredWith->hostFd->unregister_fd (registeredWith->host, fd);

    registeredFds.clear();
    registeredWith = nullptr;
}

void EventLoopBridge::sync()
{
    if (drivers.empty())
    {
        unregisterAll();
        return;
    }

    if (registeredWith != drivers.front())
        unregisterAll();

    auto* driver = drivers.front();
    registeredWith = driver;

    const auto current = juce::LinuxEventLoopInternal::getRegisteredFds();
    const std::set<int> wanted (current.begin(), current.end());

    for (auto it = registeredFds.begin(); it != registeredFds.end();)
    {
        if (wanted.count (*it) == 0)
        {
            driver->hostFd->unregister_fd (driver->host, *it);
            it = registeredFds.erase (it);
        }
        else
        {
            ++it;
        }
    }

    for (auto fd : wanted)
        if (registeredFds.count (fd) == 0 && driver->hostFd->register_fd (driver->host, fd, clapPosixFdRead | clapPosixFdError))
            registeredFds.insert (fd);
}

} // namespace

//==============================================================================
const clap_plugin* createClapPlugin (const clap_host* host, const clap_plugin_descriptor* descriptor, ProcessorCreator create,
                                     StateLoader loadState)
{
    if (host == nullptr || descriptor == nullptr || create == nullptr || host->clap_version.major < 1)
        return nullptr;

    return &(new Instance (host, descriptor, create, loadState))->plugin;
}

} // namespace vorant::clap
