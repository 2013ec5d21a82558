#include "FramePace.h"

#include <algorithm>

namespace vorant::theme
{
FramePace& FramePace::get()
{
    static FramePace pace;
    return pace;
}

void FramePace::ticking (double nowMs)
{
    if (open && nowMs != openedAtMs)
        close();
    if (! open)
    {
        open = true;
        openedAtMs = nowMs;
        cost = 0.0;
    }
}

void FramePace::ticked (double ms)
{
    if (open)
        cost += ms;
}

void FramePace::painted (double ms)
{
    ++paints;
    if (! open)
        return;
    cost += ms;
    close();
}

void FramePace::close()
{
    rule.frame (cost);
    open = false;
    cost = 0.0;
    ++frames;
}

void FramePace::reset()
{
    *this = FramePace();
}

std::vector<const juce::Component*>& ShownWindows::hidden()
{
    static std::vector<const juce::Component*> windows;
    return windows;
}

void ShownWindows::setHidden (juce::Component& topLevel, bool isHiddenNow)
{
    auto& windows = hidden();
    const auto it = std::find (windows.begin(), windows.end(), &topLevel);
    if (isHiddenNow && it == windows.end())
        windows.push_back (&topLevel);
    else if (! isHiddenNow && it != windows.end())
        windows.erase (it);
}

bool ShownWindows::isHidden (const juce::Component& component)
{
    const auto& windows = hidden();
    return ! windows.empty() && std::find (windows.begin(), windows.end(), component.getTopLevelComponent()) != windows.end();
}

void ShownWindows::forget (juce::Component& topLevel)
{
    setHidden (topLevel, false);
}
} // namespace vorant::theme
