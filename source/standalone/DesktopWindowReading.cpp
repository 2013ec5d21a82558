#include "DesktopWindowReading.h"

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xatom.h>
 #include <X11/Xlib.h>
#endif

namespace vorant
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
    /** A connection of the window's own beside JUCE's: what it reads is the server's state
        now, and an event it sends reaches JUCE's connection as a new one. */
    Display* ownDisplay()
    {
        static Display* const display = XOpenDisplay (nullptr);
        return display;
    }

    ::Window windowOf (juce::ComponentPeer& peer)
    {
        return (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
    }
} // namespace

std::optional<DesktopWindowReading> readDesktopWindow (juce::ComponentPeer& peer)
{
    auto* display = ownDisplay();
    const auto window = windowOf (peer);
    if (display == nullptr || window == 0)
        return std::nullopt;

    ::Window root = 0, child = 0;
    int x = 0, y = 0, rootX = 0, rootY = 0;
    unsigned int width = 0, height = 0, borderWidth = 0, depth = 0;
    if (XGetGeometry (display, window, &root, &x, &y, &width, &height, &borderWidth, &depth) == 0
        || XTranslateCoordinates (display, window, root, 0, 0, &rootX, &rootY, &child) == 0)
        return std::nullopt;

    // The frame as the desktop states it (left, right, top, bottom); none before it has one.
    juce::BorderSize<int> frame;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const auto extents = XInternAtom (display, "_NET_FRAME_EXTENTS", True);
    if (extents != 0
        && XGetWindowProperty (display, window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success
        && data != nullptr && format == 32 && items == 4)
    {
        const auto* sizes = reinterpret_cast<const long*> (data);
        frame = juce::BorderSize<int> ((int) sizes[2], (int) sizes[0], (int) sizes[3], (int) sizes[1]);
    }
    if (data != nullptr)
        XFree (data);

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto physical = juce::Rectangle<int> (rootX, rootY, (int) width, (int) height);
    const auto scale = peer.getPlatformScaleFactor();
    return DesktopWindowReading { displays.physicalToLogical (physical), frame.multipliedBy (1.0 / scale) };
}

void wakeDesktopEvents (juce::ComponentPeer& peer)
{
    auto* display = ownDisplay();
    const auto window = windowOf (peer);
    if (display == nullptr || window == 0)
        return;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "VORANT_WAKE", False);
    event.xclient.format = 32;
    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);
}
#else
std::optional<DesktopWindowReading> readDesktopWindow (juce::ComponentPeer&) { return std::nullopt; }
void wakeDesktopEvents (juce::ComponentPeer&) {}
#endif
} // namespace vorant
