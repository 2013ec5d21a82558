// JUCE's own X11 declarations: the X library it loads at run time (X11Symbols) and its
// connection to the display, as JUCE's plug-in wrappers take them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "DesktopWindowReading.h"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace vorant
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
    juce::X11Symbols& x11()
    {
        return *juce::X11Symbols::getInstance();
    }

    /** A connection of the window's own beside JUCE's: what it reads is the server's state
        now, and an event it sends reaches JUCE's connection as a new one. Opened when first
        asked for; closed when the last of those that hold it (the sights, the held events'
        watch) goes, so that a plug-in whose editors all closed keeps no connection (nor its
        memory once the host unloads it). */
    struct OwnConnection
    {
        ::Display* display = nullptr;
        int holders = 0;
        /** Called as the connection closes: what was known through it goes with it. */
        std::function<void()> closing;

        static OwnConnection& get()
        {
            static OwnConnection connection;
            return connection;
        }
    };

    ::Display* ownDisplay()
    {
        auto& own = OwnConnection::get();
        if (own.display == nullptr)
            own.display = x11().xOpenDisplay (nullptr);
        return own.display;
    }

    void holdOwnDisplay() { ++OwnConnection::get().holders; }

    void releaseOwnDisplay()
    {
        auto& own = OwnConnection::get();
        if (--own.holders > 0 || own.display == nullptr)
            return;
        if (own.closing)
            own.closing();
        x11().xCloseDisplay (own.display);
        own.display = nullptr;
    }

    ::Window windowOf (juce::ComponentPeer& peer)
    {
        return (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
    }

    /** While one lives, an X error that comes on the reading's own connection is the
        reading's: the reading then tells nothing. The error goes on to the handler that was
        there before, as one on JUCE's connection, which made the windows the reading asks
        about; a handler that judges an error by the connection that made its window (a
        test's, which lets another client's windows pass) judges it as it judges JUCE's own
        requests. An error on any other connection goes on as it came. The requests made
        meanwhile are answered before it goes. One at a time, on the message thread. */
    class ErrorTrap
    {
    public:
        explicit ErrorTrap (::Display* display) : trapped (display)
        {
            jassert (current == nullptr);
            current = this;
            previous = x11().xSetErrorHandler (handle);
        }

        ~ErrorTrap()
        {
            x11().xSync (trapped, False);
            x11().xSetErrorHandler (previous);
            current = nullptr;
        }

        /** Whether an error came, every request made so far answered. */
        bool failed()
        {
            x11().xSync (trapped, False);
            return came;
        }

    private:
        static int handle (::Display* display, XErrorEvent* event)
        {
            auto* trap = current;
            if (trap == nullptr)
                return 0;
            if (display == trap->trapped)
            {
                trap->came = true;
                if (auto* system = juce::XWindowSystem::getInstanceWithoutCreating(); system != nullptr && system->getDisplay() != nullptr)
                    display = event->display = system->getDisplay();
            }
            return trap->previous != nullptr ? trap->previous (display, event) : 0;
        }

        static inline ErrorTrap* current = nullptr;
        ::Display* const trapped;
        XErrorHandler previous = nullptr;
        bool came = false;
    };
} // namespace

std::optional<DesktopWindowReading> readDesktopWindow (juce::ComponentPeer& peer)
{
    auto* display = ownDisplay();
    const auto window = windowOf (peer);
    if (display == nullptr || window == 0)
        return std::nullopt;

    ErrorTrap errors (display);
    ::Window root = 0, child = 0;
    int x = 0, y = 0, rootX = 0, rootY = 0;
    unsigned int width = 0, height = 0, borderWidth = 0, depth = 0;
    XWindowAttributes attributes {};
    if (x11().xGetGeometry (display, window, &root, &x, &y, &width, &height, &borderWidth, &depth) == 0
        || x11().xTranslateCoordinates (display, window, root, 0, 0, &rootX, &rootY, &child) == 0
        || x11().xGetWindowAttributes (display, window, &attributes) == 0)
        return std::nullopt;

    // The frame as the desktop states it (left, right, top, bottom); none before it has one.
    juce::BorderSize<int> frame;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const auto extents = x11().xInternAtom (display, "_NET_FRAME_EXTENTS", True);
    if (extents != 0
        && x11().xGetWindowProperty (display, window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success
        && data != nullptr && format == 32 && items == 4)
    {
        const auto* sizes = reinterpret_cast<const long*> (data);
        frame = juce::BorderSize<int> ((int) sizes[2], (int) sizes[0], (int) sizes[3], (int) sizes[1]);
    }
    if (data != nullptr)
        x11().xFree (data);
    if (errors.failed())
        return std::nullopt;

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto physical = juce::Rectangle<int> (rootX, rootY, (int) width, (int) height);
    const auto scale = peer.getPlatformScaleFactor();
    return DesktopWindowReading { displays.physicalToLogical (physical), frame.multipliedBy (1.0 / scale),
                                  attributes.map_state == IsViewable };
}

void wakeDesktopEvents (juce::ComponentPeer& peer)
{
    auto* display = ownDisplay();
    const auto window = windowOf (peer);
    if (display == nullptr || window == 0)
        return;

    ErrorTrap errors (display);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = x11().xInternAtom (display, "VORANT_WAKE", False);
    event.xclient.format = 32;
    x11().xSendEvent (display, window, False, NoEventMask, &event);
}

HeldDesktopEvents::HeldDesktopEvents()
{
    holdOwnDisplay();
    startTimer (20);
}

HeldDesktopEvents::~HeldDesktopEvents()
{
    stopTimer();
    releaseOwnDisplay();
}

bool HeldDesktopEvents::held()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr && system->getDisplay() != nullptr && x11().xEventsQueued (system->getDisplay(), QueuedAlready) > 0;
}

bool HeldDesktopEvents::check()
{
    // Any window of JUCE's connection takes the wake: the events held are all of it.
    if (! held() || juce::ComponentPeer::getNumPeers() == 0)
        return false;
    wakeDesktopEvents (*juce::ComponentPeer::getPeer (0));
    return true;
}

namespace
{
    /** The sights that listen, the windows the server tells about and what it last told of
        each: how much of it is covered (VisibilityNotify's state). */
    struct SightWord
    {
        std::vector<DesktopSight*> sights;
        std::map<::Window, int> covered;
        bool listening = false;

        static SightWord& get()
        {
            static SightWord word;
            return word;
        }

        /** The server's events on the reading's connection, all of them, then a word to every
            sight when one of them was about a window's sight. */
        void read()
        {
            auto* display = ownDisplay();
            bool told = false;
            while (x11().xPending (display) > 0)
            {
                XEvent event {};
                x11().xNextEvent (display, &event);
                switch (event.type)
                {
                    case VisibilityNotify: covered[event.xvisibility.window] = event.xvisibility.state; told = true; break;
                    case MapNotify:
                    case UnmapNotify: told = true; break;
                    case DestroyNotify: covered.erase (event.xdestroywindow.window); told = true; break;
                    default: break;
                }
            }
            if (told)
                for (auto* sight : std::vector<DesktopSight*> (sights))
                    if (std::find (sights.begin(), sights.end(), sight) != sights.end())
                        sight->onChange();
        }
    };
} // namespace

DesktopSight::DesktopSight (std::function<void()> changed) : onChange (std::move (changed))
{
    holdOwnDisplay();
    auto& word = SightWord::get();
    word.sights.push_back (this);
    if (auto* display = ownDisplay(); display != nullptr && ! word.listening)
    {
        juce::LinuxEventLoop::registerFdCallback (x11().xConnectionNumber (display), [] (int) { SightWord::get().read(); });
        word.listening = true;
        // The windows' events were asked for on this connection: a new one knows nothing yet.
        OwnConnection::get().closing = []
        {
            auto& closed = SightWord::get();
            if (closed.listening)
                juce::LinuxEventLoop::unregisterFdCallback (x11().xConnectionNumber (OwnConnection::get().display));
            closed.listening = false;
            closed.covered.clear();
        };
    }
}

DesktopSight::~DesktopSight()
{
    auto& word = SightWord::get();
    word.sights.erase (std::remove (word.sights.begin(), word.sights.end(), this), word.sights.end());
    if (word.sights.empty() && word.listening)
    {
        juce::LinuxEventLoop::unregisterFdCallback (x11().xConnectionNumber (ownDisplay()));
        word.listening = false;
        word.covered.clear();
    }
    releaseOwnDisplay();
}

std::optional<bool> DesktopSight::seen (juce::ComponentPeer& peer)
{
    auto* display = ownDisplay();
    const auto window = windowOf (peer);
    if (display == nullptr || window == 0)
        return std::nullopt;

    auto& word = SightWord::get();
    const bool first = word.covered.find (window) == word.covered.end();
    // A window JUCE made a moment ago may not have reached the server yet.
    if (auto* system = juce::XWindowSystem::getInstanceWithoutCreating(); first && system != nullptr && system->getDisplay() != nullptr)
        x11().xSync (system->getDisplay(), False);
    ErrorTrap errors (display);
    if (first)
    {
        x11().xSelectInput (display, window, VisibilityChangeMask | StructureNotifyMask);
        word.covered[window] = VisibilityUnobscured;
    }
    XWindowAttributes attributes {};
    if (x11().xGetWindowAttributes (display, window, &attributes) == 0 || errors.failed())
    {
        word.covered.erase (window);
        return std::nullopt;
    }
    // What the server said meanwhile counts too.
    word.read();
    return attributes.map_state == IsViewable && word.covered[window] != VisibilityFullyObscured;
}

void showDesktopFullScreen (juce::ResizableWindow& window)
{
    auto* peer = window.getPeer();
    auto* display = ownDisplay();
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (! window.isOnDesktop() || peer == nullptr || windowOf (*peer) == 0 || display == nullptr || system == nullptr)
    {
        window.setFullScreen (true);
        return;
    }
    if (window.isFullScreen())
        return;

    // JUCE's mark first, which moves the window to where it is: that request reaches the
    // desktop before the one for its full screen, and cannot undo it.
    peer->setBounds (peer->getBounds(), true);
    x11().xFlush (system->getDisplay());

    // As EWMH (freedesktop's window manager hints) has a client ask: a message to the root window,
    // the state added (1), from a normal application (1).
    ErrorTrap errors (display);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = windowOf (*peer);
    event.xclient.message_type = x11().xInternAtom (display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;
    event.xclient.data.l[1] = (long) x11().xInternAtom (display, "_NET_WM_STATE_FULLSCREEN", False);
    event.xclient.data.l[3] = 1;
    x11().xSendEvent (display, x11().xDefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}
#else
HeldDesktopEvents::HeldDesktopEvents() {}
HeldDesktopEvents::~HeldDesktopEvents() {}
DesktopSight::DesktopSight (std::function<void()> changed) : onChange (std::move (changed)) {}
DesktopSight::~DesktopSight() = default;
std::optional<bool> DesktopSight::seen (juce::ComponentPeer&) { return std::nullopt; }
bool HeldDesktopEvents::held() { return false; }
bool HeldDesktopEvents::check() { return false; }
std::optional<DesktopWindowReading> readDesktopWindow (juce::ComponentPeer&) { return std::nullopt; }
void wakeDesktopEvents (juce::ComponentPeer&) {}
void showDesktopFullScreen (juce::ResizableWindow& window) { window.setFullScreen (true); }
#endif
} // namespace vorant
