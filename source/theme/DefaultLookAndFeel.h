#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorant::theme
{
/** While at least one of these lives (each editor holds one), a theme LookAndFeel is the
    process's default look-and-feel. The windows JUCE opens by itself are top-level windows
    that use the default rather than the editor's look-and-feel: its own file chooser (on a
    desktop without one of its own), message boxes and the alert windows JUCE builds for them,
    dialog windows; so they take the current skin too. A default that already is a theme
    LookAndFeel (the standalone application sets its own) is left alone, and the last holder
    to go puts JUCE's own default back only where it set this one. Message thread. */
class SharedDefaultLookAndFeel
{
public:
    SharedDefaultLookAndFeel();
    ~SharedDefaultLookAndFeel();

private:
    struct Installed;
    juce::SharedResourcePointer<Installed> installed;

    JUCE_DECLARE_NON_COPYABLE (SharedDefaultLookAndFeel)
};
} // namespace vorant::theme
