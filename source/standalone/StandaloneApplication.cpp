// The standalone application: one StandaloneWindow, JUCE's properties file for the audio device
// and the window, and the application's look-and-feel as the default for every window JUCE
// opens by itself (the audio settings, message boxes and JUCE's own file chooser, used when
// neither zenity nor kdialog is installed).

#include "DesktopWindowReading.h"
#include "StandaloneWindow.h"
#include "VorantIdentity.h"
#include "theme/LookAndFeel.h"
#include "theme/Skins.h"

#if JucePlugin_Build_Standalone

namespace vorant
{
namespace
{
class StandaloneApplication final : public juce::JUCEApplication
{
public:
    StandaloneApplication()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = identity::productName;
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return identity::productName; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        theme::loadSkinSetting();
        lookAndFeel = std::make_unique<theme::LookAndFeel>();
        juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());

        heldEvents = std::make_unique<HeldDesktopEvents>();
        window = std::make_unique<StandaloneWindow> (getApplicationName(), properties.getUserSettings());
        window->setVisible (true);
    }

    void shutdown() override
    {
        window = nullptr;
        heldEvents = nullptr;
        properties.saveIfNeeded();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        lookAndFeel = nullptr;
    }

    /** The desktop's quit and the update's hand-off: as the window's close button, the
        editor asks first when the settings would be lost. */
    void systemRequestedQuit() override
    {
        if (window == nullptr)
        {
            quit();
            return;
        }

        window->requestQuit ([]
        {
            if (auto* app = dynamic_cast<StandaloneApplication*> (juce::JUCEApplicationBase::getInstance()))
                app->quitOnceModalsAreGone();
        });
    }

private:
    /** Once the quit is agreed: the state saved, every modal window closed (asked again until
        none is left), then the application ends. */
    void quitOnceModalsAreGone()
    {
        if (window != nullptr)
            window->saveState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = dynamic_cast<StandaloneApplication*> (juce::JUCEApplicationBase::getInstance()))
                    app->quitOnceModalsAreGone();
            });
        }
        else
        {
            quit();
        }
    }

    juce::ApplicationProperties properties;
    std::unique_ptr<theme::LookAndFeel> lookAndFeel;
    std::unique_ptr<HeldDesktopEvents> heldEvents;
    std::unique_ptr<StandaloneWindow> window;
};
} // namespace
} // namespace vorant

START_JUCE_APPLICATION (vorant::StandaloneApplication)

#endif
