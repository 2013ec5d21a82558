#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "AudioDeviceKeeper.h"
#include "DesktopWindowReading.h"
#include "WindowPlacement.h"

#include <functional>
#include <memory>

namespace vorant
{
/** The standalone application's one window: the desktop's own title bar and frame around the
    editor, and JUCE's plug-in holder behind it (the audio device, the processor, the input
    mute and the device settings kept in the application's properties file). The window is
    exactly as large as the editor, which sizes itself; there is no menu of its own: audio
    settings open from the standalone bar, and presets live in the preset model.
    A device that goes away is closed, reported and opened again once it is back
    (AudioDeviceKeeper). The holder restores the processor state it saved when the window closed the last time,
    of which the processor keeps only the window's size and layout and the view the user
    chose (the preset browser shown or hidden and its tab, the graph's range, analyser source
    and piano strip).
    The window opens where it was when it closed, the position of its frame (the desktop's
    title bar and edges) kept in the settings; a stored place that leaves part of the window
    outside its display's user area is moved inside. The desktop tells the frame only once the
    window shows, so the window checks its place again then. Message thread. */
class StandaloneWindow : public juce::DocumentWindow,
                         private juce::Timer
{
public:
    /** Where the desktop has the window and its frame now (readDesktopWindow). */
    using DesktopReader = std::function<std::optional<DesktopWindowReading> (juce::ComponentPeer&)>;

    /** settings: the application's properties, kept by the caller for the window's life;
        userAreas: the displays the window opens on, and readDesktop: what the desktop says
        of the window (JUCE's displays and the window system's answer, unless a test gives
        its own). */
    StandaloneWindow (const juce::String& title, juce::PropertySet* settings,
                      std::function<UserAreas()> userAreas = desktopUserAreas, DesktopReader readDesktop = readDesktopWindow);
    ~StandaloneWindow() override;

    juce::StandalonePluginHolder& getHolder() noexcept { return *holder; }
    /** Watches the holder's audio device and brings it back when it goes away. */
    AudioDeviceKeeper& getDeviceKeeper() noexcept { return *deviceKeeper; }

    /** Saves the processor state (the window's size and view), the window position and the
        audio device into the settings, and writes them to their file now when they are a
        properties file. */
    void saveState();

    /** Closing the window (its close button, Alt+F4, the desktop's close): requestQuit. */
    void closeButtonPressed() override;

    /** A request to quit (the close button, the desktop's quit, the update's hand-off): the
        state is saved at once, before anything is asked, so that a session manager that ends
        the program while the question shows loses nothing of it. Then, once the editor agreed
        (at once when the presets would lose nothing, after its question, or never when the
        user chose to stay), onceAgreed runs when given, and the application quits unless it
        returned false: the state saved once more, then quitApplication. Without an editor
        that asks, it is agreed at once. */
    void requestQuit (std::function<bool()> onceAgreed = {});

    /** Ends the application: JUCE's quit, unless replaced (the application closes its modal
        windows first; a test has no application). */
    std::function<void()> quitApplication = [] { juce::JUCEApplicationBase::quit(); };

    /** The frame the desktop has around the window now, as it states it; none before it
        shows, without one, or full screen. */
    juce::BorderSize<int> getDesktopFrame() const;
    /** From the opening until the window has checked its place with its frame around it. */
    bool isPlacing() const noexcept { return placing; }

    void moved() override;
    void visibilityChanged() override;

private:
    void placeOnOpening();
    /** Once the desktop tells the frame: the window, frame included, where it was asked to
        open and inside the user area there. */
    void finishPlacement();
    void timerCallback() override;

    juce::PropertySet* const settings;
    const std::function<UserAreas()> userAreas;
    const DesktopReader readDesktop;
    std::unique_ptr<juce::StandalonePluginHolder> holder;
    std::unique_ptr<AudioDeviceKeeper> deviceKeeper;
    juce::Rectangle<int> openingBounds; // frame included, as asked for at the opening
    bool placing = false;
    double placingSince = 0.0;
    // The frame the desktop stated when the window took its place: a window saved full
    // screen is saved where it was before, with this frame.
    juce::BorderSize<int> windowedFrame;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindow)
};
} // namespace vorant
