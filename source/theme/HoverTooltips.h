#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vorant::theme
{
/**
    The tooltips of one window, shown by a juce::TooltipWindow that exists only while it can
    have something to do. JUCE's tooltip window polls the mouse on two timers of its own (its
    own and the desktop's global mouse listener) for as long as it lives, which keeps an idle
    window awake. This one is created by the first mouse event inside the owner (or any of its
    children) and removed once the mouse has left the owner, or has rested for restMs with no
    tip on screen and none due where it rests; a tip that shows stays until the mouse moves
    on, as JUCE's does. A due tip (one the window will show once its delay has passed on its
    own polls) keeps the window however late the timers run on a busy machine, so the rest
    never wins the race against the tip. Tips look and time as JUCE's: the same window class,
    delay and look-and-feel.

    Message thread only. The owner must outlive this object.
*/
class HoverTooltips : private juce::MouseListener, private juce::Timer, private juce::AsyncUpdater
{
public:
    /** How long the mouse rests before the window goes when no tip shows or is due: past the
        delay and two of the window's 123 ms polls, on a machine whose timers keep time. */
    static constexpr int restMs = 1500;

    HoverTooltips (juce::Component& owner, int millisecondsBeforeTipAppears);
    ~HoverTooltips() override;

    /** The tooltip window while there is one, else null. */
    juce::TooltipWindow* getWindow() const noexcept { return window.get(); }

private:
    void mouseEnter (const juce::MouseEvent&) override { wake(); }
    void mouseMove (const juce::MouseEvent&) override { wake(); }
    void mouseDown (const juce::MouseEvent&) override { wake(); }
    void mouseDrag (const juce::MouseEvent&) override { wake(); }
    void mouseUp (const juce::MouseEvent&) override { wake(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { wake(); }
    void mouseExit (const juce::MouseEvent&) override;

    /** A mouse event: the window is there (created when missing) and the rest starts anew. */
    void wake();
    /** Whether the main mouse is over the owner or one of its children (the tip included). */
    bool mouseInside() const;
    /** Whether the window has a tip to show where the mouse rests, once its delay is over:
        the component under the mouse has one, and the mouse is not where it was pressed. */
    bool tipIsDue() const;
    void retire();

    void timerCallback() override;
    void handleAsyncUpdate() override;

    juce::Component& owner;
    const int delayMs;
    std::unique_ptr<juce::TooltipWindow> window;
    juce::uint32 lastEventMs = 0;

    JUCE_DECLARE_NON_COPYABLE (HoverTooltips)
};
} // namespace vorant::theme
