// A VST3 host of its own, built on the SDK's interfaces alone, that shows several instances'
// editors the way Ardour does: one run loop for the whole process, handed to every view by its
// frame, and run by the host's main loop. Each view sits in an X window of the host's; the host
// works the editors with the X events a user's pointer makes and reads back what they paint.

// This file defines the identifiers of the interfaces it includes.
#define INIT_CLASS_IID
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Steinberg;

namespace
{
using Clock = std::chrono::steady_clock;

/** Reference counting for the objects the host owns and hands to the plug-in: it counts, and
    never deletes (the test owns them). */
template <typename Interface>
class HostOwned : public Interface
{
public:
    uint32 PLUGIN_API addRef() override { return (uint32) ++references; }
    uint32 PLUGIN_API release() override { return (uint32) --references; }

    /** The references the plug-in holds now. */
    int referencesHeld() const { return references.load(); }

protected:
    /** The queryInterface of an object that is an Interface and an FUnknown only. */
    tresult answer (const TUID iid, void** obj)
    {
        if (FUnknownPrivate::iidEqual (iid, Interface::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            addRef();
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

private:
    std::atomic<int> references { 0 };
};

//==============================================================================
/** A host's run loop as the SDK describes it: the plug-in registers event handlers for file
    descriptors and timers, and the host's main loop calls each handler whose descriptor is
    readable and each timer that is due. Host thread. */
class HostRunLoop final : public HostOwned<Linux::IRunLoop>
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override { return answer (iid, obj); }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        noteCall();
        if (handler == nullptr || fd < 0)
            return kInvalidArgument;
        handlers.push_back ({ handler, fd });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        noteCall();
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (const auto& h) { return h.handler == handler; }),
                        handlers.end());
        return kResultTrue;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        noteCall();
        if (handler == nullptr || milliseconds == 0)
            return kInvalidArgument;
        const auto interval = std::chrono::milliseconds (milliseconds);
        timers.push_back ({ handler, interval, Clock::now() + interval });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        noteCall();
        timers.remove_if ([handler] (const auto& t) { return t.handler == handler; });
        return kResultTrue;
    }

    /** One turn of the host's main loop: waits at most `longest` for a registered descriptor
        to become readable or a timer to fall due, then calls the handler of every readable
        descriptor and every timer that is due. A handler may register or unregister others
        meanwhile; one taken out before its turn is not called. */
    void runOnce (std::chrono::milliseconds longest = std::chrono::milliseconds (5))
    {
        auto wait = longest;
        for (const auto& t : timers)
            wait = std::clamp (std::chrono::duration_cast<std::chrono::milliseconds> (t.due - Clock::now()),
                               std::chrono::milliseconds (0), wait);

        std::vector<pollfd> polled;
        for (const auto& h : handlers)
            polled.push_back ({ h.fd, POLLIN, 0 });
        ::poll (polled.data(), (nfds_t) polled.size(), (int) wait.count());

        const auto registered = handlers;
        for (size_t i = 0; i < polled.size(); ++i)
            if ((polled[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && isRegistered (registered[i]))
                registered[i].handler->onFDIsSet (registered[i].fd);

        std::vector<Linux::ITimerHandler*> due;
        for (auto& t : timers)
            if (t.due <= Clock::now())
            {
                due.push_back (t.handler);
                t.due = Clock::now() + t.interval;
            }
        for (auto* handler : due)
            if (std::any_of (timers.begin(), timers.end(), [handler] (const auto& t) { return t.handler == handler; }))
                handler->onTimer();
    }

    /** How many descriptors the plug-in has registered. */
    size_t eventHandlers() const { return handlers.size(); }

    /** The host stops running this loop (the window it belongs to has closed): the plug-in
        must not call into it after that. */
    void stop() { stopped = true; }
    int callsAfterStop() const { return lateCalls; }

private:
    struct Handler
    {
        Linux::IEventHandler* handler;
        Linux::FileDescriptor fd;
        bool operator== (const Handler& other) const { return handler == other.handler && fd == other.fd; }
    };

    struct Timer
    {
        Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };

    bool isRegistered (const Handler& h) const { return std::find (handlers.begin(), handlers.end(), h) != handlers.end(); }
    void noteCall() { lateCalls += stopped ? 1 : 0; }

    std::vector<Handler> handlers;
    std::list<Timer> timers;
    bool stopped = false;
    int lateCalls = 0;
};

//==============================================================================
/** What the plug-in tells the host through its component handler: parameter edits and
    restart requests. Restart requests may come on the plug-in's own message thread. */
class ComponentHandler final : public HostOwned<Vst::IComponentHandler>
{
public:
    enum class Edit { begin, perform, end };

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override { return answer (iid, obj); }
    tresult PLUGIN_API beginEdit (Vst::ParamID id) override { return note (Edit::begin, id); }
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue) override { return note (Edit::perform, id); }
    tresult PLUGIN_API endEdit (Vst::ParamID id) override { return note (Edit::end, id); }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        restartFlags.fetch_or (flags);
        return kResultTrue;
    }

    /** How many edits have come so far; edits since then are read with gestureSince. */
    size_t editsSoFar() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return edits.size();
    }

    /** Whether the plug-in has made a whole gesture on the parameter since the first `from`
        edits: beginEdit, a value, endEdit. */
    bool gestureSince (size_t from, Vst::ParamID id) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        std::vector<Edit> seen;
        for (size_t i = from; i < edits.size(); ++i)
            if (edits[i].second == id && (seen.empty() || seen.back() != edits[i].first))
                seen.push_back (edits[i].first);
        return seen == std::vector<Edit> { Edit::begin, Edit::perform, Edit::end };
    }

    /** Whether the plug-in has made an edit of the parameter since the first `from` edits. */
    bool editedSince (size_t from, Vst::ParamID id) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return std::any_of (edits.begin() + (std::ptrdiff_t) std::min (from, edits.size()), edits.end(),
                            [id] (const auto& e) { return e.first == Edit::perform && e.second == id; });
    }

    std::atomic<int32> restartFlags { 0 };

private:
    tresult note (Edit kind, Vst::ParamID id)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        edits.emplace_back (kind, id);
        return kResultTrue;
    }

    mutable std::mutex mutex;
    std::vector<std::pair<Edit, Vst::ParamID>> edits;
};

class HostApplication final : public HostOwned<Vst::IHostApplication>
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override { return answer (iid, obj); }

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char text[] = "VST3 views host test";
        std::fill (name, name + 128, 0);
        std::copy (std::begin (text), std::end (text), name);
        return kResultTrue;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
};

//==============================================================================
/** The built VST3 library, entered and left as a host does. */
class Vst3Module
{
public:
    explicit Vst3Module (const char* path)
    {
        handle = dlopen (path, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
        {
            error = dlerror();
            return;
        }
        using Entry = bool (*) (void*);
        using GetFactory = IPluginFactory* (*)();
        auto* entry = reinterpret_cast<Entry> (dlsym (handle, "ModuleEntry"));
        auto* getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr || ! entry (handle))
        {
            error = "ModuleEntry or GetPluginFactory failed";
            return;
        }
        factory = owned (getFactory());
    }

    ~Vst3Module()
    {
        factory = nullptr;
        if (handle != nullptr)
        {
            if (auto* exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
                exit();
            dlclose (handle);
        }
    }

    void* handle = nullptr;
    IPtr<IPluginFactory> factory;
    std::string error;
};

/** Compares a parameter title (UTF-16) with ASCII text. */
bool titleIs (const Vst::String128 title, const char* text)
{
    size_t i = 0;
    for (; text[i] != 0; ++i)
        if (title[i] != (Vst::TChar) text[i])
            return false;
    return title[i] == 0;
}

/** One instance as a host keeps it once it is on a track: component and controller created,
    initialised, connected, set up for processing and active. Released the way a host removes
    it: deactivated, disconnected, terminated, released. */
class Instance
{
public:
    Instance (IPluginFactory& factory, Vst::IHostApplication& host)
    {
        PClassInfo info {};
        for (int32 i = 0; i < factory.countClasses() && ! ready; ++i)
            ready = factory.getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0;
        if (! ready)
            return;

        Vst::IComponent* createdComponent = nullptr;
        ready = factory.createInstance (info.cid, Vst::IComponent::iid, (void**) &createdComponent) == kResultOk;
        component = owned (createdComponent);
        ready = ready && component->initialize (&host) == kResultOk;

        TUID controllerClass {};
        Vst::IEditController* createdController = nullptr;
        ready = ready && component->getControllerClassId (controllerClass) == kResultOk
             && factory.createInstance (controllerClass, Vst::IEditController::iid, (void**) &createdController) == kResultOk;
        controller = owned (createdController);
        ready = ready && controller->initialize (&host) == kResultOk && controller->setComponentHandler (&handler) == kResultOk;

        componentPoint = FUnknownPtr<Vst::IConnectionPoint> (component);
        controllerPoint = FUnknownPtr<Vst::IConnectionPoint> (controller);
        ready = ready && componentPoint && controllerPoint && componentPoint->connect (controllerPoint) == kResultOk
             && controllerPoint->connect (componentPoint) == kResultOk;

        processor = FUnknownPtr<Vst::IAudioProcessor> (component);
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, 48000.0 };
        ready = ready && processor && processor->setupProcessing (setup) == kResultOk && component->setActive (true) == kResultOk;
    }

    ~Instance()
    {
        if (component && processor)
            component->setActive (false);
        if (componentPoint && controllerPoint)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        componentPoint = nullptr;
        controllerPoint = nullptr;
        processor = nullptr;
        if (controller)
        {
            controller->setComponentHandler (nullptr);
            controller->terminate();
        }
        if (component)
            component->terminate();
        controller = nullptr;
        component = nullptr;
    }

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    /** The id of the parameter of that title; kNoParamId if there is none. */
    Vst::ParamID parameter (const char* title) const
    {
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            if (controller->getParameterInfo (i, info) == kResultOk && titleIs (info.title, title))
                return info.id;
        }
        return Vst::kNoParamId;
    }

    /** Sets a parameter from the host, as automation or a generic control does. */
    void set (const char* title, double normalised) { controller->setParamNormalized (parameter (title), normalised); }
    double value (const char* title) const { return controller->getParamNormalized (parameter (title)); }

    bool ready = false;
    ComponentHandler handler;
    IPtr<Vst::IComponent> component;
    IPtr<Vst::IEditController> controller;
    IPtr<Vst::IConnectionPoint> componentPoint, controllerPoint;
    IPtr<Vst::IAudioProcessor> processor;
};

//==============================================================================
/** The part of the screen the host gives a view: a window of the host's own, the frame that
    answers the view's resize requests, and the run loop the frame hands out. Its contents are
    kept off screen (Composite), so what the view paints can be read back whatever lies over it. */
class EditorFrame final : public HostOwned<IPlugFrame>
{
public:
    EditorFrame (Display* d, HostRunLoop& l, int x, int y, int width, int height)
        : display (d), loop (l)
    {
        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        attributes.background_pixel = BlackPixel (display, DefaultScreen (display));
        window = XCreateWindow (display, DefaultRootWindow (display), x, y, (unsigned) width, (unsigned) height, 0,
                                CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XCompositeRedirectWindow (display, window, CompositeRedirectAutomatic);
        XMapWindow (display, window);
        XSync (display, False);
    }

    ~EditorFrame()
    {
        XDestroyWindow (display, window);
        XSync (display, False);
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
            return loop.queryInterface (iid, obj);
        return answer (iid, obj);
    }

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        if (view == nullptr || newSize == nullptr)
            return kInvalidArgument;
        XResizeWindow (display, window, (unsigned) newSize->getWidth(), (unsigned) newSize->getHeight());
        XSync (display, False);
        return view->onSize (newSize);
    }

    Display* const display;
    HostRunLoop& loop;
    Window window = 0;
};

/** A view's window contents as 32-bit pixels, row by row. */
struct Picture
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;

    bool operator== (const Picture& other) const { return width == other.width && height == other.height && pixels == other.pixels; }
    bool operator!= (const Picture& other) const { return ! (*this == other); }
};

/** A point in a view, in the view's pixels. */
struct Spot
{
    int x, y;
};

//==============================================================================
/** An instance's editor on the host's screen: its view, attached to a frame's window. */
class Editor
{
public:
    /** Opens the view in a window whose left edge is at x, and moves x on past the window. */
    Editor (Instance& i, Display* display, HostRunLoop& loop, int& x)
        : instance (i)
    {
        view = owned (instance.controller->createView (Vst::ViewType::kEditor));
        if (view && view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) == kResultTrue)
            attachTo (display, loop, x);
    }

    ~Editor() { close(); }

    Editor (const Editor&) = delete;
    Editor& operator= (const Editor&) = delete;

    /** The host's window closes: the view is removed from it; the host may keep the view. */
    void remove()
    {
        if (attached)
            view->removed();
        attached = false;
        frame.reset();
        plugin = 0;
    }

    /** Closed as Ardour closes an editor: removed, its frame cleared, released. */
    void close()
    {
        if (attached)
            view->removed();
        attached = false;
        if (view)
            view->setFrame (nullptr);
        view = nullptr;
        frame.reset();
        plugin = 0;
    }

    /** Closed as the VST3 SDK's own editor host closes one: its frame cleared first, then
        removed and released. */
    void closeFrameFirst()
    {
        view->setFrame (nullptr);
        close();
    }

    /** Released while still attached, without removed(). */
    void dropAttached()
    {
        attached = false;
        view = nullptr;
        frame.reset();
        plugin = 0;
    }

    /** Attaches the view to a new window of the host's, as the constructor does, of the size
        the view had last (a removed view has none). */
    void attachTo (Display* display, HostRunLoop& loop, int& x)
    {
        if (view->getSize (&size) != kResultTrue && size.getWidth() <= 0)
            return;
        frame = std::make_unique<EditorFrame> (display, loop, x, 0, size.getWidth(), size.getHeight());
        x += size.getWidth() + 20;
        view->setFrame (frame.get());
        attached = view->attached (reinterpret_cast<void*> (frame->window), kPlatformTypeX11EmbedWindowID) == kResultOk;
    }

    /** The window the plug-in put inside the host's, 0 until it has one. */
    Window pluginWindow()
    {
        if (plugin == 0 && frame != nullptr)
        {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            XQueryTree (frame->display, frame->window, &root, &parent, &children, &count);
            plugin = count > 0 ? children[0] : 0;
            if (children != nullptr)
                XFree (children);
        }
        return plugin;
    }

    /** What the host's window shows around a spot, 2 * radius + 1 pixels square. */
    Picture around (Spot centre, int radius = 12) const
    {
        Picture picture;
        picture.width = picture.height = 2 * radius + 1;
        XSync (frame->display, False);
        if (auto* image = XGetImage (frame->display, frame->window, centre.x - radius, centre.y - radius, (unsigned) picture.width,
                                     (unsigned) picture.height, AllPlanes, ZPixmap))
        {
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x)
                    picture.pixels.push_back ((uint32_t) XGetPixel (image, x, y));
            XDestroyImage (image);
        }
        return picture;
    }

    Instance& instance;
    IPtr<IPlugView> view;
    std::unique_ptr<EditorFrame> frame;
    ViewRect size {};
    Window plugin = 0;
    bool attached = false;
};

//==============================================================================
/** The pointer of the host's display, as X delivers it to the window under it: motion, presses
    and releases of the left button, sent to the plug-in's window with the times a user's hand
    would give them. */
class Pointer
{
public:
    explicit Pointer (Display* d) : display (d) {}

    void moveTo (Window w, Spot s, bool buttonDown)
    {
        XEvent e {};
        e.xmotion.type = MotionNotify;
        fill (e.xmotion, w, s);
        e.xmotion.state = buttonDown ? Button1Mask : 0;
        e.xmotion.is_hint = NotifyNormal;
        send (w, e, PointerMotionMask | (buttonDown ? Button1MotionMask : 0));
    }

    void press (Window w, Spot s) { button (w, s, ButtonPress); }
    void releaseAt (Window w, Spot s) { button (w, s, ButtonRelease); }

    /** A press and a release where the pointer is. */
    void click (Window w, Spot s)
    {
        press (w, s);
        releaseAt (w, s);
    }

    /** Presses at `from`, moves in steps to `to` and releases there. */
    void drag (Window w, Spot from, Spot to)
    {
        moveTo (w, from, false);
        press (w, from);
        constexpr int steps = 8;
        for (int i = 1; i <= steps; ++i)
            moveTo (w, { from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps }, true);
        releaseAt (w, to);
    }

    /** Time passes between gestures: long enough that the next press starts a click of its
        own rather than a double-click with the last one. */
    void pause() { time += 2000; }

private:
    template <typename Event>
    void fill (Event& e, Window w, Spot s)
    {
        time += 16;
        e.display = display;
        e.window = w;
        e.root = DefaultRootWindow (display);
        e.subwindow = 0;
        e.time = time;
        e.x = s.x;
        e.y = s.y;
        e.x_root = s.x;
        e.y_root = s.y;
        e.same_screen = True;
    }

    void button (Window w, Spot s, int type)
    {
        XEvent e {};
        e.xbutton.type = type;
        fill (e.xbutton, w, s);
        e.xbutton.button = Button1;
        e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        send (w, e, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask);
    }

    void send (Window w, XEvent& e, long mask)
    {
        XSendEvent (display, w, False, mask, &e);
        XFlush (display);
    }

    Display* display;
    ::Time time = 100000;
};

//==============================================================================
class Vst3Views : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { module = new Vst3Module (VORANT_VST3_LIBRARY); }
    static void TearDownTestSuite() { delete std::exchange (module, nullptr); }

    void SetUp() override
    {
        ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "these tests need a display (scripts/test.sh starts one)";
        ASSERT_TRUE (module->factory) << module->error;
        display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr);
        int eventBase = 0, errorBase = 0;
        ASSERT_TRUE (XCompositeQueryExtension (display, &eventBase, &errorBase)) << "the display has no Composite extension";
        pointer = std::make_unique<Pointer> (display);
        nextX = DisplayWidth (display, DefaultScreen (display)) + 100;
        idleMessage = XInternAtom (display, "VORANT_HOST_TEST_IDLE", False);
    }

    void TearDown() override
    {
        editors.clear();
        instances.clear();
        pointer.reset();
        if (display != nullptr)
            XCloseDisplay (display);
    }

    /** A new instance, as when the user inserts the plug-in on a track. */
    Instance& insert()
    {
        instances.push_back (std::make_unique<Instance> (*module->factory, host));
        if (! instances.back()->ready)
            throw std::runtime_error ("the plug-in did not set up as an audio effect on a track");
        return *instances.back();
    }

    /** The instance's editor, its frame handing out `loop` (the host's one loop unless given),
        with band 1 put on its graph by a double-click on an empty spot of it. */
    Editor& open (Instance& instance, HostRunLoop* ownLoop = nullptr)
    {
        auto& loop = ownLoop != nullptr ? *ownLoop : sharedLoop;
        if (std::find (runningLoops.begin(), runningLoops.end(), &loop) == runningLoops.end())
            runningLoops.push_back (&loop);
        editors.push_back (std::make_unique<Editor> (instance, display, loop, nextX));
        auto& editor = *editors.back();
        EXPECT_TRUE (editor.attached) << "the view did not attach";
        if (editor.attached)
            showsItsWindow (editor);
        if (editor.attached && ! HasFailure())
            putBandOne (editor);
        return editor;
    }

    void showsItsWindow (Editor& editor)
    {
        EXPECT_TRUE (run ([&] { return editor.pluginWindow() != 0; })) << "the plug-in put no window in the host's";
    }

    /** Runs the host's loops until done() holds; false if it never does. */
    template <typename Done>
    bool run (Done&& done)
    {
        return vorant::test::pumpUntil (done, [this]
        {
            for (auto* loop : runningLoops)
                loop->runOnce (std::chrono::milliseconds (std::max (1, 5 / (int) runningLoops.size())));
            stirPluginConnections();
        });
    }

    /** The host no longer runs the loop (its window has closed). */
    void stopRunning (HostRunLoop& loop)
    {
        runningLoops.erase (std::find (runningLoops.begin(), runningLoops.end(), &loop));
        loop.stop();
    }

    /** JUCE reads its X connection when its descriptor turns readable, and reads all that
        has come; an event that its X library took in meanwhile, while waiting for a reply,
        waits for the next thing the server sends. A desktop always has something to send (the
        pointer moves, windows change); here the host's pointer stops when a gesture is done,
        so while the host waits it sends every plug-in window a client message it ignores. */
    void stirPluginConnections()
    {
        if (Clock::now() < nextStir)
            return;
        nextStir = Clock::now() + std::chrono::milliseconds (20);

        XEvent e {};
        e.xclient.type = ClientMessage;
        e.xclient.message_type = idleMessage;
        e.xclient.format = 32;
        for (const auto& editor : editors)
            if (editor->attached && (e.xclient.window = editor->pluginWindow()) != 0)
                XSendEvent (display, e.xclient.window, False, NoEventMask, &e);
        XFlush (display);
    }

    /** Where band 1's handle is created: an empty spot in the graph, above the 0 dB line. */
    static Spot bandOneSpot (const Editor& editor)
    {
        return { editor.size.getWidth() * 55 / 100, editor.size.getHeight() * 25 / 100 };
    }

    void putBandOne (Editor& editor)
    {
        auto& instance = editor.instance;
        const auto used = instance.parameter ("Band 1 Used");
        ASSERT_NE (used, Vst::kNoParamId);
        ASSERT_EQ (instance.value ("Band 1 Used"), 0.0);

        // A double-click places a band with its handle under the pointer.
        const auto spot = bandOneSpot (editor);
        const auto before = instance.handler.editsSoFar();
        pointer->pause();
        pointer->moveTo (editor.pluginWindow(), spot, false);
        pointer->click (editor.pluginWindow(), spot);
        pointer->click (editor.pluginWindow(), spot);
        ASSERT_TRUE (run ([&] { return instance.value ("Band 1 Used") == 1.0; }))
            << "a double-click on the graph put no band there";
        EXPECT_TRUE (instance.handler.editedSince (before, used));
        handles[&instance] = spot;
    }

    /** Whether the editor still runs: a change the host makes to band 1 shows in the window
        (the editor's timers read it and it paints it), and band 1's handle answers the pointer
        (a drag of it moves the band, and the host hears the edit). */
    void expectAlive (Editor& editor, const char* which)
    {
        SCOPED_TRACE (which);
        auto& instance = editor.instance;
        auto& handle = handles[&instance];

        // The host switches band 1 on or off; the handle looks different either way.
        const auto shown = editor.around (handle);
        instance.set ("Band 1 Enabled", instance.value ("Band 1 Enabled") > 0.5 ? 0.0 : 1.0);
        EXPECT_TRUE (run ([&] { return editor.around (handle) != shown; }))
            << "the editor did not paint the band the host switched";

        // Dragged to the right and back on the next check, the handle stays in the graph.
        const auto frequency = instance.parameter ("Band 1 Frequency");
        const auto frequencyBefore = instance.value ("Band 1 Frequency");
        const auto home = bandOneSpot (editor);
        const Spot target { handle.x == home.x ? home.x + 80 : home.x, handle.y };
        const auto before = instance.handler.editsSoFar();
        pointer->pause();
        pointer->drag (editor.pluginWindow(), handle, target);
        EXPECT_TRUE (run ([&] { return instance.handler.gestureSince (before, frequency); }))
            << "a drag of the band's handle made no edit of its frequency";
        EXPECT_NE (instance.value ("Band 1 Frequency"), frequencyBefore);
        handle = target;
    }

    /** Releases an instance, as the host does when the user removes it from the track. */
    void release (Instance& instance)
    {
        instances.erase (std::find_if (instances.begin(), instances.end(), [&] (const auto& i) { return i.get() == &instance; }));
        handles.erase (&instance);
    }

    /** Closes and forgets an editor (`how` closes it: Editor::close unless given). */
    void forget (Editor& editor, void (Editor::*how)() = &Editor::close)
    {
        (editor.*how)();
        editors.erase (std::find_if (editors.begin(), editors.end(), [&] (const auto& e) { return e.get() == &editor; }));
    }

    static inline Vst3Module* module = nullptr;
    HostApplication host;
    HostRunLoop sharedLoop;
    std::array<HostRunLoop, 2> windowLoops;
    std::vector<HostRunLoop*> runningLoops;
    Display* display = nullptr;
    std::unique_ptr<Pointer> pointer;
    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<std::unique_ptr<Editor>> editors;
    std::map<const Instance*, Spot> handles;
    // The host's windows lie side by side past the screen's right edge, where the display's
    // real pointer never comes (what they show is kept off screen all the same): the plug-in
    // sees no pointer but the host's, and a window another test opens never covers them.
    int nextX = 0;
    Atom idleMessage = 0;
    Clock::time_point nextStir;
};
} // namespace

TEST_F (Vst3Views, RemovingAnInstanceWithItsEditorOpenLeavesTheOtherEditorAlive)
{
    auto& first = insert();
    auto& second = insert();
    auto& firstEditor = open (first);
    auto& secondEditor = open (second);
    expectAlive (firstEditor, "first, both open");
    expectAlive (secondEditor, "second, both open");

    // As Ardour removes an instance whose editor is open: the editor closes, then the instance goes.
    forget (secondEditor);
    release (second);
    expectAlive (firstEditor, "first, after the second instance went");

    // An editor opened afterwards runs beside it.
    auto& third = insert();
    auto& thirdEditor = open (third);
    expectAlive (thirdEditor, "a new instance's editor");
    expectAlive (firstEditor, "first, beside the new one");
}

TEST_F (Vst3Views, RemovingTheMiddleOfThreeInstancesLeavesTheOtherTwoEditorsAlive)
{
    auto& first = insert();
    auto& middle = insert();
    auto& last = insert();
    auto& firstEditor = open (first);
    auto& middleEditor = open (middle);
    auto& lastEditor = open (last);

    forget (middleEditor);
    release (middle);
    expectAlive (firstEditor, "first");
    expectAlive (lastEditor, "last");
}

TEST_F (Vst3Views, AnEditorClosedBeforeItsInstanceGoesLeavesTheOtherEditorAlive)
{
    auto& first = insert();
    auto& second = insert();
    auto& firstEditor = open (first);
    auto& secondEditor = open (second);

    // The second window closes; the host keeps the view until the instance goes.
    secondEditor.remove();
    expectAlive (firstEditor, "first, after the second editor closed");

    forget (secondEditor);
    release (second);
    expectAlive (firstEditor, "first, after the second instance went");
}

// A host may give each window a run loop of its own. A view that goes hands back the loop it
// was attached to, however it goes, so that the plug-in stays on the loops of the windows still
// open, and never calls into the loop of a closed window again.
struct Leaving
{
    const char* name;
    void (Editor::*close)();
};

void PrintTo (const Leaving& leaving, std::ostream* out)
{
    *out << leaving.name;
}

class Vst3ViewsOnLoopsOfTheirOwn : public Vst3Views, public ::testing::WithParamInterface<Leaving>
{
};

TEST_P (Vst3ViewsOnLoopsOfTheirOwn, TheOtherEditorStaysAliveOnItsOwnLoop)
{
    // The plug-in runs every view on the first loop it knows, in the order of the loops'
    // addresses: the loop of the view that goes has the lower one, so the plug-in runs on it
    // until that view goes.
    auto& leaving = windowLoops[0];
    auto& staying = windowLoops[1];

    auto& first = insert();
    auto& second = insert();
    auto& firstEditor = open (first, &staying);
    auto& secondEditor = open (second, &leaving);
    expectAlive (firstEditor, "first, both open");

    forget (secondEditor, GetParam().close);
    stopRunning (leaving);
    release (second);
    expectAlive (firstEditor, "first, after the second editor went");

    forget (firstEditor);
    release (first);
    EXPECT_EQ (leaving.callsAfterStop(), 0) << "the plug-in called into the loop of a closed window";
    EXPECT_EQ (leaving.referencesHeld(), 0) << "the plug-in kept the closed window's loop";
    EXPECT_EQ (staying.eventHandlers(), 0u);
}

INSTANTIATE_TEST_SUITE_P (Closings, Vst3ViewsOnLoopsOfTheirOwn,
                          ::testing::Values (Leaving { "FrameClearedBeforeRemoved", &Editor::closeFrameFirst },
                                             Leaving { "DestroyedWithoutRemoved", &Editor::dropAttached }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (Vst3Views, AfterTheLastEditorIsRemovedThePluginsMessagesRunAndTheViewAttachesAgain)
{
    auto& instance = insert();
    auto& editor = open (instance);
    expectAlive (editor, "before it was removed");

    // The window closes; the host keeps the view to show it again later. A change of the
    // processing mode reaches the host through the plug-in's messages, as a restart request.
    editor.remove();
    EXPECT_EQ (sharedLoop.eventHandlers(), 0u);
    instance.handler.restartFlags = 0;
    instance.set ("Processing Mode", 0.5);
    EXPECT_TRUE (run ([&] { return (instance.handler.restartFlags.load() & Vst::kLatencyChanged) != 0; }))
        << "with no view attached, the plug-in's messages stopped";
    EXPECT_EQ (instance.processor->getLatencySamples(), 1280u);

    editor.attachTo (display, sharedLoop, nextX);
    ASSERT_TRUE (editor.attached);
    showsItsWindow (editor);
    expectAlive (editor, "attached again");
}
