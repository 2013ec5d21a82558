#pragma once

#include "FrameRule.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vorant::theme
{

/**
    The frame pacing of the process's windows: the adaptive frame rule (FrameRule), fed with
    what each frame of the moving parts took the message thread, and the interval their ticks
    keep to (VBlankTicks that are paced: the graph, the meters, the loudness view).

    A frame opens with the first paced tick once the rule's interval has passed; the ticks of
    that blank and the paint that follows it (whose time WindowRenderer reports) count in it,
    and the frame closes as that paint ends. Where the message thread's processor time from the frame's
    first tick to the paint's end is more (the window system clears the window's image before
    the renderer is made), that is the frame's cost. A frame whose ticks asked for no paint closes at the next paced
    tick. Paints outside a frame (the mouse's, a dialog's) are not the moving parts' and are
    left to themselves.

    One for the process (get); message thread.
*/
class FramePace
{
public:
    static FramePace& get();

    /** How early a blank may come for the next frame: blanks fall where the display's
        refresh puts them, a little before or after the interval's end. */
    static constexpr double blankSlackMs = 2.0;

    /** Whether a paced view that last ticked in frame viewFrame (what ticking returned; -1
        for none) may tick at the vertical blank of nowMs: in the frame open now, which it
        has not ticked in yet (a blank reaches each view and each window on its own, the
        later ones after the earlier ones' ticks), or once the rule's interval has passed
        since the last frame opened. The paced views thus tick together, one frame per
        interval. */
    bool mayTick (double nowMs, int viewFrame) const noexcept;
    /** A paced view that last ticked in frame viewFrame is about to tick at the vertical
        blank of nowMs; returns the frame it ticks in. */
    int ticking (double nowMs, int viewFrame);
    /** That tick took ms. */
    void ticked (double ms);
    /** A window's paint took ms. */
    void painted (double ms);

    /** The interval of the paced ticks now; FrameRule::baseMs where painting fits. */
    double intervalMs() const noexcept { return rule.intervalMs(); }
    const FrameRule& getRule() const noexcept { return rule; }
    /** The frames closed so far, and the paints seen (within frames or not). */
    int framesClosed() const noexcept { return frames; }
    int paintsSeen() const noexcept { return paints; }

    /** Back to a fresh rule (tests). */
    void reset();

private:
    void close();
    /** The calling thread's processor time so far; 0 where it cannot be read. */
    static double threadCpuMs() noexcept;

    FrameRule rule;
    bool open = false;
    double openedAtCpuMs = 0.0, cost = 0.0;
    double lastOpenedAtMs = -1.0e9;
    int frames = 0, paints = 0, frameId = 0;
};

/**
    Which windows no one can see now: their top-level components, as the editor's window
    watch finds them (unmapped, hidden with an ancestor, minimised, fully covered). The views
    of such a window take no ticks (VBlankTicks), so nothing moves, computes or paints there;
    when it shows again the first vertical blank ticks them at once. Message thread.
*/
class ShownWindows
{
public:
    static void setHidden (juce::Component& topLevel, bool hidden);
    /** Whether the window component is in is one no one can see now. */
    static bool isHidden (const juce::Component& component);
    /** Forgets a window that goes. */
    static void forget (juce::Component& topLevel);

private:
    static std::vector<const juce::Component*>& hidden();
};

} // namespace vorant::theme
