#pragma once

#include "standalone/DesktopWindowReading.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorant
{

/**
    Whether anyone can see the editor's window, told to the frame pacing (theme::ShownWindows),
    so that nothing moves, computes or paints while no one can: the window unmapped or
    minimised, hidden by the host with the view still in it (Ardour hides a plug-in's window
    that way), or fully covered where the desktop says so. JUCE's own word counts (the editor
    shown, the window not minimised), and the window system's (DesktopSight): its events tell
    at once when the window shows or is covered, and a look four times a second finds what
    they do not tell (a parent window hidden). When the window shows again the whole editor
    is repainted, with its views ticked on the first vertical blank: the picture is up to date
    at once. Message thread.
*/
class EditorSight : private juce::Timer
{
public:
    static constexpr int lookIntervalMs = 250;

    explicit EditorSight (juce::Component& editor);
    ~EditorSight() override;

    /** Whether no one can see the window now, as the last look found. */
    bool isHidden() const noexcept { return hidden; }
    /** Looks now. A paint of the editor while it counts as hidden looks too: the window is
        shown again, and the views tick before they paint, whichever of the window system's
        words came first. */
    void look();

private:
    void timerCallback() override { look(); }

    juce::Component& editor;
    DesktopSight sight;
    juce::Component* window = nullptr;
    bool hidden = false;
};

} // namespace vorant
