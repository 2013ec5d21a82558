#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace vorant
{
/** Where the desktop has a window now, read from the window system itself rather than from
    JUCE's record of it. On Linux JUCE updates its record only as it handles the X events the
    desktop sends, and an event the X library has already read off the connection waits there
    until the next one arrives: the record can stay a title bar off for as long as nothing
    else happens. Nor does JUCE take a second frame from the desktop once it has one. The
    window system is reached through the X library JUCE loads when it starts, so nothing here
    makes a program that links it need the X library before it opens a window.
    Message thread. */
struct DesktopWindowReading
{
    juce::Rectangle<int> client;   // the window's own area, in JUCE's logical pixels
    juce::BorderSize<int> frame;   // the desktop's title bar and edges around it
    bool shown = false;            // mapped with all its ancestors: framed and shown
};

/** The reading for the peer's window; none where the window system cannot be asked or an
    X error came (the window gone, say). Such an error goes on to the program's X error
    handler as one on JUCE's connection, which made the window: the reading asks about the
    program's own windows only. */
std::optional<DesktopWindowReading> readDesktopWindow (juce::ComponentPeer& peer);

/** Sends the window an event that JUCE ignores, so that it handles every event the desktop
    sent it before, also those the X library holds already. */
void wakeDesktopEvents (juce::ComponentPeer& peer);

/** Shows the window full screen as the desktop's own: the whole display, without title bar
    or edges (_NET_WM_STATE_FULLSCREEN). JUCE 7 on Linux makes a window with the desktop's
    title bar full screen by maximising it, title bar and all. This asks the desktop instead
    and marks the window full screen as JUCE does, so that isFullScreen tells it and
    setFullScreen (false) takes it back to where and how it was (JUCE then takes the state
    back from the desktop itself). A window that is not on the desktop, or with no window
    system to ask, goes full screen as JUCE makes it. */
void showDesktopFullScreen (juce::ResizableWindow& window);
} // namespace vorant
