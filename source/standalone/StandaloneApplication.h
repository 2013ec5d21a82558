#pragma once

#include "DesktopWindowReading.h"
#include "QuitSignals.h"
#include "StandaloneWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vorant
{
namespace theme
{
class LookAndFeel;
}

/** The standalone application: one StandaloneWindow, JUCE's properties file for the audio
    device and the window, and the application's look-and-feel as the default for every window
    JUCE opens by itself (the audio settings, message boxes and JUCE's own file chooser, used
    when neither zenity nor kdialog is installed).

    The settings that come back at the next start (the window's place and size, its view, the
    audio device) are written to the properties file on every way out, before anything is
    asked: the close button, the desktop's quit and the update's hand-off (which ask first when
    the presets would lose changes, StandaloneWindow::requestQuit), SIGTERM, SIGINT and SIGHUP
    (which end it without asking, QuitSignals), and the end of the application itself. Message
    thread. */
class StandaloneApplication : public juce::JUCEApplication
{
public:
    StandaloneApplication();
    ~StandaloneApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

    /** The desktop's quit: as the window's close button, the settings saved first, and the
        editor asks when the presets would lose changes. */
    void systemRequestedQuit() override;

    /** The one window; null before initialise and after shutdown. */
    StandaloneWindow* getWindow() const noexcept { return window.get(); }

private:
    /** Once the quit is agreed, and on a signal that ends the program from outside (without
        a question): the state saved, every modal window closed (asked again until none is
        left), then the application ends. */
    void quitOnceModalsAreGone();

    juce::ApplicationProperties properties;
    std::unique_ptr<theme::LookAndFeel> lookAndFeel;
    std::unique_ptr<HeldDesktopEvents> heldEvents;
    std::unique_ptr<StandaloneWindow> window;
    std::unique_ptr<QuitSignals> quitSignals;
};
} // namespace vorant
