#include "FramePace.h"

#include <algorithm>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <ctime>
#endif

namespace vorant::theme
{
double FramePace::threadCpuMs() noexcept
{
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    timespec t {};
    if (clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t) == 0)
        return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
#endif
    return 0.0;
}

FramePace& FramePace::get()
{
    static FramePace pace;
    return pace;
}

bool FramePace::mayTick (double nowMs, int viewFrame) const noexcept
{
    return (open && viewFrame != frameId) || nowMs >= lastOpenedAtMs + rule.intervalMs() - blankSlackMs;
}

int FramePace::ticking (double nowMs, int viewFrame)
{
    // A view ticking again in the frame still open: its ticks asked for no paint, and the
    // next frame begins.
    if (open && viewFrame == frameId)
        close();
    if (! open)
    {
        open = true;
        ++frameId;
        lastOpenedAtMs = nowMs;
        openedAtCpuMs = threadCpuMs();
        cost = 0.0;
    }
    return frameId;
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
    // What the window system's part of the paint took counts too: the window's image cleared
    // before the renderer is made, and whatever else the thread did between the ticks and the
    // paint. The thread's own processor time from the frame's first tick to the paint's end
    // holds all of it.
    cost = std::max (cost + ms, threadCpuMs() - openedAtCpuMs);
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
