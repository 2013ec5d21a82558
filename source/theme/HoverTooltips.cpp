#include "HoverTooltips.h"

namespace vorant::theme
{
HoverTooltips::HoverTooltips (juce::Component& ownerToWatch, int millisecondsBeforeTipAppears)
    : owner (ownerToWatch), delayMs (millisecondsBeforeTipAppears)
{
    owner.addMouseListener (this, true);
}

HoverTooltips::~HoverTooltips()
{
    owner.removeMouseListener (this);
    cancelPendingUpdate();
    stopTimer();
    window.reset();
}

void HoverTooltips::wake()
{
    lastEventMs = juce::Time::getMillisecondCounter();

    if (window == nullptr)
        window = std::make_unique<juce::TooltipWindow> (&owner, delayMs);

    if (! isTimerRunning())
        startTimer (restMs);
}

void HoverTooltips::mouseExit (const juce::MouseEvent&)
{
    // Moving from one child to the next also exits the first; whether the mouse left the
    // owner is only known once the enter of the next has been handled.
    triggerAsyncUpdate();
}

bool HoverTooltips::mouseInside() const
{
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    return under != nullptr && (under == &owner || owner.isParentOf (under));
}

void HoverTooltips::retire()
{
    stopTimer();
    window.reset();
}

bool HoverTooltips::tipIsDue() const
{
    if (window == nullptr)
        return false;

    // What JUCE's window asks on each of its polls before it shows a tip: a mouse (not a
    // touch) over a component with a tip for it, and not resting where it was last pressed.
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    auto* under = source.isTouch() ? nullptr : source.getComponentUnderMouse();
    if (under == nullptr || ! (under == &owner || owner.isParentOf (under)))
        return false;

    return window->getTipFor (*under).isNotEmpty() && source.getLastMouseDownPosition() != source.getScreenPosition();
}

void HoverTooltips::timerCallback()
{
    const auto restedMs = (int) (juce::Time::getMillisecondCounter() - lastEventMs);

    if (restedMs < restMs)
        startTimer (restMs - restedMs);
    else if (window != nullptr && (window->isVisible() || tipIsDue()))
        startTimer (restMs);   // a tip on screen stays until the mouse moves on; one that is due comes first
    else
        retire();
}

void HoverTooltips::handleAsyncUpdate()
{
    if (window != nullptr && ! mouseInside())
        retire();
}
} // namespace vorant::theme
