#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

namespace vorant
{
/** The standalone application's one window: the desktop's own title bar and frame around the
    editor, and JUCE's plug-in holder behind it (the audio device, the processor, the input
    mute and the device settings kept in the application's properties file). The window is
    exactly as large as the editor, which sizes itself; there is no menu of its own: audio
    settings open from the standalone bar, and presets live in the preset model.
    The holder restores the processor state it saved when the window closed the last time,
    of which the processor keeps only the window's size and layout and the preset browser's
    tab. Message thread. */
class StandaloneWindow : public juce::DocumentWindow
{
public:
    /** settings: the application's properties, kept by the caller for the window's life. */
    StandaloneWindow (const juce::String& title, juce::PropertySet* settings);
    ~StandaloneWindow() override;

    juce::StandalonePluginHolder& getHolder() noexcept { return *holder; }

    /** Saves the processor state and the window position into the settings. */
    void saveState();

    /** Closing the window quits the application. */
    void closeButtonPressed() override;

private:
    void restorePosition();

    juce::PropertySet* const settings;
    std::unique_ptr<juce::StandalonePluginHolder> holder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindow)
};
} // namespace vorant
