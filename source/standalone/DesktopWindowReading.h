#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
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

/** Keeps JUCE handling the events the desktop sends while the X library holds them already.
    JUCE handles X events only when its connection has new data to read; an X call of JUCE's
    own in between (the wait for a finished paint among them) can read them off the
    connection into the X library's queue, where they wait until the next event comes: a
    dialog that grew stays white, and a window the menu covered keeps the menu's picture,
    until the mouse moves. While one lives, every 20 ms, events found waiting in that queue
    are handed on by an event JUCE ignores (wakeDesktopEvents). Finding them is a look at the
    X library's queue, without a request to the server. One for the application; message
    thread. */
class HeldDesktopEvents : private juce::Timer
{
public:
    HeldDesktopEvents();
    ~HeldDesktopEvents() override;

    /** Whether the X library holds events read off JUCE's connection that JUCE has not
        handled yet; false without a window system. */
    static bool held();

    /** One look, as the timer takes it: the events held are handed on; whether there were. */
    bool check();

private:
    void timerCallback() override { check(); }
};

/**
    Whether anyone can see a window, as the window system has it, and word from it as soon as
    that may have changed. A window is seen while it is viewable (it and every ancestor
    mapped: not unmapped, not minimised, not inside a parent window the host hid while the
    view stays in it) and not fully covered where the X server tells so (a desktop that
    composites its windows never tells a window is covered). The server's word comes as its
    events on the reading's own connection, which JUCE's event loop listens to while one of
    these lives: onChange is called on the message thread when a watched window was mapped,
    unmapped, covered or uncovered. It is not told when an ancestor is unmapped, so an owner
    also asks now and then. Message thread.
*/
class DesktopSight
{
public:
    explicit DesktopSight (std::function<void()> onChange);
    ~DesktopSight();

    /** Whether anyone can see the peer's window now; the first question about a window starts
        the server's word about it. Nothing where the window system cannot be asked or an X
        error came (the window gone). */
    std::optional<bool> seen (juce::ComponentPeer& peer);

    /** What the server's word calls. */
    const std::function<void()> onChange;

private:
    JUCE_DECLARE_NON_COPYABLE (DesktopSight)
};

/** Shows the window full screen as the desktop's own: the whole display, without title bar
    or edges (_NET_WM_STATE_FULLSCREEN). JUCE 7 on Linux makes a window with the desktop's
    title bar full screen by maximising it, title bar and all. This asks the desktop instead
    and marks the window full screen as JUCE does, so that isFullScreen tells it and
    setFullScreen (false) takes it back to where and how it was (JUCE then takes the state
    back from the desktop itself). A window that is not on the desktop, or with no window
    system to ask, goes full screen as JUCE makes it. */
void showDesktopFullScreen (juce::ResizableWindow& window);
} // namespace vorant
