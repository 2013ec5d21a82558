// A minimal CLAP host that loads the built VORANT.clap and drives it the way a DAW would:
// main-thread calls on the test thread, process() on a separate audio thread, JUCE's
// message loop serviced through the posix-fd and timer extensions.

#include "ClapAbi.h"
#include "dsp/DspCommon.h"
#include "support/AllocationCounter.h"
#include "support/ChildTrials.h"
#include "support/WaitFor.h"
#include "VorantIdentity.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>
#include <poll.h>
#include <sys/resource.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifndef VORANT_CLAP_PATH
 #error "VORANT_CLAP_PATH must name the built plug-in"
#endif

namespace
{

using vorant::pi;
constexpr int numBands = 24;
constexpr int numParameters = 467;
const char* const globalIds[] { "bypass", "inputGain", "outputGain", "autoGain", "invert", "gainScale",
                                "analog", "gainQ", "mode", "lpres", "character" };
const char* const bandSuffixes[] { "used", "on", "type", "freq", "gain", "q", "slope", "place", "dyn", "thr",
                                   "range", "att", "rel", "sc", "auto", "tfree", "tlo", "thi", "spec" };

std::string bandId (int band, const char* suffix)
{
    char text[32];
    std::snprintf (text, sizeof (text), "b%02d_%s", band, suffix);
    return text;
}

// The documented parameter id: 32-bit FNV-1a of the identifier string.
clap_id idOf (const std::string& identifier)
{
    uint32_t hash = 2166136261u;

    for (unsigned char c : identifier)
    {
        hash ^= c;
        hash *= 16777619u;
    }

    return hash == clapInvalidId ? hash - 1 : hash;
}

thread_local bool onAudioThread = false;

} // namespace

namespace
{

//==============================================================================
/** How the host answers what the plug-in asks of it. */
enum class Manner
{
    /** Records every request and acts on none by itself: the test does what a host does, when
        it would. */
    records,

    /** Acts at once, inside the plug-in's own call, as Qtractor 0.9.31 does: a restart asked on
        the main thread is done before request_restart returns (deactivate when the host counts
        the plug-in as active, which it does only once activate() has returned; its list of
        parameters made again, its own copy of every value back at the default, compared with
        nothing; activate; the saved settings walked and loaded again while it is walking them),
        latency changed() is answered with the same
        restart, a restart asked on the audio thread is dropped, request_callback is never
        answered, and request_flush only sets a flag that its process() reads: the plug-in's
        parameter changes reach it through process() alone. Parameter events from the plug-in,
        mark_dirty, and a value rescan that finds a value other than the host's own mark the
        session modified. */
    atOnce,

    /** As atOnce, but request_callback is answered: there and then, inside the request, when
        it is made on the main thread, and on the next turn of the host's loop otherwise; and
        request_flush made on the main thread is answered there and then with a flush on it. */
    atOnceCallbacksToo
};

/** The host side: records what the plug-in asks for and services its fds and timers. */
struct TestHost
{
    TestHost()
    {
        host.clap_version = { 1, 2, 0 };
        host.host_data = this;
        host.name = "VORANT test host";
        host.vendor = "VORANT";
        host.url = "";
        host.version = "1.0";
        host.get_extension = [] (const clap_host* h, const char* id) { return of (h).extension (id); };
        host.request_restart = [] (const clap_host* h) { of (h).restartRequested(); };
        host.request_process = [] (const clap_host*) {};
        host.request_callback = [] (const clap_host* h) { of (h).callbackAsked(); };
    }

    static TestHost& of (const clap_host* h) { return *static_cast<TestHost*> (h->host_data); }

    const void* extension (const char* id)
    {
        const std::string name (id);

        if (name == clapExtParams)         return &params;
        if (name == clapExtLatency)        return &latency;
        if (name == clapExtState)          return &state;
        if (name == clapExtThreadCheck)    return &threadCheck;
        if (name == clapExtPosixFdSupport) return offerFdSupport ? &fdSupport : nullptr;
        if (name == clapExtTimerSupport)   return offerTimerSupport ? &timerSupport : nullptr;
        if (name == clapExtGui)            return &gui;
        return nullptr;
    }

    clap_host host {};
    std::thread::id mainThread = std::this_thread::get_id();

    Manner manner = Manner::records;

    // The three requests are thread-safe calls: the plug-in may make them from any thread.
    std::atomic<int> restartRequests { 0 };
    std::atomic<int> restartRequestsOnAudioThread { 0 };
    std::atomic<bool> callbackRequested { false };
    std::atomic<int> flushRequests { 0 };
    int latencyChanges = 0;
    int latencyChangesOutsideActivate = 0; // latency changed() is allowed inside activate only
    int activating = 0;                    // activate() calls in progress, nested ones included
    int nestedActivationsAccepted = 0;     // activate() inside activate() that returned true
    int valueRescans = 0;

    // In any manner, the host may deactivate and destroy the plug-in inside a request: a restart
    // asked on the main thread (after the first restartsLetPass ones), or a value rescan. It
    // counts every call the plug-in makes into it after that.
    bool destroysOnRestart = false;
    bool destroysOnRescan = false;
    int restartsLetPass = 0;
    bool destroyed = false;
    std::atomic<int> callsAfterDestroyed { 0 };
    std::vector<std::string> callsAfterDestroyedNames; // those made on the main thread

    // A host whose callback queue has one lock: request_callback takes it, and the host's main
    // thread holds it while it serves the queue (Instance::pumpWithQueueLocked).
    bool callbackQueueLocked = false;
    std::mutex callbackQueue;
    std::atomic<int> waitingForCallbackQueue { 0 };

    // The host's calls into the plug-in in progress on the main thread (Instance::call), and the
    // requests to act that came while one was: a host that acts at once acts inside that call.
    int callsInProgress = 0;
    std::vector<std::string> callNames;
    std::vector<std::string> restartsAskedInside; // the call each was asked inside of
    std::vector<std::chrono::steady_clock::time_point> restartTimes; // of those asked on the main thread
    std::vector<std::string> latencyChangesInside;

    // What marks the session modified, as the host that acts at once counts it: mark_dirty,
    // parameter value and gesture events from the plug-in, a value rescan that finds a value
    // other than the host's own.
    std::atomic<int> dirtyMarks { 0 };
    std::vector<std::string> dirtyReasons;

    // What the host does at once, set by the instance that owns the plug-in.
    std::function<void()> restartNow, callbackNow, flushNow, rescanValuesNow, destroyNow;
    std::function<void()> duringRescan; // whatever the test has happen while the host rescans values
    std::set<int> fds;
    std::map<clap_id, uint32_t> timers;
    clap_id nextTimer = 1;
    std::atomic<bool> mainThreadViolation { false }; // set from whichever thread made the call
    bool offerFdSupport = true;
    bool offerTimerSupport = true;

    void checkMainThread()
    {
        if (std::this_thread::get_id() != mainThread)
            mainThreadViolation = true;
    }

    bool actsAtOnce() const { return manner == Manner::atOnce || manner == Manner::atOnceCallbacksToo; }
    std::string currentCall() const { return callNames.empty() ? std::string() : callNames.back(); }

    // Requests made while the host answers a request_callback there and then, inside the
    // request: they come inside whatever the plug-in was doing when it asked (a JUCE timer's
    // callback, say), where a host that acts on them may destroy the plug-in under it.
    int answeringCallback = 0;
    std::vector<std::string> requestsInsideCallbackRequest;

    // Every call of the plug-in into the host passes here first.
    void called (const char* name)
    {
        if (answeringCallback > 0 && std::string (name) != "request_callback")
            requestsInsideCallbackRequest.emplace_back (name);

        if (! destroyed)
            return;

        ++callsAfterDestroyed;

        if (std::this_thread::get_id() == mainThread)
            callsAfterDestroyedNames.emplace_back (name);
    }

    void restartRequested()
    {
        called ("request_restart");
        ++restartRequests;

        if (onAudioThread)
        {
            ++restartRequestsOnAudioThread; // a host that acts at once drops it
            return;
        }

        checkMainThread();
        restartTimes.push_back (std::chrono::steady_clock::now());

        if (callsInProgress > 0)
            restartsAskedInside.push_back (currentCall());

        if (destroysOnRestart && destroyNow)
        {
            if (restartsLetPass > 0)
                --restartsLetPass;
            else
                destroyNow();
        }

        if (actsAtOnce() && restartNow)
            restartNow();
    }

    void callbackAsked()
    {
        called ("request_callback");

        if (callbackQueueLocked)
        {
            ++waitingForCallbackQueue;
            const std::lock_guard<std::mutex> queue (callbackQueue);
            --waitingForCallbackQueue;
            callbackRequested = true;
            return;
        }

        if (manner == Manner::atOnce)
            return;

        if (manner == Manner::atOnceCallbacksToo && std::this_thread::get_id() == mainThread && callbackNow)
        {
            ++answeringCallback;
            callbackNow();
            --answeringCallback;
        }
        else
            callbackRequested = true; // answered on the next turn of the host's loop
    }

    void markDirty (const std::string& reason)
    {
        ++dirtyMarks;

        if (std::this_thread::get_id() == mainThread)
            dirtyReasons.push_back (reason);
    }

    const clap_host_params params {
        [] (const clap_host* h, uint32_t flags)
        {
            auto& self = of (h);
            self.called ("params.rescan");
            self.checkMainThread();

            if ((flags & clapParamRescanValues) != 0)
            {
                ++self.valueRescans;

                if (self.duringRescan)
                    self.duringRescan();

                if (self.actsAtOnce() && self.rescanValuesNow)
                    self.rescanValuesNow();

                if (self.destroysOnRescan && self.destroyNow)
                    self.destroyNow();
            }
        },
        [] (const clap_host* h, clap_id, uint32_t) { of (h).called ("params.clear"); of (h).checkMainThread(); },
        [] (const clap_host* h)
        {
            auto& self = of (h);
            self.called ("params.request_flush");
            ++self.flushRequests;

            if (self.manner == Manner::atOnceCallbacksToo && std::this_thread::get_id() == self.mainThread && self.flushNow)
                self.flushNow();
        }
    };
    const clap_host_latency latency {
        [] (const clap_host* h)
        {
            auto& self = of (h);
            self.called ("latency.changed");
            self.checkMainThread();
            ++self.latencyChanges;
            self.latencyChangesOutsideActivate += self.activating > 0 ? 0 : 1;

            if (self.activating == 0 && self.callsInProgress > 0)
                self.latencyChangesInside.push_back (self.currentCall());

            // Answered with a restart, at once.
            if (self.actsAtOnce() && self.restartNow)
                self.restartNow();
        }
    };
    const clap_host_state state {
        [] (const clap_host* h)
        {
            of (h).called ("state.mark_dirty");
            of (h).checkMainThread();
            of (h).markDirty ("mark_dirty");
        }
    };
    const clap_host_thread_check threadCheck {
        [] (const clap_host* h) { return std::this_thread::get_id() == of (h).mainThread; },
        [] (const clap_host*) { return onAudioThread; }
    };
    const clap_host_posix_fd_support fdSupport {
        [] (const clap_host* h, int fd, uint32_t)
        {
            of (h).called ("posix_fd.register");
            of (h).checkMainThread();
            return of (h).fds.insert (fd).second;
        },
        [] (const clap_host* h, int fd, uint32_t) { of (h).called ("posix_fd.modify"); return of (h).fds.count (fd) != 0; },
        [] (const clap_host* h, int fd)
        {
            of (h).called ("posix_fd.unregister");
            of (h).checkMainThread();
            return of (h).fds.erase (fd) != 0;
        }
    };
    const clap_host_timer_support timerSupport {
        [] (const clap_host* h, uint32_t period, clap_id* id)
        {
            auto& self = of (h);
            self.called ("timer.register");
            *id = self.nextTimer++;
            self.timers[*id] = period;
            return true;
        },
        [] (const clap_host* h, clap_id id) { of (h).called ("timer.unregister"); return of (h).timers.erase (id) != 0; }
    };
    const clap_host_gui gui {
        [] (const clap_host*) {},
        [] (const clap_host*, uint32_t, uint32_t) { return true; },
        [] (const clap_host*) { return false; },
        [] (const clap_host*) { return false; },
        [] (const clap_host*, bool) {}
    };
};

//==============================================================================
/** A loaded module, shared by the tests of one suite. */
struct Module
{
    const char* path = nullptr;
    void* handle = nullptr;
    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* factory = nullptr;

    static Module& get (const char* pathToLoad = VORANT_CLAP_PATH)
    {
        static std::map<std::string, Module> modules;
        auto& m = modules[pathToLoad];
        m.path = pathToLoad;
        return m;
    }

    bool load()
    {
        if (entry != nullptr)
            return true;

        handle = dlopen (path, RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
            return false;

        entry = static_cast<const clap_plugin_entry*> (dlsym (handle, "clap_entry"));

        if (entry == nullptr || ! entry->init (path))
            return false;

        factory = static_cast<const clap_plugin_factory*> (entry->get_factory (clapPluginFactoryId));
        return factory != nullptr;
    }

    void unload()
    {
        if (entry != nullptr)
            entry->deinit();

        if (handle != nullptr)
            dlclose (handle);

        handle = nullptr;
        entry = nullptr;
        factory = nullptr;
    }
};

//==============================================================================
/** A sequence of events handed to the plug-in. */
struct EventList
{
    std::vector<std::vector<uint8_t>> events;

    void add (const clap_event_header& header)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*> (&header);
        events.emplace_back (bytes, bytes + header.size);
    }

    void value (clap_id id, double v, uint32_t time = 0)
    {
        clap_event_param_value e {};
        e.header = { sizeof (e), time, clapCoreEventSpaceId, clapEventParamValue, 0 };
        e.param_id = id;
        e.note_id = -1;
        e.port_index = -1;
        e.channel = -1;
        e.key = -1;
        e.value = v;
        add (e.header);
    }

    clap_input_events input {
        this,
        [] (const clap_input_events* l) { return (uint32_t) static_cast<EventList*> (l->ctx)->events.size(); },
        [] (const clap_input_events* l, uint32_t i)
        { return reinterpret_cast<const clap_event_header*> (static_cast<EventList*> (l->ctx)->events[i].data()); }
    };

    clap_output_events output {
        this,
        [] (const clap_output_events* l, const clap_event_header* e)
        {
            const vorant::test::NotCounted hostWork; // the host's own list grows
            static_cast<EventList*> (l->ctx)->add (*e);
            return true;
        }
    };

    std::vector<const clap_event_header*> ofType (uint16_t type) const
    {
        std::vector<const clap_event_header*> result;

        for (auto& e : events)
            if (reinterpret_cast<const clap_event_header*> (e.data())->type == type)
                result.push_back (reinterpret_cast<const clap_event_header*> (e.data()));

        return result;
    }
};

//==============================================================================
/** One plug-in instance and its extensions; destroyed (and deactivated) on scope exit. */
class Instance
{
public:
    explicit Instance (const char* modulePath = VORANT_CLAP_PATH, const char* pluginId = vorant::identity::clapId,
                       bool hostOffersFds = true, bool hostOffersTimers = true, Manner manner = Manner::records)
    {
        testHost.offerFdSupport = hostOffersFds;
        testHost.offerTimerSupport = hostOffersTimers;
        testHost.manner = manner;
        testHost.restartNow = [this] { restartAtOnce(); };
        testHost.callbackNow = [this] { plugin->on_main_thread (plugin); };
        testHost.flushNow = [this] { flushAtOnce(); };
        testHost.rescanValuesNow = [this] { compareValues ("value rescan"); };
        testHost.destroyNow = [this] { destroyAtOnce(); };
        auto& module = Module::get (modulePath);
        plugin = module.factory->create_plugin (module.factory, &testHost.host, pluginId);

        if (plugin == nullptr || ! plugin->init (plugin))
            return;

        ports = ext<clap_plugin_audio_ports> (clapExtAudioPorts);
        configs = ext<clap_plugin_audio_ports_config> (clapExtAudioPortsConfig);
        params = ext<clap_plugin_params> (clapExtParams);
        state = ext<clap_plugin_state> (clapExtState);
        latency = ext<clap_plugin_latency> (clapExtLatency);
        tail = ext<clap_plugin_tail> (clapExtTail);
        fd = ext<clap_plugin_posix_fd_support> (clapExtPosixFdSupport);
        timer = ext<clap_plugin_timer_support> (clapExtTimerSupport);
        gui = ext<clap_plugin_gui> (clapExtGui);
        ready = ports != nullptr && params != nullptr && state != nullptr && latency != nullptr && tail != nullptr;

        if (ready)
            hostValuesAtTheirDefaults();
    }

    // The host's own copy of every value at the parameter's default, as it starts and as it
    // makes its list of parameters again.
    void hostValuesAtTheirDefaults()
    {
        for (uint32_t i = 0; i < params->count (plugin); ++i)
        {
            clap_param_info info {};
            if (params->get_info (plugin, i, &info))
                hostValues[info.id] = (float) info.default_value;
        }
    }

    ~Instance()
    {
        if (plugin == nullptr)
            return;

        if (active)
            deactivate();

        plugin->destroy (plugin);
    }

    template <typename T>
    const T* ext (const char* id) const { return static_cast<const T*> (plugin->get_extension (plugin, id)); }

    // Runs f as a call of the host into the plug-in named `name`, on the main thread.
    template <typename F>
    auto call (const char* name, F&& f) -> decltype (f())
    {
        ++testHost.callsInProgress;
        testHost.callNames.emplace_back (name);
        struct Ended
        {
            TestHost& host;
            ~Ended() { --host.callsInProgress; host.callNames.pop_back(); }
        } ended { testHost };
        return f();
    }

    // The host counts the plug-in as active once activate() has returned true.
    bool activate (double rate, uint32_t maxFrames)
    {
        sampleRate = rate;
        this->maxFrames = maxFrames;
        ++testHost.activating;
        const bool activated = call ("activate", [&] { return plugin->activate (plugin, rate, 1, maxFrames); });
        testHost.nestedActivationsAccepted += activated && testHost.activating > 1 ? 1 : 0;
        --testHost.activating;

        if (activated)
        {
            active = true;
            onAudio ([this] { plugin->start_processing (plugin); });
        }

        return activated;
    }

    void deactivate()
    {
        onAudio ([this] { plugin->stop_processing (plugin); });
        active = false;
        call ("deactivate", [this] { plugin->deactivate (plugin); });
    }

    // Loads a state through a stream that hands over at most 7 bytes a read.
    bool load (const std::vector<uint8_t>& bytes)
    {
        struct Reader
        {
            const std::vector<uint8_t>& bytes;
            size_t pos = 0;
        } reader { bytes };
        clap_istream in { &reader, [] (const clap_istream* s, void* buffer, uint64_t size) -> int64_t
        {
            auto& r = *static_cast<Reader*> (s->ctx);
            const auto n = std::min<uint64_t> ({ size, 7u, (uint64_t) (r.bytes.size() - r.pos) });
            std::memcpy (buffer, r.bytes.data() + r.pos, n);
            r.pos += n;
            return (int64_t) n;
        } };
        return call ("state.load", [&] { return state->load (plugin, &in); });
    }

    std::vector<uint8_t> save()
    {
        std::vector<uint8_t> bytes;
        clap_ostream out { &bytes, [] (const clap_ostream* s, const void* buffer, uint64_t size) -> int64_t
        {
            auto& b = *static_cast<std::vector<uint8_t>*> (s->ctx);
            b.insert (b.end(), static_cast<const uint8_t*> (buffer), static_cast<const uint8_t*> (buffer) + size);
            return (int64_t) size;
        } };
        return call ("state.save", [&] { return state->save (plugin, &out); }) ? bytes : std::vector<uint8_t>();
    }

    // Every value of the plug-in, by id.
    std::map<clap_id, double> values() const
    {
        std::map<clap_id, double> result;

        for (uint32_t i = 0; i < params->count (plugin); ++i)
        {
            clap_param_info info {};
            double v = 0.0;
            if (params->get_info (plugin, i, &info) && params->get_value (plugin, info.id, &v))
                result[info.id] = v;
        }

        return result;
    }

    // A session the host opens: the plug-in's saved state among the host's saved settings, and
    // the values the host keeps of its own, as it wrote them in its session's text: each value it
    // read with get_value and keeps as a float, with six significant digits (printf's %g), read
    // back as a float.
    struct Session
    {
        std::vector<uint8_t> state;
        std::map<clap_id, float> values;
    };

    static std::map<clap_id, float> writtenDown (const std::map<clap_id, double>& values)
    {
        std::map<clap_id, float> written;

        for (auto& [id, v] : values)
        {
            char text[64];
            std::snprintf (text, sizeof (text), "%g", (double) (float) v);
            written[id] = std::strtof (text, nullptr);
        }

        return written;
    }

    // What the host keeps of a session it saves now.
    Session saveSession() { return { save(), writtenDown (values()) }; }

    // Opens a session as the host that acts at once does: it takes the saved settings into its
    // list, walks the list loading each, lets the list go and takes the session's values for its
    // own. With `valuesSent` it sets each of them as it keeps it, by an event its next process()
    // delivers; Qtractor 0.9.31 queues them so, but its next flush or restart clears the queue
    // first, and none reaches the plug-in. Returns whether every load was taken.
    bool open (const Session& session, bool valuesSent = true)
    {
        savedSettings = { session.state };
        const bool taken = walkSavedSettings();

        for (auto& [id, v] : session.values)
        {
            hostValues[id] = v;
            if (valuesSent)
                hostEvents.value (id, (double) v);
        }

        return taken;
    }

    // The host deactivates and destroys the plug-in inside its request; it counts what the
    // plug-in calls of it after.
    void destroyAtOnce()
    {
        if (active)
            deactivate();

        plugin->destroy (plugin);
        plugin = nullptr;
        testHost.destroyed = true;
    }

    // A restart as the host that acts at once does it, inside the request.
    void restartAtOnce()
    {
        // A plug-in that asks again inside every restart would never let the host return.
        if (restartDepth >= maxRestartDepth)
        {
            runawayRestarts = true;
            return;
        }

        ++restartDepth;
        ++restartsDone;

        if (active)
            deactivate();

        hostValuesAtTheirDefaults();
        activate (sampleRate, maxFrames);
        walkSavedSettings();
        --restartDepth;
    }

    // The list may be let go, and made again, by a restart inside one of the loads: the walk
    // then stops, where the host it is modelled on went on through freed memory.
    bool walkSavedSettings()
    {
        const auto generation = settingsGeneration;
        bool taken = true;

        for (size_t i = 0; i < savedSettings.size(); ++i)
        {
            const auto bytes = savedSettings[i];
            taken &= load (bytes);

            if (settingsGeneration != generation)
            {
                settingsReleasedDuringWalk = true;
                return taken;
            }
        }

        savedSettings.clear();
        ++settingsGeneration;
        return taken;
    }

    // The host reads every value and counts those it had otherwise as changes.
    void compareValues (const char* reason)
    {
        for (auto& [id, v] : values())
        {
            auto& own = hostValues[id];

            if (own != (float) v)
            {
                testHost.markDirty (std::string (reason) + ": parameter " + std::to_string (id));
                own = (float) v;
            }
        }
    }

    // Parameter events the plug-in sent, from index `from` of `list` on.
    void takeOutgoing (const EventList& list, size_t from)
    {
        for (size_t i = from; i < list.events.size(); ++i)
        {
            const auto* header = reinterpret_cast<const clap_event_header*> (list.events[i].data());

            if (header->type == clapEventParamValue || header->type == clapEventParamGestureBegin
                || header->type == clapEventParamGestureEnd)
                testHost.markDirty ("parameter event of type " + std::to_string (header->type));
        }
    }

    void flushAtOnce()
    {
        EventList out;
        call ("params.flush", [&] { params->flush (plugin, nullptr, &out.output); });
        takeOutgoing (out, 0);
    }

    // One turn of JUCE's message loop, as a host's main loop gives it: readable fds (waiting
    // up to 5 ms for one), the plug-in's timers, a requested main-thread callback; each only
    // while the plug-in is there, which any of them may end in a host that destroys it.
    void pumpOnce()
    {
        std::vector<pollfd> polled;

        for (int f : testHost.fds)
            polled.push_back ({ f, POLLIN, 0 });

        ::poll (polled.data(), polled.size(), 5);

        for (auto& p : polled)
            if ((p.revents & POLLIN) != 0 && fd != nullptr && plugin != nullptr)
                fd->on_fd (plugin, p.fd, clapPosixFdRead);

        if (timer != nullptr)
            for (auto& t : std::map<clap_id, uint32_t> (testHost.timers))
                if (plugin != nullptr)
                    timer->on_timer (plugin, t.first);

        if (plugin != nullptr && testHost.callbackRequested.exchange (false))
            plugin->on_main_thread (plugin);
    }

    // A turn of a host whose callback queue has one lock: it takes the lock, waits until a
    // request_callback of the plug-in's waits for it too, and calls on_main_thread while it
    // holds the lock. False when no request came to wait.
    bool pumpWithQueueLocked()
    {
        std::unique_lock<std::mutex> queue (testHost.callbackQueue);

        if (! vorant::test::waitUntil ([&] { return testHost.waitingForCallbackQueue > 0; }))
            return false;

        plugin->on_main_thread (plugin);
        return true;
    }

    // Runs the message loop until `done` holds; false if it never does.
    template <typename Done>
    bool pumpUntil (Done&& done)
    {
        return vorant::test::pumpUntil (done, [this] { pumpOnce(); });
    }

    // A few turns of the message loop, for tests that check it keeps running.
    void pumpTurns (int turns)
    {
        for (int i = 0; i < turns; ++i)
            pumpOnce();
    }

    static void onAudio (const std::function<void()>& work)
    {
        std::thread audio ([&] {
            onAudioThread = true;
            work();
        });
        audio.join();
    }

    // Processes `inputs` (one vector per channel) through the main ports in blocks; the
    // sidechain port, when present, gets `sidechain` or silence.
    std::vector<std::vector<float>> process (const std::vector<std::vector<float>>& inputs, uint32_t blockSize,
                                             EventList* events = nullptr, EventList* outEvents = nullptr,
                                             bool inPlace = false)
    {
        // The host's own values, set since its last process(), come with the first block.
        EventList fromHost;
        fromHost.events.swap (hostEvents.events);

        if (events == nullptr && ! fromHost.events.empty())
            events = &fromHost;

        const auto channels = (uint32_t) inputs.size();
        const auto length = (uint32_t) inputs.front().size();
        std::vector<std::vector<float>> outputs (channels, std::vector<float> (length, 0.0f));
        std::vector<std::vector<float>> work = inputs;
        std::vector<std::vector<float>> side (2, std::vector<float> (blockSize, 0.0f));

        onAudio ([&] {
            for (uint32_t pos = 0; pos < length; pos += blockSize)
            {
                const auto n = std::min (blockSize, length - pos);
                std::vector<float*> in, out, sc;

                for (uint32_t c = 0; c < channels; ++c)
                {
                    in.push_back (work[c].data() + pos);
                    out.push_back (inPlace ? work[c].data() + pos : outputs[c].data() + pos);
                }

                for (auto& s : side)
                    sc.push_back (s.data());

                EventList none;
                EventList discard;
                processOnce (in.data(), sc.data(), out.data(), channels, n, pos,
                             pos == 0 && events != nullptr ? &events->input : &none.input,
                             outEvents != nullptr ? &outEvents->output : &discard.output);
            }
        });

        return inPlace ? work : outputs;
    }

    // One process() call on the calling thread, which must be the audio thread: `n` frames of
    // `channels` main channels and the sidechain's (when connected) into `out`.
    void processOnce (float** in, float** sidechain, float** out, uint32_t channels, uint32_t n, int64_t time,
                      const clap_input_events* events, const clap_output_events* outEvents)
    {
        clap_audio_buffer audioIn[2] {};
        audioIn[0].data32 = in;
        audioIn[0].channel_count = channels;
        audioIn[1].data32 = sidechain;
        audioIn[1].channel_count = sidechainChannels;
        clap_audio_buffer audioOut {};
        audioOut.data32 = out;
        audioOut.channel_count = channels;

        clap_process p {};
        p.steady_time = time;
        p.frames_count = n;
        p.audio_inputs = audioIn;
        p.audio_inputs_count = sidechainChannels > 0 ? 2 : 1;
        p.audio_outputs = &audioOut;
        p.audio_outputs_count = 1;
        p.in_events = events;
        p.out_events = outEvents;

        rusage before {};
        if (countProcessWaits)
            getrusage (RUSAGE_THREAD, &before);

        const auto* outList = outEvents != nullptr ? static_cast<const EventList*> (outEvents->ctx) : nullptr;
        const auto outBefore = outList != nullptr ? outList->events.size() : 0;

        if (countProcessAllocations)
        {
            const vorant::test::AllocationCounter counter;
            lastStatus = plugin->process (plugin, &p);
            heapCallsInProcess += counter.count();
        }
        else
        {
            lastStatus = plugin->process (plugin, &p);
        }

        if (testHost.actsAtOnce() && outList != nullptr)
            takeOutgoing (*outList, outBefore);

        if (countProcessWaits)
        {
            rusage after {};
            getrusage (RUSAGE_THREAD, &after);
            waitsInProcess += after.ru_nvcsw - before.ru_nvcsw;
        }
    }

    double value (const std::string& identifier) const
    {
        double v = std::nan ("");
        params->get_value (plugin, idOf (identifier), &v);
        return v;
    }

    // Sets parameters through params.flush, as a host does while the plug-in is not processing.
    void set (const std::vector<std::pair<const char*, double>>& values)
    {
        EventList in, out;

        for (auto& v : values)
        {
            in.value (idOf (v.first), v.second);
            hostValues[idOf (v.first)] = (float) v.second;
        }

        if (onAudioThread)
            params->flush (plugin, &in.input, &out.output);
        else
            call ("params.flush", [&] { params->flush (plugin, &in.input, &out.output); });

        if (testHost.actsAtOnce())
            takeOutgoing (out, 0);
    }

    TestHost testHost;
    const clap_plugin* plugin = nullptr;
    const clap_plugin_audio_ports* ports = nullptr;
    const clap_plugin_audio_ports_config* configs = nullptr;
    const clap_plugin_params* params = nullptr;
    const clap_plugin_state* state = nullptr;
    const clap_plugin_latency* latency = nullptr;
    const clap_plugin_tail* tail = nullptr;
    const clap_plugin_posix_fd_support* fd = nullptr;
    const clap_plugin_timer_support* timer = nullptr;
    const clap_plugin_gui* gui = nullptr;
    bool ready = false;
    bool active = false;
    double sampleRate = 0.0;
    uint32_t maxFrames = 0;

    // The host that acts at once: its saved settings (emptied once walked, as that host lets
    // them go), its own copy of the values, and what its restarts did.
    std::vector<std::vector<uint8_t>> savedSettings;
    int settingsGeneration = 0;
    bool settingsReleasedDuringWalk = false;
    std::map<clap_id, float> hostValues;
    EventList hostEvents; // values the host set since its last process()
    static constexpr int maxRestartDepth = 8;
    int restartDepth = 0;
    int restartsDone = 0;
    bool runawayRestarts = false;
    uint32_t sidechainChannels = 2;
    int32_t lastStatus = clapProcessError;
    bool countProcessAllocations = false;
    long heapCallsInProcess = 0; // allocations and frees inside process() while counted
    bool countProcessWaits = false;
    long waitsInProcess = 0; // the audio thread's voluntary context switches inside process() while counted
};

std::vector<std::vector<float>> sine (uint32_t channels, uint32_t length, double frequency, double rate, float amplitude)
{
    std::vector<std::vector<float>> result (channels, std::vector<float> (length));

    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t i = 0; i < length; ++i)
            result[c][i] = amplitude * (float) std::sin (2.0 * pi * frequency * i / rate + 0.3 * c);

    return result;
}

double rms (const std::vector<float>& x, size_t from)
{
    double sum = 0.0;

    for (size_t i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];

    return std::sqrt (sum / (double) (x.size() - from));
}

// Largest difference between output and the input delayed by `latency` samples.
double maxDelayedError (const std::vector<float>& in, const std::vector<float>& out, uint32_t latency)
{
    double worst = 0.0;

    for (size_t i = latency; i < out.size(); ++i)
        worst = std::max (worst, (double) std::abs (out[i] - in[i - latency]));

    return worst;
}

//==============================================================================
class ClapHost : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE (Module::get().load()) << dlerror(); }
    static void TearDownTestSuite() { Module::get().unload(); }

    void SetUp() override
    {
        ASSERT_NE (Module::get().factory, nullptr);
    }
};

TEST_F (ClapHost, EntryAndDescriptorNameThePlugin)
{
    const auto& module = Module::get();
    EXPECT_EQ (module.entry->clap_version.major, 1u);
    EXPECT_GE (module.entry->clap_version.minor, 2u);
    EXPECT_EQ (module.entry->get_factory ("no.such.factory"), nullptr);
    ASSERT_EQ (module.factory->get_plugin_count (module.factory), 1u);
    EXPECT_EQ (module.factory->get_plugin_descriptor (module.factory, 1), nullptr);

    const auto* d = module.factory->get_plugin_descriptor (module.factory, 0);
    ASSERT_NE (d, nullptr);
    EXPECT_STREQ (d->id, vorant::identity::clapId);
    EXPECT_STREQ (d->name, vorant::identity::productName);
    EXPECT_STREQ (d->vendor, vorant::identity::companyName);
    EXPECT_STREQ (d->version, vorant::identity::versionString);

    std::vector<std::string> features;
    for (auto* f = d->features; *f != nullptr; ++f)
        features.emplace_back (*f);
    EXPECT_EQ (features, (std::vector<std::string> { "audio-effect", "equalizer", "stereo" }));

    TestHost host;
    EXPECT_EQ (module.factory->create_plugin (module.factory, &host.host, "com.other.plugin"), nullptr);
}

TEST_F (ClapHost, EveryParameterHasItsStableIdRangeAndModule)
{
    Instance plugin;
    ASSERT_TRUE (plugin.ready);
    ASSERT_EQ (plugin.params->count (plugin.plugin), (uint32_t) numParameters);

    std::map<clap_id, clap_param_info> infos;

    for (uint32_t i = 0; i < (uint32_t) numParameters; ++i)
    {
        clap_param_info info {};
        ASSERT_TRUE (plugin.params->get_info (plugin.plugin, i, &info));
        EXPECT_TRUE (infos.emplace (info.id, info).second) << "duplicate id " << info.id;
        EXPECT_NE (info.id, clapInvalidId);
        EXPECT_GT (std::strlen (info.name), 0u);
        EXPECT_LE (info.min_value, info.default_value) << info.name;
        EXPECT_LE (info.default_value, info.max_value) << info.name;
        EXPECT_NE (info.flags & clapParamIsAutomatable, 0u) << info.name;

        double v = 0.0;
        ASSERT_TRUE (plugin.params->get_value (plugin.plugin, info.id, &v));
        EXPECT_NEAR (v, info.default_value, 1.0e-6 * std::max (1.0, std::abs (info.default_value))) << info.name;
    }

    EXPECT_FALSE (plugin.params->get_info (plugin.plugin, (uint32_t) numParameters, nullptr));

    for (auto* id : globalIds)
        EXPECT_EQ (infos.count (idOf (id)), 1u) << id;

    std::set<std::string> bandModules;

    for (int band = 1; band <= numBands; ++band)
    {
        const auto first = infos.find (idOf (bandId (band, "used")));
        ASSERT_NE (first, infos.end()) << bandId (band, "used");
        const std::string module = first->second.module;
        EXPECT_FALSE (module.empty());
        bandModules.insert (module);

        for (auto* suffix : bandSuffixes)
        {
            const auto it = infos.find (idOf (bandId (band, suffix)));
            ASSERT_NE (it, infos.end()) << bandId (band, suffix);
            EXPECT_EQ (module, it->second.module) << bandId (band, suffix);
        }
    }

    EXPECT_EQ (bandModules.size(), (size_t) numBands);
    EXPECT_NE (infos[idOf ("mode")].flags & clapParamIsStepped, 0u);
    EXPECT_NE (infos[idOf ("bypass")].flags & clapParamIsBypass, 0u);
    EXPECT_EQ (infos[idOf ("outputGain")].flags & clapParamIsBypass, 0u);
    EXPECT_EQ (infos[idOf ("b01_freq")].flags & clapParamIsStepped, 0u);
}

TEST_F (ClapHost, ValuesConvertToTextAndBack)
{
    Instance plugin;
    ASSERT_TRUE (plugin.ready);

    struct Case { const char* id; double value; double tolerance; };
    const Case cases[] { { "b01_freq", 1000.0, 1.0 }, { "b05_freq", 12500.0, 13.0 }, { "outputGain", -6.5, 0.01 },
                         { "b02_q", 2.5, 0.01 }, { "mode", 2.0, 0.0 }, { "b03_type", 4.0, 0.0 } };

    for (auto& c : cases)
    {
        char text[256] {};
        ASSERT_TRUE (plugin.params->value_to_text (plugin.plugin, idOf (c.id), c.value, text, sizeof (text))) << c.id;
        EXPECT_GT (std::strlen (text), 0u) << c.id;

        double back = std::nan ("");
        ASSERT_TRUE (plugin.params->text_to_value (plugin.plugin, idOf (c.id), text, &back)) << c.id << " '" << text << "'";
        EXPECT_NEAR (back, c.value, c.tolerance) << c.id << " '" << text << "'";
    }

    char small[4] {};
    EXPECT_TRUE (plugin.params->value_to_text (plugin.plugin, idOf ("b01_freq"), 1234.0, small, sizeof (small)));
    EXPECT_LT (std::strlen (small), sizeof (small));
    EXPECT_FALSE (plugin.params->value_to_text (plugin.plugin, 12345u, 0.0, small, sizeof (small)));
}

struct AudioCase
{
    double rate;
    uint32_t channels;
    bool inPlace;
    uint32_t blockSize;
};

class ClapHostAudio : public ClapHost, public ::testing::WithParamInterface<AudioCase>
{
};

TEST_P (ClapHostAudio, DefaultSettingsPassTheSignalAtTheReportedLatency)
{
    const auto c = GetParam();
    Instance plugin;
    ASSERT_TRUE (plugin.ready);

    if (c.channels == 1)
    {
        ASSERT_NE (plugin.configs, nullptr);
        ASSERT_TRUE (plugin.configs->select (plugin.plugin, 1));
        plugin.sidechainChannels = 1;
    }

    clap_audio_port_info mainIn {}, sideIn {}, mainOut {};
    ASSERT_EQ (plugin.ports->count (plugin.plugin, true), 2u);
    ASSERT_EQ (plugin.ports->count (plugin.plugin, false), 1u);
    ASSERT_TRUE (plugin.ports->get (plugin.plugin, 0, true, &mainIn));
    ASSERT_TRUE (plugin.ports->get (plugin.plugin, 1, true, &sideIn));
    ASSERT_TRUE (plugin.ports->get (plugin.plugin, 0, false, &mainOut));
    EXPECT_EQ (mainIn.channel_count, c.channels);
    EXPECT_EQ (mainOut.channel_count, c.channels);
    EXPECT_NE (mainIn.flags & clapAudioPortIsMain, 0u);
    EXPECT_EQ (sideIn.flags & clapAudioPortIsMain, 0u);
    EXPECT_STREQ (sideIn.name, "Sidechain");
    EXPECT_EQ (mainIn.in_place_pair, mainOut.id);
    EXPECT_STREQ (mainOut.port_type, c.channels == 1 ? clapPortMono : clapPortStereo);

    ASSERT_TRUE (plugin.activate (c.rate, c.blockSize));
    const auto latency = plugin.latency->get (plugin.plugin);

    const auto in = sine (c.channels, 16384, 997.0, c.rate, 0.5f);
    const auto out = plugin.process (in, c.blockSize, nullptr, nullptr, c.inPlace);
    EXPECT_EQ (plugin.lastStatus, clapProcessContinue);

    for (uint32_t ch = 0; ch < c.channels; ++ch)
    {
        EXPECT_LT (maxDelayedError (in[ch], out[ch], latency), 1.0e-4) << "channel " << ch;
        EXPECT_GT (rms (out[ch], latency), 0.3);
    }
}

INSTANTIATE_TEST_SUITE_P (RatesLayoutsAndBuffers, ClapHostAudio,
                          ::testing::Values (AudioCase { 44100.0, 2, false, 512 }, AudioCase { 96000.0, 2, true, 480 },
                                             AudioCase { 44100.0, 1, true, 64 }, AudioCase { 96000.0, 1, false, 1024 }));

// A value as a host writes it in its own text: printf's %g, six significant digits.
double asWritten (double v)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%g", v);
    return std::strtod (text, nullptr);
}

// The values a host may set a parameter to: its default and both ends, and values across its
// range as a host writes them (%g), each also as a host that keeps floats sends it. A stepped
// parameter takes whole numbers.
std::vector<double> valuesAHostSets (const clap_param_info& info)
{
    std::vector<double> values { info.default_value, info.min_value, info.max_value };
    constexpr int steps = 16;

    for (int k = 1; k < steps; ++k)
    {
        const double t = (double) k / steps;
        std::vector<double> across { info.min_value + (info.max_value - info.min_value) * t };

        if (info.min_value > 0.0)
            across.push_back (info.min_value * std::pow (info.max_value / info.min_value, t));

        for (double v : across)
        {
            if ((info.flags & clapParamIsStepped) != 0)
            {
                values.push_back (std::round (v));
                continue;
            }

            values.push_back (asWritten (v));
            values.push_back ((double) (float) asWritten (v));
        }
    }

    return values;
}

std::vector<clap_param_info> parameterInfos (const Instance& plugin)
{
    std::vector<clap_param_info> infos;

    for (uint32_t i = 0; i < plugin.params->count (plugin.plugin); ++i)
    {
        clap_param_info info {};
        if (plugin.params->get_info (plugin.plugin, i, &info))
            infos.push_back (info);
    }

    return infos;
}

TEST_F (ClapHost, EveryValueAHostSetsReadsBackAsItWasSet)
{
    // A host that keeps the values it set, as floats, and compares them with what it reads (as
    // Qtractor does on a value rescan) finds them the same: by event in process(), and by flush.
    Instance plugin;
    ASSERT_TRUE (plugin.ready);
    const auto infos = parameterInfos (plugin);
    ASSERT_EQ (infos.size(), (size_t) numParameters);

    // What a new instance shows reads back as the host writes it down, defaults first.
    std::vector<std::string> differ;
    for (const auto& info : infos)
    {
        double v = std::nan ("");
        ASSERT_TRUE (plugin.params->get_value (plugin.plugin, info.id, &v));
        if ((float) v != (float) asWritten (v) || (float) v != (float) info.default_value)
            differ.push_back (std::string (info.name) + " reads " + std::to_string (v));
    }
    EXPECT_EQ (differ.size(), 0u) << ::testing::PrintToString (differ);

    std::vector<std::vector<double>> values;
    size_t rounds = 0;
    for (const auto& info : infos)
    {
        values.push_back (valuesAHostSets (info));
        rounds = std::max (rounds, values.back().size());
    }

    ASSERT_TRUE (plugin.activate (48000.0, 512));
    const auto input = sine (2, 512, 440.0, 48000.0, 0.1f);
    differ.clear();

    for (size_t round = 0; round < rounds; ++round)
    {
        EventList events;
        for (size_t p = 0; p < infos.size(); ++p)
            events.value (infos[p].id, values[p][round % values[p].size()]);

        // Every other round by a flush, as a host does between blocks.
        if (round % 2 == 0)
        {
            plugin.process (input, 512, &events);
        }
        else
        {
            EventList out;
            plugin.call ("params.flush", [&] { plugin.params->flush (plugin.plugin, &events.input, &out.output); });
        }

        for (size_t p = 0; p < infos.size(); ++p)
        {
            const auto set = values[p][round % values[p].size()];
            double v = std::nan ("");
            plugin.params->get_value (plugin.plugin, infos[p].id, &v);
            if ((float) v != (float) set)
                differ.push_back (std::string (infos[p].name) + ": set " + std::to_string (set) + ", reads " + std::to_string (v));
        }
    }

    EXPECT_EQ (differ.size(), 0u) << "of " << rounds * infos.size() << " values set: "
                                  << ::testing::PrintToString (std::vector<std::string> (differ.begin(), differ.begin() + (long) std::min<size_t> (differ.size(), 40)));
}

// The state chunk with some parameters' values written as given, in place of the saved ones
// (JUCE's binary wrapper of the XML text: a magic number, the text's size, the text and a 0).
std::vector<uint8_t> withParameterValues (const std::vector<uint8_t>& chunk, const std::map<std::string, std::string>& values)
{
    std::string text (chunk.begin() + 8, chunk.end() - 1);

    for (auto& [id, value] : values)
    {
        const auto at = text.find ("id=\"" + id + "\" value=\"");
        EXPECT_NE (at, std::string::npos) << id;
        if (at == std::string::npos)
            continue;
        const auto from = text.find ("value=\"", at) + 7;
        text.replace (from, text.find ('"', from) - from, value);
    }

    std::vector<uint8_t> result (chunk.begin(), chunk.begin() + 8);
    result.insert (result.end(), text.begin(), text.end());
    result.push_back (0);
    const auto size = (uint32_t) text.size();
    std::memcpy (result.data() + 4, &size, sizeof (size));
    return result;
}

// Every parameter's identifier in a state chunk, in the chunk's order.
std::vector<std::string> identifiersIn (const std::vector<uint8_t>& chunk)
{
    const std::string text (chunk.begin(), chunk.end());
    std::vector<std::string> ids;

    for (auto at = text.find ("<PARAM id=\""); at != std::string::npos; at = text.find ("<PARAM id=\"", at + 1))
    {
        const auto from = at + 11;
        ids.push_back (text.substr (from, text.find ('"', from) - from));
    }

    return ids;
}

TEST_F (ClapHost, EveryValueAHostWroteDownAtASaveReadsTheSameAfterTheLoad)
{
    // A host that writes down each value it reads at a save (six digits, read back as a float)
    // and, once the saved state is loaded again, compares that with what it reads (Qtractor,
    // which sends none of its own values after the load): values the host set, and values of
    // the plug-in's own with many digits (a drag in its editor).
    Instance saver, loader;
    ASSERT_TRUE (saver.ready && loader.ready);
    const auto infos = parameterInfos (saver);
    std::map<clap_id, clap_param_info> infoOf;
    for (const auto& info : infos)
        infoOf[info.id] = info;

    std::vector<std::vector<double>> values;
    size_t rounds = 0;
    for (const auto& info : infos)
    {
        values.push_back (valuesAHostSets (info));
        rounds = std::max (rounds, values.back().size());
    }

    ASSERT_TRUE (saver.activate (48000.0, 512));
    const auto input = sine (2, 512, 440.0, 48000.0, 0.1f);
    const auto identifiers = identifiersIn (saver.save());
    ASSERT_EQ (identifiers.size(), infos.size());

    std::vector<std::string> differ;
    size_t compared = 0;
    const auto saveAndLoad = [&] (const std::string& what)
    {
        const auto written = Instance::writtenDown (saver.values());
        ASSERT_TRUE (loader.load (saver.save()));
        const auto read = loader.values();

        for (auto& [id, v] : written)
        {
            ++compared;
            if ((float) read.at (id) != v && differ.size() < 40)
                differ.push_back (what + ", " + infoOf[id].name + ": written " + std::to_string (v) + ", reads " + std::to_string (read.at (id)));
        }
    };

    for (size_t round = 0; round < rounds; ++round)
    {
        EventList events;
        for (size_t p = 0; p < infos.size(); ++p)
            events.value (infos[p].id, values[p][round % values[p].size()]);
        saver.process (input, 512, &events);
        saveAndLoad ("set by the host, round " + std::to_string (round));
    }

    for (const double fraction : { 0.3141592653, 0.7182818284, 0.0123456789, 0.9876543219 })
    {
        std::map<std::string, std::string> own;
        for (const auto& identifier : identifiers)
        {
            const auto& info = infoOf[idOf (identifier)];
            if ((info.flags & clapParamIsStepped) != 0)
                continue;
            const double v = info.min_value > 0.0 ? info.min_value * std::pow (info.max_value / info.min_value, fraction)
                                                  : info.min_value + (info.max_value - info.min_value) * fraction;
            char text[32];
            std::snprintf (text, sizeof (text), "%.9g", v);
            own[identifier] = text;
        }
        ASSERT_TRUE (saver.load (withParameterValues (saver.save(), own)));
        saveAndLoad ("the plug-in's own at " + std::to_string (fraction));
    }

    EXPECT_EQ (differ.size(), 0u) << "of " << compared << " values: " << ::testing::PrintToString (differ);
}

TEST_F (ClapHost, AValueTheHostReadsAndSendsBackChangesNothing)
{
    // A host that reads every value and sends the same value back, block after block (as one that
    // echoes what it shows): nothing moves by a float step, nothing reaches the processor as a
    // change, nothing comes back to the host.
    Instance plugin;
    ASSERT_TRUE (plugin.ready);
    const auto infos = parameterInfos (plugin);

    // Values the plug-in holds of its own, not the host's: a state with many digits.
    EventList set;
    for (const auto& info : infos)
        if ((info.flags & clapParamIsStepped) == 0)
            set.value (info.id, info.min_value + (info.max_value - info.min_value) * 0.3141592653);
    ASSERT_TRUE (plugin.activate (48000.0, 512));
    const auto input = sine (2, 512, 440.0, 48000.0, 0.1f);
    plugin.process (input, 512, &set);
    const auto before = plugin.values();
    const auto chunkBefore = plugin.save();

    for (int round = 0; round < 64; ++round)
    {
        EventList echo, out;
        for (auto& [id, v] : plugin.values())
            echo.value (id, v);
        plugin.process (input, 512, &echo, &out);
        ASSERT_TRUE (out.events.empty()) << "round " << round << ": the plug-in sent " << out.events.size() << " events";
    }

    EXPECT_EQ (plugin.values(), before);
    EXPECT_EQ (plugin.save(), chunkBefore);
}

TEST_F (ClapHost, ParameterEventsApplyWhereTheyFallAndAreNotEchoed)
{
    Instance plugin;
    ASSERT_TRUE (plugin.ready);
    ASSERT_TRUE (plugin.activate (48000.0, 1024));

    EventList events, outEvents;
    events.value (idOf ("b07_freq"), 3150.0, 0);
    events.value (idOf ("b07_gain"), -4.25, 10);
    events.value (idOf ("outputGain"), -6.0, 256);
    events.value (idOf ("mode"), 7.0, 700); // beyond the range: limited to Linear Phase
    events.value (12345u, 1.0, 800);        // unknown id: ignored

    const auto in = sine (2, 1024, 1000.0, 48000.0, 0.5f);
    const auto out = plugin.process (in, 1024, &events, &outEvents);

    EXPECT_NEAR (plugin.value ("b07_freq"), 3150.0, 0.5);
    EXPECT_NEAR (plugin.value ("b07_gain"), -4.25, 1.0e-3);
    EXPECT_NEAR (plugin.value ("outputGain"), -6.0, 1.0e-3);
    EXPECT_EQ (plugin.value ("mode"), 2.0);
    EXPECT_TRUE (outEvents.ofType (clapEventParamValue).empty()) << "host changes must not come back as edits";
    EXPECT_TRUE (outEvents.ofType (clapEventParamGestureBegin).empty());

    // The gain change lands at sample 256: the samples before it are untouched, the ones after it are not.
    EXPECT_LT (maxDelayedError (in[0], std::vector<float> (out[0].begin(), out[0].begin() + 256), 0), 1.0e-4);
    EXPECT_GT (maxDelayedError (in[0], out[0], 0), 0.05);
}

// Streams that move at most a few bytes per call, so the plug-in has to loop.
struct ByteStreams
{
    std::vector<uint8_t> bytes;
    size_t readPos = 0;
    size_t chunk = 7;
    bool failRead = false;

    clap_ostream out {
        this,
        [] (const clap_ostream* s, const void* buffer, uint64_t size) -> int64_t
        {
            auto& self = *static_cast<ByteStreams*> (s->ctx);
            const auto n = std::min<uint64_t> (size, self.chunk * 13);
            const auto* b = static_cast<const uint8_t*> (buffer);
            self.bytes.insert (self.bytes.end(), b, b + n);
            return (int64_t) n;
        }
    };

    clap_istream in {
        this,
        [] (const clap_istream* s, void* buffer, uint64_t size) -> int64_t
        {
            auto& self = *static_cast<ByteStreams*> (s->ctx);

            if (self.failRead)
                return -1;

            const auto n = std::min<uint64_t> ({ size, (uint64_t) self.chunk, (uint64_t) (self.bytes.size() - self.readPos) });
            std::memcpy (buffer, self.bytes.data() + self.readPos, n);
            self.readPos += n;
            return (int64_t) n;
        }
    };
};

TEST_F (ClapHost, SavedStateRestoresEveryParameterInASecondInstance)
{
    ByteStreams streams;
    std::vector<std::pair<clap_id, double>> saved;

    {
        Instance a;
        ASSERT_TRUE (a.ready);
        a.set ({ { "outputGain", -3.5 }, { "b05_used", 1.0 }, { "b05_freq", 2345.0 }, { "b05_gain", 4.0 },
                 { "b12_type", 3.0 }, { "mode", 1.0 }, { "character", 2.0 } });
        ASSERT_TRUE (a.state->save (a.plugin, &streams.out));

        for (uint32_t i = 0; i < a.params->count (a.plugin); ++i)
        {
            clap_param_info info {};
            a.params->get_info (a.plugin, i, &info);
            double v = 0.0;
            a.params->get_value (a.plugin, info.id, &v);
            saved.emplace_back (info.id, v);
        }
    }

    ASSERT_GT (streams.bytes.size(), 100u);
    EXPECT_NE (std::string (streams.bytes.begin(), streams.bytes.end()).find ("VORANTState"), std::string::npos);

    Instance b;
    ASSERT_TRUE (b.ready);
    EventList outEvents;
    ASSERT_TRUE (b.state->load (b.plugin, &streams.in));
    // The load changed values: a host that keeps its own copy of them hears of it with a value
    // rescan, on the next turn, not inside the load (a host that reads them right after the
    // load, or sets its copy first, then finds nothing different).
    EXPECT_EQ (b.testHost.valueRescans, 0) << "a value rescan inside the load";
    EXPECT_TRUE (b.pumpUntil ([&] { return b.testHost.valueRescans > 0; })) << "no value rescan after the load";
    b.pumpTurns (4);
    EXPECT_EQ (b.testHost.valueRescans, 1);

    for (auto& [id, v] : saved)
    {
        double now = 0.0;
        ASSERT_TRUE (b.params->get_value (b.plugin, id, &now));
        EXPECT_NEAR (now, v, 1.0e-4 * std::max (1.0, std::abs (v))) << "parameter id " << id;
    }

    EXPECT_NEAR (b.value ("b05_freq"), 2345.0, 0.5);
    EXPECT_NEAR (b.value ("outputGain"), -3.5, 1.0e-3);

    // A load is not an edit: nothing goes to the host as parameter events afterwards.
    b.params->flush (b.plugin, nullptr, &outEvents.output);
    EXPECT_TRUE (outEvents.events.empty());

    ByteStreams broken;
    broken.failRead = true;
    EXPECT_FALSE (b.state->load (b.plugin, &broken.in));
}

struct LatencyCase
{
    double rate;
    int mode;
    int lpres;
    uint32_t samples;
};

TEST_F (ClapHost, LatencyFollowsTheProcessingMode)
{
    const LatencyCase cases[] { { 44100.0, 0, 1, 0 },     { 44100.0, 1, 1, 1280 },  { 44100.0, 2, 0, 5120 },
                                { 44100.0, 2, 1, 9216 },  { 44100.0, 2, 2, 17408 }, { 96000.0, 0, 1, 0 },
                                { 96000.0, 1, 1, 2304 },  { 96000.0, 2, 0, 9216 },  { 96000.0, 2, 1, 17408 },
                                { 96000.0, 2, 2, 33792 } };

    for (auto& c : cases)
    {
        Instance plugin;
        ASSERT_TRUE (plugin.ready);
        plugin.set ({ { "mode", (double) c.mode }, { "lpres", (double) c.lpres } });
        ASSERT_TRUE (plugin.activate (c.rate, 512));
        EXPECT_EQ (plugin.latency->get (plugin.plugin), c.samples) << c.rate << " Hz, mode " << c.mode << ", lpres " << c.lpres;
        EXPECT_EQ (plugin.latency->get (plugin.plugin) != 0, plugin.testHost.latencyChanges > 0);
    }
}

TEST_F (ClapHost, MessageLoopRunsThroughTheHostsFds)
{
    Instance plugin;
    ASSERT_TRUE (plugin.ready);
    ASSERT_NE (plugin.fd, nullptr);
    ASSERT_NE (plugin.timer, nullptr);
    EXPECT_FALSE (plugin.testHost.fds.empty()) << "JUCE's message queue fd is not registered with the host";

    {
        Instance second;
        ASSERT_TRUE (second.ready);
        second.pumpTurns (4);
    }

    plugin.pumpTurns (4);
    EXPECT_FALSE (plugin.testHost.fds.empty());
    EXPECT_FALSE (plugin.testHost.mainThreadViolation);
}

TEST_F (ClapHost, ProcessAllocatesNothingOnTheAudioThread)
{
    // Zero Latency, Natural Phase and Linear Phase (the FIR stage and its FFTs run).
    for (double mode : { 0.0, 1.0, 2.0 })
    {
        SCOPED_TRACE (mode);
        Instance plugin;
        ASSERT_TRUE (plugin.ready);
        plugin.set ({ { "b01_used", 1.0 }, { "b01_gain", 3.0 }, { "mode", mode } });

        {
            // The counter sees what the plug-in allocates: activation prepares the engine.
            const vorant::test::AllocationCounter counter;
            ASSERT_TRUE (plugin.activate (48000.0, 512));
            EXPECT_GT (counter.count(), 0);
        }

        const auto input = sine (2, 8192, 1000.0, 48000.0, 0.5f);
        plugin.process (input, 512);

        EventList in;
        in.events.reserve (8);
        in.value (idOf ("b01_freq"), 2000.0, 17);
        in.value (idOf ("b02_used"), 1.0, 200);
        in.value (idOf ("outputGain"), -2.0, 300);

        plugin.countProcessAllocations = true;
        plugin.process (input, 512, &in);
        EXPECT_EQ (plugin.heapCallsInProcess, 0);
    }
}

TEST_F (ClapHost, SixDecibelBellAtOneKilohertzMeasuresSixDecibels)
{
    Instance plugin;
    ASSERT_TRUE (plugin.ready);
    plugin.set ({ { "b01_used", 1.0 }, { "b01_on", 1.0 }, { "b01_type", 0.0 }, { "b01_freq", 1000.0 },
                  { "b01_gain", 6.0 }, { "b01_q", 1.0 }, { "mode", 0.0 } });
    ASSERT_TRUE (plugin.activate (48000.0, 512));

    const auto in = sine (2, 48000, 1000.0, 48000.0, 0.25f);
    const auto out = plugin.process (in, 512);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (20.0 * std::log10 (rms (out[(size_t) ch], 24000) / rms (in[(size_t) ch], 24000)), 6.0, 0.1);
}

TEST_F (ClapHost, SidechainBandsListenToTheirOwnInputWhenNoSidechainIsConnected)
{
    // A dynamic Bell that cuts by up to 12 dB above -40 dB, triggered by the external sidechain.
    const std::initializer_list<std::pair<const char*, double>> band = {
        { "b01_used", 1.0 }, { "b01_freq", 1000.0 }, { "b01_gain", 0.0 }, { "b01_dyn", 1.0 },
        { "b01_thr", -40.0 }, { "b01_range", -12.0 }, { "b01_att", 1.0 }, { "b01_sc", 1.0 } };
    const auto in = sine (2, 48000, 1000.0, 48000.0, 0.5f);

    const auto gainDb = [&] (uint32_t sidechainChannels)
    {
        Instance plugin;
        plugin.sidechainChannels = sidechainChannels;
        plugin.set (band);
        plugin.activate (48000.0, 512);
        const auto out = plugin.process (in, 512);
        return 20.0 * std::log10 (rms (out[0], 24000) / rms (in[0], 24000));
    };

    EXPECT_LT (gainDb (0), -6.0);                // no sidechain port: the band hears the loud input
    EXPECT_NEAR (gainDb (2), 0.0, 0.05);         // a silent sidechain connected: nothing triggers
}

// How many windows sit inside `parent` (the editor's, once it is embedded).
unsigned int childWindows (Display* display, Window parent)
{
    Window root = 0, parentOfParent = 0, *children = nullptr;
    unsigned int count = 0;
    XSync (display, False);
    XQueryTree (display, parent, &root, &parentOfParent, &children, &count);
    if (children != nullptr)
        XFree (children);
    return count;
}

TEST_F (ClapHost, EditorEmbedsWhenADisplayIsAvailable)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    Instance plugin;
    ASSERT_TRUE (plugin.ready);
    ASSERT_NE (plugin.gui, nullptr);
    EXPECT_TRUE (plugin.gui->is_api_supported (plugin.plugin, clapWindowApiX11, false));
    EXPECT_FALSE (plugin.gui->is_api_supported (plugin.plugin, clapWindowApiX11, true));
    ASSERT_TRUE (plugin.gui->create (plugin.plugin, clapWindowApiX11, false));
    plugin.gui->set_scale (plugin.plugin, 1.0);

    uint32_t w = 0, h = 0;
    EXPECT_TRUE (plugin.gui->get_size (plugin.plugin, &w, &h));
    // A first editor opens at its default size.
    EXPECT_EQ (w, 1440u);
    EXPECT_EQ (h, 900u);

    // Like a DAW, the host keeps X errors on windows another client destroyed from ending the
    // process (HostTestMain.cpp).
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, w, h, 0, 0, 0);
    XMapWindow (display, parent);
    XSync (display, False);

    clap_window window {};
    window.api = clapWindowApiX11;
    window.x11 = parent;
    ASSERT_TRUE (plugin.gui->set_parent (plugin.plugin, &window));
    EXPECT_TRUE (plugin.gui->show (plugin.plugin));

    // The editor's own window comes to sit inside the host's.
    EXPECT_TRUE (plugin.pumpUntil ([&] { return childWindows (display, parent) >= 1u; }));

    if (plugin.gui->can_resize (plugin.plugin))
    {
        uint32_t nw = w + 100, nh = h + 60;
        EXPECT_TRUE (plugin.gui->adjust_size (plugin.plugin, &nw, &nh));
        EXPECT_TRUE (plugin.gui->set_size (plugin.plugin, nw, nh));
        uint32_t gw = 0, gh = 0;
        EXPECT_TRUE (plugin.gui->get_size (plugin.plugin, &gw, &gh));
        EXPECT_EQ (gw, nw);
        EXPECT_EQ (gh, nh);
    }

    EXPECT_TRUE (plugin.gui->hide (plugin.plugin));
    plugin.pumpTurns (4);
    plugin.gui->destroy (plugin.plugin);
    plugin.pumpTurns (4);
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
}

//==============================================================================
// Edits the plug-in makes itself, through the adapter test plug-in.
class ClapClientEdits : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE (Module::get (VORANT_CLAP_TEST_PLUGIN_PATH).load()) << dlerror(); }
    static void TearDownTestSuite() { Module::get (VORANT_CLAP_TEST_PLUGIN_PATH).unload(); }

    static constexpr const char* pluginId = VORANT_CLAP_TEST_PLUGIN_ID;

    /** A session saved by an instance whose gain was set to -6 dB: its state and values. */
    static Instance::Session savedSession()
    {
        Instance recorder (VORANT_CLAP_TEST_PLUGIN_PATH, pluginId);
        if (! recorder.ready)
            return {};
        recorder.set ({ { "gain", -6.0 } });
        return recorder.saveSession();
    }
};

TEST_F (ClapClientEdits, MessageThreadGestureReachesTheHostInOrder)
{
    Instance plugin (VORANT_CLAP_TEST_PLUGIN_PATH, pluginId);
    ASSERT_TRUE (plugin.ready);
    plugin.set ({ { "poke", 1.0 } });

    // The gesture arrives through the message loop.
    EXPECT_TRUE (plugin.pumpUntil ([&] { return plugin.testHost.flushRequests >= 1; })) << "the plug-in must ask the host for a flush";

    EventList out;
    plugin.params->flush (plugin.plugin, nullptr, &out.output);

    std::vector<uint16_t> types;
    for (auto& e : out.events)
    {
        const auto* header = reinterpret_cast<const clap_event_header*> (e.data());
        types.push_back (header->type);

        if (header->type == clapEventParamValue)
        {
            const auto* v = reinterpret_cast<const clap_event_param_value*> (header);
            EXPECT_EQ (v->param_id, idOf ("gain"));
            EXPECT_NEAR (v->value, -12.0, 1.0e-4); // in the parameter's own unit
        }
        else
        {
            EXPECT_EQ (reinterpret_cast<const clap_event_param_gesture*> (header)->param_id, idOf ("gain"));
        }
    }

    EXPECT_EQ (types, (std::vector<uint16_t> { clapEventParamGestureBegin, clapEventParamValue, clapEventParamGestureEnd }));
    EXPECT_NEAR (plugin.value ("gain"), -12.0, 1.0e-4);

    // Sent once only.
    EventList again;
    plugin.params->flush (plugin.plugin, nullptr, &again.output);
    EXPECT_TRUE (again.events.empty());

    // Its latency changed while deactivated: the host hears of it when it activates, the only
    // time latency changed() is allowed.
    plugin.pumpTurns (4);
    EXPECT_EQ (plugin.testHost.latencyChanges, 0);
    EXPECT_EQ (plugin.testHost.restartRequests, 0);
    ASSERT_TRUE (plugin.activate (48000.0, 256));
    EXPECT_EQ (plugin.latency->get (plugin.plugin), 64u);
    EXPECT_EQ (plugin.testHost.latencyChanges, 1);
    EXPECT_FALSE (plugin.testHost.mainThreadViolation);
}

TEST_F (ClapClientEdits, WithoutFdSupportTheMessageLoopRunsFromAHostTimer)
{
    Instance plugin (VORANT_CLAP_TEST_PLUGIN_PATH, pluginId, false);
    ASSERT_TRUE (plugin.ready);
    EXPECT_TRUE (plugin.testHost.fds.empty());
    EXPECT_EQ (plugin.testHost.timers.size(), 1u);

    // The processor's edit runs from a message; the latency it set is reported on activation.
    plugin.set ({ { "poke", 1.0 } });
    EXPECT_TRUE (plugin.pumpUntil ([&] { return std::abs (plugin.value ("gain") + 12.0) < 1.0e-4; }));
    ASSERT_TRUE (plugin.activate (48000.0, 256));
    EXPECT_EQ (plugin.latency->get (plugin.plugin), 64u);
}

TEST_F (ClapClientEdits, AudioThreadEditsLeaveWithTheSameBlock)
{
    Instance plugin (VORANT_CLAP_TEST_PLUGIN_PATH, pluginId);
    ASSERT_TRUE (plugin.ready);
    ASSERT_TRUE (plugin.activate (48000.0, 256));
    EXPECT_EQ (plugin.tail->get (plugin.plugin), 24000u);

    EventList in, out;
    in.value (idOf ("follow"), 1.0, 0);
    in.value (idOf ("gain"), -6.0, 128);
    const auto input = sine (2, 256, 1000.0, 48000.0, 0.5f);
    const auto output = plugin.process (input, 256, &in, &out);

    // The gain event splits the block at sample 128.
    for (size_t i = 0; i < 128; ++i)
        ASSERT_FLOAT_EQ (output[0][i], input[0][i]) << i;
    for (size_t i = 128; i < 256; ++i)
        ASSERT_NEAR (output[0][i], input[0][i] * 0.501187f, 1.0e-6) << i;

    const auto values = out.ofType (clapEventParamValue);
    ASSERT_FALSE (values.empty());
    EXPECT_EQ (reinterpret_cast<const clap_event_param_value*> (values.back())->param_id, idOf ("peak"));
    EXPECT_EQ (plugin.testHost.flushRequests.load(), 0) << "no flush requests from inside process()";
}

TEST_F (ClapClientEdits, ProcessAllocatesNothingWithEventsInAndOut)
{
    Instance plugin (VORANT_CLAP_TEST_PLUGIN_PATH, pluginId);
    ASSERT_TRUE (plugin.ready);
    ASSERT_TRUE (plugin.activate (48000.0, 512));
    const auto input = sine (2, 2048, 1000.0, 48000.0, 0.5f);
    plugin.process (input, 512);

    EventList in, out;
    in.events.reserve (8);
    out.events.reserve (64);
    in.value (idOf ("follow"), 1.0, 0);
    for (uint32_t t : { 3u, 100u, 101u, 400u })
        in.value (idOf ("gain"), -1.0 * t / 100.0, t);

    plugin.countProcessAllocations = true;
    plugin.process (input, 512, &in, &out);
    EXPECT_EQ (plugin.heapCallsInProcess, 0);
    EXPECT_FALSE (out.events.empty());
}

// What a host offers the plug-in for its message loop.
struct HostOffer
{
    bool fds;
    bool timers;
    const char* name;
};

constexpr HostOffer hostOffers[] { { true, true, "fds and timers" }, { false, true, "timers only" }, { false, false, "neither" } };

TEST_F (ClapClientEdits, LatencyChangeWhileActiveKeepsTheReportedFigureUntilARestart)
{
    // The processor sets its own latency on the message thread while the host processes. The
    // host asks the plug-in for its latency at every turn: it reads the figure of the
    // activation until it restarts the plug-in, is asked for that restart once, and reads the
    // new figure from the next activation, the only place latency changed() comes from.
    const auto input = sine (2, 256, 1000.0, 48000.0, 0.5f);

    for (const auto& offer : hostOffers)
    {
        SCOPED_TRACE (offer.name);
        Instance plugin (VORANT_CLAP_TEST_PLUGIN_PATH, pluginId, offer.fds, offer.timers);
        ASSERT_TRUE (plugin.ready);
        ASSERT_TRUE (plugin.activate (48000.0, 256));
        ASSERT_EQ (plugin.latency->get (plugin.plugin), 0u);

        EventList poke;
        poke.value (idOf ("poke"), 1.0);
        plugin.process (input, 256, &poke);

        bool unchanged = true;
        const auto hostTurn = [&]
        {
            plugin.process (input, 256);
            plugin.pumpOnce();
            unchanged = unchanged && plugin.latency->get (plugin.plugin) == 0u;
        };
        EXPECT_TRUE (vorant::test::pumpUntil ([&] { return plugin.testHost.restartRequests > 0; }, hostTurn));
        for (int i = 0; i < 8; ++i)
            hostTurn();

        EXPECT_TRUE (unchanged) << "latency get() changed while active";
        EXPECT_EQ (plugin.testHost.restartRequests, 1);
        EXPECT_EQ (plugin.testHost.latencyChanges, 0);

        plugin.deactivate();
        plugin.pumpTurns (2);
        ASSERT_TRUE (plugin.activate (48000.0, 256));
        EXPECT_EQ (plugin.latency->get (plugin.plugin), 64u);
        EXPECT_EQ (plugin.testHost.latencyChanges, 1);
        EXPECT_EQ (plugin.testHost.latencyChangesOutsideActivate, 0);
        EXPECT_FALSE (plugin.testHost.mainThreadViolation);
    }
}

// How a host changes a setting of an active plug-in: an event inside process(), params.flush
// between blocks (on the audio thread, as the plug-in is active), or a state load on the main
// thread.
enum class Change { event, flush, stateLoad };

TEST_F (ClapHost, ModeChangesWhileActiveReportTheNewLatencyOnlyAfterARestart)
{
    struct Step { int mode; int lpres; Change how; uint32_t latency; };
    // At 44.1 kHz: Zero Latency to Natural Phase, Linear Phase Medium, Low, High and back.
    const Step steps[] { { 1, 1, Change::event, 1280 },     { 2, 1, Change::flush, 9216 }, { 2, 0, Change::stateLoad, 5120 },
                         { 2, 2, Change::event, 17408 },    { 0, 2, Change::event, 0 } };
    const auto input = sine (2, 256, 440.0, 44100.0, 0.1f);

    // One allowance of waiting for all fifteen restarts: each comes within a few turns, and a
    // plug-in that never asks for them fails the test once, not fifteen times over.
    auto waitingLeft = vorant::test::eventDeadline;
    const auto untilRestartAsked = [&waitingLeft] (Instance& plugin, const std::function<void()>& hostTurn)
    {
        const auto start = std::chrono::steady_clock::now();
        const bool asked = vorant::test::pumpUntil ([&] { return plugin.testHost.restartRequests > 0; }, hostTurn, waitingLeft);
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start);
        waitingLeft -= std::min (waited, waitingLeft);
        return asked;
    };

    for (const auto& offer : hostOffers)
    {
        SCOPED_TRACE (offer.name);
        Instance plugin (VORANT_CLAP_PATH, vorant::identity::clapId, offer.fds, offer.timers);
        ASSERT_TRUE (plugin.ready);
        ASSERT_TRUE (plugin.activate (44100.0, 256));
        auto reported = plugin.latency->get (plugin.plugin);
        ASSERT_EQ (reported, 0u);

        for (const auto& step : steps)
        {
            SCOPED_TRACE (::testing::Message() << "mode " << step.mode << ", lpres " << step.lpres);
            plugin.testHost.restartRequests = 0;
            const int changesBefore = plugin.testHost.latencyChanges;
            const auto timesBefore = plugin.testHost.restartTimes.size();
            const std::vector<std::pair<const char*, double>> values { { "mode", (double) step.mode }, { "lpres", (double) step.lpres } };

            if (step.how == Change::event)
            {
                EventList events;
                for (auto& [id, v] : values)
                    events.value (idOf (id), v, 100);
                plugin.process (input, 256, &events);
            }
            else if (step.how == Change::flush)
            {
                Instance::onAudio ([&] { plugin.set (values); });
            }
            else
            {
                ByteStreams saved;
                {
                    Instance other;
                    ASSERT_TRUE (other.ready);
                    other.set (values);
                    ASSERT_TRUE (other.state->save (other.plugin, &saved.out));
                }
                ASSERT_TRUE (plugin.state->load (plugin.plugin, &saved.in));
            }

            // The host renders a few blocks, then stops processing and turns its main loop,
            // reading the latency, until the restart is asked for; it goes on a little after.
            bool unchanged = true;
            const auto hostTurn = [&] (bool processing)
            {
                if (processing)
                    plugin.process (input, 256);
                plugin.pumpOnce();
                unchanged = unchanged && plugin.latency->get (plugin.plugin) == reported;
            };
            for (int i = 0; i < 8; ++i)
                plugin.process (input, 256);
            EXPECT_TRUE (untilRestartAsked (plugin, [&] { hostTurn (false); })) << "no restart requested";
            for (int i = 0; i < 8; ++i)
                hostTurn (true);

            EXPECT_TRUE (unchanged) << "latency get() changed while active";
            // Asked for once, on the main thread; asked again only after the repeat's wait,
            // which a busy machine may reach before these turns end (a lower bound on the gap,
            // which it only widens).
            const auto& times = plugin.testHost.restartTimes;
            EXPECT_EQ (plugin.testHost.restartRequestsOnAudioThread, 0);
            for (size_t i = timesBefore + 1; i < times.size(); ++i)
                EXPECT_GE (times[i] - times[i - 1], std::chrono::milliseconds (250)) << "asked again too soon";
            EXPECT_EQ (plugin.testHost.latencyChanges, changesBefore);

            plugin.deactivate();
            plugin.pumpTurns (2);
            ASSERT_TRUE (plugin.activate (44100.0, 256));
            reported = plugin.latency->get (plugin.plugin);
            EXPECT_EQ (reported, step.latency);
            EXPECT_EQ (plugin.testHost.latencyChanges, changesBefore + 1);
        }

        EXPECT_EQ (plugin.testHost.latencyChangesOutsideActivate, 0);
        EXPECT_FALSE (plugin.testHost.mainThreadViolation);
    }
}

//==============================================================================
// Hosts that act at once (Manner::atOnce): a restart the plug-in asks for happens inside its
// request, and whatever the plug-in announces as a parameter change marks the session modified.

struct PhaseMode
{
    int mode;
    int lpres;
    uint32_t latency; // at 48 kHz
    const char* name;
};

constexpr PhaseMode zeroLatency { 0, 1, 0, "Zero Latency" };
constexpr PhaseMode phaseModes[] { { 1, 1, 1280, "Natural Phase" }, { 2, 0, 5120, "Linear Phase Low" },
                                   { 2, 1, 9216, "Linear Phase Medium" }, { 2, 2, 17408, "Linear Phase High" } };
constexpr double sessionGainDb = -3.5;

// A session saved in `mode` by an instance in an ordinary host, with a band and an output gain.
Instance::Session sessionIn (const PhaseMode& mode)
{
    Instance recorder;
    EXPECT_TRUE (recorder.ready);
    recorder.set ({ { "mode", (double) mode.mode }, { "lpres", (double) mode.lpres }, { "b05_used", 1.0 },
                    { "b05_freq", 2345.0 }, { "b05_gain", 0.0 }, { "outputGain", sessionGainDb } });
    return recorder.saveSession();
}

// What the host reads is what the engine does: the input comes out at the reported latency,
// with the session's output gain.
void expectSoundAtTheReportedLatency (Instance& plugin, double gainDb)
{
    const auto latency = plugin.latency->get (plugin.plugin);
    const auto in = sine (2, latency + 16384, 997.0, plugin.sampleRate, 0.25f);
    const auto out = plugin.process (in, 512);
    const auto gain = (float) std::pow (10.0, gainDb / 20.0);

    for (size_t c = 0; c < 2; ++c)
    {
        double worst = 0.0;
        for (size_t i = in[c].size() - 8192; i < in[c].size(); ++i)
            worst = std::max (worst, (double) std::abs (out[c][i] - gain * in[c][i - latency]));
        EXPECT_LT (worst, 1.0e-4) << "channel " << c << " at latency " << latency;
    }
}

// What nobody may have done by the end of a test in a host that acts at once.
void expectNothingInsideTheHostsCalls (const Instance& plugin)
{
    EXPECT_EQ (plugin.testHost.restartsAskedInside, std::vector<std::string> {}) << "restart asked inside these calls";
    EXPECT_EQ (plugin.testHost.latencyChangesInside, std::vector<std::string> {}) << "latency changed() inside these calls";
    EXPECT_EQ (plugin.testHost.latencyChangesOutsideActivate, 0);
    EXPECT_EQ (plugin.testHost.restartRequestsOnAudioThread, 0) << "restart asked on the audio thread, which the host drops";
    EXPECT_FALSE (plugin.settingsReleasedDuringWalk) << "the host restarted while it walked its saved settings";
    EXPECT_FALSE (plugin.runawayRestarts);
    EXPECT_FALSE (plugin.testHost.mainThreadViolation);
    EXPECT_EQ (plugin.testHost.requestsInsideCallbackRequest, std::vector<std::string> {})
        << "requests made inside a request_callback the host answered there and then";
}

TEST_F (ClapHost, PhaseModeSessionsOpenIntoAnActiveInstanceOfAHostThatActsAtOnce)
{
    struct Case
    {
        PhaseMode mode;
        Manner manner;
        bool fds, timers;
    };
    std::vector<Case> cases;
    for (const auto& mode : phaseModes)
        cases.push_back ({ mode, Manner::atOnce, true, true });
    // A host that answers request_callback inside it, and runs the plug-in's loop from nothing else.
    cases.push_back ({ phaseModes[0], Manner::atOnceCallbacksToo, false, false });
    cases.push_back ({ phaseModes[3], Manner::atOnceCallbacksToo, false, false });

    const auto input = sine (2, 512, 440.0, 48000.0, 0.1f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.mode.name << (c.manner == Manner::atOnce ? ", callbacks never answered"
                                                                                         : ", callbacks answered at once"));
        const auto session = sessionIn (c.mode);
        Instance plugin (VORANT_CLAP_PATH, vorant::identity::clapId, c.fds, c.timers, c.manner);
        ASSERT_TRUE (plugin.ready);
        ASSERT_TRUE (plugin.activate (48000.0, 512));
        ASSERT_EQ (plugin.latency->get (plugin.plugin), 0u);

        // A second instance opens the same session and is removed before a turn of the loop
        // could bring its restart.
        {
            auto second = std::make_unique<Instance> (VORANT_CLAP_PATH, vorant::identity::clapId, c.fds, c.timers, c.manner);
            ASSERT_TRUE (second->activate (48000.0, 512));
            EXPECT_TRUE (second->open (session));
        }

        EXPECT_TRUE (plugin.open (session));
        EXPECT_EQ (plugin.restartsDone, 0) << "restarted inside the state load";
        EXPECT_EQ (plugin.latency->get (plugin.plugin), 0u) << "latency get() changed while active";

        // The host processes and turns its loop: the restart comes on a turn, and after it the
        // host reads the session's latency.
        const auto hostTurn = [&] { plugin.process (input, 512); plugin.pumpOnce(); };
        EXPECT_TRUE (vorant::test::pumpUntil ([&] { return plugin.active && plugin.latency->get (plugin.plugin) == c.mode.latency; },
                                              hostTurn))
            << "latency " << plugin.latency->get (plugin.plugin) << " after " << plugin.restartsDone << " restarts";

        expectNothingInsideTheHostsCalls (plugin);
        EXPECT_EQ (plugin.testHost.dirtyMarks, 0) << "the session is marked modified: " << ::testing::PrintToString (plugin.testHost.dirtyReasons);
        EXPECT_NEAR (plugin.value ("b05_freq"), 2345.0, 0.5);
        expectSoundAtTheReportedLatency (plugin, sessionGainDb);
    }
}

TEST_F (ClapHost, InAHostThatActsAtOnceAModeChangeDuringProcessingEndsInARestart)
{
    const auto input = sine (2, 512, 440.0, 48000.0, 0.1f);
    // One allowance of waiting for all the restarts, as above.
    auto waitingLeft = vorant::test::eventDeadline;

    for (const auto& mode : phaseModes)
        for (const auto how : { Change::event, Change::flush })
        {
            SCOPED_TRACE (::testing::Message() << mode.name << (how == Change::event ? " by an event" : " by a flush"));
            Instance plugin (VORANT_CLAP_PATH, vorant::identity::clapId, true, true, Manner::atOnce);
            ASSERT_TRUE (plugin.ready);
            ASSERT_TRUE (plugin.activate (48000.0, 512));

            const std::vector<std::pair<const char*, double>> values { { "mode", (double) mode.mode }, { "lpres", (double) mode.lpres } };
            if (how == Change::event)
            {
                EventList events;
                for (auto& [id, v] : values)
                    events.value (idOf (id), v, 100);
                plugin.process (input, 512, &events);
            }
            else
            {
                Instance::onAudio ([&] { plugin.set (values); });
            }

            const auto start = std::chrono::steady_clock::now();
            const auto hostTurn = [&] { plugin.process (input, 512); plugin.pumpOnce(); };
            EXPECT_TRUE (vorant::test::pumpUntil ([&] { return plugin.active && plugin.latency->get (plugin.plugin) == mode.latency; },
                                                  hostTurn, waitingLeft))
                << "no restart after " << plugin.testHost.restartRequests << " requests";
            waitingLeft -= std::min (waitingLeft, std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start));

            expectNothingInsideTheHostsCalls (plugin);
        }
}

TEST_F (ClapHost, ARestartTheHostLetsPassIsAskedForAgainAFewTimesASecondUntilItComes)
{
    // The host records the requests and acts on none, as one that drops them does.
    Instance plugin;
    ASSERT_TRUE (plugin.ready);
    ASSERT_TRUE (plugin.activate (48000.0, 512));
    const auto input = sine (2, 512, 440.0, 48000.0, 0.1f);
    EventList natural;
    natural.value (idOf ("mode"), 1.0, 0);
    plugin.process (input, 512, &natural);

    const auto hostTurn = [&] { plugin.process (input, 512); plugin.pumpOnce(); };
    EXPECT_TRUE (vorant::test::pumpUntil ([&] { return plugin.testHost.restartRequests >= 3; }, hostTurn))
        << plugin.testHost.restartRequests << " requests";
    EXPECT_EQ (plugin.testHost.restartRequestsOnAudioThread, 0);
    EXPECT_EQ (plugin.latency->get (plugin.plugin), 0u) << "latency get() changed while active";

    // A few times a second at most: a lower bound on the gaps, which a busy machine only widens.
    std::chrono::steady_clock::duration longestGap {};
    const auto& times = plugin.testHost.restartTimes;
    for (size_t i = 1; i < times.size(); ++i)
    {
        EXPECT_GE (times[i] - times[i - 1], std::chrono::milliseconds (250)) << "request " << i;
        longestGap = std::max (longestGap, times[i] - times[i - 1]);
    }

    plugin.deactivate();
    ASSERT_TRUE (plugin.activate (48000.0, 512));
    EXPECT_EQ (plugin.latency->get (plugin.plugin), 1280u);

    // The requests end with the restart: none comes while the host turns for twice the longest
    // gap between them before it (no event can say that nothing comes).
    const auto asked = plugin.testHost.restartRequests.load();
    const auto restarted = std::chrono::steady_clock::now();
    vorant::test::pumpUntil ([&] { return std::chrono::steady_clock::now() - restarted > 2 * longestGap; }, hostTurn);
    EXPECT_EQ (plugin.testHost.restartRequests, asked);
}

TEST_F (ClapHost, InAHostThatActsAtOnceNestedActivateAndStateLoadLeaveTheInstanceSound)
{
    // The plug-in comes to activate() with a latency other than the one it reported last, so
    // it tells the host there; the host restarts it inside that activate(): activate() inside
    // activate(), and the host's saved settings loaded inside it, a state in yet another mode.
    struct Case
    {
        PhaseMode before;
        PhaseMode session;
    };
    const Case cases[] { { phaseModes[0], phaseModes[3] }, { phaseModes[2], phaseModes[0] }, { phaseModes[1], zeroLatency } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.before.name << " -> " << c.session.name);
        const auto session = sessionIn (c.session);
        Instance plugin (VORANT_CLAP_PATH, vorant::identity::clapId, true, true, Manner::atOnce);
        ASSERT_TRUE (plugin.ready);
        plugin.set ({ { "mode", (double) c.before.mode }, { "lpres", (double) c.before.lpres } });

        // The host has read the session; it activates the plug-in, then walks its settings.
        plugin.savedSettings = { session.state };
        EXPECT_TRUE (plugin.activate (48000.0, 512));
        plugin.walkSavedSettings();
        EXPECT_TRUE (plugin.active);

        const auto input = sine (2, 512, 440.0, 48000.0, 0.1f);
        const auto hostTurn = [&] { plugin.process (input, 512); plugin.pumpOnce(); };
        EXPECT_TRUE (vorant::test::pumpUntil ([&] { return plugin.active && plugin.latency->get (plugin.plugin) == c.session.latency; },
                                              hostTurn))
            << "latency " << plugin.latency->get (plugin.plugin);
        expectNothingInsideTheHostsCalls (plugin);
        EXPECT_NEAR (plugin.value ("b05_freq"), 2345.0, 0.5);
        expectSoundAtTheReportedLatency (plugin, sessionGainDb);

        // And it goes on as any instance does.
        plugin.deactivate();
        ASSERT_TRUE (plugin.activate (48000.0, 1024));
        EXPECT_EQ (plugin.latency->get (plugin.plugin), c.session.latency);
        expectSoundAtTheReportedLatency (plugin, sessionGainDb);
        expectNothingInsideTheHostsCalls (plugin);
    }
}

// The plug-in's editor in a window of the host's, opened as a host opens it, closed and
// destroyed with the helper.
struct HostWindow
{
    explicit HostWindow (Instance& p) : plugin (p) {}

    bool open()
    {
        display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return false;

        // Out of the window manager's hands (override-redirect): it stays where it is made, so
        // the pointer the test moves lands where it is meant to.
        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        parent = XCreateWindow (display, DefaultRootWindow (display), 0, 0, 1440, 900, 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWOverrideRedirect, &attributes);
        XMapWindow (display, parent);
        XSync (display, False);

        if (! plugin.call ("gui.create", [&] { return plugin.gui->create (plugin.plugin, clapWindowApiX11, false); }))
            return false;

        created = true;
        plugin.call ("gui.set_scale", [&] { return plugin.gui->set_scale (plugin.plugin, 1.0); });
        clap_window window {};
        window.api = clapWindowApiX11;
        window.x11 = parent;
        return plugin.call ("gui.set_parent", [&] { return plugin.gui->set_parent (plugin.plugin, &window); })
            && plugin.call ("gui.show", [&] { return plugin.gui->show (plugin.plugin); });
    }

    // The editor's own window, once it sits inside the host's and is shown; 0 until then.
    Window editor() const
    {
        Window root = 0, parentOfParent = 0, *children = nullptr, found = 0;
        unsigned int count = 0;
        XSync (display, False);
        XQueryTree (display, parent, &root, &parentOfParent, &children, &count);

        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes a {};
            if (XGetWindowAttributes (display, children[i], &a) && a.map_state == IsViewable)
                found = children[i];
        }

        if (children != nullptr)
            XFree (children);

        return found;
    }

    // Where a point of the editor's window is on the screen, for the pointer the test moves.
    std::pair<int, int> onScreen (Window w, int x, int y) const
    {
        int rx = 0, ry = 0;
        Window child = 0;
        XTranslateCoordinates (display, w, DefaultRootWindow (display), x, y, &rx, &ry, &child);
        return { rx, ry };
    }

    // The pointer, moved and pressed by the test as the user would (XTest), at points of the
    // editor's window.
    void moveTo (std::pair<int, int> point)
    {
        const auto w = editor();
        const auto [x, y] = onScreen (w, point.first, point.second);
        XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
        XSync (display, False);

        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, atX = -1, atY = -1;
        unsigned int buttons = 0;
        XQueryPointer (display, w, &root, &child, &rootX, &rootY, &atX, &atY, &buttons);
        EXPECT_EQ (std::make_pair (atX, atY), point) << "the pointer is not where the test put it";
    }

    void press (bool down)
    {
        XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
        XFlush (display);
    }

    void click (std::pair<int, int> point, int times = 1)
    {
        moveTo (point);
        plugin.pumpTurns (2);

        for (int i = 0; i < times; ++i)
        {
            press (true);
            press (false);
        }

        plugin.pumpTurns (2);
    }

    // Pressed at `from`, moved to `to` in steps, a turn of the loop each, released there.
    void drag (std::pair<int, int> from, std::pair<int, int> to)
    {
        moveTo (from);
        plugin.pumpTurns (2);
        press (true);
        plugin.pumpTurns (2);

        constexpr int steps = 10;
        for (int i = 1; i <= steps; ++i)
        {
            moveTo ({ from.first + (to.first - from.first) * i / steps, from.second + (to.second - from.second) * i / steps });
            plugin.pumpTurns (2);
        }

        press (false);
        plugin.pumpTurns (2);
    }

    void close()
    {
        if (! created)
            return;

        created = false;
        plugin.call ("gui.hide", [&] { return plugin.gui->hide (plugin.plugin); });
        plugin.call ("gui.destroy", [&] { plugin.gui->destroy (plugin.plugin); return true; });
        plugin.pumpTurns (4);
    }

    ~HostWindow()
    {
        close();

        if (display != nullptr)
        {
            XDestroyWindow (display, parent);
            XCloseDisplay (display);
        }
    }

    Instance& plugin;
    Display* display = nullptr;
    Window parent = 0;
    bool created = false;
};

TEST_F (ClapHost, EditorOpensWithoutMarkingTheSessionModifiedInAHostThatActsAtOnce)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    const auto session = sessionIn (phaseModes[0]);
    Instance plugin (VORANT_CLAP_PATH, vorant::identity::clapId, true, true, Manner::atOnce);
    ASSERT_TRUE (plugin.ready);
    ASSERT_NE (plugin.gui, nullptr);
    ASSERT_TRUE (plugin.activate (48000.0, 512));
    EXPECT_TRUE (plugin.open (session));

    const auto input = sine (2, 512, 440.0, 48000.0, 0.1f);
    const auto hostTurn = [&]
    {
        plugin.process (input, 512);
        plugin.pumpOnce();
    };
    EXPECT_TRUE (vorant::test::pumpUntil ([&] { return plugin.latency->get (plugin.plugin) == 1280u; }, hostTurn));

    HostWindow window (plugin);
    ASSERT_TRUE (window.open());
    EXPECT_TRUE (vorant::test::pumpUntil ([&] { return window.editor() != 0; }, hostTurn));

    // The editor's timers poll the processor every 33 ms to 500 ms: the host goes on for three of
    // the slowest, flushing as a host does between blocks, and nothing may come of it.
    const auto shown = std::chrono::steady_clock::now();
    vorant::test::pumpUntil ([&] { return std::chrono::steady_clock::now() - shown > std::chrono::milliseconds (1500); },
                             [&] { hostTurn(); plugin.flushAtOnce(); });

    window.close();
    plugin.flushAtOnce();

    EXPECT_EQ (plugin.testHost.dirtyMarks, 0) << "the session is marked modified: " << ::testing::PrintToString (plugin.testHost.dirtyReasons);
    EXPECT_EQ (plugin.testHost.flushRequests, 0);
    expectNothingInsideTheHostsCalls (plugin);
}

TEST_F (ClapHost, EditorEditsInAStoppedHostThatActsAtOnceMarkTheSessionModifiedOnceEach)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    // The host never processes: an edit reaches it only through mark_dirty.
    const auto session = sessionIn (zeroLatency);
    Instance plugin (VORANT_CLAP_PATH, vorant::identity::clapId, true, true, Manner::atOnce);
    ASSERT_TRUE (plugin.ready);
    ASSERT_NE (plugin.gui, nullptr);
    ASSERT_TRUE (plugin.activate (48000.0, 512));
    EXPECT_TRUE (plugin.open (session));
    auto& host = plugin.testHost;
    EXPECT_TRUE (plugin.pumpUntil ([&] { return host.valueRescans > 0; }));

    HostWindow window (plugin);
    ASSERT_TRUE (window.open());
    EXPECT_TRUE (plugin.pumpUntil ([&] { return window.editor() != 0; }));
    plugin.pumpTurns (20);
    EXPECT_EQ (host.dirtyMarks, 0) << "opening marked the session modified: " << ::testing::PrintToString (host.dirtyReasons);

    // The user's edits, with the pointer, at points of the editor's default layout (1440 x 900):
    // each is seen done, then marks the session once.
    int marksExpected = 0;
    const auto marksOnce = [&] (const char* edit)
    {
        SCOPED_TRACE (edit);
        ++marksExpected;
        EXPECT_TRUE (plugin.pumpUntil ([&] { return host.dirtyMarks >= marksExpected; })) << "the edit marked nothing";
        plugin.pumpTurns (20);
        EXPECT_EQ (host.dirtyMarks, marksExpected) << ::testing::PrintToString (host.dirtyReasons);
    };
    const auto bandsUsed = [&]
    {
        std::vector<int> used;
        for (int b = 1; b <= numBands; ++b)
            if (plugin.value (bandId (b, "used")) >= 0.5)
                used.push_back (b);
        return used;
    };
    ASSERT_EQ (bandsUsed(), std::vector<int> { 5 });

    // A double-click on the graph, at about 100 Hz and +7.5 dB, adds a band there.
    const std::pair<int, int> inTheGraph { 580, 218 };
    window.click (inTheGraph, 2);
    ASSERT_TRUE (plugin.pumpUntil ([&] { return bandsUsed().size() == 2; })) << "no band added";
    const int added = bandsUsed()[bandsUsed()[0] == 5 ? 1 : 0];
    const auto gainAdded = plugin.value (bandId (added, "gain"));
    marksOnce ("a band added");

    // Its gain dragged down, a gesture of many values.
    window.drag (inTheGraph, { inTheGraph.first, inTheGraph.second + 90 });
    EXPECT_TRUE (plugin.pumpUntil ([&] { return plugin.value (bandId (added, "gain")) < gainAdded - 3.0; })) << "the drag moved nothing";
    marksOnce ("a band dragged");

    // The undo button takes the drag back.
    window.click ({ 993, 46 });
    EXPECT_TRUE (plugin.pumpUntil ([&] { return std::abs (plugin.value (bandId (added, "gain")) - gainAdded) < 0.01; })) << "no undo";
    marksOnce ("an undo");

    // A factory preset, "Clean Start" (a low cut at 20 Hz), loaded from the sidebar.
    const auto bandsBefore = bandsUsed();
    window.click ({ 126, 323 });
    EXPECT_TRUE (plugin.pumpUntil ([&] { return bandsUsed() != bandsBefore; })) << "no preset loaded";
    marksOnce ("a preset loaded");

    // The B slot made current.
    window.click ({ 1197, 46 });
    marksOnce ("the other slot");

    window.close();
    plugin.pumpTurns (20);
    EXPECT_EQ (host.dirtyMarks, marksExpected);
    for (const auto& reason : host.dirtyReasons)
        EXPECT_EQ (reason, "mark_dirty");
    expectNothingInsideTheHostsCalls (plugin);
}


TEST_F (ClapClientEdits, InAHostThatActsAtOnceOnlyThePlugInsOwnEditMarksTheSessionModified)
{
    const auto session = savedSession();
    ASSERT_FALSE (session.state.empty());

    Instance plugin (VORANT_CLAP_TEST_PLUGIN_PATH, pluginId, true, true, Manner::atOnce);
    ASSERT_TRUE (plugin.ready);
    ASSERT_TRUE (plugin.activate (48000.0, 256));
    EXPECT_TRUE (plugin.open (session));
    EXPECT_NEAR (plugin.value ("gain"), -6.0, 1.0e-4);
    // The values the session changed are rescanned on a turn after the load: the host has its
    // own copy of them by then, and finds nothing different.
    EXPECT_TRUE (plugin.pumpUntil ([&] { return plugin.testHost.valueRescans > 0; }));
    EXPECT_EQ (plugin.testHost.dirtyMarks, 0) << "the session is marked modified: " << ::testing::PrintToString (plugin.testHost.dirtyReasons);

    // The host automates "poke": the processor then edits "gain" itself as a gesture on its
    // message thread, and sets a latency of its own.
    const auto input = sine (2, 256, 1000.0, 48000.0, 0.5f);
    EventList poke;
    poke.value (idOf ("poke"), 1.0);
    plugin.process (input, 256, &poke);

    const auto hostTurn = [&] { plugin.process (input, 256); plugin.pumpOnce(); };
    EXPECT_TRUE (vorant::test::pumpUntil ([&] { return plugin.testHost.dirtyMarks > 0 && plugin.latency->get (plugin.plugin) == 64u; },
                                          hostTurn));
    EXPECT_NEAR (plugin.value ("gain"), -12.0, 1.0e-4);
    for (const auto& reason : plugin.testHost.dirtyReasons)
        EXPECT_TRUE (reason.rfind ("parameter event", 0) == 0 || reason == "mark_dirty") << reason;
    expectNothingInsideTheHostsCalls (plugin);
}

TEST_F (ClapClientEdits, InAStoppedHostThatActsAtOnceEachEditOfThePlugInsOwnMarksTheSessionModifiedOnce)
{
    // The host processes nothing: it learns of the plug-in's parameter changes only from
    // process(), so only mark_dirty can tell it of an edit before the user quits.
    const auto session = savedSession();
    ASSERT_FALSE (session.state.empty());

    Instance plugin (VORANT_CLAP_TEST_PLUGIN_PATH, pluginId, true, true, Manner::atOnce);
    ASSERT_TRUE (plugin.ready);
    ASSERT_TRUE (plugin.activate (48000.0, 256));
    auto& host = plugin.testHost;
    const auto marksSoFar = [&] { return ::testing::PrintToString (host.dirtyReasons); };

    // Opening the session, and a value the host sets itself, mark nothing.
    EXPECT_TRUE (plugin.open (session));
    EXPECT_TRUE (plugin.pumpUntil ([&] { return host.valueRescans > 0; }));
    plugin.set ({ { "gain", 3.0 } });
    plugin.pumpTurns (20);
    EXPECT_EQ (host.dirtyMarks, 0) << "the session is marked modified: " << marksSoFar();

    // The processor's gesture (set off by "poke"), and its own edit without one that it tells
    // through its edit hook (set off by "restore"): once each.
    plugin.set ({ { "poke", 1.0 } });
    EXPECT_TRUE (plugin.pumpUntil ([&] { return host.dirtyMarks > 0; })) << "the gesture marked nothing";
    plugin.pumpTurns (20);
    EXPECT_NEAR (plugin.value ("gain"), -12.0, 1.0e-4);
    EXPECT_EQ (host.dirtyReasons, std::vector<std::string> { "mark_dirty" });

    // The host's flush that sets "restore" takes the gesture's events as well.
    const auto marksDirty = [&] { return std::count (host.dirtyReasons.begin(), host.dirtyReasons.end(), "mark_dirty"); };
    plugin.set ({ { "restore", 1.0 } });
    EXPECT_TRUE (plugin.pumpUntil ([&] { return marksDirty() > 1; })) << "the edit told through the hook marked nothing";
    plugin.pumpTurns (20);
    EXPECT_NEAR (plugin.value ("gain"), 6.0, 1.0e-4);
    EXPECT_EQ (marksDirty(), 2) << marksSoFar();
    expectNothingInsideTheHostsCalls (plugin);
}

TEST_F (ClapClientEdits, AHostThatRestartsInsideTheLatencyChangeOfActivateHasItsNestedActivateRefused)
{
    // The latency changed while the plug-in was off, so activate() tells the host, which
    // restarts there and then: its deactivate() does nothing (activate() has not returned),
    // and its activate() inside must be refused, the processor prepared once (each preparing
    // adds half a second to the test plug-in's tail).
    Instance plugin (VORANT_CLAP_TEST_PLUGIN_PATH, pluginId, true, true, Manner::atOnce);
    ASSERT_TRUE (plugin.ready);
    plugin.set ({ { "poke", 1.0 } });
    EXPECT_TRUE (plugin.pumpUntil ([&] { return std::abs (plugin.value ("gain") + 12.0) < 1.0e-4; }));
    plugin.pumpTurns (8);

    EXPECT_TRUE (plugin.activate (48000.0, 256));
    EXPECT_EQ (plugin.testHost.latencyChanges, 1);
    EXPECT_EQ (plugin.restartsDone, 1) << "the host did not restart inside activate()";
    EXPECT_EQ (plugin.testHost.nestedActivationsAccepted, 0);
    EXPECT_EQ (plugin.tail->get (plugin.plugin), 24000u) << "the processor was prepared more than once";
    EXPECT_EQ (plugin.latency->get (plugin.plugin), 64u);

    plugin.deactivate();
    EXPECT_TRUE (plugin.activate (48000.0, 256));
    EXPECT_EQ (plugin.tail->get (plugin.plugin), 24000u);
}

//==============================================================================
// What a state load, an edit and the turns of the plug-in's loop tell the host, and when.

TEST_F (ClapHost, AStateLoadThatChangesValuesIsFollowedByOneValueRescanOnTheNextTurn)
{
    // The rescan comes on the plug-in's next turn, before the host's next block if there is one.
    struct Case
    {
        Manner manner;
        bool fds, timers, processes;
        const char* name;
    };
    const Case cases[] { { Manner::records, true, true, true, "a host with descriptors and timers" },
                         { Manner::records, false, true, true, "a host with timers" },
                         { Manner::records, false, false, true, "a host without either, which calls on_main_thread when asked" },
                         { Manner::records, true, true, false, "a host that never processes" },
                         { Manner::records, false, false, false, "a host without descriptors or timers that never processes" },
                         { Manner::atOnce, true, true, true, "a host that acts at once and opens a saved session" },
                         { Manner::atOnceCallbacksToo, false, false, true,
                           "a host without descriptors or timers that answers a callback inside the request" } };
    const auto session = sessionIn (zeroLatency);
    const auto input = sine (2, 512, 440.0, 48000.0, 0.1f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Instance plugin (VORANT_CLAP_PATH, vorant::identity::clapId, c.fds, c.timers, c.manner);
        ASSERT_TRUE (plugin.ready);
        ASSERT_TRUE (plugin.activate (48000.0, 512));
        auto& host = plugin.testHost;
        const auto loadTheSession = [&] { return host.actsAtOnce() ? plugin.open (session) : plugin.load (session.state); };
        const auto hostTurn = [&]
        {
            if (c.processes)
                plugin.process (input, 512);
            plugin.pumpOnce();
        };

        ASSERT_TRUE (loadTheSession());
        EXPECT_EQ (host.valueRescans, 0) << "a value rescan inside the load";
        EXPECT_TRUE (plugin.pumpUntil ([&] { return host.valueRescans > 0; })) << "no value rescan on the turns after the load";
        for (int i = 0; i < 8; ++i)
            hostTurn();
        EXPECT_EQ (host.valueRescans, 1);
        EXPECT_NEAR (plugin.value ("b05_freq"), 2345.0, 0.5);

        // The same session again changes no value: no rescan.
        ASSERT_TRUE (loadTheSession());
        for (int i = 0; i < 8; ++i)
            hostTurn();
        EXPECT_EQ (host.valueRescans, 1);

        EXPECT_EQ (host.dirtyMarks, 0) << "the session is marked modified: " << ::testing::PrintToString (host.dirtyReasons);
        expectNothingInsideTheHostsCalls (plugin);
    }
}

// A session saved after the user dragged band 1 in `mode`: the plug-in's own values, its Q with
// more digits than the host's text keeps (six).
Instance::Session draggedSession (const PhaseMode& mode)
{
    Instance recorder;
    EXPECT_TRUE (recorder.ready);
    recorder.set ({ { "mode", (double) mode.mode }, { "lpres", (double) mode.lpres }, { "b01_used", 1.0 } });
    EXPECT_TRUE (recorder.load (withParameterValues (recorder.save(), { { "b01_freq", "981.024" }, { "b01_gain", "6.09231" },
                                                                        { "b01_q", "1.23456789" } })));
    return recorder.saveSession();
}

TEST_F (ClapHost, SavedSessionsOpenUnmodifiedInAHostThatComparesTheValuesItKeeps)
{
    // As Qtractor 0.9.31 opens a session: the plug-in's state loaded, its own values (its text,
    // six digits, read as floats) taken for its copy, and set by events that its next process()
    // delivers, or lost before (as Qtractor's are, measured); on the value rescan the plug-in
    // asks for, every value it reads is compared as a float with its copy, and any difference
    // marks the session modified. A restart makes its list of parameters again, at their
    // defaults. Its loop turns before its next block.
    struct Case
    {
        const char* name;
        PhaseMode mode;
        bool dragged;
    };
    const Case cases[] { { "Natural Phase", phaseModes[0], false },
                         { "Linear Phase Medium", phaseModes[2], false },
                         { "band 1 dragged, Natural Phase", phaseModes[0], true },
                         { "band 1 dragged, Zero Latency", zeroLatency, true } };
    const auto input = sine (2, 512, 440.0, 48000.0, 0.1f);

    for (const auto& c : cases)
    {
        auto session = c.dragged ? draggedSession (c.mode) : sessionIn (c.mode);

        if (c.dragged)
        {
            EXPECT_EQ (session.values[idOf ("b01_freq")], 981.024f);
            EXPECT_EQ (session.values[idOf ("b01_gain")], 6.09231f);
            EXPECT_EQ (session.values[idOf ("b01_q")], 1.23457f);
            const std::string chunk (session.state.begin(), session.state.end());
            EXPECT_NE (chunk.find ("value=\"981.024\""), std::string::npos) << "the chunk keeps six digits";
        }

        for (const char* opening : { "opened, its values sent", "saved again and opened, its values sent",
                                     "opened, its values lost", "saved again and opened, its values lost" })
        {
            SCOPED_TRACE (::testing::Message() << c.name << ", " << opening);
            const bool valuesSent = std::string (opening).find ("sent") != std::string::npos;
            Instance plugin (VORANT_CLAP_PATH, vorant::identity::clapId, true, true, Manner::atOnce);
            ASSERT_TRUE (plugin.ready);
            ASSERT_TRUE (plugin.activate (48000.0, 512));
            auto& host = plugin.testHost;
            ASSERT_TRUE (plugin.open (session, valuesSent));
            plugin.pumpTurns (4);

            const auto hostTurn = [&] { plugin.process (input, 512); plugin.pumpOnce(); };
            EXPECT_TRUE (vorant::test::pumpUntil ([&] { return host.valueRescans > 0 && plugin.active
                                                               && plugin.latency->get (plugin.plugin) == c.mode.latency; },
                                                  hostTurn));
            for (int i = 0; i < 8; ++i)
                hostTurn();

            EXPECT_EQ (host.valueRescans, 1);
            EXPECT_EQ (host.dirtyMarks, 0) << host.dirtyReasons.size() << " values differ: " << ::testing::PrintToString (host.dirtyReasons);
            expectNothingInsideTheHostsCalls (plugin);
            session = plugin.saveSession();
        }
    }
}

TEST_F (ClapHost, AStoppedHostThatOnlyAnswersCallbacksIsAskedForTheRestartALoadedSessionNeeds)
{
    // Neither descriptors nor timers, no process(): the plug-in's loop turns only in the
    // callbacks it asks for.
    const auto session = sessionIn (phaseModes[3]);
    Instance plugin (VORANT_CLAP_PATH, vorant::identity::clapId, false, false);
    ASSERT_TRUE (plugin.ready);
    ASSERT_TRUE (plugin.activate (48000.0, 512));
    ASSERT_TRUE (plugin.load (session.state));

    EXPECT_TRUE (plugin.pumpUntil ([&] { return plugin.testHost.restartRequests > 0; })) << "no restart asked for";
    EXPECT_EQ (plugin.latency->get (plugin.plugin), 0u) << "latency get() changed while active";
    plugin.deactivate();
    ASSERT_TRUE (plugin.activate (48000.0, 512));
    EXPECT_EQ (plugin.latency->get (plugin.plugin), phaseModes[3].latency);
    EXPECT_EQ (plugin.testHost.restartsAskedInside, std::vector<std::string> {});
}

TEST_F (ClapHost, ADeactivatedPlugInAsksForNoRestartWhateverChangesItsLatency)
{
    // A mode change by a flush and by a state load while deactivated: the next activation
    // reports the latency, and nobody needs a restart; a host that acts at once would switch
    // on a plug-in it meant to keep off.
    for (const auto manner : { Manner::records, Manner::atOnce })
    {
        SCOPED_TRACE (manner == Manner::records ? "a host that records" : "a host that acts at once");
        Instance plugin (VORANT_CLAP_PATH, vorant::identity::clapId, true, true, manner);
        ASSERT_TRUE (plugin.ready);
        ASSERT_TRUE (plugin.activate (48000.0, 512));
        plugin.deactivate();

        plugin.set ({ { "mode", 1.0 } });
        plugin.pumpTurns (8);
        ASSERT_TRUE (plugin.load (sessionIn (phaseModes[3]).state));
        // The processor reports its new latency from its own loop as well: the loop turns until
        // it has, and a little longer.
        plugin.pumpTurns (40);

        EXPECT_EQ (plugin.testHost.restartRequests, 0);
        EXPECT_FALSE (plugin.active) << "the host was made to activate the plug-in";
        EXPECT_EQ (plugin.restartsDone, 0);
        ASSERT_TRUE (plugin.activate (48000.0, 512));
        EXPECT_EQ (plugin.latency->get (plugin.plugin), phaseModes[3].latency);
    }
}

// Freed memory is filled from here on, so that a plug-in that touches an instance the host
// destroyed reads nonsense and fails in a plain build too, not only under AddressSanitizer.
void perturbFreedMemory()
{
    static const bool set = [] { return mallopt (M_PERTURB, 0xa5) == 1; }();
    (void) set;
}

// The ways a host runs the plug-in's loop, each of which brings its turns in its own call.
struct LoopWay
{
    bool fds, timers;
    const char* name;
};

constexpr LoopWay loopWays[] { { true, true, "descriptors: from on_fd" },
                               { false, true, "a host timer: from on_timer" },
                               { false, false, "callbacks only: from on_main_thread" } };

TEST_F (ClapHost, AHostThatDestroysThePlugInInsideItsRestartRequestFindsNothingOfItTouchedAfterwards)
{
    // The host deactivates and destroys the plug-in inside request_restart, on the turn of the
    // plug-in's loop that asks for it; AddressSanitizer sees any use of the freed instance, and
    // a plain build reads freed memory filled with nonsense.
    perturbFreedMemory();

    struct Case
    {
        LoopWay way;
        int letPass;
        bool answersCallbacksAtOnce; // inside request_callback, when it is made on the main thread
        bool byFlush;                // the mode changed by a flush on the main thread, not by an event
    };
    std::vector<Case> cases;
    for (const auto& way : loopWays)
        for (int letPass : { 0, 1 })
            cases.push_back ({ way, letPass, false, false });
    // A host without descriptors or timers that answers request_callback at once: the change a
    // flush makes wants a turn inside the flush, where it is put off; none may come inside a JUCE
    // message or timer callback, or inside the request.
    for (int letPass : { 0, 1 })
        for (bool byFlush : { false, true })
            cases.push_back ({ loopWays[2], letPass, true, byFlush });
    const auto input = sine (2, 512, 440.0, 48000.0, 0.1f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.way.name << (c.letPass > 0 ? ", when the request is made again" : "")
                                            << (c.answersCallbacksAtOnce ? ", callbacks answered at once" : "")
                                            << (c.byFlush ? ", changed by a flush" : ""));
        Instance plugin (VORANT_CLAP_PATH, vorant::identity::clapId, c.way.fds, c.way.timers,
                         c.answersCallbacksAtOnce ? Manner::atOnceCallbacksToo : Manner::records);
        ASSERT_TRUE (plugin.ready);
        auto& host = plugin.testHost;
        host.destroysOnRestart = true;
        host.restartsLetPass = c.letPass;
        // The host that acts at once restarts only where this one destroys.
        host.restartNow = nullptr;
        ASSERT_TRUE (plugin.activate (48000.0, 512));

        if (c.byFlush)
        {
            plugin.set ({ { "mode", 1.0 } });
        }
        else
        {
            EventList natural;
            natural.value (idOf ("mode"), 1.0, 0);
            plugin.process (input, 512, &natural);
        }

        // The request made again comes from the plug-in's own timer, which its loop runs, and
        // for the host without descriptors or timers only while it processes.
        const auto hostTurn = [&]
        {
            if (! c.way.fds && ! c.way.timers && plugin.plugin != nullptr)
                plugin.process (input, 512);
            plugin.pumpOnce();
        };
        EXPECT_TRUE (vorant::test::pumpUntil ([&] { return plugin.plugin == nullptr; }, hostTurn)) << "never destroyed";
        EXPECT_EQ (host.restartRequests, c.letPass + 1);
        plugin.pumpTurns (4);
        EXPECT_EQ (host.callsAfterDestroyed, 0) << ::testing::PrintToString (host.callsAfterDestroyedNames);
        EXPECT_EQ (host.requestsInsideCallbackRequest, std::vector<std::string> {})
            << "requests made inside a request_callback the host answered there and then";
        EXPECT_FALSE (host.mainThreadViolation);
    }
}

TEST_F (ClapHost, AHostThatDestroysThePlugInInsideItsValueRescanHearsNothingMoreOfIt)
{
    // A turn that has a value rescan and a restart to ask for: a session in Linear Phase opened
    // into an active instance. The host destroys the plug-in inside the rescan; the restart
    // request that was to follow must not come, nor anything else.
    perturbFreedMemory();
    const auto session = sessionIn (phaseModes[2]);
    const auto input = sine (2, 512, 440.0, 48000.0, 0.1f);

    for (const auto& way : loopWays)
    {
        SCOPED_TRACE (way.name);
        Instance plugin (VORANT_CLAP_PATH, vorant::identity::clapId, way.fds, way.timers);
        ASSERT_TRUE (plugin.ready);
        auto& host = plugin.testHost;
        host.destroysOnRescan = true;
        ASSERT_TRUE (plugin.activate (48000.0, 512));
        ASSERT_TRUE (plugin.load (session.state));
        // The host's next process() ends the wait for its own values; the rescan and the
        // restart are due on the same turn.
        plugin.process (input, 512);

        EXPECT_TRUE (plugin.pumpUntil ([&] { return plugin.plugin == nullptr; })) << "never destroyed";
        EXPECT_EQ (host.valueRescans, 1);
        plugin.pumpTurns (4);
        EXPECT_EQ (host.restartRequests, 0) << "a restart asked for by a plug-in destroyed inside the rescan";
        EXPECT_EQ (host.callsAfterDestroyed, 0) << ::testing::PrintToString (host.callsAfterDestroyedNames);
    }
}

TEST_F (ClapHost, AHostWhoseCallbackQueueHasOneLockNeverWaitsForThePlugInsOwnThread)
{
    // A host without descriptors or timers whose request_callback takes the lock its main thread
    // holds while it calls on_main_thread. The plug-in asks for the callbacks that repeat a
    // restart request (which this host never answers) from a thread of its own; a turn inside
    // on_main_thread that waited for that thread would wait for ever. Each trial runs in a child
    // process of its own, so a hang is reported, not suffered.
    if (vorant::test::childTrial ("VORANT_CLAP_QUEUE_LOCK_CHILD") >= 0)
    {
        Instance plugin (VORANT_CLAP_PATH, vorant::identity::clapId, false, false);
        ASSERT_TRUE (plugin.ready);
        auto& host = plugin.testHost;
        host.callbackQueueLocked = true;
        ASSERT_TRUE (plugin.activate (48000.0, 512));

        EventList natural;
        natural.value (idOf ("mode"), 1.0, 0);
        plugin.process (sine (2, 512, 440.0, 48000.0, 0.1f), 512, &natural);

        // The first request comes on the turn the change wants, the others every half second.
        ASSERT_TRUE (plugin.pumpUntil ([&] { return host.restartRequests > 0; }));

        for (int repeat = 0; repeat < 3; ++repeat)
        {
            const int asked = host.restartRequests;
            ASSERT_TRUE (plugin.pumpWithQueueLocked()) << "no callback asked for while the restart is due";

            if (host.restartRequests == asked)
                ASSERT_TRUE (plugin.pumpUntil ([&] { return host.restartRequests > asked; }));
        }

        plugin.deactivate();
        return;
    }

    vorant::test::runTrialsInChildren ("VORANT_CLAP_QUEUE_LOCK_CHILD", 0, 1, 1,
                                       [&] (unsigned, const vorant::test::ChildOutcome& outcome)
    { EXPECT_TRUE (outcome.passed()) << outcome.describe() << ":\n" << outcome.output; },
                                       std::chrono::seconds (120));
}

// A setting that switches a plug-in's latency between two figures, and another that a state
// load changes; the plug-in's module is loaded.
struct LatencySwitch
{
    const char* path;
    const char* id;
    const char* setting;   // 0 or 1
    uint32_t latencies[2]; // by the setting
    const char* loaded;    // a value each state changes, so that the turn after it rescans
};

// The host's audio thread processes all along. Each round the main thread loads a state that
// changes a value, so the next turn of the plug-in's loop rescans the values, and while the
// host is inside that rescan the audio thread switches the latency away from the reported
// one: the turn has read the latency already, and the change must bring a turn of its own.
// The host restarts on each request, and the next round switches back.
void expectEveryLatencySwitchDuringATurnToEndInARestartRequest (const LatencySwitch& plugIn)
{
    constexpr int rounds = 24;
    // The states to load, by the setting they hold and the round's parity.
    std::vector<uint8_t> states[2][2];
    for (int setting = 0; setting < 2; ++setting)
        for (int parity = 0; parity < 2; ++parity)
        {
            Instance recorder (plugIn.path, plugIn.id);
            recorder.set ({ { plugIn.setting, (double) setting }, { plugIn.loaded, -1.0 - parity } });
            states[setting][parity] = recorder.save();
        }

    Instance plugin (plugIn.path, plugIn.id);
    ASSERT_TRUE (plugin.ready);
    ASSERT_TRUE (plugin.activate (48000.0, 512));
    auto& host = plugin.testHost;

    // The audio thread processes while `processing` holds, and is `inside` process() only then.
    std::atomic<bool> quit { false }, processing { true }, inside { false };
    std::atomic<int> changeWanted { -1 }, changesMade { 0 };
    std::thread audio ([&] {
        onAudioThread = true;
        std::vector<std::vector<float>> in (2, std::vector<float> (64, 0.0f)), out = in;
        float* inputs[2] { in[0].data(), in[1].data() };
        float* outputs[2] { out[0].data(), out[1].data() };
        float* side[2] { in[0].data(), in[1].data() };
        EventList events, discard;
        events.events.reserve (4);
        discard.events.reserve (64);

        while (! quit)
        {
            std::this_thread::yield();
            inside = true;

            if (! processing)
            {
                inside = false;
                continue;
            }

            events.events.clear();
            discard.events.clear();
            const auto setting = changeWanted.exchange (-1);
            if (setting >= 0)
                events.value (idOf (plugIn.setting), (double) setting, 0);
            plugin.processOnce (inputs, side, outputs, 2, 64, 0, &events.input, &discard.output);
            if (setting >= 0)
                ++changesMade;
            inside = false;
        }
    });

    int reported = 0;
    int changesBefore = 0;
    host.duringRescan = [&]
    {
        changeWanted = 1 - reported;
        vorant::test::waitUntil ([&] { return changesMade > changesBefore; });
    };

    auto waitingLeft = vorant::test::eventDeadline;
    int failedRound = -1;

    for (int round = 0; round < rounds; ++round)
    {
        host.restartRequests = 0;
        changesBefore = changesMade;
        EXPECT_TRUE (plugin.load (states[reported][round % 2]));

        const auto start = std::chrono::steady_clock::now();
        const bool asked = vorant::test::pumpUntil ([&] { return host.restartRequests > 0; }, [&] { plugin.pumpOnce(); }, waitingLeft);
        waitingLeft -= std::min (waitingLeft, std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start));

        if (! asked || changesMade == changesBefore)
        {
            failedRound = round;
            break;
        }

        processing = false;
        vorant::test::waitUntil ([&] { return ! inside; });
        plugin.deactivate();
        EXPECT_TRUE (plugin.activate (48000.0, 512));
        processing = true;
        reported = 1 - reported;
        EXPECT_EQ (plugin.latency->get (plugin.plugin), plugIn.latencies[reported]);
    }

    host.duringRescan = nullptr;
    quit = true;
    audio.join();
    EXPECT_EQ (failedRound, -1) << "no restart asked for after the latency switch of round " << failedRound;
    EXPECT_EQ (host.restartRequestsOnAudioThread, 0);
}

TEST_F (ClapHost, ModeChangesFromTheAudioThreadDuringTurnsOfTheLoopEachEndInARestartRequest)
{
    expectEveryLatencySwitchDuringATurnToEndInARestartRequest (
        { VORANT_CLAP_PATH, vorant::identity::clapId, "mode", { 0u, 1280u }, "outputGain" });
}

TEST_F (ClapClientEdits, LatencyReportsFromTheAudioThreadDuringTurnsOfTheLoopEachEndInARestartRequest)
{
    // The processor itself reports the latency on the audio thread, and nothing else tells of
    // it (VORANT's probe and its report from the message thread are two ways).
    expectEveryLatencySwitchDuringATurnToEndInARestartRequest (
        { VORANT_CLAP_TEST_PLUGIN_PATH, pluginId, "lat", { 0u, 32u }, "gain" });
}

TEST_F (ClapHost, AHostThatActsAtOnceAndFlushesOnItsMainThreadHearsTheRestartOutsideTheFlush)
{
    // The host answers a callback asked for on its main thread inside the request, so inside
    // the flush that brought it; it has neither descriptors nor timers, and runs the plug-in's
    // loop only in those callbacks. Stopped, no audio thread asks for them either.
    const auto input = sine (2, 512, 440.0, 48000.0, 0.1f);

    for (const bool processing : { true, false })
    {
        SCOPED_TRACE (processing ? "processing" : "stopped");
        Instance plugin (VORANT_CLAP_PATH, vorant::identity::clapId, false, false, Manner::atOnceCallbacksToo);
        ASSERT_TRUE (plugin.ready);
        ASSERT_TRUE (plugin.activate (48000.0, 512));

        plugin.set ({ { "mode", 2.0 }, { "lpres", 1.0 } });
        EXPECT_EQ (plugin.restartsDone, 0) << "restarted inside the flush";

        const auto hostTurn = [&]
        {
            if (processing)
                plugin.process (input, 512);
            plugin.pumpOnce();
        };
        EXPECT_TRUE (vorant::test::pumpUntil ([&] { return plugin.active && plugin.latency->get (plugin.plugin) == 9216u; }, hostTurn))
            << "latency " << plugin.latency->get (plugin.plugin);
        expectNothingInsideTheHostsCalls (plugin);
    }
}

//==============================================================================
// A +6 dB Bell at 1 kHz for band 1.
const std::vector<std::pair<const char*, double>> bellSettings { { "b01_used", 1.0 }, { "b01_on", 1.0 }, { "b01_type", 0.0 },
                                                                  { "b01_freq", 1000.0 }, { "b01_gain", 6.0 }, { "b01_q", 1.0 } };

struct Render
{
    std::vector<std::vector<float>> out;
    uint32_t latency = 0;
    long waits = 0;
};

// Renders `input` through VORANT in Linear Phase High at 44.1 kHz in blocks of 512, as fast
// as the machine allows, with the Bell set before activation or arriving as events at t = 0.
Render renderInLinearHigh (const std::vector<std::vector<float>>& input, int32_t renderMode, bool bellBeforeActivation)
{
    Render result;
    Instance plugin;
    EXPECT_TRUE (plugin.ready);
    const auto* render = plugin.ext<clap_plugin_render> (clapExtRender);
    EXPECT_NE (render, nullptr);

    if (! plugin.ready || render == nullptr)
        return result;

    EXPECT_FALSE (render->has_hard_realtime_requirement (plugin.plugin));
    EXPECT_TRUE (render->set (plugin.plugin, renderMode));
    plugin.set ({ { "mode", 2.0 }, { "lpres", 2.0 } });

    EventList bell;
    if (bellBeforeActivation)
        plugin.set (bellSettings);
    else
        for (auto& [id, v] : bellSettings)
            bell.value (idOf (id), v, 0);

    EXPECT_TRUE (plugin.activate (44100.0, 512));
    result.latency = plugin.latency->get (plugin.plugin);
    plugin.countProcessWaits = true;
    result.out = plugin.process (input, 512, &bell);
    result.waits = plugin.waitsInProcess;
    return result;
}

std::vector<std::vector<float>> noise (uint32_t channels, uint32_t length, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    std::vector<std::vector<float>> result (channels, std::vector<float> (length));

    for (auto& c : result)
        for (auto& v : c)
            v = uniform (random);

    return result;
}

TEST_F (ClapHost, OfflineRendersAreIdenticalAndHearABellChangeAtOnce)
{
    const auto input = noise (2, 141120, 7); // 3.2 s
    const auto first = renderInLinearHigh (input, clapRenderOffline, false);
    const auto second = renderInLinearHigh (input, clapRenderOffline, false);
    // The same Bell already in place when the plug-in was activated: its kernel is built then.
    const auto settled = renderInLinearHigh (input, clapRenderOffline, true);
    ASSERT_EQ (first.latency, 17408u);
    ASSERT_EQ (settled.latency, first.latency);

    for (size_t c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c);
        ASSERT_EQ (first.out[c].size(), input[c].size());
        EXPECT_EQ (std::memcmp (first.out[c].data(), second.out[c].data(), first.out[c].size() * sizeof (float)), 0)
            << "two offline renders differ";

        // From the first block after the latency on, the render hears the Bell as if it had
        // always been there.
        double worst = 0.0;
        for (size_t i = first.latency; i < input[c].size(); ++i)
            worst = std::max (worst, (double) std::abs (first.out[c][i] - settled.out[c][i]));
        EXPECT_LT (worst, 1.0e-5);

        // And the Bell is there: the output is not the input delayed.
        double difference = 0.0, power = 0.0;
        for (size_t i = first.latency; i < input[c].size(); ++i)
        {
            const double d = settled.out[c][i] - input[c][i - first.latency];
            difference += d * d;
            power += (double) input[c][i - first.latency] * input[c][i - first.latency];
        }
        EXPECT_GT (std::sqrt (difference / power), 0.05);
    }
}

TEST_F (ClapHost, RealTimeProcessingNeverWaitsOnTheAudioThread)
{
    // A wait inside process() (for the kernel of a Bell change, as an offline render does) is
    // a voluntary context switch of the audio thread; real-time processing makes none.
    const auto input = noise (2, 44100, 8);
    const auto offline = renderInLinearHigh (input, clapRenderOffline, false);
    const auto realtime = renderInLinearHigh (input, clapRenderRealtime, false);
    EXPECT_GT (offline.waits, 0) << "the count does not see the offline render wait for its kernel";
    EXPECT_EQ (realtime.waits, 0);
}

TEST_F (ClapHost, StateLoadTakesAWholeChunkOrNothing)
{
    ByteStreams good;
    {
        Instance a;
        ASSERT_TRUE (a.ready);
        a.set ({ { "b01_used", 1.0 }, { "b01_gain", 9.0 }, { "b02_used", 1.0 }, { "b02_gain", -7.0 }, { "outputGain", -2.0 } });
        ASSERT_TRUE (a.state->save (a.plugin, &good.out));
    }
    ASSERT_GT (good.bytes.size(), 100u);

    Instance b;
    ASSERT_TRUE (b.ready);
    b.set ({ { "b01_gain", 3.0 } });
    const auto load = [&] (std::vector<uint8_t> bytes)
    {
        ByteStreams s;
        s.bytes = std::move (bytes);
        return b.state->load (b.plugin, &s.in);
    };
    const auto near = [] (double a, double b) { return std::abs (a - b) < 1.0e-4; };
    const auto unchanged = [&] { return near (b.value ("b01_gain"), 3.0) && near (b.value ("outputGain"), 0.0) && near (b.value ("b02_gain"), 0.0); };
    ASSERT_TRUE (unchanged());

    EXPECT_FALSE (load ({}));
    EXPECT_TRUE (unchanged());

    // Every cut: the bands before the cut are never applied.
    for (size_t size = 1; size + 1 < good.bytes.size(); size += 1 + size / 8)
    {
        EXPECT_FALSE (load ({ good.bytes.begin(), good.bytes.begin() + (long) size })) << size;
        ASSERT_TRUE (unchanged()) << "cut at " << size;
    }

    std::mt19937 random (12);
    for (int trial = 0; trial < 200; ++trial)
    {
        std::vector<uint8_t> noise ((size_t) (random() % 4096));
        for (auto& v : noise)
            v = (uint8_t) random();
        if (trial % 2 == 0 && noise.size() >= 8)
            std::memcpy (noise.data(), good.bytes.data(), 8); // the right header, a wrong body
        EXPECT_FALSE (load (noise)) << "trial " << trial;
        ASSERT_TRUE (unchanged()) << "trial " << trial;
    }

    EXPECT_TRUE (load (good.bytes));
    EXPECT_NEAR (b.value ("b01_gain"), 9.0, 1.0e-4);
    EXPECT_NEAR (b.value ("b02_gain"), -7.0, 1.0e-4);
}

TEST_F (ClapHost, TextsComeBackAsThemselvesAndNonsenseIsRefused)
{
    Instance plugin;
    ASSERT_TRUE (plugin.ready);
    const auto text = [&] (const char* id, double v)
    {
        char t[64] {};
        EXPECT_TRUE (plugin.params->value_to_text (plugin.plugin, idOf (id), v, t, sizeof (t)));
        return std::string (t);
    };

    EXPECT_EQ (text ("b01_freq", 1000.0), "1.00 kHz");
    EXPECT_EQ (text ("b01_freq", 250.0), "250 Hz");

    // Typed texts as a user writes them, and each text the plug-in shows: the value read
    // back shows the same text again.
    for (const char* typed : { "10.0k Hz", "10 kHz", "1.00 kHz", "10000", "2.5k", "440 Hz" })
    {
        double v = 0.0;
        ASSERT_TRUE (plugin.params->text_to_value (plugin.plugin, idOf ("b01_freq"), typed, &v)) << typed;
        const auto shown = text ("b01_freq", v);
        double again = 0.0;
        ASSERT_TRUE (plugin.params->text_to_value (plugin.plugin, idOf ("b01_freq"), shown.c_str(), &again)) << shown;
        EXPECT_EQ (text ("b01_freq", again), shown) << typed;
    }
    double ten = 0.0;
    ASSERT_TRUE (plugin.params->text_to_value (plugin.plugin, idOf ("b01_freq"), "10.0k Hz", &ten));
    EXPECT_EQ (text ("b01_freq", ten), "10.0 kHz");

    struct Refused { const char* id; const char* text; };
    for (auto [id, typed] : { Refused { "b01_freq", "abc" }, Refused { "b01_freq", "" }, Refused { "outputGain", "loud" },
                              Refused { "mode", "Sideways" }, Refused { "b01_gain", "nan" } })
    {
        double v = 12345.0;
        EXPECT_FALSE (plugin.params->text_to_value (plugin.plugin, idOf (id), typed, &v)) << id << " '" << typed << "'";
    }
    double nan = 0.0;
    EXPECT_FALSE (plugin.params->value_to_text (plugin.plugin, idOf ("b01_freq"), std::nan (""), (char*) &nan, 8));
}

TEST_F (ClapHost, NonFiniteValuesFromTheHostNeverReachTheParameters)
{
    Instance plugin;
    ASSERT_TRUE (plugin.ready);
    plugin.set ({ { "b01_gain", 5.0 }, { "b01_freq", 800.0 } });
    plugin.set ({ { "b01_gain", std::nan ("") }, { "b01_freq", INFINITY } });
    EXPECT_NEAR (plugin.value ("b01_gain"), 5.0, 1.0e-4);
    EXPECT_NEAR (plugin.value ("b01_freq"), 800.0, 0.01);

    for (uint32_t i = 0; i < plugin.params->count (plugin.plugin); ++i)
    {
        clap_param_info info {};
        plugin.params->get_info (plugin.plugin, i, &info);
        double v = std::nan ("");
        ASSERT_TRUE (plugin.params->get_value (plugin.plugin, info.id, &v));
        ASSERT_TRUE (std::isfinite (v) && v >= info.min_value && v <= info.max_value) << info.name;
    }
}

//==============================================================================
// The torture: per trial a rate, a layout, the render mode, and three activation cycles (at
// random rates) in which the audio thread processes random block sizes with bad input on the
// main and sidechain ports and random parameter events (NaN, infinities and values far out of
// range among them) while the main thread loads good, cut-off, bit-flipped and random states
// and runs the message loop. The output is always finite, process() touches the heap not once,
// every parameter stays finite and in range, and back at the defaults the input comes through.

unsigned environmentNumber (const char* name, unsigned fallback)
{
    const char* text = std::getenv (name);
    return text != nullptr && *text != 0 ? (unsigned) std::strtoul (text, nullptr, 10) : fallback;
}

enum class Feed { noise, nan, inf, denormal, square };

void fillChannel (float* d, uint32_t n, Feed feed, std::mt19937& random)
{
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

    for (uint32_t i = 0; i < n; ++i)
    {
        switch (feed)
        {
            case Feed::noise:    d[i] = noise (random); break;
            case Feed::nan:      d[i] = i % 5 == 0 ? std::numeric_limits<float>::quiet_NaN() : noise (random); break;
            case Feed::inf:      d[i] = i % 7 == 0 ? (i % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity() : noise (random); break;
            case Feed::denormal: d[i] = std::numeric_limits<float>::denorm_min() * (float) (1 + i % 3); break;
            case Feed::square:   d[i] = (i / 37) % 2 == 0 ? 1.0f : -1.0f; break;
        }
    }
}

// A value a host might send for `info`: mostly in range, sometimes not a number, infinite or
// far outside the range.
double hostValue (const clap_param_info& info, std::mt19937& random)
{
    switch (random() % 12)
    {
        case 0:  return std::numeric_limits<double>::quiet_NaN();
        case 1:  return (random() % 2 == 0 ? 1.0 : -1.0) * std::numeric_limits<double>::infinity();
        case 2:  return (random() % 2 == 0 ? 1.0 : -1.0) * 1.0e30;
        default: return std::uniform_real_distribution<double> (info.min_value, info.max_value) (random);
    }
}

void clapTortureTrial (unsigned seed, double& largestPeak)
{
    constexpr double rates[] { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 };
    constexpr uint32_t blockSizes[] { 0, 1, 2, 3, 17, 64, 511, 512, 4096 };
    constexpr uint32_t maxFrames = 4096;
    std::mt19937 random (seed);

    const bool mono = random() % 3 == 0;
    const uint32_t channels = mono ? 1 : 2;
    const uint32_t sidechain = random() % 3 == 0 ? 0 : channels;
    const bool offline = seed % 2 == 0;
    // The host offers fds and timers, timers only, or neither for the plug-in's message loop.
    const auto offers = random() % 3;
    const auto description = (::testing::Message() << "seed " << seed << ", " << channels << " channels, sidechain "
                                                    << sidechain << (offline ? ", offline" : ", real time") << ", host offers "
                                                    << (offers == 0 ? "fds and timers" : offers == 1 ? "timers" : "neither"))
                                 .GetString();
    SCOPED_TRACE (description);
    std::cout << "[ torture  ] CLAP " << description << std::endl;

    Instance plugin (VORANT_CLAP_PATH, vorant::identity::clapId, offers == 0, offers != 2);
    ASSERT_TRUE (plugin.ready);
    if (mono)
        ASSERT_TRUE (plugin.configs->select (plugin.plugin, 1));
    plugin.sidechainChannels = sidechain;

    const auto* render = plugin.ext<clap_plugin_render> (clapExtRender);
    ASSERT_NE (render, nullptr);
    ASSERT_TRUE (render->set (plugin.plugin, offline ? clapRenderOffline : clapRenderRealtime));

    std::vector<clap_param_info> infos (plugin.params->count (plugin.plugin));
    for (uint32_t i = 0; i < infos.size(); ++i)
        ASSERT_TRUE (plugin.params->get_info (plugin.plugin, i, &infos[i]));

    // A state of random settings, saved before it is loaded again and again while processing.
    ByteStreams saved;
    {
        EventList in, out;
        for (int k = 0; k < 60; ++k)
        {
            const auto& info = infos[random() % infos.size()];
            in.value (info.id, std::uniform_real_distribution<double> (info.min_value, info.max_value) (random));
        }
        for (int k = 0; k < 8; ++k)
            in.value (idOf (bandId (1 + (int) (random() % numBands), "used")), 1.0);
        plugin.params->flush (plugin.plugin, &in.input, &out.output);
        ASSERT_TRUE (plugin.state->save (plugin.plugin, &saved.out));
    }

    const auto loadState = [&]
    {
        ByteStreams s;
        s.bytes = saved.bytes;
        switch (random() % 4)
        {
            case 0: // the whole chunk: taken
                EXPECT_TRUE (plugin.state->load (plugin.plugin, &s.in));
                break;
            case 1: // cut off: refused
                s.bytes.resize (random() % s.bytes.size());
                EXPECT_FALSE (plugin.state->load (plugin.plugin, &s.in)) << "a chunk cut at " << s.bytes.size();
                break;
            case 2: // bit flips: taken or refused, as long as nothing breaks
                for (int f = 0; f < 8; ++f)
                    s.bytes[random() % s.bytes.size()] ^= (uint8_t) (1u << (random() % 8));
                plugin.state->load (plugin.plugin, &s.in);
                break;
            default: // noise: refused
                for (auto& b : s.bytes)
                    b = (uint8_t) random();
                EXPECT_FALSE (plugin.state->load (plugin.plugin, &s.in));
                break;
        }
    };

    plugin.countProcessAllocations = true;

    for (int cycle = 0; cycle < 3; ++cycle)
    {
        const double rate = rates[random() % std::size (rates)];
        SCOPED_TRACE (::testing::Message() << "cycle " << cycle << ", " << rate << " Hz");
        ASSERT_TRUE (plugin.activate (rate, maxFrames));

        bool finite = true;
        std::thread audio ([&, r = std::mt19937 (seed * 7919u + (unsigned) cycle)] () mutable {
            onAudioThread = true;
            std::vector<std::vector<float>> in (channels, std::vector<float> (maxFrames)), out = in,
                                            side (std::max (1u, sidechain), std::vector<float> (maxFrames));
            std::vector<float*> inPointers, outPointers, sidePointers;
            for (auto& c : in) inPointers.push_back (c.data());
            for (auto& c : out) outPointers.push_back (c.data());
            for (auto& c : side) sidePointers.push_back (c.data());
            EventList events, outEvents;
            events.events.reserve (16);
            outEvents.events.reserve (16);

            // A quarter of a second of audio per cycle.
            for (uint32_t done = 0; done < (uint32_t) (rate / 4);)
            {
                const auto n = blockSizes[r() % std::size (blockSizes)];
                const auto feed = [&] { return r() % 4 == 0 ? (Feed) (1 + r() % 4) : Feed::noise; };
                const auto mainFeed = feed(), sideFeed = feed();
                for (auto& c : in) fillChannel (c.data(), n, mainFeed, r);
                for (auto& c : side) fillChannel (c.data(), n, sideFeed, r);

                events.events.clear();
                outEvents.events.clear();
                if (n > 0)
                {
                    std::vector<uint32_t> times (r() % 5);
                    for (auto& t : times) t = r() % n;
                    std::sort (times.begin(), times.end());
                    for (auto t : times)
                    {
                        // A third of them switch a band on, so that many bands take part.
                        if (r() % 3 == 0)
                        {
                            events.value (idOf (bandId (1 + (int) (r() % numBands), "used")), 1.0, t);
                            continue;
                        }
                        const auto& info = infos[r() % infos.size()];
                        events.value (info.id, hostValue (info, r), t);
                    }
                }

                plugin.processOnce (inPointers.data(), sidePointers.data(), outPointers.data(), channels, n, done,
                                    &events.input, &outEvents.output);

                for (auto& c : out)
                    for (uint32_t i = 0; i < n; ++i)
                    {
                        finite &= std::isfinite (c[i]);
                        largestPeak = std::max (largestPeak, (double) std::abs (c[i]));
                    }

                done += std::max (n, 1u);
            }
        });

        // The main thread meanwhile: state loads between turns of the message loop.
        for (int k = 0; k < 12; ++k)
        {
            loadState();
            plugin.pumpOnce();
        }

        audio.join();
        EXPECT_TRUE (finite) << "non-finite output";
        plugin.deactivate();
        plugin.pumpTurns (2);
    }

    EXPECT_FALSE (plugin.testHost.mainThreadViolation);

    for (auto& info : infos)
    {
        double v = std::nan ("");
        ASSERT_TRUE (plugin.params->get_value (plugin.plugin, info.id, &v));
        ASSERT_TRUE (std::isfinite (v) && v >= info.min_value && v <= info.max_value) << info.name << " " << v;
    }

    // Back at the defaults with clean noise, the input comes through at the reported latency.
    {
        EventList in, out;
        for (auto& info : infos)
            in.value (info.id, info.default_value);
        plugin.params->flush (plugin.plugin, &in.input, &out.output);
    }
    ASSERT_TRUE (plugin.activate (48000.0, 512));
    const auto latency = plugin.latency->get (plugin.plugin);
    EXPECT_TRUE (plugin.pumpUntil ([&] {
        std::vector<std::vector<float>> noise (channels, std::vector<float> (8 * 512));
        for (auto& c : noise)
            fillChannel (c.data(), (uint32_t) c.size(), Feed::noise, random);
        const auto out = plugin.process (noise, 512);
        for (uint32_t c = 0; c < channels; ++c)
            for (size_t i = 4 * 512; i < out[c].size(); ++i)
                if (i < latency || std::abs (out[c][i] - noise[c][i - latency]) > 1.0e-4f)
                    return false;
        return true;
    })) << "the input does not come through at the defaults";
    EXPECT_EQ (plugin.heapCallsInProcess, 0) << "heap calls inside process";
}

TEST_F (ClapHost, TortureTrialsKeepTheOutputFiniteTheHeapUntouchedAndTheParametersInRange)
{
    // Each trial runs in a child process of its own, so a trial that crashes or hangs is
    // counted and named by its seed, and the others still run. VORANT_TORTURE_TRIALS,
    // VORANT_TORTURE_SEED and VORANT_TORTURE_JOBS choose how many, from which and how many
    // at once.
    if (const auto trial = vorant::test::childTrial ("VORANT_CLAP_TORTURE_CHILD"); trial >= 0)
    {
        double peak = 0.0;
        clapTortureTrial ((unsigned) trial, peak);
        std::cout << "torture-peak=" << peak << std::endl;
        return;
    }

    const unsigned trials = environmentNumber ("VORANT_TORTURE_TRIALS", 8);
    const unsigned firstSeed = environmentNumber ("VORANT_TORTURE_SEED", 1);
    double largestPeak = 0.0;
    int failed = 0;

    vorant::test::runTrialsInChildren ("VORANT_CLAP_TORTURE_CHILD", firstSeed, trials, environmentNumber ("VORANT_TORTURE_JOBS", 2),
                                       [&] (unsigned seed, const vorant::test::ChildOutcome& outcome)
    {
        std::cout << "[ torture  ] CLAP seed " << seed << ": " << outcome.describe() << std::endl;
        EXPECT_TRUE (outcome.passed()) << "seed " << seed << " " << outcome.describe()
                                       << " (repeat it with VORANT_TORTURE_SEED=" << seed << " VORANT_TORTURE_TRIALS=1):\n"
                                       << outcome.output;
        failed += outcome.passed() ? 0 : 1;
        largestPeak = std::max (largestPeak, outcome.number ("torture-peak"));
    });

    std::cout << "[ torture  ] CLAP: " << trials << " trials from seed " << firstSeed << ", " << failed
              << " failed, largest peak " << 20.0 * std::log10 (std::max (largestPeak, 1.0e-30)) << " dBFS" << std::endl;
}

} // namespace

