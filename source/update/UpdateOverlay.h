#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorant
{
/** The update check's overlay over the whole editor window, hidden until it has something
    to show. For now it never has; the check and its offer come with the update check.
    Message thread. */
class UpdateOverlay : public juce::Component
{
public:
    UpdateOverlay();

    /** Its buttons' texts and tooltips in the current language. */
    void refreshButtons();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateOverlay)
};
} // namespace vorant
