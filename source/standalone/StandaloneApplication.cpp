/*
 * Builds the application's long-lived objects in order, takes them down in reverse, and brings the
 * different quit requests together. The window's agreed quit and the three signals both end in
 * quitOnceModalsAreGone, which repeats itself on a timer until no modal component is left.
 */
#include "StandaloneApplication.h"

#include "VorantIdentity.h"
#include "theme/LookAndFeel.h"
#include "theme/Skins.h"

namespace vorant
{
namespace
{
// Looked up at call time, so a late callback finds null rather than a dangling pointer once the
// application is gone.
StandaloneApplication* runningApplication()
{
    return dynamic_cast<StandaloneApplication*> (juce::JUCEApplicationBase::getInstance());
}
} // namespace

StandaloneApplication::StandaloneApplication()
{
    juce::PropertiesFile::Options options;
    options.applicationName = identity::productName;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "~/.config";
    properties.setStorageParameters (options);
}

StandaloneApplication::~StandaloneApplication() = default;

const juce::String StandaloneApplication::getApplicationName()
{
    return identity::productName;
}

const juce::String StandaloneApplication::getApplicationVersion()
{
    return identity::versionString;
}

void StandaloneApplication::initialise (const juce::String&)
{
    theme::loadSkinSetting();
    lookAndFeel = std::make_unique<theme::LookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());

    heldEvents = std::make_unique<HeldDesktopEvents>();
    window = std::make_unique<StandaloneWindow> (getApplicationName(), properties.getUserSettings());
    window->quitApplication = []
    {
        if (auto* app = runningApplication())
            app->quitOnceModalsAreGone();
    };
    window->setVisible (true);

    quitSignals = std::make_unique<QuitSignals> ([] (int)
    {
        if (auto* app = runningApplication())
            app->quitOnceModalsAreGone();
    });
}

void StandaloneApplication::shutdown()
{
    // Goes first, so that no signal callback arrives while the window is being taken down.
    quitSignals = nullptr;
    // Whatever ended the application, the next start comes back to where it was.
    if (window != nullptr)
        window->saveState();
    window = nullptr;
    heldEvents = nullptr;
    properties.saveIfNeeded();
    // The default is a pointer JUCE does not own, so it is cleared before the object is deleted,
    // and after the window that draws with it.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    lookAndFeel = nullptr;
}

void StandaloneApplication::systemRequestedQuit()
{
    if (window == nullptr)
        quit();
    else
        window->requestQuit();
}

void StandaloneApplication::quitOnceModalsAreGone()
{
    if (window != nullptr)
        window->saveState();

    // Returns true when there was something to cancel. Cancelled components leave their modal
    // loops asynchronously, so the check is repeated after 100 ms instead of quitting at once.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (100, []
        {
            if (auto* app = runningApplication())
                app->quitOnceModalsAreGone();
        });
    }
    else
    {
        quit();
    }
}
} // namespace vorant
