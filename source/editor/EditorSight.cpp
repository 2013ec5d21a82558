#include "EditorSight.h"

#include "theme/FramePace.h"
#include "theme/VBlankTicks.h"

namespace vorant
{
EditorSight::EditorSight (juce::Component& owner) : editor (owner), sight ([this] { look(); })
{
    startTimer (lookIntervalMs);
}

EditorSight::~EditorSight()
{
    stopTimer();
    if (window != nullptr)
        theme::ShownWindows::forget (*window);
}

void EditorSight::look()
{
    auto* peer = editor.getPeer();
    auto* top = editor.getTopLevelComponent();
    if (window != nullptr && window != top)
        theme::ShownWindows::forget (*window);
    window = top;

    // Out of every window nothing rides a window's blanks: nothing to hold back.
    bool nowHidden = false;
    if (peer != nullptr)
        nowHidden = ! editor.isShowing() || peer->isMinimised() || ! sight.seen (*peer).value_or (true);

    theme::ShownWindows::setHidden (*window, nowHidden);
    const bool shown = hidden && ! nowHidden;
    hidden = nowHidden;
    if (shown)
    {
        theme::VBlankTicks::tickWindow (*window);
        editor.repaint();
    }
}
} // namespace vorant
