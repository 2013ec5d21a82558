#include "ClapInstance.h"
#include "ClapThreadMark.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vorant::clap
{

Instance::Instance (const clap_host& hostIn, const clap_plugin_descriptor& descriptor, const ProcessorHooks& hooksIn)
    : host (hostIn), hooks (hooksIn)
{
    plugin.desc = &descriptor;
    plugin.plugin_data = this;
    // Marked as the host's calls (HostCall, see the class comment): all but the two that do
    // nothing and on_main_thread.
    plugin.init = [] (const clap_plugin* p) { const HostCall call; return of (p).init(); };
    plugin.destroy = [] (const clap_plugin* p) { const HostCall call; delete &of (p); };
    plugin.activate = [] (const clap_plugin* p, double rate, uint32_t, uint32_t maxFrames)
    {
        const HostCall call;
        return of (p).activate (rate, maxFrames);
    };
    plugin.deactivate = [] (const clap_plugin* p) { const HostCall call; of (p).deactivate(); };
    plugin.start_processing = [] (const clap_plugin*) { return true; };
    plugin.stop_processing = [] (const clap_plugin*) {};
    plugin.reset = [] (const clap_plugin* p) { const HostCall call; of (p).reset(); };
    plugin.process = [] (const clap_plugin* p, const clap_process* process)
    {
        const HostCall call;
        return of (p).process (*process);
    };
    plugin.get_extension = [] (const clap_plugin* p, const char* id) { const HostCall call; return of (p).extension (id); };
    plugin.on_main_thread = [] (const clap_plugin* p) { of (p).onMainThread(); };
}

Instance::~Instance()
{
    turns.release();
    editorWindow.destroy();

    if (ownedProcessor != nullptr)
    {
        ownedProcessor->removeListener (this);

        if (hooks.watchEdits != nullptr)
            hooks.watchEdits (*ownedProcessor, {});

        if (active)
            ownedProcessor->releaseResources();

        ownedProcessor->setPlayHead (nullptr);
    }
}

bool Instance::init()
{
    // JUCE 7 has no wrapper type for CLAP. Only JUCE's own clients set one, and none is in
    // this module, so the processor sees "undefined" and keeps their behaviours off.
    ownedProcessor.reset (hooks.create());

    if (ownedProcessor == nullptr)
        return false;

    ports.init();
    params.init();
    stateChunks.init();
    latencyReport.init();
    editorWindow.init();

    ownedProcessor->setPlayHead (&playHead);
    ownedProcessor->addListener (this);

    if (hooks.watchEdits != nullptr)
        hooks.watchEdits (*ownedProcessor, [this] { userEdited(); });

    loop.init();
    turns.init();
    return true;
}

//==============================================================================
// A host may call back into the plug-in from what activate() tells it last (a latency change,
// which one host answers with a restart there and then). The instance counts as active by then,
// so an activate() inside is refused as any second one is, a deactivate() inside takes it down,
// and an activate() after that brings it up again; the result is what the instance is when the
// host gets it back.
bool Instance::activate (double sampleRate, uint32_t maxFrames)
{
    if (active || preparing || maxFrames == 0 || ! std::isfinite (sampleRate) || sampleRate <= 0.0)
        return false;

    {
        const juce::ScopedValueSetter<bool> inProgress (preparing, true);
        prepare (sampleRate, maxFrames);
    }

    active = true;
    latencyReport.activated();
    return active;
}

void Instance::prepare (double sampleRate, uint32_t maxFrames)
{
    auto& processor = *ownedProcessor;
    maxBlock = maxFrames;
    bufferChannels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());

    scratch.setSize (juce::jmax (1, bufferChannels), (int) maxFrames, false, true, false);
    channelBase.assign ((size_t) juce::jmax (1, bufferChannels), nullptr);
    segmentPointers.assign ((size_t) juce::jmax (1, bufferChannels), nullptr);

    processor.setRateAndBufferSizeDetails (sampleRate, (int) maxFrames);
    processor.prepareToPlay (sampleRate, (int) maxFrames);
    loop.activated (sampleRate);

    const auto tail = processor.getTailLengthSeconds();
    tailSamples = std::isfinite (tail) && tail * sampleRate < 4.0e9 ? (uint32_t) juce::jmax (0.0, tail * sampleRate)
                                                                    : std::numeric_limits<uint32_t>::max();
}

void Instance::deactivate()
{
    if (! active)
        return;

    ownedProcessor->releaseResources();
    active = false;
}

void Instance::reset()
{
    if (ownedProcessor != nullptr)
        ownedProcessor->reset();
}

//==============================================================================
int32_t Instance::process (const clap_process& p)
{
    const ProcessCall inside;
    const juce::ScopedNoDenormals noDenormals;

    params.sendOutgoing (p.out_events);
    playHead.update (p.transport, p.steady_time);

    const auto frames = p.frames_count;
    loop.audioProcessed (frames);
    const uint32_t numEvents = p.in_events != nullptr ? p.in_events->size (p.in_events) : 0;
    uint32_t nextEvent = 0;

    if (! active || p.audio_outputs_count == 0 || p.audio_outputs == nullptr)
    {
        for (; nextEvent < numEvents; ++nextEvent)
            params.handleEvent (p.in_events->get (p.in_events, nextEvent));

        params.sendOutgoing (p.out_events);
        latencyReport.checkForChange();
        return active ? clapProcessContinue : clapProcessError;
    }

    prepareChannels (p);

    // The block is split at each event's time, and into pieces of at most the activation's
    // largest block.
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

            params.handleEvent (event);
        }

        end = juce::jmin (end, pos + maxBlock);
        processSegment (p, pos, end - pos);
        pos = end;
    }

    for (; nextEvent < numEvents; ++nextEvent)
        params.handleEvent (p.in_events->get (p.in_events, nextEvent));

    finishChannels (p);
    params.sendOutgoing (p.out_events);
    latencyReport.checkForChange();
    return clapProcessContinue;
}

// Points the JUCE buffer's channels at the host's main output (copying the input there when
// the host does not process in place) and at scratch space for anything the host lacks.
void Instance::prepareChannels (const clap_process& p)
{
    const auto& out = p.audio_outputs[0];
    const auto* in = p.audio_inputs_count > 0 && p.audio_inputs != nullptr ? &p.audio_inputs[0] : nullptr;
    const int mainIns = ownedProcessor->getMainBusNumInputChannels();
    const int mainOuts = ownedProcessor->getMainBusNumOutputChannels();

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
}

void Instance::processSegment (const clap_process& p, uint32_t start, uint32_t length)
{
    if (length == 0)
        return;

    auto& processor = *ownedProcessor;
    const int mainIns = processor.getMainBusNumInputChannels();

    // A sidechain port the host leaves unconnected is no sidechain: the processor then gets
    // the main channels only, so its sidechain-triggered bands listen to their own input
    // instead of to silence.
    const bool sidechainConnected = p.audio_inputs_count > 1 && p.audio_inputs != nullptr
                                 && p.audio_inputs[1].data32 != nullptr && p.audio_inputs[1].channel_count > 0;
    const int channelsUsed = sidechainConnected ? bufferChannels
                                                : juce::jmin (bufferChannels, juce::jmax (mainIns, processor.getMainBusNumOutputChannels()));

    for (int c = 0; c < channelsUsed; ++c)
    {
        if (auto* base = channelBase[(size_t) c])
        {
            segmentPointers[(size_t) c] = base + start;
            continue;
        }

        // Channels the host does not supply: the main input when the output is missing, and
        // the auxiliary inputs (copied, since the processor may write into any buffer channel).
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

    if (processor.isSuspended())
        buffer.clear();
    else
        processor.processBlock (buffer, midi);
}

// The host buffer for JUCE's input channel `channel` when it falls in an auxiliary bus.
const float* Instance::auxInputChannel (const clap_process& p, int channel) const
{
    int first = 0;

    for (int b = 0; b < ownedProcessor->getBusCount (true); ++b)
    {
        const int width = ownedProcessor->getChannelCountOfBus (true, b);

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
void Instance::finishChannels (const clap_process& p)
{
    const int mainOuts = ownedProcessor->getMainBusNumOutputChannels();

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

//==============================================================================
void Instance::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    params.valueSet (index, value);
    params.processorChangedValue (index, value);
    latencyReport.parameterChanged();
}

void Instance::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    params.processorBeganGesture (index);
    userEdited();
}

void Instance::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    params.processorEndedGesture (index);
}

// May come from any thread, the audio thread included.
void Instance::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    if (details.latencyChanged)
        latencyReport.processorReportedChange();

    if (details.parameterInfoChanged)
        params.markInfoChanged();

    if (details.nonParameterStateChanged && ! HostChange::isInside())
        stateChunks.markDirty();
}

// A gesture begun, or an edit the processor reports through its hook (an undo, a redo, another
// A/B slot): the user's own, unless it comes of what the host hands over or of process(). The
// host hears of the values through process() or flush(), which a host that is not processing
// may never call: the session is marked modified on the next turn as well, once for all the
// edits until then.
void Instance::userEdited() noexcept
{
    if (! HostChange::isInside() && ! ProcessCall::isInside())
        stateChunks.markDirty();
}

// JUCE's work first, the turn last: the turn may call into the host, which may destroy the
// instance inside that call.
void Instance::onMainThread()
{
    const std::weak_ptr<char> alive = life;
    loop.onMainThread();

    if (! alive.expired())
        turns.onMainThread();
}

void Instance::onTimer (clap_id id)
{
    const std::weak_ptr<char> alive = life;

    if (loop.onTimer (id) && ! alive.expired())
        turns.onTimer();
}

void Instance::onFd (int fd)
{
    if (! turns.onFd (fd))
        MessageLoop::onFd (fd);
}

// Every part decides first; the calls into the host come last, the restart the very last: a
// host may deactivate, activate or destroy the instance inside any of them, so nothing of it
// is touched once one has returned with the instance gone.
void Instance::turn()
{
    if (HostCall::isInside())
    {
        turns.wantIn (Turns::putOffMs);
        return;
    }

    const bool flush = params.takeFlushRequest();
    const auto rescan = params.takeRescan();
    const bool dirty = stateChunks.takeDirty();
    const bool restart = latencyReport.takeRestart();

    const auto* const h = &host;
    const auto* const hostParams = params.hostInterface();
    const auto* const hostState = stateChunks.hostInterface();
    const std::weak_ptr<char> alive = life;

    if (flush && hostParams != nullptr)
    {
        hostParams->request_flush (h);

        if (alive.expired())
            return;
    }

    if (rescan != 0 && hostParams != nullptr)
    {
        hostParams->rescan (h, rescan);

        if (alive.expired())
            return;
    }

    if (dirty && hostState != nullptr)
    {
        hostState->mark_dirty (h);

        if (alive.expired())
            return;
    }

    if (restart)
        h->request_restart (h);
}

//==============================================================================
const void* Instance::extension (const char* id)
{
    if (id == nullptr)
        return nullptr;

    const auto is = [id] (const char* name) { return std::strcmp (id, name) == 0; };

    if (is (clapExtAudioPorts))        return &AudioPorts::portsExtension;
    if (is (clapExtAudioPortsConfig))  return &AudioPorts::configsExtension;
    if (is (clapExtParams))            return &Parameters::extension;
    if (is (clapExtState))             return &State::extension;
    if (is (clapExtLatency))           return &Latency::extension;
    if (is (clapExtTail))              return &tailExtension;
    if (is (clapExtRender))            return &Render::extension;
    if (is (clapExtTimerSupport))      return &MessageLoop::timerExtension;
    if (is (clapExtPosixFdSupport))    return &MessageLoop::fdExtension;
    if (is (clapExtGui) && ownedProcessor != nullptr && editorWindow.offered())
        return &Gui::extension;

    return nullptr;
}

const clap_plugin_tail Instance::tailExtension {
    [] (const clap_plugin* p) { const HostCall call; return of (p).tailSamples.load(); }
};

} // namespace vorant::clap
