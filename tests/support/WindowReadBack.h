#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorant::test
{
/** What the X server shows of a peer's window within area (the window's own pixels), once
    everything JUCE asked of the server so far is done; an invalid image where it cannot be
    read. The window must be on the screen and uncovered: the server keeps no picture of what
    is covered. */
juce::Image readBackWindow (juce::ComponentPeer& peer, juce::Rectangle<int> area);
} // namespace vorant::test
