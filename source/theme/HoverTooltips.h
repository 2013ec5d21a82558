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
    tip on screen; a tip that shows stays until the mouse moves on, as JUCE's does. Tips look
    and time as JUCE's: the same window class, delay and look-and-feel.

    Message thread only. The owner must outlive this object.
*/
class HoverTooltips : private juce::MouseListener, private juce::Timer, private juce::AsyncUpdater
{
public:
    /** How long the mouse rests before the window goes when no tip shows: past the delay
        and two of the window's 123 ms polls, so a tip that is due has appeared by then. */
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
