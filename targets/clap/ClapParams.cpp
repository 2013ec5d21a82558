#include "ClapParams.h"
#include "ClapClient.h"
#include "ClapInstance.h"
#include "ClapSupport.h"
#include "ClapThreadMark.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace vorant::clap
{

namespace
{

enum : uint32_t
{
    pendingValue = 1u << 0,
    pendingGestureBegin = 1u << 1,
    pendingGestureEnd = 1u << 2
};

uint32_t bitsOf (float v) noexcept
{
    uint32_t bits = 0;
    std::memcpy (&bits, &v, sizeof (bits));
    return bits;
}

float floatOf (uint32_t bits) noexcept
{
    float v = 0.0f;
    std::memcpy (&v, &bits, sizeof (v));
    return v;
}

uint64_t packValues (float set, float seen) noexcept
{
    return ((uint64_t) bitsOf (set) << 32) | bitsOf (seen);
}

void collectModules (const juce::AudioProcessorParameterGroup& group, const juce::String& path,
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

} // namespace

//==============================================================================
void Parameters::init()
{
    auto& processor = owner.processor();
    hostParams = hostExtension<clap_host_params> (owner.host, clapExtParams);

    const auto& all = processor.getParameters();
    std::vector<std::pair<const juce::AudioProcessorParameter*, juce::String>> modules;
    collectModules (processor.getParameterTree(), {}, modules);

    params.clear();
    std::set<clap_id> used;

    for (int i = 0; i < all.size(); ++i)
    {
        auto p = HostParameter::describe (*all[i], all[i] == processor.getBypassParameter());

        juce::String identifier;

        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (all[i]))
            identifier = withId->paramID;
        else
            identifier = "index:" + juce::String (i);

        // A collision of two identifiers' hashes is resolved in parameter order, which keeps
        // it stable too; the current identifiers have none.
        p.id = clapIdForIdentifier (identifier);
        while (p.id == clapInvalidId || used.count (p.id) != 0)
            p.id = p.id + 1;
        used.insert (p.id);

        for (auto& m : modules)
            if (m.first == all[i])
                p.module = m.second;

        params.push_back (std::move (p));
    }

    idToIndex.clear();
    for (size_t i = 0; i < params.size(); ++i)
        idToIndex.emplace_back (params[i].id, (int) i);
    std::sort (idToIndex.begin(), idToIndex.end());

    outgoingValue.reset (new std::atomic<float>[params.size()]);
    outgoingFlags.reset (new std::atomic<uint32_t>[params.size()]);
    lastSet.reset (new std::atomic<uint64_t>[params.size()]);
    hostPlain.reset (new std::atomic<double>[params.size()]);

    for (size_t i = 0; i < params.size(); ++i)
    {
        outgoingValue[i] = 0.0f;
        outgoingFlags[i] = 0;
        const auto now = params[i].parameter->getValue();
        lastSet[i] = packValues (now, now);
        hostPlain[i] = std::numeric_limits<double>::quiet_NaN();
    }
}

void Parameters::valueSet (int index, float normalisedValue) noexcept
{
    if (index >= 0 && (size_t) index < params.size())
        lastSet[(size_t) index] = packValues (normalisedValue, params[(size_t) index].parameter->getValue());
}

float Parameters::currentNormalised (size_t index) const noexcept
{
    const auto now = params[index].parameter->getValue();
    const auto last = lastSet[index].load();
    return floatOf ((uint32_t) last) == now ? floatOf ((uint32_t) (last >> 32)) : now;
}

// The plain value the host last set, while the parameter still holds what that value gave;
// otherwise the value of fewest digits that gives what the parameter holds. A stepped value is
// the whole number it is, whatever the host sent.
double Parameters::reading (size_t index) const noexcept
{
    const auto& p = params[index];
    const auto n = currentNormalised (index);
    const auto set = hostPlain[index].load();

    if ((p.flags & clapParamIsStepped) == 0 && std::isfinite (set) && p.normalised (set) == n)
        return set;

    const auto v = p.reading (n);
    return std::isfinite (v) ? v : p.defaultValue;
}

int Parameters::indexForId (clap_id id) const noexcept
{
    const auto it = std::lower_bound (idToIndex.begin(), idToIndex.end(), std::make_pair (id, -1));
    return it != idToIndex.end() && it->first == id ? it->second : -1;
}

bool Parameters::info (uint32_t index, clap_param_info& info) const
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

bool Parameters::value (clap_id id, double& value) const
{
    const int index = indexForId (id);

    if (index < 0)
        return false;

    value = reading ((size_t) index);
    return true;
}

bool Parameters::valueToText (clap_id id, double value, char* out, uint32_t capacity) const
{
    const int index = indexForId (id);

    if (index < 0 || out == nullptr || capacity == 0 || ! std::isfinite (value))
        return false;

    const auto& p = params[(size_t) index];
    copyString (out, capacity, p.text (p.normalised (value)));
    return true;
}

bool Parameters::textToValue (clap_id id, const char* text, double& value) const
{
    const int index = indexForId (id);
    return index >= 0 && text != nullptr && params[(size_t) index].valueForText (juce::String::fromUTF8 (text), value);
}

void Parameters::flush (const clap_input_events* in, const clap_output_events* out)
{
    {
        const ProcessCall inside;

        if (in != nullptr)
            for (uint32_t i = 0, n = in->size (in); i < n; ++i)
                handleEvent (in->get (in, i));

        sendOutgoing (out);
    }

    // The latency the new values imply is checked now, not when processing resumes.
    owner.latency().checkForChange();
}

//==============================================================================
void Parameters::handleEvent (const clap_event_header* event)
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
    const auto plainValue = juce::jlimit (p.minValue, p.maxValue, change.value);
    const auto value = p.normalised (plainValue);
    const auto current = currentNormalised ((size_t) index);

    // A value the parameter holds already, and what the host reads back and sends again, change
    // nothing; the host reads back what it sent.
    if (current == value)
    {
        hostPlain[(size_t) index] = plainValue;
        return;
    }

    if (change.value == reading ((size_t) index))
        return;

    // Kept before the parameter moves: a reading in between finds it does not give what the
    // parameter holds yet.
    hostPlain[(size_t) index] = plainValue;

    // The parameter's listeners (the value tree's atomics among them) learn of the value
    // through JUCE's notification, as under JUCE's own plug-in clients.
    const HostChange fromHost;
    p.parameter->setValue (value);
    p.parameter->sendValueChangedMessageToListeners (value);
}

void Parameters::sendOutgoing (const clap_output_events* out)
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
            // The value as the host reads it after: a host that keeps what it was sent and
            // compares it with what it reads later finds the two the same.
            const auto v = outgoingValue[i].load();
            e.value = ! std::isfinite (v) || v == currentNormalised (i) ? reading (i) : params[i].reading (v);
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

bool Parameters::pushGesture (const clap_output_events* out, clap_id id, uint16_t type)
{
    clap_event_param_gesture e {};
    e.header = { sizeof (clap_event_param_gesture), 0, clapCoreEventSpaceId, type, 0 };
    e.param_id = id;
    return out->try_push (out, &e.header);
}

void Parameters::queueOutgoing (int index, uint32_t flag, float value)
{
    if (HostChange::isInside() || index < 0 || (size_t) index >= params.size())
        return;

    if ((flag & pendingValue) != 0)
        outgoingValue[(size_t) index] = value;

    outgoingFlags[(size_t) index].fetch_or (flag);
    outgoingPending = true;

    if (ProcessCall::isInside() || hostParams == nullptr)
        return;

    // On the main thread the change comes of a JUCE message or a host call, inside which a host
    // that acts at once would flush, or worse: the request waits for a turn. Other threads ask
    // at once (the request is thread-safe; the host answers it on its main thread).
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        flushDue = true;
        owner.wantTurn();
    }
    else
    {
        hostParams->request_flush (&owner.host);
    }
}

void Parameters::processorChangedValue (int index, float normalisedValue) { queueOutgoing (index, pendingValue, normalisedValue); }
void Parameters::processorBeganGesture (int index) { queueOutgoing (index, pendingGestureBegin, 0.0f); }
void Parameters::processorEndedGesture (int index) { queueOutgoing (index, pendingGestureEnd, 0.0f); }

void Parameters::markInfoChanged() noexcept
{
    rescanDue.fetch_or (clapParamRescanValues | clapParamRescanText);
    owner.wantTurn();
}

std::vector<float> Parameters::currentValues() const
{
    std::vector<float> values;
    values.reserve (params.size());

    for (size_t i = 0; i < params.size(); ++i)
        values.push_back (currentNormalised (i));

    return values;
}

void Parameters::rescanValuesLater() noexcept
{
    rescanDue.fetch_or (clapParamRescanValues);
    owner.wantTurn();
}

std::optional<double> Parameters::readingFor (const juce::String& identifier) const noexcept
{
    const auto index = indexForId (clapIdForIdentifier (identifier));

    if (index < 0)
        return std::nullopt;

    return reading ((size_t) index);
}

//==============================================================================
const clap_plugin_params Parameters::extension {
    [] (const clap_plugin* p) { const HostCall call; return Instance::of (p).parameters().count(); },
    [] (const clap_plugin* p, uint32_t index, clap_param_info* info)
    {
        const HostCall call;
        return info != nullptr && Instance::of (p).parameters().info (index, *info);
    },
    [] (const clap_plugin* p, clap_id id, double* value)
    {
        const HostCall call;
        return value != nullptr && Instance::of (p).parameters().value (id, *value);
    },
    [] (const clap_plugin* p, clap_id id, double value, char* out, uint32_t capacity)
    {
        const HostCall call;
        return Instance::of (p).parameters().valueToText (id, value, out, capacity);
    },
    [] (const clap_plugin* p, clap_id id, const char* text, double* value)
    {
        const HostCall call;
        return value != nullptr && Instance::of (p).parameters().textToValue (id, text, *value);
    },
    [] (const clap_plugin* p, const clap_input_events* in, const clap_output_events* out)
    {
        const HostCall call;
        Instance::of (p).parameters().flush (in, out);
    }
};

} // namespace vorant::clap
